// The instruction set, written once as inline templates over an execution policy P, an object that every step
// gets by reference. The opcode map's handlers (sim_exec.cpp) instantiate them with the policy that calls the
// installed services through g_SimExecHooks; the Go loop (sim_run.cpp) instantiates them with policies that have
// the clock and the trace built in and keep the hot machine state (the PC, A, the cycle counter, the clock's
// planned cycle, the trace ring's head) in the policy object itself, a local of the loop that the compiler can keep
// in registers, so that a step is one inline sequence with no call and no memory round trip on its common path.
//
// A policy provides: pc and a, the program counter and the accumulator; Pflag() PFLAG and UpdateFlagBits(keep, bits)
// its low nibble's bits outside `keep` replaced by `bits`, the page bits kept (the policy may keep PFLAG in a copy of
// its own that reaches the cell only when the state is put back, see Out); PflagToCell() the copy written to the cell
// before an instruction reads or writes the cell directly, PflagFromCell() the copy taken from the cell after such a
// write; Tick() one machine cycle and TickTwice() two; Trace(saved) the normal
// trace record; SaveCell(cell, extra, port) the write instructions' record of the cell (with `extra` added to the
// saved value; `port` as g_SimCpu.portWriteFlag after the mapping, which has then left the cell in
// g_SimCpu.currentCell); IsPlainCell(address) true for a plain RAM cell (no access function, no register) when the
// policy can tell at once, else false; kFeedsRing whether it feeds the host's ring of RAM accesses;
// kKeepsStepDepth whether calls and returns keep Step Over's and Step Out's bookkeeping;
// TraceSpecial(word0, word1, kind); MarkInterruptEntry() after an interrupt entry's push; Map(address, code) the data
// cell of an address that is not a plain cell (as SimMapRamAddress); TakeNextInPage() true when the step's first
// PC+1 is known not to cross a 16K boundary (and from then on false); QuietPostWrite(code) a post-write that needs
// neither the state in place nor a look afterwards (true when it ran; false when the full one must run); OwnsOscm()
// true when a write to OSCM may take OSCM's held copy without the mapping (the post-write then tells the rest), never
// when kMayOwnOscm is false; Out(f) calls f, which is not inline, with the state where the rest of the simulator
// looks for it (g_SimCpu, g_SimClockPlan, g_SimTrace) before the call and taken back from there after it, and
// returns what f returns;
// Attend() after something that signalled attention without a call through Out (the loop looks at the slow path's
// conditions after the step).
// The error and warning calls (RaiseError, WarnByRule below) read none of that state and are called directly.
//
// Only this header and sim_exec.cpp, sim_run.cpp include it.
#pragma once

#include <cstdint>

#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_host.h"
#include "sim/sim_state.h"

// The Go loop's switch is large; its steps are only fast when everything below is inlined into it.
#define K7_SIM_INLINE inline __attribute__((always_inline))

namespace sim_instructions {

// ---- the policy of the opcode map's handlers -------------------------------------------------------------------

struct HookedPolicy {
    // The machine state that the policy may keep elsewhere while a step runs.
    static constexpr uint32_t& pc = g_SimCpu.pc;
    static constexpr uint32_t& a = g_SimCpu.a;
    // PFLAG, read and written whole.
    static uint32_t Pflag() { return g_SimRam[kRegPflag]; }
    static void UpdateFlagBits(uint32_t keep, uint32_t bits)
    {
        g_SimRam[kRegPflag] = (g_SimRam[kRegPflag] & (0xF0 | keep)) | bits;
    }
    // This policy keeps no copy of PFLAG (it writes the cell itself), so there is nothing to move either way.
    static void PflagToCell() {}
    static void PflagFromCell() {}

