#include "sim/sim_run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/run_services.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_instructions.h"
#include "sim/sim_pacing.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

SimRunHooks g_SimRunHooks;

namespace {

constexpr uint32_t kLastCodeAddress = 0xFFFF;
constexpr uint8_t kRecordNoBreak = 3;

inline bool StopRequested()
{
    return g_StopRequest.load(std::memory_order_relaxed) != 0;
}

inline const AddressSourceRecord& RecordAt(uint32_t pc)
{
    return *ImgGetSourceRecord(pc);
}

// Whether an address holds code (an instruction or the second word of one).
K7_SIM_INLINE bool HasCode(const AddressSourceRecord* records, uint32_t address)
{
    return address <= kLastCodeAddress && records[address].IsMarked();
}
K7_SIM_INLINE bool HasCode(uint32_t address)
{
    return HasCode(g_SourceRecords, address);
}

// ---- the state a step can change ---------------------------------------------------------------------------------
// Kept before a step that may end where there is no code, and restored when the run ends there. It covers what an
// instruction, its cycles and its register side effects change in the simulator; files, the LCD thread and the
// emulator are outside it.
struct StepCheckpoint {
    bool valid = false;
    SimCpuState cpu;
    SimClockState clock;
    SimOscillatorState oscillator;
    SimClockPlan plan;
    uint32_t milliseconds = 0;
    SimSpecialState special;
    uint32_t shadow[8] = {};
    int intVector6 = 0;
    uint8_t pins[kSimPinCount] = {};
    int runState = 0;
    SimTraceMark trace;
    uint32_t ramCells = 0;          // cells 0 .. ramCells - 1 of the data memory are kept
    uint32_t ram[kSimRamCells] = {};
};
StepCheckpoint g_checkpoint;

// The data memory that a step can write: the RAM of the chip and the special registers (LCD RAM beyond the chip's
// RAM is display memory and is left as it is).
uint32_t CheckpointRamCells()
{
    const uint32_t ramSize = std::max<uint32_t>(ChipAttributes::RamSize, 0x100);
    return std::min<uint32_t>(ramSize, kSimRamCells);
}

void SaveCheckpoint()
{
    StepCheckpoint& k = g_checkpoint;
    k.cpu = g_SimCpu;
    k.clock = g_SimClock;
    k.oscillator = g_SimOscillator;
    k.plan = g_SimClockPlan;
    k.milliseconds = g_SimMilliseconds;
    k.special = g_SimSpecial;
    std::memcpy(k.shadow, g_SimShadowBank, sizeof k.shadow);
    k.intVector6 = g_SimIntVector6;
    std::memcpy(k.pins, g_SimPinStates, sizeof k.pins);
    k.runState = g_RunState.load(std::memory_order_relaxed);
    SimTraceKeepMark(k.trace);
    k.ramCells = CheckpointRamCells();
    std::memcpy(k.ram, g_SimRam, k.ramCells * sizeof g_SimRam[0]);
    k.valid = true;
}

void RestoreCheckpoint()
{
    StepCheckpoint& k = g_checkpoint;
    g_SimCpu = k.cpu;
    g_SimClock = k.clock;
    g_SimOscillator = k.oscillator;
    g_SimClockPlan = k.plan;
    g_SimMilliseconds = k.milliseconds;
    g_SimSpecial = k.special;
    std::memcpy(g_SimShadowBank, k.shadow, sizeof k.shadow);
    g_SimIntVector6 = k.intVector6;
    std::memcpy(g_SimPinStates, k.pins, sizeof k.pins);
    g_RunState.store(k.runState);
    SimTraceReturnToMark(k.trace);
    std::memcpy(g_SimRam, k.ram, k.ramCells * sizeof g_SimRam[0]);
    k.valid = false;
}

// ---- what each handler does to the PC ----------------------------------------------------------------------------
// The Go loop dispatches on the handler's kind, and a step keeps a checkpoint only when it may end where there is
// no code: both are derived from the opcode map, again whenever the map has changed.
enum class HandlerKind : uint8_t {
    Invalid,
#define K7_SIM_KIND(name) name,
    K7_SIM_OPCODE_HANDLERS(K7_SIM_KIND)
#undef K7_SIM_KIND
    Other,  // a handler that is not one of the instruction set's
};

// Where a step of the handler can take the PC.
enum class Leave : uint8_t {
    Next,       // the next word
    Skip,       // the next word or the one after it
    Write,      // the next word, or anywhere when the operand is PCL, PCH or an indirect register
    SkipWrite,  // both of these
    Jump,       // the JMP/CALL target
    ShortJump,  // the SJMP/SCALL target
    Return,     // the address on top of the stack
    NopWord,    // a plain NOP the next word; a debug pseudo-instruction anywhere
    Anywhere,
};

struct HandlerRow {
    SimOpcodeHandler handler;
    HandlerKind kind;
    Leave leave;
};

constexpr HandlerRow k_HandlerRows[] = {
    {&SimInvalidOpcode, HandlerKind::Invalid, Leave::Next},
    {&SimOpNop, HandlerKind::Nop, Leave::NopWord},
    {&SimOpSmov, HandlerKind::Smov, Leave::Next},
    {&SimOpB0Xch, HandlerKind::B0Xch, Leave::Write},
    {&SimOpB0Add, HandlerKind::B0Add, Leave::Write},
    {&SimOpPush, HandlerKind::Push, Leave::Next},
    {&SimOpPop, HandlerKind::Pop, Leave::Next},
    {&SimOpCmprsAI, HandlerKind::CmprsAI, Leave::Skip},
    {&SimOpCmprsAM, HandlerKind::CmprsAM, Leave::Skip},
    {&SimOpRrc, HandlerKind::Rrc, Leave::Next},
    {&SimOpRrcm, HandlerKind::Rrcm, Leave::Write},
    {&SimOpRlc, HandlerKind::Rlc, Leave::Next},
    {&SimOpRlcm, HandlerKind::Rlcm, Leave::Write},
    {&SimOpDaa, HandlerKind::Daa, Leave::Next},
    {&SimOpMovc, HandlerKind::Movc, Leave::Next},
    {&SimOpRet, HandlerKind::Ret, Leave::Return},
    {&SimOpReti, HandlerKind::Reti, Leave::Return},
    {&SimOpAdcAM, HandlerKind::AdcAM, Leave::Next},
    {&SimOpAdcMA, HandlerKind::AdcMA, Leave::Write},
    {&SimOpAddAM, HandlerKind::AddAM, Leave::Next},
    {&SimOpAddMA, HandlerKind::AddMA, Leave::Write},
    {&SimOpAddAI, HandlerKind::AddAI, Leave::Next},
    {&SimOpIncs, HandlerKind::Incs, Leave::Skip},
    {&SimOpIncms, HandlerKind::Incms, Leave::SkipWrite},
    {&SimOpSwap, HandlerKind::Swap, Leave::Next},
    {&SimOpOrAM, HandlerKind::OrAM, Leave::Next},
    {&SimOpOrMA, HandlerKind::OrMA, Leave::Write},
    {&SimOpOrAI, HandlerKind::OrAI, Leave::Next},
    {&SimOpXorAM, HandlerKind::XorAM, Leave::Next},
    {&SimOpXorMA, HandlerKind::XorMA, Leave::Write},
    {&SimOpXorAI, HandlerKind::XorAI, Leave::Next},
    {&SimOpMovAM, HandlerKind::MovAM, Leave::Next},
    {&SimOpMovMA, HandlerKind::MovMA, Leave::Write},
    {&SimOpSbcAM, HandlerKind::SbcAM, Leave::Next},
    {&SimOpSbcMA, HandlerKind::SbcMA, Leave::Write},
    {&SimOpSubAM, HandlerKind::SubAM, Leave::Next},
    {&SimOpSubMA, HandlerKind::SubMA, Leave::Write},
    {&SimOpSubAI, HandlerKind::SubAI, Leave::Next},
    {&SimOpDecs, HandlerKind::Decs, Leave::Skip},
    {&SimOpDecms, HandlerKind::Decms, Leave::SkipWrite},
    {&SimOpSwapm, HandlerKind::Swapm, Leave::Write},
    {&SimOpAndAM, HandlerKind::AndAM, Leave::Next},
    {&SimOpAndMA, HandlerKind::AndMA, Leave::Write},
    {&SimOpAndAI, HandlerKind::AndAI, Leave::Next},
    {&SimOpClr, HandlerKind::Clr, Leave::Write},
    {&SimOpXch, HandlerKind::Xch, Leave::Write},
    {&SimOpMovAI, HandlerKind::MovAI, Leave::Next},
    {&SimOpB0MovAM, HandlerKind::B0MovAM, Leave::Next},
    {&SimOpB0MovMA, HandlerKind::B0MovMA, Leave::Write},
    {&SimOpB0MovMI, HandlerKind::B0MovMI, Leave::Next},  // registers 0x80-0x8F only
    {&SimOpMul, HandlerKind::Mul, Leave::Next},
    {&SimOpSjmp, HandlerKind::Sjmp, Leave::ShortJump},
    {&SimOpScall, HandlerKind::Scall, Leave::ShortJump},
    {&SimOpRetlw, HandlerKind::Retlw, Leave::Return},
    {&SimOpBclr, HandlerKind::Bclr, Leave::Write},
    {&SimOpBset, HandlerKind::Bset, Leave::Write},
    {&SimOpBts0, HandlerKind::Bts0, Leave::Skip},
    {&SimOpBts1, HandlerKind::Bts1, Leave::Skip},
    {&SimOpB0Bclr, HandlerKind::B0Bclr, Leave::Write},
    {&SimOpB0Bset, HandlerKind::B0Bset, Leave::Write},
    {&SimOpB0Bts0, HandlerKind::B0Bts0, Leave::Skip},
    {&SimOpB0Bts1, HandlerKind::B0Bts1, Leave::Skip},
    {&SimOpJmp, HandlerKind::Jmp, Leave::Jump},
    {&SimOpCall, HandlerKind::Call, Leave::Jump},
};

struct HandlerTable {
    std::array<SimOpcodeHandler, kSimOpcodeCount> builtFrom{};
    HandlerKind kind[kSimOpcodeCount] = {};
    Leave leave[kSimOpcodeCount] = {};
};
HandlerTable g_handlers;

void RefreshHandlerTable()
{
    HandlerTable& t = g_handlers;
    if (t.builtFrom == k_SimOpcodeHandlers)
        return;
    t.builtFrom = k_SimOpcodeHandlers;
    for (int op = 0; op < kSimOpcodeCount; ++op) {
        t.kind[op] = HandlerKind::Other;
        t.leave[op] = Leave::Anywhere;
        for (const HandlerRow& row : k_HandlerRows) {
            if (row.handler == k_SimOpcodeHandlers[op]) {
                t.kind[op] = row.kind;
                t.leave[op] = row.leave;
                break;
            }
        }
    }
}

// The address a return would take, or -1 when it stops on an empty stack.
K7_SIM_INLINE int64_t ReturnTarget()
{
    const uint32_t stkp = g_SimRam[kRegStkp];
    if (!g_SimWideCore) {
        const uint32_t d = (stkp + 1) & 0x0F;
        if (d < 8)
            return -1;
        return (g_SimRam[0xE0 + 2 * d] & 0xFF) | (g_SimRam[0xE1 + 2 * d] & 0xFF) << 8;
    }
    const uint32_t d = (stkp + 1) & 7;
    return (g_SimRam[kRegStack + 2 * d] & 0xFF) | (g_SimRam[kRegStack + 1 + 2 * d] & 0xFF) << 8 |
           (g_SimRam[kRegStackHigh + d] & 3) << 16;
}

K7_SIM_INLINE bool ReachesPc(uint32_t word)
{
    const uint32_t operand = word & 0xFF;
    return operand == kRegPcl || operand == kRegPch || (operand >= kRegE5 && operand <= kRegAtYz);
}

// Whether executing `word` at `pc` with a handler of the leave class may end where there is no code.
template <Leave kLeave>
K7_SIM_INLINE bool MayLeaveCode(const AddressSourceRecord* records, uint32_t pc, uint32_t word)
{
    auto code = [records](uint32_t address) { return HasCode(records, address); };
    if constexpr (kLeave == Leave::Next)
        return !code(pc + 1);
    if constexpr (kLeave == Leave::Skip)
        return !code(pc + 1) || !code(pc + 2);
    if constexpr (kLeave == Leave::Write)
        return ReachesPc(word) || !code(pc + 1);
    if constexpr (kLeave == Leave::SkipWrite)
        return ReachesPc(word) || !code(pc + 1) || !code(pc + 2);
    if constexpr (kLeave == Leave::Jump)
        return !code((word & 0x3FFF) + g_SimCpu.jumpPageBase);
    if constexpr (kLeave == Leave::ShortJump)
        return !code(word & 0x1FF);
    if constexpr (kLeave == Leave::Return) {
        const int64_t target = ReturnTarget();
        return target >= 0 && !code(static_cast<uint32_t>(target));
    }
    if constexpr (kLeave == Leave::NopWord)
        return word != 0 || !code(pc + 1);
    return true;
}

inline bool InstructionMayLeaveCode(uint32_t pc, uint32_t word)
{
    switch (g_handlers.leave[word >> 8]) {
    case Leave::Next:
        return MayLeaveCode<Leave::Next>(g_SourceRecords, pc, word);
    case Leave::Skip:
        return MayLeaveCode<Leave::Skip>(g_SourceRecords, pc, word);
    case Leave::Write:
        return MayLeaveCode<Leave::Write>(g_SourceRecords, pc, word);
    case Leave::SkipWrite:
        return MayLeaveCode<Leave::SkipWrite>(g_SourceRecords, pc, word);
    case Leave::Jump:
        return MayLeaveCode<Leave::Jump>(g_SourceRecords, pc, word);
    case Leave::ShortJump:
        return MayLeaveCode<Leave::ShortJump>(g_SourceRecords, pc, word);
    case Leave::Return:
        return MayLeaveCode<Leave::Return>(g_SourceRecords, pc, word);
    case Leave::NopWord:
        return MayLeaveCode<Leave::NopWord>(g_SourceRecords, pc, word);
    case Leave::Anywhere:
        break;
    }
    return true;
}

// The leave class of a kind (as the rows give it).
constexpr Leave LeaveOf(HandlerKind kind)
{
    for (const HandlerRow& row : k_HandlerRows)
        if (row.kind == kind)
            return row.leave;
    return Leave::Anywhere;
}

inline bool InterruptPending()
{
    return g_SimChipHooks.isInterruptPending && g_SimChipHooks.isInterruptPending() != 0;
}

// Whether the next step may end where there is no code: an interrupt entry goes to its vector, an instruction
// where its handler can take the PC.
bool StepMayLeaveCode()
{
    const uint32_t pc = g_SimCpu.pc;
    if (InterruptPending())
        return !HasCode(g_SimIntVector6 ? 6 : 8);
    if (pc > kLastCodeAddress)
        return true;
    return InstructionMayLeaveCode(pc, g_CodeWords[pc]);
}

// The preparation of a step, with the checkpoint when the step may leave the code.
inline int PrepareStep()
{
    if (StepMayLeaveCode())
        SaveCheckpoint();
    else
        g_checkpoint.valid = false;
    return SimPrepareStep();
}

// Executes the word at the PC.
inline void Execute()
{
    SimExecuteInstruction();
}

// A pending key event of the pin stimulus.
inline void Key()
{
    if (void (*key)() = g_SimRunHooks.processStimulusKey)
        key();
}

inline bool BreakTest()
{
    return SimBreakTest() != 0;
}

inline void ReleaseHeldKeys()
{
    if (void (*release)() = g_SimRunHooks.releaseHeldKeys)
        release();
}

inline void StorePosition(const AddressSourceRecord& record)
{
    g_DbgCurrentPosition.line = record.line;
    g_DbgCurrentPosition.file = record.file;
}

// What a run routine makes of the step it just took: go on to the next step without the breakpoint test, end the
// run, or take the breakpoint test.
enum class AfterStep { Continue, End, BreakTest };

// The loop of the run routines: each pass feeds a pending key of the pin stimulus, prepares and executes a step,
// asks `after` what the step means, and (unless told otherwise) stops at a breakpoint. It goes on while `more`
// holds and no stop was requested.
template <class After, class More>
void RunSteps(After after, More more)
{
    do {
        Key();
        if (PrepareStep())
            Execute();
        const AfterStep next = after();
        if (next == AfterStep::Continue)
            continue;
        if (next == AfterStep::End || BreakTest())
            break;
    } while (more() && !StopRequested());
}

constexpr auto kBreakTest = [] { return AfterStep::BreakTest; };
constexpr auto kAlways = [] { return true; };

// ---- the Go loop ---------------------------------------------------------------------------------------------
// Go runs its steps in one loop that has the instructions inline, specialised on the services installed: with the
// clock and the trace built in (the debug session's own), with either, with neither, or calling whatever is
// installed. A step of it is the step of the run loops (checkpoint, execution, break test) for a running CPU
// without a pending interrupt; what only a slow path can change (interrupts, the run state, the stop flags) is
// looked at after g_SimAttention was signalled, and Break from the other thread every kPollSteps steps, together
// with the pacing. Anything else hands the next step to the step of the other run loops.

constexpr uint32_t kPollSteps = 1024;

// Data addresses below this one (and outside 0x80-0xFF) are plain cells while the Go loop runs: the chip's RAM,
// none while the register link is up (a link that goes down only sends more addresses the slow way).
uint32_t g_fastRamLimit = 0;
// The part of the trace's flags word that only a slow path changes (INTRQ, GIE and the no-bank mark), as it stood
// when the loop last looked.
uint32_t g_fastTraceFlags = 0;

// How the loop takes OSCM (without the register link): through the slow mapping and post-write, which signal
// attention; or its cell and copy directly, with a plain store as its post-write (no oscillator model installed)
// or the clock's post-write of a write that changes nothing but the watchdog (a watchdog clear), either of which
// leaves nothing for the loop to look at.
enum class FastOscm : uint8_t { Slow, Store, Clock };
FastOscm g_fastOscm = FastOscm::Slow;

FastOscm FastOscmOf()
{
    if (g_CommLinkUp.load(std::memory_order_relaxed) != 0)
        return FastOscm::Slow;
    void (*post)() = g_SimPeripheralHooks.oscmPostWrite;
    if (!post)
        return FastOscm::Store;
    return post == &SimOscmPostWrite ? FastOscm::Clock : FastOscm::Slow;
}

uint32_t FastRamLimit()
{
    if (g_CommLinkUp.load(std::memory_order_relaxed) != 0)
        return 0;
    return std::min<uint32_t>(ChipAttributes::RamSize, kSimRamCells);
}

enum class PolicyKind { Bare, Clock, Trace, ClockTrace, Hooked };

// No value written to OSCM has been found quiet yet.
constexpr uint32_t kNoQuietOscm = 0x100;

// The policy of the loop with the clock and the trace built in. It keeps the PC, A, the cycle counter, the clock's
// planned cycle and the trace ring's head in itself (Store puts them back where the rest of the simulator looks, Load
// takes them from there); Refresh takes what only a slow path changes. It keeps a copy of PFLAG too, which it writes
// through to the cell. A write that reaches the cell otherwise is followed by a call out (POP, B0MOV to a register,
// a register's post-write), after which the copy is loaded again, or went through the slow mapping, which signals
// attention: the loop loads the copy again before the next step.
//
// Attention is signalled only by what runs outside the inline sequence (a call out) and by the few inline paths
// that call Attend(): the policy looks at it after each call out and then ends the loop's count of steps with the
// current one, so that the loop's slow path looks at it after the step, as after a step of the other loops.
template <bool kClock, bool kTrace>
struct FastPolicy {
    static constexpr PolicyKind kKind =
        kClock ? (kTrace ? PolicyKind::ClockTrace : PolicyKind::Clock) : (kTrace ? PolicyKind::Trace : PolicyKind::Bare);
    static constexpr bool kAttentionEachStep = false;

