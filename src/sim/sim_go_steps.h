// The Go loop's steps (see sim_go_loop.cpp for how Go enters them): the policies and the threaded loop over the
// instruction bodies. The loop is instantiated once per policy, each in a file of its own (sim_go_steps_*.cpp),
// so that the compiler works on one instantiation per translation unit; only those files and sim_go_loop.cpp
// include this header.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/sim_host.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_instructions.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_step_rules.h"
#include "sim/sim_trace.h"

namespace sim_step::go {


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
extern uint32_t g_fastRamLimit;
// 1 for each plain cell under g_fastRamLimit, so that an operand is told plain by one look. Every data address that
// an instruction forms is in it (the bank offset keeps a bank inside the simulated memory).
extern uint8_t g_fastPlainCells[kSimRamCells];
// The limit and the table of plain cells for a limit (rebuilt only when the limit changed).
void SetFastRamLimit(uint32_t limit);
// The part of the trace's flags word that only a slow path changes (INTRQ, GIE and the no-bank mark), as it stood
// when the loop last looked.
extern uint32_t g_fastTraceFlags;

// How the loop takes OSCM (without the register link): through the slow mapping and post-write, which signal
// attention; or its cell and copy directly, with a plain store as its post-write (no oscillator model installed)
// or the clock's post-write of a write that changes nothing but the watchdog (a watchdog clear), either of which
// leaves nothing for the loop to look at.
enum class FastOscm : uint8_t { Slow, Store, Clock };
extern FastOscm g_fastOscm;

inline FastOscm FastOscmOf()
{
    if (g_CommLinkUp.load(std::memory_order_relaxed) != 0)
        return FastOscm::Slow;
    void (*post)() = g_SimPeripheralHooks.oscmPostWrite;
    if (!post)
        return FastOscm::Store;
    return post == &SimOscmPostWrite ? FastOscm::Clock : FastOscm::Slow;
}

inline uint32_t FastRamLimit()
{
    if (g_CommLinkUp.load(std::memory_order_relaxed) != 0)
        return 0;
    return std::min<uint32_t>(ChipAttributes::RamSize, kSimRamCells);
}

enum class PolicyKind { Bare, Clock, Trace, ClockTrace, Hooked };

// The policy that the installed services call for (sim_go_loop.cpp).
PolicyKind SelectPolicy();

// No value written to OSCM has been found quiet yet.
constexpr uint32_t kNoQuietOscm = 0x100;

// The loop's count of steps before its next look at the slow path's conditions, the current step included (each
// step counts it down), and the steps of the batch beyond those when something ended the count early.
struct StepCount {
    uint32_t steps = 0;
    uint32_t deferred = 0;

    // The count ends after at most n more steps (n >= 1 while a step runs).
    K7_SIM_INLINE void Limit(uint32_t n)
    {
        if (steps > n) {
            deferred += steps - n;
            steps = n;
        }
    }
    // The loop looks at the slow path's conditions after the current step.
    K7_SIM_INLINE void Attend() { Limit(1); }
};

// A policy's hold on the loop's count of steps, which stays in the loop's frame (see FusedSteps).
struct CountedSteps {
    StepCount& count;

    K7_SIM_INLINE void Limit(uint32_t n) { count.Limit(n); }
    K7_SIM_INLINE void Attend() { count.Attend(); }
};

// The policy of the loop with the clock and the trace built in. It keeps the PC, A, the cycle counter (with the
// clock: the clock's countdown and planned cycle) and the trace ring's head in itself (Store puts them back where
// the rest of the simulator looks, Load takes them from there); Refresh takes what only a slow path changes. It
// keeps a copy of PFLAG too (with the trace, inside the trace record's third word), which reaches the cell with the
// rest of the state (Store), and before an instruction reads or writes the cell itself (PUSH, POP, B0MOV to a
// register, a write through the mapping), which takes the copy back from the cell after its write.
//
// Attention is signalled only by what runs outside the inline sequence (a call out) and by the few inline paths
// that call Attend(): the policy looks at it after each call out and then ends the loop's count of steps with the
// current one, so that the loop's slow path looks at it after the step, as after a step of the other loops.
template <bool kClock, bool kTrace>
struct FastPolicy : CountedSteps {
    explicit FastPolicy(StepCount& c) : CountedSteps{c} {}