    static void Tick()
    {
        if (void (*tick)() = g_SimExecHooks.clockTick)
            tick();
        else
            ++g_SimCpu.cycleCount;
    }
    static void TickTwice()
    {
        Tick();
        Tick();
    }
    static void Trace(uint32_t saved)
    {
        if (void (*append)(uint32_t) = g_SimExecHooks.traceAppendStep)
            append(saved);
    }
    // The trace service looks at the cell and the port flag itself.
    static void SaveCell(const uint32_t* /*cell*/, uint32_t extra, bool /*port*/)
    {
        if (void (*save)(uint32_t) = g_SimExecHooks.traceSaveCell)
            save(extra);
    }
    static void TraceSpecial(uint32_t word0, uint32_t word1, uint32_t kind)
    {
        if (void (*append)(uint32_t, uint32_t, uint32_t) = g_SimExecHooks.traceAppendSpecial)
            append(word0, word1, kind);
    }
    static void MarkInterruptEntry()
    {
        if (void (*mark)() = g_SimExecHooks.traceMarkInterruptEntry)
            mark();
    }
    static uint32_t* Map(uint32_t address, uint32_t* code) { return SimMapRamAddress(address, code); }
    // Every cell goes through the mapping, which keeps its bookkeeping for the services.
    static constexpr bool IsPlainCell(uint32_t) { return false; }
    static constexpr bool TakeNextInPage() { return false; }
    static constexpr bool QuietPostWrite(uint32_t) { return false; }
    static constexpr bool kMayOwnOscm = false;
    static constexpr bool OwnsOscm() { return false; }
    static constexpr bool kFeedsRing = true;
    // Step Over and Step Out run these steps, and read what calls and returns leave for them.
    static constexpr bool kKeepsStepDepth = true;
    static void Attend() {}
    // A call out of the inline sequence: the state is where everything else looks for it.
    template <class F>
    static K7_SIM_INLINE auto Out(F f)
    {
        return f();
    }
};

// ---- common steps ------------------------------------------------------------------------------------------------

K7_SIM_INLINE uint32_t& Cell(uint32_t address) { return g_SimRam[address]; }
K7_SIM_INLINE uint32_t Byte(uint32_t address) { return g_SimRam[address] & 0xFF; }

template <class P>
K7_SIM_INLINE uint32_t FlagC(P& p) { return (p.Pflag() >> 2) & 1; }
template <class P>
K7_SIM_INLINE uint32_t FlagDc(P& p) { return (p.Pflag() >> 1) & 1; }
template <class P>
K7_SIM_INLINE uint32_t FlagZ(P& p) { return (p.Pflag() & kFlagZ) != 0 ? 1 : 0; }

// The flag-setting instructions write PFLAG's low nibble: bit 3 reads 1, then C, DC and Z as `bits` has them,
// except those in `keep`, which stay as they are (only the others are taken apart and put together again).
template <class P>
K7_SIM_INLINE void SetFlagsKeeping(P& p, uint32_t keep, uint32_t bits)
{
    p.UpdateFlagBits(keep, kFlagAlwaysOne | bits);
}
// The arithmetic sets all three.
template <class P>
K7_SIM_INLINE void SetFlags(P& p, uint32_t bits)
{
    SetFlagsKeeping(p, 0, bits);
}
template <class P>
K7_SIM_INLINE void SetZeroOnly(P& p, uint32_t d) { SetFlagsKeeping(p, kFlagC | kFlagDc, d == 0 ? kFlagZ : 0); }

// A hard error, or a warning that its rule lets stop the run: the run looks at its stop flags after the step.
template <class P>
K7_SIM_INLINE void RaiseError(P& p, int type)
{
    SimRaiseError(type);
    p.Attend();
}
template <class P>
K7_SIM_INLINE void WarnByRule(P& p, SimWarningRule rule, int type, bool warningApplies = false)
{
    if (SimWarnByRule(rule, type, warningApplies))
        p.Attend();
}

// PC+1: crossing a 16K boundary is the IP16K soft error.
template <class P>
K7_SIM_INLINE void AdvancePc(P& p)
{
    if (p.TakeNextInPage()) {
        ++p.pc;
        return;
    }
    if ((++p.pc & 0x3FFF) == 0) [[unlikely]]
        WarnByRule(p, kSimRuleIp16k, kSimErrIp16k);
}

// A skip costs one more PC+1 and one more cycle.
template <class P>
K7_SIM_INLINE void Skip(P& p)
{
    AdvancePc(p);
    p.Tick();
}

template <class P>
K7_SIM_INLINE void FinishPlain(P& p)
{
    AdvancePc(p);
    p.Tick();
}

// The host's ring of RAM accesses, with a policy that feeds it (the Go loop's own policies run only while no
// ring is fed).
template <class P>
K7_SIM_INLINE void Ring(P& p, uint32_t encodedAddress)
{
    if constexpr (P::kFeedsRing) {
        if (SimHost* host = SimCurrentHost(); host && !g_SimGoFlag) [[unlikely]]
            p.Out([host, encodedAddress] { host->RecordRamAccess(encodedAddress); });
    }
}

// Operand forms.
K7_SIM_INLINE uint32_t BankOperand(uint32_t word) { return (word & 0xFF) + g_SimCpu.bankOffset; }
K7_SIM_INLINE uint32_t Bank0Operand(uint32_t word) { return word & 0xFF; }
K7_SIM_INLINE uint32_t Immediate(uint32_t word) { return word & 0xFF; }

// The operand of a read instruction. A plain cell (IsPlainCell, where the policy knows one at once) has no access
// function and nothing looks at the mapping's bookkeeping of it, which only the other cells' paths keep.
template <class P>
K7_SIM_INLINE uint32_t ReadOperand(P& p, uint32_t address)
{
    if (p.IsPlainCell(address)) [[likely]]
        return Byte(address);
    g_SimCpu.effectiveAddress = address;
    return *p.Map(address, &g_SimCpu.readAddress) & 0xFF;
}

// What a write instruction writes: the cell, its data address and the access code that mapping it left (as the
// mapping of a cell that is not plain leaves them in g_SimCpu.currentCell, effectiveAddress and writtenAddress for
// the services that read them). The write's tail tests these values as the mapping gave them, rather than loading
// them again after the instruction's other stores; for a plain cell they are constants (see Write).
struct WriteTarget {
    uint32_t* cell;
    uint32_t address;
    uint32_t code;
    // A cell that the mapping gave: the store may reach PFLAG, so the policy's copy of PFLAG goes to the cell before
    // it and is taken from the cell after it.
    bool mapped;
    // The cell's byte before the write, read once. A plain cell's is read before its trace record is stored: the
    // compiler cannot tell the record from the cell, and would read the cell again after the record's store.
    uint32_t old;
};

// A lambda that holds the rest of an instruction, inline wherever it is called.
#define K7_SIM_INLINE_LAMBDA __attribute__((always_inline))

// A write instruction: map the cell for writing, record its old value (and `extra`, bits above the ones the record
// uses for the cell and a port's latch), then `rest`, which gets the policy and the target and returns what the
// instruction returns. A plain cell and a mapped one each run a copy of `rest` of their own, so that the plain cell's
// copy knows its target's access code rather than testing it.
//
// With kOscmCopy, OSCM goes to its own copy of `rest` as well when the policy takes OSCM itself (OwnsOscm): its
// target is OSCM's held copy, whose access code is known and which is never PFLAG. Only B0BSET asks for it (the
// watchdog's clear is a bit set on OSCM), so that the other write instructions' code does not grow by a copy.
template <bool kOscmCopy = false, class P, class Rest>
K7_SIM_INLINE auto Write(P& p, uint32_t address, uint32_t extra, Rest rest)
{
    if (p.IsPlainCell(address)) [[likely]] {
        uint32_t* const cell = &Cell(address);
        const uint32_t old = *cell & 0xFF;
        p.SaveCell(cell, extra, false);
        return rest(p, WriteTarget{cell, address, kSimCodeNoEffect, false, old});
    }
    SimCpuState& cpu = g_SimCpu;
    if constexpr (kOscmCopy && P::kMayOwnOscm) {
        if (address == kRegOscm && p.OwnsOscm()) {
            cpu.portWriteFlag = 0;
            cpu.effectiveAddress = address;
            cpu.writtenAddress = kSimCodeOscm;
            uint32_t* const cell = SimAccessOscm(&cpu.writtenAddress);
            cpu.currentCell = cell;
            const uint32_t old = *cell & 0xFF;
            p.SaveCell(cell, extra, false);
            return rest(p, WriteTarget{cell, address, kSimCodeOscm, false, old});
        }
    }
    cpu.portWriteFlag = 0;
    cpu.effectiveAddress = address;
    uint32_t* const cell = p.Map(address, &cpu.writtenAddress);
    const uint32_t code = cpu.writtenAddress;
    const bool port = cpu.portWriteFlag != 0;
    cpu.currentCell = cell;
    p.SaveCell(cell, extra, port);
    return rest(p, WriteTarget{cell, address, code, true, *cell & 0xFF});
}

// The write's tail after the store, for the access code that the write's mapping left.
template <class P>
K7_SIM_INLINE void FinishWrite(P& p, uint32_t code)
{
    if (code == kSimCodeNoEffect) [[likely]] {
        AdvancePc(p);
        p.Tick();
        return;
    }
    if (code == kSimCodePcWritten) {
        uint32_t pc = (Byte(kRegPcl)) | Byte(kRegPch) << 8;
        if (g_ChipRegisterModel.wideCore)
            pc |= (g_SimRam[kRegTc0r] & 3) << 16;
        p.pc = pc;
        p.TickTwice();
        return;
    }
    if (!p.QuietPostWrite(code))
        p.Out([code] { SimAfterRamWriteSlow(code); });
    if (code == kSimCodeOscm)
        p.Tick();
    AdvancePc(p);
    p.Tick();
}

// The end of a write: store the byte, feed the ring, run the tail.
template <class P>
K7_SIM_INLINE void EndWrite(P& p, const WriteTarget& target, uint32_t value, uint32_t ringOffset = 0)
{
    if (target.mapped) {
        p.PflagToCell();
        *target.cell = value & 0xFF;
        p.PflagFromCell();
    } else {
        *target.cell = value & 0xFF;
    }
    Ring(p, target.address + ringOffset);
    FinishWrite(p, target.code);
}

// A read instruction: the record of A, the operand, the operation (which gets the policy and the operand, and sets A
// and the flags), PC+1, one cycle. The operations take the policy as an argument instead of capturing it, so that
// no reference to it outlives the inline sequence and the Go loop can keep its members in registers.
template <class P, class Op>
K7_SIM_INLINE void ReadModify(P& p, uint32_t address, Op op)
{
    p.Trace(p.a);
    op(p, ReadOperand(p, address));
    FinishPlain(p);
}

// A write instruction: op gets the policy and the old cell byte and returns the byte to store.
template <class P, class Op>
K7_SIM_INLINE uint32_t WriteModify(P& p, uint32_t address, Op op)
{
    return Write(p, address, 0, [op](P& p, const WriteTarget& target) K7_SIM_INLINE_LAMBDA {
        const uint32_t d = op(p, target.old) & 0xFF;
        EndWrite(p, target, d);
        return d;
    });
}

// XCH and B0XCH: A and the cell trade places. The record keeps the old A as well (bits 16-23 of the saved value):
// the cell can be a register that the back-step restores from the record before the undo runs (PFLAG, INTRQ),
// or one whose post-write changes what was stored, so the cell cannot give A back.
template <class P>
K7_SIM_INLINE void Exchange(P& p, uint32_t address)
{
    const uint32_t oldA = (p.a & 0xFF) << kSimTraceExchangeShift;
    Write(p, address, oldA, [](P& p, const WriteTarget& target) K7_SIM_INLINE_LAMBDA {
        const uint32_t a = p.a;
        p.a = target.old;
        EndWrite(p, target, a);
    });
}

// ---- arithmetic --------------------------------------------------------------------------------------------------

// a + m (+ carry): C is the carry out of bit 7, DC the one out of bit 3 (bit 4 of a ^ m ^ sum).
template <class P>
K7_SIM_INLINE uint32_t Add(P& p, uint32_t a, uint32_t m, bool withCarry)
{
    const uint32_t sum = a + m + (withCarry ? FlagC(p) : 0);
    const uint32_t d = sum & 0xFF;
    SetFlags(p, (sum >> 6 & kFlagC) | ((a ^ m ^ sum) >> 3 & kFlagDc) | (d == 0 ? kFlagZ : 0));
    return d;
}

// a - m (- borrow); FC and FDC set mean no borrow out of bit 7 and bit 3 (bit 8 of the difference, bit 4 of
// a ^ m ^ difference).
template <class P>
K7_SIM_INLINE uint32_t Sub(P& p, uint32_t a, uint32_t m, bool withCarry)
{
    const uint32_t difference = a - m - (withCarry ? 1 - FlagC(p) : 0);
    const uint32_t d = difference & 0xFF;
    SetFlags(p, (~difference >> 6 & kFlagC) | (~(a ^ m ^ difference) >> 3 & kFlagDc) | (d == 0 ? kFlagZ : 0));
    return d;
}

// CMPRS after its record: equal sets C and Z and skips; DC is kept.
template <class P>
K7_SIM_INLINE void Compare(P& p, uint32_t i)
{
    const uint32_t a = p.a & 0xFF;
    if (a == i) {
        SetFlagsKeeping(p, kFlagDc, kFlagC | kFlagZ);
        Skip(p);
    } else {
        SetFlagsKeeping(p, kFlagDc, a > i ? kFlagC : 0);
    }
    FinishPlain(p);
}

K7_SIM_INLINE uint32_t SwapNibbles(uint32_t m) { return ((m << 4) | (m >> 4)) & 0xFF; }

// ---- bit operands ------------------------------------------------------------------------------------------------

// The bit number of a bit instruction: bits 8-10, or on the wide core BITSEL for the operand byte 0xE5 (for the
// bank-relative forms only while no bank is selected).
K7_SIM_INLINE uint32_t BitNumber(uint32_t word, bool bankRelative)
{
    // The operand byte first: it is in a register already, and rarely 0xE5.
    if ((word & 0xFF) == kRegE5 && g_ChipRegisterModel.wideCore && (!bankRelative || g_SimCpu.bankOffset == 0))
        return g_SimRam[kRegBitsel] & 7;
    return (word >> 8) & 7;
}

template <bool kOscmCopy = false, class P>
K7_SIM_INLINE void BitWrite(P& p, uint32_t address, uint32_t bit, bool set)
{
    Write<kOscmCopy>(p, address, 0, [bit, set](P& p, const WriteTarget& target) K7_SIM_INLINE_LAMBDA {
        const uint32_t d = set ? (target.old | 1u << bit) : (target.old & ~(1u << bit));
        EndWrite(p, target, d, kSimRingBitBase + (bit << 16));
    });
}

template <class P>
K7_SIM_INLINE void BitTest(P& p, uint32_t address, uint32_t bit, uint32_t skipWhen)
{
    p.Trace(p.a);
    if (((ReadOperand(p, address) >> bit) & 1) == skipWhen)
        Skip(p);
    FinishPlain(p);
}

// ---- the stack ---------------------------------------------------------------------------------------------------

K7_SIM_INLINE uint32_t& Stkp() { return g_SimRam[kRegStkp]; }

K7_SIM_INLINE bool PushWouldFail()
{
    return g_ChipRegisterModel.wideCore ? (Stkp() & 7) == 0 : (Stkp() & 8) == 0;
}

template <class P>
K7_SIM_INLINE int Push(P& p, uint32_t address)
{
    uint32_t& stkp = Stkp();
    if (!g_ChipRegisterModel.wideCore) {
        if ((stkp & 8) == 0)
            return 0;
        const uint32_t d = stkp & 0x0F;
        stkp -= 1;
        const uint32_t low = 0xE0 + 2 * d;
        p.Trace(Byte(low + 1) << 8 | Byte(low));
        Cell(low) = address & 0xFF;
        Cell(low + 1) = (address >> 8) & 0xFF;
        return 1;
    }
    const uint32_t d = stkp & 7;
    stkp = (stkp & ~7u) | ((d - 1) & 7);
    const uint32_t low = 0xF0 + 2 * d;
    const uint32_t high = kRegStackHigh + d;
    p.Trace(Byte(low) | Byte(low + 1) << 8 | (g_SimRam[high] & 3) << 16);
    Cell(low) = address & 0xFF;
    Cell(low + 1) = (address >> 8) & 0xFF;
    Cell(high) = (address >> 16) & 3;
    return d != 0 ? 1 : 0;
}

// The return address on top of the stack, taken off; -1 after an underflow of the standard core (hard error 1).
template <class P>
K7_SIM_INLINE int32_t Pop(P& p)
{
    uint32_t& stkp = Stkp();
    if (!g_ChipRegisterModel.wideCore) {
        const uint32_t d = (stkp + 1) & 0x0F;
        if (d < 8) {
            RaiseError(p, kSimErrStackUnder);
            return -1;
        }
        stkp += 1;
        const uint32_t low = 0xE0 + 2 * d;
        return static_cast<int32_t>(Byte(low) | Byte(low + 1) << 8);
    }
    const uint32_t d = (stkp + 1) & 7;
    stkp = (stkp & ~7u) | d;
    if (d == 0)
        WarnByRule(p, kSimRuleStkp, kSimErrStackUnder);
    const uint32_t low = 0xF0 + 2 * d;
    return static_cast<int32_t>(Byte(low) | Byte(low + 1) << 8 | (g_SimRam[kRegStackHigh + d] & 3) << 16);
}

K7_SIM_INLINE uint32_t StackDepth()
{
    return Stkp() & (g_ChipRegisterModel.wideCore ? 7u : 0x0Fu);
}

// Step Over's bookkeeping at a call (after the push), with a policy that keeps it: the first call at the starting
// depth remembers its return.
template <class P>
K7_SIM_INLINE void NoteCallForStepOver(P& p)
{
    if constexpr (!P::kKeepsStepDepth)
        return;
    SimRunControl& rc = g_SimRunControl;
    if (rc.stepOverSameDepth == 1) {
        rc.stepOverSameDepth = 0;
        rc.stepOverReturn = p.pc;
    }
}

// A return through `pop` (which gets the policy): Step Out's and Step Over's bookkeeping around the pop (with a
// policy that keeps it); an underflow leaves the PC alone.
template <class P, class PopFn>
K7_SIM_INLINE void ReturnFromCall(P& p, PopFn pop)
{
    SimRunControl& rc = g_SimRunControl;
    if constexpr (P::kKeepsStepDepth)
        if (static_cast<int>(StackDepth()) == rc.stepOutLevel)
            rc.stepOutDone = 1;
    const int32_t v = pop(p);
    if (v < 0)
        return;
    p.pc = static_cast<uint32_t>(v);
    if constexpr (P::kKeepsStepDepth)
        if (static_cast<uint32_t>(v) == rc.stepOverReturn)
            rc.stepOverSameDepth = 1;
}

// CALL and SCALL after the push was attempted: false when the instruction stops (standard core, full stack).
template <class P>
K7_SIM_INLINE bool CallPushed(P& p, uint32_t returnAddress)
{
    if (Push(p, returnAddress))
        return true;
    if (!g_ChipRegisterModel.wideCore) {
        RaiseError(p, kSimErrStackOver);
        return false;
    }
    // The wide core's stack wraps: the entry is written and the call goes on after the warning.
    WarnByRule(p, kSimRuleStkp, kSimErrStackOver);
    return true;
}

template <class P>
K7_SIM_INLINE void CallTo(P& p, uint32_t target)
{
    p.pc += 1;
    NoteCallForStepOver(p);
    p.pc = target;
    p.TickTwice();
}

// RET, RETI and RETLW: the record, `before` (GIE or A), the pop, two cycles. An empty stack is a hard error inside
// the pop; the rest of the instruction still happens, only the PC stays, and the run's end keeps the return as the
// current instruction.
template <class P, class Before>
K7_SIM_INLINE void Return(P& p, Before before)
{
    p.Trace(p.a);
    before(p);
    ReturnFromCall(p, [](P& p) { return Pop(p); });
    p.TickTwice();
}

K7_SIM_INLINE uint32_t PackBytes(const uint32_t* bytes)
{
    return (bytes[0] & 0xFF) | (bytes[1] & 0xFF) << 8 | (bytes[2] & 0xFF) << 16 | (bytes[3] & 0xFF) << 24;
}

// ---- the instructions --------------------------------------------------------------------------------------------

template <class P>
K7_SIM_INLINE void OpInvalid(P& p, uint32_t)
{
    RaiseError(p, kSimErrUndecodable);
}

template <class P>
K7_SIM_INLINE void OpNop(P& p, uint32_t word)
{
    p.Trace(p.a);
    // A debug word that was consumed has moved the PC itself (as a plain word, never the IP16K crossing).
    if (word != 0) {
        SimSignalAttention();
        if (p.Out([] { return SimDoDebugNop(); }) == 0) {
            p.Tick();
            return;
        }
    }
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpSmov(P& p, uint32_t)
{
    p.Trace(p.a);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpB0Xch(P& p, uint32_t word)
{
    Exchange(p, Bank0Operand(word));
}

template <class P>
K7_SIM_INLINE void OpB0Add(P& p, uint32_t word)
{
    WriteModify(p, Bank0Operand(word), [](P& p, uint32_t m) { return Add(p, p.a & 0xFF, m, false); });
}

template <class P>
K7_SIM_INLINE void OpPush(P& p, uint32_t)
{
    p.TraceSpecial(PackBytes(g_SimShadowBank), PackBytes(g_SimShadowBank + 4), 1);
    p.Trace(p.a);
    p.PflagToCell();
    for (uint32_t i = 0; i < 8; ++i)
        g_SimShadowBank[i] = Byte(kRegL + i);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpPop(P& p, uint32_t)
{
    p.PflagToCell();
    p.TraceSpecial(PackBytes(&g_SimRam[kRegL]), PackBytes(&g_SimRam[kRegL + 4]), 1);
    p.Trace(p.a);
    for (uint32_t i = 0; i < 8; ++i)
        Cell(kRegL + i) = g_SimShadowBank[i] & 0xFF;
    p.PflagFromCell();
    p.Out([] {
        SimAfterRamWrite(kRegRbank);
        SimAfterRamWrite(kRegPflag);
    });
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpCmprsAI(P& p, uint32_t word)
{
    p.Trace(p.a);
    Compare(p, Immediate(word));
}

template <class P>
K7_SIM_INLINE void OpCmprsAM(P& p, uint32_t word)
{
    p.Trace(p.a);
    Compare(p, ReadOperand(p, BankOperand(word)));
}

template <class P>
K7_SIM_INLINE void OpRrc(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = (m >> 1) | FlagC(p) << 7;
        SetFlagsKeeping(p, kFlagDc | kFlagZ, (m & 1) << 2);
    });
}

template <class P>
K7_SIM_INLINE void OpRrcm(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) {
        const uint32_t d = (m >> 1) | FlagC(p) << 7;
        SetFlagsKeeping(p, kFlagDc | kFlagZ, (m & 1) << 2);
        return d;
    });
}

template <class P>
K7_SIM_INLINE void OpRlc(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = ((m << 1) | FlagC(p)) & 0xFF;
        SetFlagsKeeping(p, kFlagDc | kFlagZ, (m >> 7) << 2);
    });
}