    // The steps before the loop's next look at the slow path's conditions, the current one included (each step
    // counts it down); and the steps of the batch beyond those when something ended the count early.
    uint32_t steps = 0;
    uint32_t deferred = 0;
    // The OSCM value (without the watchdog's clear bit) last found to change nothing but the watchdog, or
    // kNoQuietOscm. What that check rests on (OSCM, the oscillators' selection, the run state) changes only in a
    // slow path, which signals attention; the loop forgets the value then, and at each of its looks.
    uint32_t quietOscm = kNoQuietOscm;

    uint32_t pc = 0;
    uint32_t a = 0;
    uint32_t pflag = 0;
    uint32_t cycles = 0;
    // The cycle count at which the clock's countdown reaches 0 (counted modulo 2^32 as the counter is).
    uint32_t plannedAt = 0;
    // Where the next trace record goes.
    uint32_t* head = g_SimTraceRing;

    K7_SIM_INLINE void Load()
    {
        pc = g_SimCpu.pc;
        a = g_SimCpu.a;
        pflag = g_SimRam[kRegPflag];
        cycles = g_SimCpu.cycleCount;
        if constexpr (kClock)
            plannedAt = cycles + g_SimClockPlan.countdown;
        if constexpr (kTrace)
            head = g_SimTraceRing + g_SimTrace.head;
    }
    K7_SIM_INLINE void Store()
    {
        g_SimCpu.pc = pc;
        g_SimCpu.a = a;
        g_SimCpu.cycleCount = cycles;
        if constexpr (kClock)
            g_SimClockPlan.countdown = plannedAt - cycles;
        // Outside replay (the loop runs only then) the cursor is at the head. A ring filled up to its end wraps here.
        if constexpr (kTrace) {
            if (head == g_SimTraceRing + kSimTraceWords) {
                head = g_SimTraceRing;
                g_SimTrace.wrapped = 1;
            }
            g_SimTrace.head = g_SimTrace.cursor = static_cast<uint32_t>(head - g_SimTraceRing);
        }
    }
    // The count of steps ends after at most n more steps (n >= 1 while a step runs).
    K7_SIM_INLINE void Limit(uint32_t n)
    {
        if (steps > n) {
            deferred += steps - n;
            steps = n;
        }
    }
    // The loop looks at the slow path's conditions after the current step.
    K7_SIM_INLINE void Attend() { Limit(1); }
    K7_SIM_INLINE void Forget() { quietOscm = kNoQuietOscm; }
    // A step appends at most one record inline (anything more goes through a call out, after which this is done
    // again when the head moved), so the steps counted never take the head past the ring's end; Store wraps a head
    // at the end.
    K7_SIM_INLINE void FitRing()
    {
        if constexpr (kTrace)
            Limit(static_cast<uint32_t>(g_SimTraceRing + kSimTraceWords - head) / kSimTraceRecordWords);
    }
    static void Refresh()
    {
        g_fastRamLimit = FastRamLimit();
        g_fastOscm = FastOscmOf();
        g_fastTraceFlags = SimTraceSlowFlags();
    }
    template <class F>
    K7_SIM_INLINE auto Out(F f)
    {
        Store();
        const uint32_t* const stored = head;
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            Back(stored);
        } else {
            const auto result = f();
            Back(stored);
            return result;
        }
    }
    // After a call out: the state taken back, the count of steps fitted to the ring again when the call appended
    // records, and whatever the call signalled looked at after the step.
    K7_SIM_INLINE void Back(const uint32_t* stored)
    {
        Load();
        if (head != stored)
            FitRing();
        if (g_SimAttention.load(std::memory_order_relaxed) != 0) {
            Attend();
            quietOscm = kNoQuietOscm;
        }
    }