    static constexpr PolicyKind kKind =
        kClock ? (kTrace ? PolicyKind::ClockTrace : PolicyKind::Clock) : (kTrace ? PolicyKind::Trace : PolicyKind::Bare);
    static constexpr bool kAttentionEachStep = false;

    // The OSCM value (without the watchdog's clear bit) last found to change nothing but the watchdog, or
    // kNoQuietOscm. What that check rests on (OSCM, the oscillators' selection, the run state) changes only in a
    // slow path, which signals attention; the loop forgets the value then, and at each of its looks.
    uint32_t quietOscm = kNoQuietOscm;

    // Held wide, so that indexing the image and the records with it takes no widening of its own.
    uint64_t pc = 0;
    uint32_t a = 0;
    // PFLAG; with the trace, the cycle counter << 24 | PFLAG << 16 | g_fastTraceFlags, held wide, whose low 32 bits
    // are the third word of a trace record (the cycle count's low byte on top): the ticks and the flag writes keep it
    // up to date, so that a record takes nothing to build and a tick is one addition.
    static constexpr uint32_t kPflagShift = kTrace ? 16 : 0;
    static constexpr uint32_t kCycleShift = 24;
    using Flags = std::conditional_t<kTrace, uint64_t, uint32_t>;
    Flags flags = 0;
    // Without the trace, the cycle counter; with the clock, the clock's countdown instead (a tick is one decrement
    // and its test), and the cycle count at which the countdown reaches 0 (counted modulo 2^32 as the counter is),
    // which give the counter.
    uint32_t cycles = 0;
    uint32_t countdown = 0;
    uint32_t plannedAt = 0;
    // With the clock and the trace: the flags word as it reaches the clock's planned cycle (the cycle << 24, the
    // bits below clear), so that a tick's test of the planned cycle is one comparison of the word that it counted up.
    uint64_t plannedFlags = 0;
    // Where the next trace record goes.
    uint32_t* head = g_SimTraceRing;
    // The step's first PC+1 stays inside its 16K page (the loop found the next word a plain start, which a 16K
    // boundary never counts as); the first PC+1 takes it, and so does a call out, which may have moved the PC.
    bool nextInPage = false;

    K7_SIM_INLINE void Load()
    {
        nextInPage = false;
        pc = g_SimCpu.pc;
        a = g_SimCpu.a;
        if constexpr (kClock && kTrace) {
            // A countdown of 0 is 2^32 ticks away.
            const uint64_t away = g_SimClockPlan.countdown != 0 ? g_SimClockPlan.countdown : uint64_t{1} << 32;
            plannedFlags = (g_SimCpu.cycleCount + away) << kCycleShift;
        } else if constexpr (kClock) {
            countdown = g_SimClockPlan.countdown;
            plannedAt = g_SimCpu.cycleCount + countdown;
        } else if constexpr (!kTrace) {
            cycles = g_SimCpu.cycleCount;
        }
        if constexpr (kTrace)
            flags = uint64_t{g_SimCpu.cycleCount} << kCycleShift | (g_SimRam[kRegPflag] & 0xFF) << kPflagShift |
                    g_fastTraceFlags;
        else
            flags = g_SimRam[kRegPflag];
        if constexpr (kTrace)
            head = g_SimTraceRing + g_SimTrace.head;
    }
    K7_SIM_INLINE void Store()
    {
        g_SimCpu.pc = pc;
        g_SimCpu.a = a;
        g_SimCpu.cycleCount = Cycles();
        g_SimRam[kRegPflag] = Pflag();
        if constexpr (kClock && kTrace)
            g_SimClockPlan.countdown = static_cast<uint32_t>((plannedFlags >> kCycleShift) - (flags >> kCycleShift));
        else if constexpr (kClock)
            g_SimClockPlan.countdown = countdown;
        // Outside replay (the loop runs only then) the cursor is at the head. A ring filled up to its end wraps here.
        if constexpr (kTrace) {
            if (head == g_SimTraceRing + kSimTraceWords) {
                head = g_SimTraceRing;
                g_SimTrace.wrapped = 1;
            }
            g_SimTrace.head = g_SimTrace.cursor = static_cast<uint32_t>(head - g_SimTraceRing);
        }
    }
    K7_SIM_INLINE void Forget() { quietOscm = kNoQuietOscm; }
    K7_SIM_INLINE void KnowNextInPage(bool known) { nextInPage = known; }
    K7_SIM_INLINE bool TakeNextInPage()
    {
        const bool known = nextInPage;
        nextInPage = false;
        return known;
    }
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
        SetFastRamLimit(FastRamLimit());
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