template <class P>
K7_SIM_INLINE void OpRlcm(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) {
        const uint32_t d = (m << 1) | FlagC(p);
        SetFlagsKeeping(p, kFlagDc | kFlagZ, (m >> 7) << 2);
        return d;
    });
}

template <class P>
K7_SIM_INLINE void OpDaa(P& p, uint32_t)
{
    p.Trace(p.a);
    uint32_t a = p.a & 0xFF;
    if ((a & 0xF) > 9 || FlagDc(p))
        a = (a + 6) & 0x1FF;
    if ((a & 0x1F0) > 0x90 || FlagC(p)) {
        a = (a + 0x60) & 0xFF;
        SetFlagsKeeping(p, kFlagDc | kFlagZ, kFlagC);
    }
    p.a = a & 0xFF;
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpMovc(P& p, uint32_t word)
{
    p.Trace((g_SimRam[kRegR] & 0xFF) << 8 | (p.a & 0xFF));
    uint32_t address = 0;
    switch (word & 3) {
    case 0:
        address = (g_SimRam[kRegX] & (g_ChipRegisterModel.wideCore ? 0x07u : 0x0Fu)) << 16 | Byte(kRegY) << 8 |
                  Byte(kRegZ);
        break;
    case 1: {
        address = (g_SimRam[kRegX1] & 7) << 16 | Byte(kRegY1) << 8 | Byte(kRegZ1);
        // Z1:Y1:X1 counts up through the table; X1 keeps three bits, its others read 1.
        const uint32_t z1 = (Byte(kRegZ1) + 1) & 0xFF;
        Cell(kRegZ1) = z1;
        if (z1 == 0) {
            const uint32_t y1 = (Byte(kRegY1) + 1) & 0xFF;
            Cell(kRegY1) = y1;
            if (y1 == 0)
                Cell(kRegX1) = ((g_SimRam[kRegX1] + 1) & 7) | 0xF8;
        }
        break;
    }
    case 2:
        address = (g_SimRam[kRegXm] & 7) << 16 | Byte(kRegYm) << 8 | Byte(kRegZm);
        break;
    default:
        address = (g_SimRam[kRegXs] & 7) << 16 | Byte(kRegYs) << 8 | Byte(kRegZs);
        break;
    }
    // The image holds 65,536 words: an address beyond it reads 0 and is never a data word.
    const bool inImage = address < kCodeAddressCount;
    const uint32_t value = inImage ? g_CodeWords[address] : 0;
    p.a = value & 0xFF;
    Cell(kRegR) = (value >> 8) & 0xFF;
    Ring(p, kSimRingRomBase + address);
    // Under the "Warning" setting only a read at or beyond the end of the built image counts.
    const bool dataWord = inImage && g_SourceRecords[address].state == 1;
    if (!dataWord)
        WarnByRule(p, kSimRuleMovc, kSimErrUndefinedRom, address >= g_ChipPostAssembly.usedSize);
    FinishPlain(p);
    p.Tick();
}

template <class P>
K7_SIM_INLINE void OpRet(P& p, uint32_t)
{
    Return(p, [](P&) {});
}

template <class P>
K7_SIM_INLINE void OpReti(P& p, uint32_t)
{
    Return(p, [](P& p) {
        Stkp() |= kStkpGie;
        SimSignalAttention();
        p.Attend();
    });
}

template <class P>
K7_SIM_INLINE void OpRetlw(P& p, uint32_t word)
{
    Return(p, [word](P& p) { p.a = Immediate(word); });
}

template <class P>
K7_SIM_INLINE void OpAdcAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        const uint32_t a = p.a & 0xFF;
        p.a = Add(p, a, m, true);
    });
}