    K7_SIM_INLINE uint32_t Pflag() const { return pflag; }
    K7_SIM_INLINE void SetPflag(uint32_t value)
    {
        pflag = value;
        g_SimRam[kRegPflag] = value;
    }

    K7_SIM_INLINE void Tick()
    {
        ++cycles;
        if constexpr (kClock) {
            if (cycles == plannedAt)
                Out(SimClockPlannedCycle);
        }
    }
    // The record fits: see FitRing.
    K7_SIM_INLINE void Write(uint32_t word0, uint32_t word1, uint32_t word2)
    {
        head[0] = word0;
        head[1] = word1;
        head[2] = word2;
        head += kSimTraceRecordWords;
    }
    // Outside replay a record always goes to the head.
    K7_SIM_INLINE void Trace(uint32_t saved)
    {
        if constexpr (kTrace)
            Write(pc, saved, cycles << 24 | (pflag & 0xFF) << 16 | g_fastTraceFlags);
    }
    K7_SIM_INLINE void SaveCell()
    {
        if constexpr (kTrace) {
            const SimCpuState& cpu = g_SimCpu;
            if (cpu.portWriteFlag)
                Out(SimTraceSaveCell);
            else
                Trace(*cpu.currentCell & 0xFF);
        }
    }
    K7_SIM_INLINE void TraceSpecial(uint32_t word0, uint32_t word1, uint32_t kind)
    {
        if constexpr (kTrace)
            Out([=] { SimTraceAppendSpecial(word0, word1, kind); });
    }
    K7_SIM_INLINE void MarkInterruptEntry()
    {
        if constexpr (kTrace)
            Out(SimTraceMarkInterruptEntry);
    }
    K7_SIM_INLINE uint32_t* Map(uint32_t address, uint32_t* code)
    {
        if (address < g_fastRamLimit && address - 0x80 >= 0x80) {
            *code = kSimCodeNoEffect;
            return &g_SimRam[address];
        }
        if (address == kRegOscm && g_fastOscm != FastOscm::Slow) {
            *code = kRegOscm;
            return SimRegisterRowOf(kRegOscm).access(code);
        }
        return Out([=] { return SimMapRamAddressSlow(address, code); });
    }
    K7_SIM_INLINE bool QuietPostWrite(uint32_t code)
    {
        if (code != kSimCodeOscm || g_fastOscm == FastOscm::Slow)
            return false;
        if (g_fastOscm == FastOscm::Store) {
            SimRegisterRowOf(kRegOscm).postWrite(kRegOscm);
            return true;
        }
        // The same value again as the last quiet one: the check would find what it found then.
        const uint32_t written = g_SimSpecial.oscmHold & 0xFF;
        if ((written & ~kSimOscmWatchdogClear) == quietOscm) {
            if (written & kSimOscmWatchdogClear)
                g_SimClock.watchdogOverflows = 0;
            return true;
        }
        if (!SimOscmQuietPostWrite())
            return false;
        quietOscm = written & ~kSimOscmWatchdogClear;
        return true;
    }
};