    K7_SIM_INLINE uint32_t Pflag() const { return static_cast<uint32_t>(flags >> kPflagShift) & 0xFF; }
    // The kept bits stay where they are in the copy, rather than being taken out and put back.
    K7_SIM_INLINE void UpdateFlagBits(uint32_t keep, uint32_t bits)
    {
        // The bits are shifted while 32 bits wide (they fit), which takes no widening of their own.
        flags = (flags & ~(Flags{0x0Fu & ~keep} << kPflagShift)) | Flags{bits << kPflagShift};
    }
    K7_SIM_INLINE void PflagToCell() { g_SimRam[kRegPflag] = Pflag(); }
    K7_SIM_INLINE void PflagFromCell()
    {
        if constexpr (kTrace)
            flags = (flags & ~(Flags{0xFF} << kPflagShift)) | Flags{g_SimRam[kRegPflag] & 0xFF} << kPflagShift;
        else
            flags = g_SimRam[kRegPflag];
    }

    // The cycle count's byte in the flags word goes first: a planned cycle's call out takes the word back from the
    // counter it stored.
    K7_SIM_INLINE void Tick()
    {
        if constexpr (kTrace) {
            flags += Flags{1} << kCycleShift;
            if constexpr (kClock) {
                if (flags >= plannedFlags) [[unlikely]]
                    Out(SimClockPlannedCycle);
            }
        } else if constexpr (kClock) {
            if (--countdown == 0) [[unlikely]]
                Out(SimClockPlannedCycle);
        } else {
            ++cycles;
        }
    }
    K7_SIM_INLINE void TickTwice()
    {
        // The clock's planned cycle is one of the two: each tick on its own, the planned cycle's service between.
        if constexpr (kClock && kTrace) {
            if (flags + (Flags{2} << kCycleShift) >= plannedFlags) [[unlikely]] {
                Tick();
                Tick();
                return;
            }
        } else if constexpr (kClock) {
            // (A countdown of 0 is 2^32 ticks away; its two ticks one by one reach no planned cycle either.)
            if (countdown <= 2) [[unlikely]] {
                Tick();
                Tick();
                return;
            }
            countdown -= 2;
        } else if constexpr (!kTrace) {
            cycles += 2;
        }
        if constexpr (kTrace)
            flags += Flags{2} << kCycleShift;
    }
    K7_SIM_INLINE uint32_t Cycles() const
    {
        if constexpr (kTrace)
            return static_cast<uint32_t>(flags >> kCycleShift);
        if constexpr (kClock)
            return plannedAt - countdown;
        return cycles;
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
            Write(static_cast<uint32_t>(pc), saved, static_cast<uint32_t>(flags));
    }
    K7_SIM_INLINE void SaveCell(const uint32_t* cell, uint32_t extra, bool port)
    {
        if constexpr (kTrace) {
            if (port) [[unlikely]]
                Out([=] { SimTraceSaveCell(extra); });
            else
                Trace((*cell & 0xFF) | extra);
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
    // The loop runs only while no ring of RAM accesses is fed (SelectPolicy).
    static constexpr bool kFeedsRing = false;
    // Only Go runs the loop: nothing reads Step Over's and Step Out's bookkeeping of its calls and returns (each of
    // those commands sets its own up when it starts).
    static constexpr bool kKeepsStepDepth = false;
    K7_SIM_INLINE bool IsPlainCell(uint32_t address)
    {
        return g_fastPlainCells[address] != 0;
    }
    static constexpr bool kMayOwnOscm = true;
    K7_SIM_INLINE bool OwnsOscm() { return g_fastOscm != FastOscm::Slow; }
    // Only a cell that is not plain is mapped (the instructions take a plain one themselves).
    K7_SIM_INLINE uint32_t* Map(uint32_t address, uint32_t* code)
    {
        if (address == kRegOscm && OwnsOscm()) {
            *code = kRegOscm;
            return SimAccessOscm(code);
        }
        return Out([=] { return SimMapRamAddressSlow(address, code); });
    }
    K7_SIM_INLINE bool QuietPostWrite(uint32_t code)
    {
        if (code != kSimCodeOscm || g_fastOscm == FastOscm::Slow)
            return false;
        if (g_fastOscm == FastOscm::Store) {
            SimPostWriteOscm(kRegOscm);
            return true;
        }
        // The same value again as the last quiet one: the check would find what it found then.
        const uint32_t written = g_SimSpecial.oscmHold & 0xFF;
        if ((written & ~kSimOscmWatchdogClear) == quietOscm) {
            if (written & kSimOscmWatchdogClear)
                g_SimClock.watchdogOverflows = 0;
            return true;
        }
        if (!Out(SimOscmQuietPostWrite))
            return false;
        quietOscm = written & ~kSimOscmWatchdogClear;
        return true;
    }
};

// The loop over the installed services: the state stays where it is.
// Attention comes from the installed services too, and is looked at after every step.
struct HookedGoPolicy : sim_instructions::HookedPolicy, CountedSteps {
    explicit HookedGoPolicy(StepCount& c) : CountedSteps{c} {}

    static constexpr PolicyKind kKind = PolicyKind::Hooked;
    static constexpr bool kAttentionEachStep = true;
    static constexpr bool kKeepsStepDepth = false;
    using CountedSteps::Attend;
    static void Load() {}
    static void Store() {}
    static void Refresh() {}
    static void Forget() {}
    static void KnowNextInPage(bool) {}
};

K7_SIM_INLINE bool BreakAt(const AddressSourceRecord* records, uint64_t pc)
{
    return pc > kLastCodeAddress || records[pc].state != kRecordNoBreak;
}

// Whether every PC that a step of the leave class can take (without a slow path, which signals attention) is an
// instruction start without a break mark. Such a step cannot leave the code, and the break test after it is known
// to pass: one look at the next record stands for both.
//
// A step starts at most at kLastCodeAddress, so the next word is past the image only when it is 0x10000, a multiple
// of 16K: the next word counts as plain only when it is not at a 16K boundary, which tells both that it is in the
// image and that the step's PC+1 does not cross a boundary (whose test in the instruction then folds away). A step
// to a boundary takes the break test instead.
template <Leave kLeave>
K7_SIM_INLINE bool LandsOnPlainStart(const AddressSourceRecord* records, uint64_t pc, uint32_t word)
{
    auto plain = [records](uint64_t address) {
        return address <= kLastCodeAddress && records[address].state == kRecordNoBreak;
    };
    auto plainNext = [records, pc] {
        return ((pc + 1) & 0x3FFF) != 0 && records[pc + 1].state == kRecordNoBreak;
    };
    if constexpr (kLeave == Leave::Next)
        return plainNext();
    if constexpr (kLeave == Leave::Skip)
        return plainNext() && plain(pc + 2);
    if constexpr (kLeave == Leave::Write)
        return !ReachesPc(word) && plainNext();
    if constexpr (kLeave == Leave::SkipWrite)
        return !ReachesPc(word) && plainNext() && plain(pc + 2);
    if constexpr (kLeave == Leave::Jump)
        return plain((word & 0x3FFF) + g_SimCpu.jumpPageBase);
    if constexpr (kLeave == Leave::ShortJump)
        return plain(word & 0x1FF);
    if constexpr (kLeave == Leave::Return) {
        const int64_t target = ReturnTarget();
        return target >= 0 && plain(static_cast<uint32_t>(target));
    }
    if constexpr (kLeave == Leave::NopWord)
        return word == 0 && plainNext();
    return false;
}

// The start of a step for a handler kind: the checkpoint when the step may leave the code. Returns whether the
// step lands on a plain instruction start (then the break test after it is not needed). The word is the one at
// the PC, taken again after the checkpoint's call, so that it is kept in no register across the call.
template <HandlerKind kKind, class P>
K7_SIM_INLINE bool FusedPrepare(P& p, uint32_t& word)
{
    constexpr Leave kLeave = LeaveOf(kKind);
    const AddressSourceRecord* const records = g_SourceRecords;
    const bool plain = LandsOnPlainStart<kLeave>(records, p.pc, word);
    if (!plain && MayLeaveCode<kLeave>(records, p.pc, word)) [[unlikely]] {
        p.Out(SaveCheckpoint);
        p.Attend();
        word = g_CodeWords[p.pc];
    }
    g_SimCpu.previousPc = p.pc;
    // These classes' plain test found the next word inside the step's 16K page; the others' looks elsewhere.
    constexpr bool kNextTested = kLeave == Leave::Next || kLeave == Leave::Skip || kLeave == Leave::Write ||
                                 kLeave == Leave::SkipWrite || kLeave == Leave::NopWord;
    p.KnowNextInPage(kNextTested && plain);
    return plain;
}

// The loop is threaded: every handler kind's step ends in its own test of what follows the step and its own jump
// to the next instruction's step (through a table of the step addresses by opcode), so that the host's branch
// prediction sees the simulated program's order of instructions instead of one shared jump; everything that is
// not a plain next step leaves through one shared slow path.
// The opcode (the word's high byte) of the word at pc, loaded by itself: the dispatch does not wait for the word's
// shift.
K7_SIM_INLINE uint32_t OpcodeAt(const uint16_t* code, uint64_t pc)
{
    static_assert(std::endian::native == std::endian::little);
    return reinterpret_cast<const uint8_t*>(code + pc)[1];
}

template <class P>
GoEnd FusedSteps(uint64_t& budget)
{
    using namespace sim_instructions;
    SimCpuState& cpu = g_SimCpu;
    SimRunControl& rc = g_SimRunControl;
    const HandlerTable& table = g_handlers;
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
    // The step of each opcode, built again only when the opcode map's kinds changed since the last run of this
    // loop (Go runs it in batches of steps, each of which would otherwise build it anew), and copied into the frame,
    // where the dispatch reaches it without a base address of its own.
    static HandlerKind builtKinds[kSimOpcodeCount];
    static const void* built[kSimOpcodeCount];
    if (built[0] == nullptr || std::memcmp(builtKinds, table.kind, sizeof builtKinds) != 0) {
        std::memcpy(builtKinds, table.kind, sizeof builtKinds);
        for (int op = 0; op < kSimOpcodeCount; ++op)
            built[op] = kSteps[static_cast<int>(table.kind[op])];
    }
    const void* dispatch[kSimOpcodeCount];
    std::memcpy(dispatch, built, sizeof dispatch);

    // The count of steps stays in the frame, counted down in place: its address handed to an empty asm keeps the
    // compiler from taking it into a register, which the PC, A, the flags, the trace head and the clock's countdown
    // need more.
    StepCount count;
    asm("" : : "r"(&count));
    P p(count);
    g_SimAttention.store(0, std::memory_order_relaxed);
    p.Refresh();
    uint32_t word = 0;

// The next step: a plain one when the count of steps goes on, (with the hooked services) nothing needs attention and
// no break mark is at the PC (which the step has found already when `test` is false).
#define K7_SIM_NEXT(test)                                                                                          \
    do {                                                                                                           \
        if (__builtin_expect(--count.steps == 0 ||                                                                 \
                                 (P::kAttentionEachStep && g_SimAttention.load(std::memory_order_relaxed) != 0) || \
                                 ((test) && BreakAt(g_SourceRecords, p.pc)),                                       \
                             0)) {                                                                                 \
            p.Store();                                                                                             \
            goto after_step;                                                                                       \
        }                                                                                                          \
        word = g_CodeWords[p.pc];                                                                                  \
        goto* dispatch[OpcodeAt(g_CodeWords, p.pc)];                                                               \
    } while (0)

    for (;;) {
        // Steps until the next look at the stop request, the pacing and the conditions of this loop.
        count.steps = static_cast<uint32_t>(std::min<uint64_t>(kPollSteps, budget));
        budget -= count.steps;
        count.deferred = 0;
        // A step that keeps a checkpoint ends the count of steps, so that the slow path below drops it before the
        // next step (which keeps one of its own when it needs one). The state is taken after the call, so that none
        // of it is kept in a register across the call.
        DropCheckpoint();
        p.Load();
        if constexpr (!P::kAttentionEachStep) {
            p.FitRing();
            if (g_SimAttention.load(std::memory_order_relaxed) != 0)
                p.Attend();
        }
        p.Forget();
        word = g_CodeWords[p.pc];
        goto* dispatch[word >> 8];

// A step of a handler kind, with its instruction inline twice: the next step follows without the break test when
// the step lands on a plain instruction start, with it otherwise.
#define K7_SIM_STEP_OF(label, kind, op)                                                                            \
    label:                                                                                                         \
        if (FusedPrepare<kind>(p, word)) [[likely]] {                                                              \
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
        FusedPrepare<HandlerKind::Other>(p, word);
        SimSignalAttention();
        p.Out([w = word] { k_SimOpcodeHandlers[w >> 8](w); });
        p.Attend();
        K7_SIM_NEXT(true);
#undef K7_SIM_NEXT

    after_step:
        // The count of steps has been counted down for the step just taken; what is left of the batch is that and
        // what was deferred. The state is back where the rest looks for it.
        count.steps += count.deferred;
        count.deferred = 0;
        if (g_SimAttention.load(std::memory_order_relaxed) != 0) {
            // Something that only a slow path changes may have changed: a queued command's break first, then
            // the break test and the stop request; an interrupt or another run state is the other loops'.
            g_SimAttention.store(0, std::memory_order_relaxed);
            if (rc.breakpointResult || (BreakAt(g_SourceRecords, cpu.pc) && BreakTest()) || StopRequested()) {
                budget += count.steps;
                return GoEnd::Stop;
            }
            if (g_RunState.load(std::memory_order_relaxed) != kRunRunning || InterruptPending()) {
                budget += count.steps;
                return GoEnd::Handover;
            }
            // A register write may have taken the register link down, or changed INTRQ, GIE or the bank.
            p.Refresh();
        } else if (BreakAt(g_SourceRecords, cpu.pc) && BreakTest()) {
            budget += count.steps;
            return GoEnd::Stop;
        }
        // A PC beyond the image is the other loops' to handle (its word cannot be read here).
        if (cpu.pc > kLastCodeAddress) {
            budget += count.steps;
            return GoEnd::Handover;
        }
        if (count.steps != 0) {
            DropCheckpoint();
            p.Load();
            if constexpr (!P::kAttentionEachStep)
                p.FitRing();
            p.Forget();
            word = g_CodeWords[p.pc];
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
    }
}

// Each instantiation is compiled in its own file.
extern template GoEnd FusedSteps<FastPolicy<false, false>>(uint64_t& budget);
extern template GoEnd FusedSteps<FastPolicy<true, false>>(uint64_t& budget);
extern template GoEnd FusedSteps<FastPolicy<false, true>>(uint64_t& budget);
extern template GoEnd FusedSteps<FastPolicy<true, true>>(uint64_t& budget);
extern template GoEnd FusedSteps<HookedGoPolicy>(uint64_t& budget);

}  // namespace sim_step::go