template <class P>
K7_SIM_INLINE void OpAdcMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) { return Add(p, p.a & 0xFF, m, true); });
}

template <class P>
K7_SIM_INLINE void OpAddAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        const uint32_t a = p.a & 0xFF;
        p.a = Add(p, a, m, false);
    });
}

template <class P>
K7_SIM_INLINE void OpAddMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) { return Add(p, p.a & 0xFF, m, false); });
}

template <class P>
K7_SIM_INLINE void OpAddAI(P& p, uint32_t word)
{
    p.Trace(p.a);
    const uint32_t a = p.a & 0xFF;
    p.a = Add(p, a, Immediate(word), false);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpIncs(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = (m + 1) & 0xFF;
        if (p.a == 0)
            Skip(p);
    });
}

template <class P>
K7_SIM_INLINE void OpIncms(P& p, uint32_t word)
{
    if (WriteModify(p, BankOperand(word), [](P&, uint32_t m) { return m + 1; }) == 0)
        Skip(p);
}

template <class P>
K7_SIM_INLINE void OpSwap(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) { p.a = SwapNibbles(m); });
}

template <class P>
K7_SIM_INLINE void OpOrAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = (p.a | m) & 0xFF;
        SetZeroOnly(p, p.a);
    });
}

template <class P>
K7_SIM_INLINE void OpOrMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) {
        const uint32_t d = (p.a | m) & 0xFF;
        SetZeroOnly(p, d);
        return d;
    });
}