// The loop over the installed services: the state stays where it is.
// Attention comes from the installed services too, and is looked at after every step.
struct HookedGoPolicy : sim_instructions::HookedPolicy {
    static constexpr PolicyKind kKind = PolicyKind::Hooked;
    static constexpr bool kAttentionEachStep = true;
    uint32_t steps = 0;
    uint32_t deferred = 0;
    static void Load() {}
    static void Store() {}
    static void Refresh() {}
    void Limit(uint32_t n)
    {
        if (steps > n) {
            deferred += steps - n;
            steps = n;
        }
    }
    void Attend() { Limit(1); }
    static void Forget() {}
};

PolicyKind SelectPolicy()
{
    const SimExecHooks& h = g_SimExecHooks;
    const bool clock = h.clockTick == &SimClockTick;
    const bool trace = h.traceAppendStep == &SimTraceAppendStep && h.traceSaveCell == &SimTraceSaveCell &&
                       h.traceAppendSpecial == &SimTraceAppendSpecial &&
                       h.traceMarkInterruptEntry == &SimTraceMarkInterruptEntry;
    const bool noTrace =
        !h.traceAppendStep && !h.traceSaveCell && !h.traceAppendSpecial && !h.traceMarkInterruptEntry;
    if ((!clock && h.clockTick) || (!trace && !noTrace))
        return PolicyKind::Hooked;
    if (clock)
        return trace ? PolicyKind::ClockTrace : PolicyKind::Clock;
    return trace ? PolicyKind::Trace : PolicyKind::Bare;
}