template <class P>
K7_SIM_INLINE void OpOrAI(P& p, uint32_t word)
{
    p.Trace(p.a);
    p.a = (p.a | Immediate(word)) & 0xFF;
    SetZeroOnly(p, p.a);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpXorAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = (p.a ^ m) & 0xFF;
        SetZeroOnly(p, p.a);
    });
}

template <class P>
K7_SIM_INLINE void OpXorMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) {
        const uint32_t d = (p.a ^ m) & 0xFF;
        SetZeroOnly(p, d);
        return d;
    });
}

template <class P>
K7_SIM_INLINE void OpXorAI(P& p, uint32_t word)
{
    p.Trace(p.a);
    p.a = (p.a ^ Immediate(word)) & 0xFF;
    SetZeroOnly(p, p.a);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpMovAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = m;
        SetZeroOnly(p, m);
    });
}

template <class P>
K7_SIM_INLINE void OpMovMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t) { return p.a; });
}

template <class P>
K7_SIM_INLINE void OpSbcAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) { p.a = Sub(p, p.a & 0xFF, m, true); });
}

template <class P>
K7_SIM_INLINE void OpSbcMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) { return Sub(p, p.a & 0xFF, m, true); });
}

template <class P>
K7_SIM_INLINE void OpSubAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) { p.a = Sub(p, p.a & 0xFF, m, false); });
}