// A key event of the pin stimulus is for the other loops' step (a stimulus without a way to tell is polled by it
// on every step).
bool StimulusKeyWaits()
{
    if (int (*pending)() = g_SimRunHooks.stimulusKeyPending)
        return pending() != 0;
    return g_SimRunHooks.processStimulusKey != nullptr;
}

// The loop takes a running CPU without a pending interrupt, without a waiting key of the pin stimulus or the
// per-step service of the sound sampler, outside trace replay.
bool FusedUsable()
{
    return g_RunState.load(std::memory_order_relaxed) == kRunRunning && !StimulusKeyWaits() &&
           !g_SimRunHooks.feedSound && !SimTraceReplaying() && !InterruptPending();
}

K7_SIM_INLINE bool BreakAt(const AddressSourceRecord* records, uint32_t pc)
{
    return pc > kLastCodeAddress || records[pc].state != kRecordNoBreak;
}

enum class GoEnd { Stop, Budget, Handover };

// Whether every PC that a step of the leave class can take (without a slow path, which signals attention) is an
// instruction start without a break mark. Such a step cannot leave the code, and the break test after it is known
// to pass: one look at the next record stands for both.
template <Leave kLeave>
K7_SIM_INLINE bool LandsOnPlainStart(const AddressSourceRecord* records, uint32_t pc, uint32_t word)
{
    auto plain = [records](uint32_t address) {
        return address <= kLastCodeAddress && records[address].state == kRecordNoBreak;
    };
    if constexpr (kLeave == Leave::Next)
        return plain(pc + 1);
    if constexpr (kLeave == Leave::Skip)
        return plain(pc + 1) && plain(pc + 2);
    if constexpr (kLeave == Leave::Write)
        return !ReachesPc(word) && plain(pc + 1);
    if constexpr (kLeave == Leave::SkipWrite)
        return !ReachesPc(word) && plain(pc + 1) && plain(pc + 2);
    if constexpr (kLeave == Leave::Jump)
        return plain((word & 0x3FFF) + g_SimCpu.jumpPageBase);
    if constexpr (kLeave == Leave::ShortJump)
        return plain(word & 0x1FF);
    if constexpr (kLeave == Leave::Return) {
        const int64_t target = ReturnTarget();
        return target >= 0 && plain(static_cast<uint32_t>(target));
    }
    if constexpr (kLeave == Leave::NopWord)
        return word == 0 && plain(pc + 1);
    return false;
}