template <class P>
K7_SIM_INLINE void OpSubMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) { return Sub(p, p.a & 0xFF, m, false); });
}

template <class P>
K7_SIM_INLINE void OpSubAI(P& p, uint32_t word)
{
    p.Trace(p.a);
    p.a = Sub(p, p.a & 0xFF, Immediate(word), false);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpDecs(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = (m - 1) & 0xFF;
        if (p.a == 0)
            Skip(p);
    });
}

template <class P>
K7_SIM_INLINE void OpDecms(P& p, uint32_t word)
{
    if (WriteModify(p, BankOperand(word), [](P&, uint32_t m) { return m - 1; }) == 0)
        Skip(p);
}

template <class P>
K7_SIM_INLINE void OpSwapm(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P&, uint32_t m) { return SwapNibbles(m); });
}

template <class P>
K7_SIM_INLINE void OpAndAM(P& p, uint32_t word)
{
    ReadModify(p, BankOperand(word), [](P& p, uint32_t m) {
        p.a = p.a & m;
        SetZeroOnly(p, p.a);
    });
}

template <class P>
K7_SIM_INLINE void OpAndMA(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P& p, uint32_t m) {
        const uint32_t d = p.a & m;
        SetZeroOnly(p, d);
        return d;
    });
}

template <class P>
K7_SIM_INLINE void OpAndAI(P& p, uint32_t word)
{
    p.Trace(p.a);
    p.a = p.a & Immediate(word);
    SetZeroOnly(p, p.a);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpClr(P& p, uint32_t word)
{
    WriteModify(p, BankOperand(word), [](P&, uint32_t) { return 0u; });
}

template <class P>
K7_SIM_INLINE void OpXch(P& p, uint32_t word)
{
    Exchange(p, BankOperand(word));
}

template <class P>
K7_SIM_INLINE void OpMovAI(P& p, uint32_t word)
{
    p.Trace(p.a);
    p.a = Immediate(word);
    FinishPlain(p);
}

template <class P>
K7_SIM_INLINE void OpB0MovAM(P& p, uint32_t word)
{
    ReadModify(p, Bank0Operand(word), [](P& p, uint32_t m) {
        p.a = m;
        SetZeroOnly(p, m);
    });
}

template <class P>
K7_SIM_INLINE void OpB0MovMA(P& p, uint32_t word)
{
    WriteModify(p, Bank0Operand(word), [](P& p, uint32_t) { return p.a; });
}

// The register is 0x80 + (opcode & 7): L..RBANK, also where the map gives this handler the entries 0x38-0x3F. The
// value goes straight into the cell, not through the register's access function, and the register's post-write
// follows.
template <class P>
K7_SIM_INLINE void OpB0MovMI(P& p, uint32_t word)
{
    const uint32_t reg = SimB0MovRegister(word);
    SimCpuState& cpu = g_SimCpu;
    cpu.portWriteFlag = 0;
    cpu.effectiveAddress = reg;
    cpu.writtenAddress = reg;
    uint32_t* cell = &g_SimRam[reg];
    cpu.currentCell = cell;
    p.PflagToCell();
    p.SaveCell(cell, 0, false);
    EndWrite(p, WriteTarget{cell, reg, reg, true, *cell & 0xFF}, Immediate(word));
}

template <class P>
K7_SIM_INLINE void OpMul(P& p, uint32_t word)
{
    p.Trace((g_SimRam[kRegR] & 0xFF) << 8 | (p.a & 0xFF));
    const uint32_t product = (p.a & 0xFF) * ReadOperand(p, BankOperand(word));
    p.a = product & 0xFF;
    Cell(kRegR) = (product >> 8) & 0xFF;
    SetZeroOnly(p, p.a);
    FinishPlain(p);
    p.Tick();
}

template <class P>
K7_SIM_INLINE void OpSjmp(P& p, uint32_t word)
{
    p.Trace(p.a);
    p.pc = word & 0x1FF;
    p.TickTwice();
}

template <class P>
K7_SIM_INLINE void OpScall(P& p, uint32_t word)
{
    if (!CallPushed(p, p.pc + 1))
        return;
    CallTo(p, word & 0x1FF);
}

template <class P>
K7_SIM_INLINE void OpBclr(P& p, uint32_t word)
{
    BitWrite(p, BankOperand(word), BitNumber(word, true), false);
}

template <class P>
K7_SIM_INLINE void OpBset(P& p, uint32_t word)
{
    BitWrite(p, BankOperand(word), BitNumber(word, true), true);
}

template <class P>
K7_SIM_INLINE void OpBts0(P& p, uint32_t word)
{
    BitTest(p, BankOperand(word), BitNumber(word, true), 0);
}

template <class P>
K7_SIM_INLINE void OpBts1(P& p, uint32_t word)
{
    BitTest(p, BankOperand(word), BitNumber(word, true), 1);
}

template <class P>
K7_SIM_INLINE void OpB0Bclr(P& p, uint32_t word)
{
    BitWrite(p, Bank0Operand(word), BitNumber(word, false), false);
}

template <class P>
K7_SIM_INLINE void OpB0Bset(P& p, uint32_t word)
{
    BitWrite<true>(p, Bank0Operand(word), BitNumber(word, false), true);
}

template <class P>
K7_SIM_INLINE void OpB0Bts0(P& p, uint32_t word)
{
    BitTest(p, Bank0Operand(word), BitNumber(word, false), 0);
}

template <class P>
K7_SIM_INLINE void OpB0Bts1(P& p, uint32_t word)
{
    BitTest(p, Bank0Operand(word), BitNumber(word, false), 1);
}

template <class P>
K7_SIM_INLINE void OpJmp(P& p, uint32_t word)
{
    p.Trace(p.a);
    p.pc = (word & 0x3FFF) + g_SimCpu.jumpPageBase;
    p.TickTwice();
}

template <class P>
K7_SIM_INLINE void OpCall(P& p, uint32_t word)
{
    if ((p.pc & 0x3FFF) == 0x3FFF)
        WarnByRule(p, kSimRuleIp16k, kSimErrIp16k);
    if (!CallPushed(p, p.pc + 1))
        return;
    CallTo(p, (word & 0x3FFF) + g_SimCpu.jumpPageBase);
}

// The interrupt entry: the PC pushed, GIE cleared, the vector, three cycles. A full stack stops before anything is
// pushed, so that nothing of the entry is left behind.
template <class P>
K7_SIM_INLINE void EnterInterrupt(P& p)
{
    if (PushWouldFail()) {
        RaiseError(p, kSimErrIntStackOver);
        return;
    }
    Push(p, p.pc);
    p.MarkInterruptEntry();
    Stkp() &= ~kStkpGie;
    p.pc = g_SimIntVector6 ? 6 : 8;
    p.Tick();
    p.TickTwice();
}

}  // namespace sim_instructions