// The start of a step for a handler kind: the checkpoint when the step may leave the code. Returns whether the
// step lands on a plain instruction start (then the break test after it is not needed).
template <HandlerKind kKind, class P>
K7_SIM_INLINE bool FusedPrepare(P& p, const AddressSourceRecord* records, uint32_t pc, uint32_t word)
{
    constexpr Leave kLeave = LeaveOf(kKind);
    const bool plain = LandsOnPlainStart<kLeave>(records, pc, word);
    if (!plain && MayLeaveCode<kLeave>(records, pc, word)) {
        p.Out(SaveCheckpoint);
        p.Attend();
    }
    g_SimCpu.previousPc = pc;
    return plain;
}

// The loop is threaded: every handler kind's step ends in its own test of what follows the step and its own jump
// to the next instruction's step (through a table of the step addresses by opcode), so that the host's branch
// prediction sees the simulated program's order of instructions instead of one shared jump; everything that is
// not a plain next step leaves through one shared slow path.
template <class P>
GoEnd FusedSteps(uint64_t& budget)
{
    using namespace sim_instructions;
    SimCpuState& cpu = g_SimCpu;
    SimRunControl& rc = g_SimRunControl;
    const HandlerTable& table = g_handlers;
    const uint16_t* const code = g_CodeWords;
    const AddressSourceRecord* const records = g_SourceRecords;
    // A PC beyond the image is the other loops' to handle; after a step, the break test stops on one.
    if (cpu.pc > kLastCodeAddress)
        return GoEnd::Handover;

    // The step of each handler kind, and of each opcode through its kind.
    static const void* const kSteps[] = {
        &&step_Invalid,
#define K7_SIM_LABEL(name) &&step_##name,
        K7_SIM_OPCODE_HANDLERS(K7_SIM_LABEL)
#undef K7_SIM_LABEL
        &&step_Other,
    };
    const void* dispatch[kSimOpcodeCount];
    for (int op = 0; op < kSimOpcodeCount; ++op)
        dispatch[op] = kSteps[static_cast<int>(table.kind[op])];

    P p;
    g_SimAttention.store(0, std::memory_order_relaxed);
    p.Refresh();
    p.Load();
    uint32_t pc = 0;
    uint32_t word = 0;

// The next step: a plain one when the count of steps goes on, (with the hooked services) nothing needs attention and
// no break mark is at the PC (which the step has found already when `test` is false).
#define K7_SIM_NEXT(test)                                                                                          \
    do {                                                                                                           \
        pc = p.pc;                                                                                                 \
        if (--p.steps == 0 ||                                                                                      \
            (P::kAttentionEachStep && g_SimAttention.load(std::memory_order_relaxed) != 0) ||                      \
            ((test) && BreakAt(records, pc))) {                                                                    \
            p.Store();                                                                                             \
            goto after_step;                                                                                       \
        }                                                                                                          \
        word = code[pc];                                                                                           \
        goto* dispatch[word >> 8];                                                                                 \
    } while (0)

    for (;;) {
        // Steps until the next look at the stop request, the pacing and the conditions of this loop.
        p.steps = static_cast<uint32_t>(std::min<uint64_t>(kPollSteps, budget));
        budget -= p.steps;
        p.deferred = 0;
        if constexpr (!P::kAttentionEachStep) {
            p.FitRing();
            if (g_SimAttention.load(std::memory_order_relaxed) != 0)
                p.Attend();
        }
        // A step that keeps a checkpoint ends the count of steps, so that the slow path below drops it before the
        // next step (which keeps one of its own when it needs one).
        g_checkpoint.valid = false;
        p.Forget();
        pc = p.pc;
        word = code[pc];
        goto* dispatch[word >> 8];

// A step of a handler kind, with its instruction inline twice: the next step follows without the break test when
// the step lands on a plain instruction start, with it otherwise.
#define K7_SIM_STEP_OF(label, kind, op)                                                                            \
    label:                                                                                                         \
        if (FusedPrepare<kind>(p, records, pc, word)) {                                                            \
            op(p, word);                                                                                           \
            K7_SIM_NEXT(false);                                                                                    \
        }                                                                                                          \
        op(p, word);                                                                                               \
        K7_SIM_NEXT(true);
        K7_SIM_STEP_OF(step_Invalid, HandlerKind::Invalid, OpInvalid<P>)
#define K7_SIM_STEP(name) K7_SIM_STEP_OF(step_##name, HandlerKind::name, Op##name<P>)
        K7_SIM_OPCODE_HANDLERS(K7_SIM_STEP)
#undef K7_SIM_STEP
#undef K7_SIM_STEP_OF
    step_Other:
        FusedPrepare<HandlerKind::Other>(p, records, pc, word);
        SimSignalAttention();
        p.Out([w = word] { k_SimOpcodeHandlers[w >> 8](w); });
        p.Attend();
        K7_SIM_NEXT(true);
#undef K7_SIM_NEXT

    after_step:
        // The count of steps has been counted down for the step just taken; what is left of the batch is that and
        // what was deferred. The state is back where the rest looks for it.
        p.steps += p.deferred;
        p.deferred = 0;
        if (g_SimAttention.load(std::memory_order_relaxed) != 0) {
            // Something that only a slow path changes may have changed: a queued command's break first, then
            // the break test and the stop request; an interrupt or another run state is the other loops'.
            g_SimAttention.store(0, std::memory_order_relaxed);
            if (rc.breakpointResult || (BreakAt(records, cpu.pc) && BreakTest()) || StopRequested()) {
                budget += p.steps;
                return GoEnd::Stop;
            }
            if (g_RunState.load(std::memory_order_relaxed) != kRunRunning || InterruptPending()) {
                budget += p.steps;
                return GoEnd::Handover;
            }
            // A register write may have taken the register link down, or changed INTRQ, GIE or the bank.
            p.Refresh();
        } else if (BreakAt(records, cpu.pc) && BreakTest()) {
            budget += p.steps;
            return GoEnd::Stop;
        }
        // A PC beyond the image is the other loops' to handle (its word cannot be read here).
        if (cpu.pc > kLastCodeAddress) {
            budget += p.steps;
            return GoEnd::Handover;
        }
        if (p.steps != 0) {
            p.Load();
            if constexpr (!P::kAttentionEachStep)
                p.FitRing();
            g_checkpoint.valid = false;
            p.Forget();
            pc = p.pc;
            word = code[pc];
            goto* dispatch[word >> 8];
        }
        if (StopRequested())
            return GoEnd::Stop;
        if (budget == 0)
            return GoEnd::Budget;
        if (void (*pace)() = g_SimRunHooks.paceStep)
            pace();
        if (!FusedUsable() || SelectPolicy() != P::kKind)
            return GoEnd::Handover;
        p.Refresh();
        p.Load();
    }
}