// The handlers SimOp<name> of the opcode map by their names (SimInvalidOpcode stands beside them): the handlers
// are defined from this list, and the Go loop's dispatch is a switch over it.
#define K7_SIM_OPCODE_HANDLERS(X)                                                                                   \
    X(Nop) X(Smov) X(B0Xch) X(B0Add) X(Push) X(Pop) X(CmprsAI) X(CmprsAM) X(Rrc) X(Rrcm) X(Rlc) X(Rlcm) X(Daa)     \
    X(Movc) X(Ret) X(Reti) X(AdcAM) X(AdcMA) X(AddAM) X(AddMA) X(AddAI) X(Incs) X(Incms) X(Swap) X(OrAM) X(OrMA)   \
    X(OrAI) X(XorAM) X(XorMA) X(XorAI) X(MovAM) X(MovMA) X(SbcAM) X(SbcMA) X(SubAM) X(SubMA) X(SubAI) X(Decs)      \
    X(Decms) X(Swapm) X(AndAM) X(AndMA) X(AndAI) X(Clr) X(Xch) X(MovAI) X(B0MovAM) X(B0MovMA) X(B0MovMI) X(Mul)    \
    X(Sjmp) X(Scall) X(Retlw) X(Bclr) X(Bset) X(Bts0) X(Bts1) X(B0Bclr) X(B0Bset) X(B0Bts0) X(B0Bts1) X(Jmp)       \
    X(Call)