GoEnd RunFused(uint64_t& budget)
{
    switch (SelectPolicy()) {
    case PolicyKind::Bare:
        return FusedSteps<FastPolicy<false, false>>(budget);
    case PolicyKind::Clock:
        return FusedSteps<FastPolicy<true, false>>(budget);
    case PolicyKind::Trace:
        return FusedSteps<FastPolicy<false, true>>(budget);
    case PolicyKind::ClockTrace:
        return FusedSteps<FastPolicy<true, true>>(budget);
    case PolicyKind::Hooked:
        break;
    }
    return FusedSteps<HookedGoPolicy>(budget);
}

}  // namespace

int SimBreakTest()
{
    if (RecordAt(g_SimCpu.pc).state == kRecordNoBreak)
        return 0;
    g_SimRunControl.breakpointResult = DbgShouldBreakAtPc();
    return g_SimRunControl.breakpointResult != 0 ? 1 : 0;
}

// ---- preparation and framing ---------------------------------------------------------------------------------

int SimPrepareStep()
{
    g_SimCpu.previousPc = g_SimCpu.pc;
    if (g_SimChipHooks.isInterruptPending && g_SimChipHooks.isInterruptPending()) {
        if (g_SimChipHooks.enterInterrupt)
            g_SimChipHooks.enterInterrupt();
        return 0;
    }
    if (void (*feed)() = g_SimRunHooks.feedSound)
        feed();
    switch (g_RunState.load(std::memory_order_relaxed)) {
    case kRunIdle:
    case kRunStopped:
    case kRunHaltStopped:
        return 0;
    case kRunHalted:
        SimHaltStep();
        if (void (*pace)() = g_SimRunHooks.paceHaltedCycle)
            pace();
        return 0;
    default:
        if (void (*pace)() = g_SimRunHooks.paceStep)
            pace();
        return 1;
    }
}

void SimRunBegin()
{
    SimRunControl& rc = g_SimRunControl;
    rc.warningStop = 0;
    rc.errorStop = 0;
    rc.breakpointResult = 0;
    rc.stopReason = 0;
    g_checkpoint.valid = false;
    SimClockSync();
    RefreshHandlerTable();

    const int state = g_RunState.load();
    if (state == kRunHaltStopped)
        AppSetRunState(kRunHalted);
    else if (state != kRunTrace)
        AppSetRunState(kRunRunning);

    DbgSnapshotRam();
    if (void (*reset)() = g_SimRunHooks.resetDebugOutput)
        reset();
    if (void (*start)() = g_SimRunHooks.startPacing)
        start();
}

void SimRunEnd()
{
    SimRunControl& rc = g_SimRunControl;
    SimCpuState& cpu = g_SimCpu;
    if (void (*close)() = g_SimRunHooks.closeDebugOutput)
        close();

    if (rc.errorStop) {
        g_DbgCurrentPosition = DbgSourcePosition{};
        cpu.pc = cpu.previousPc;
    } else if (!HasCode(cpu.pc)) {
        rc.noCodePc = cpu.pc;
        if (g_checkpoint.valid)
            RestoreCheckpoint();
        else
            cpu.pc = cpu.previousPc;
        g_StopRequest.store(1);
    } else {
        const AddressSourceRecord& record = RecordAt(cpu.pc);
        StorePosition(record);
        if (record.IsSpecialLine()) {
            g_StopRequest.store(0);
            SimFinishStatement();
        }
    }
    g_checkpoint.valid = false;
    // The debugger reads the counters once the run has ended.
    SimClockSync();

    DbgMirrorPcToRam();

    const int state = g_RunState.load();
    if (state == kRunHalted)
        AppSetRunState(kRunHaltStopped);
    else if (state != kRunIdle && state != kRunTrace)
        AppSetRunState(kRunStopped);
}

void SimFinishStatement()
{
    if (!g_DebugSessionOpen.load())
        return;
    SimCpuState& cpu = g_SimCpu;
    for (;;) {
        const int state = g_RunState.load(std::memory_order_relaxed);
        if (state != kRunRunning && state != kRunTrace)
            break;
        if (cpu.pc > kLastCodeAddress || StopRequested())
            break;
        const AddressSourceRecord& record = RecordAt(cpu.pc);
        if (!record.IsCodeLine() || !record.IsSpecialLine())
            break;
        if (g_IceAttached.load()) {
            const uint32_t before = cpu.pc;
            if (void (*run)() = g_SimEmulatorLink.runToSourceLine)
                run();
            // An emulator that did not move would hold the run thread here for ever.
            if (cpu.pc == before)
                break;
        } else if (SimPrepareStep()) {
            Execute();
        }
    }
    if (cpu.pc <= kLastCodeAddress)
        StorePosition(RecordAt(cpu.pc));
}

// ---- reset ---------------------------------------------------------------------------------------------------------

void SimResetRunClock()
{
    g_SimCpu.cycleCount = 0;
    SimResetClockScaling();
    AppSetRunState(kRunRunning);
    if (void (*start)() = g_SimRunHooks.startPacing)
        start();
}

void SimResetChip()
{
    SimInstallClockHooks();
    SimInstallTraceHooks();
    SimRunBegin();
    g_SimCpu.previousPc = 0;
    SimResetRunClock();
    if (g_SimChipHooks.reset)
        g_SimChipHooks.reset();
    else
        SimResetRegisters();
    DbgResetSimTrace();
    SimRunEnd();
    if (void (*reset)() = g_SimRunHooks.resetPinStimulus)
        reset();
}

// ---- run routines --------------------------------------------------------------------------------------------------

void SimStepInto()
{
    SimRunBegin();
    if (PrepareStep())
        Execute();
    SimRunEnd();
}

void SimStepOver()
{
    SimRunBegin();
    SimRunControl& rc = g_SimRunControl;
    const AddressSourceRecord start = RecordAt(g_SimCpu.pc);
    rc.stepOverSameDepth = 1;
    if (PrepareStep()) {
        RunSteps(
            [&] {
                if (RecordAt(g_SimCpu.pc).Equals(start))
                    return AfterStep::Continue;
                return rc.stepOverSameDepth == 1 ? AfterStep::End : AfterStep::BreakTest;
            },
            kAlways);
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

void SimStepOut()
{
    SimRunBegin();
    SimRunControl& rc = g_SimRunControl;
    rc.stepOutDone = 0;
    rc.stepOutLevel = DbgGetStackDepth();
    if (PrepareStep()) {
        RunSteps(kBreakTest, [&rc] { return rc.stepOutDone == 0; });
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

void SimRunToCursor()
{
    SimRunBegin();
    const DbgSourcePosition target = g_DbgCursorTarget;
    auto atTarget = [&target] {
        const AddressSourceRecord& record = RecordAt(g_SimCpu.pc);
        return record.line == target.line && record.file == target.file;
    };
    if (PrepareStep()) {
        RunSteps(kBreakTest, [&atTarget] { return !atTarget(); });
        ReleaseHeldKeys();
    }
    SimRunEnd();
}

uint64_t SimGoSteps(uint64_t maxSteps)
{
    RefreshHandlerTable();
    SimRunControl& rc = g_SimRunControl;
    uint64_t budget = maxSteps;
    while (budget > 0) {
        if (FusedUsable() && !StopRequested()) {
            const GoEnd end = RunFused(budget);
            if (end != GoEnd::Handover || budget == 0)
                break;
        }
        // The step of the other run loops.
        Key();
        if (PrepareStep())
            Execute();
        --budget;
        if (rc.breakpointResult)
            break;
        if (BreakTest())
            break;
        if (StopRequested())
            break;
    }
    return maxSteps - budget;
}

void SimGo()
{
    SimRunBegin();
    SimSetSoundEnabled(1);
    SimGoSteps(UINT64_MAX);
    SimSetSoundEnabled(0);
    ReleaseHeldKeys();
    SimRunEnd();
}

void SimRequestStop()
{
    g_StopRequest.store(1);
}

// ---- value formatting ----------------------------------------------------------------------------------------------

void SimFormatHexByWidth(uint32_t value, uint32_t size, char* text)
{
    if (size > 0x1CFFFF) {
        std::snprintf(text, 9, "%08X", static_cast<unsigned>(value));
        return;
    }
    const int digits = static_cast<int>(((size >> 16) + 3) / 4);
    if (digits == 0) {
        text[0] = '\0';
        return;
    }
    const uint32_t masked = value & ((uint32_t{1} << (4 * digits)) - 1);
    std::snprintf(text, 9, "%0*X", digits, static_cast<unsigned>(masked));
}
