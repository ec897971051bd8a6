// The trace's undo hook: one instruction taken back from its record. The back-step has already restored the
// PC, PFLAG, INTRQ and GIE from the record; what is left depends on what the instruction's handler did: its
// cycles, the accumulator, a cell it wrote (written back through the register table so that the register's
// side effects follow), the stack, the bank that PUSH or POP replaced.
//
// The undo goes by the handler that the opcode map holds for the word, not by the word's opcode, since a chip's
// instruction set decides which handler stands at which opcode.
#include <cstdint>

#include "sim/register_effects.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

namespace {

enum class Undo {
    None,           // no state beyond the cycle and the record's flags
    RestoreA,       // A = saved
    SkipTest,       // one more cycle when the skip was taken
    SkipRestoreA,   // INCS, DECS: the skip, then A = saved
    WriteM,         // the bank-relative cell written back
    WriteBank0,     // the bank-0 cell written back
    SkipWriteM,     // INCMS, DECMS: the skip, then the cell written back
    Exchange,       // XCH: A from the record, the cell written back
    Bank0Exchange,  // B0XCH
    Bank0Immediate, // B0MOV M,#I: the register written back directly
    Push,           // the shadow bank from the record before
    Pop,            // registers 0x80-0x87 from the record before
    Movc,           // one more cycle, A and R, MOVC1's pointer counted back
    Mul,            // one more cycle, A and R
    Return,         // one more cycle, the stack pointer one entry back
    ReturnA,        // RETLW: as Return, then A = saved
    Jump,           // one more cycle
    Call,           // one more cycle, the stack pointer one entry forward with the old entry
};

struct UndoRow {
    SimOpcodeHandler handler;
    Undo undo;
};

constexpr UndoRow k_UndoRows[] = {
    {&SimOpNop, Undo::None},
    {&SimOpSmov, Undo::None},
    {&SimOpB0Xch, Undo::Bank0Exchange},
    {&SimOpB0Add, Undo::WriteBank0},
    {&SimOpPush, Undo::Push},
    {&SimOpPop, Undo::Pop},
    {&SimOpCmprsAI, Undo::SkipTest},
    {&SimOpCmprsAM, Undo::SkipTest},
    {&SimOpRrc, Undo::RestoreA},
    {&SimOpRrcm, Undo::WriteM},
    {&SimOpRlc, Undo::RestoreA},
    {&SimOpRlcm, Undo::WriteM},
    {&SimOpDaa, Undo::RestoreA},
    {&SimOpMovc, Undo::Movc},
    {&SimOpRet, Undo::Return},
    {&SimOpReti, Undo::Return},
    {&SimOpAdcAM, Undo::RestoreA},
    {&SimOpAdcMA, Undo::WriteM},
    {&SimOpAddAM, Undo::RestoreA},
    {&SimOpAddMA, Undo::WriteM},
    {&SimOpAddAI, Undo::RestoreA},
    {&SimOpIncs, Undo::SkipRestoreA},
    {&SimOpIncms, Undo::SkipWriteM},
    {&SimOpSwap, Undo::RestoreA},
    {&SimOpOrAM, Undo::RestoreA},
    {&SimOpOrMA, Undo::WriteM},
    {&SimOpOrAI, Undo::RestoreA},
    {&SimOpXorAM, Undo::RestoreA},
    {&SimOpXorMA, Undo::WriteM},
    {&SimOpXorAI, Undo::RestoreA},
    {&SimOpMovAM, Undo::RestoreA},
    {&SimOpMovMA, Undo::WriteM},
    {&SimOpSbcAM, Undo::RestoreA},
    {&SimOpSbcMA, Undo::WriteM},
    {&SimOpSubAM, Undo::RestoreA},
    {&SimOpSubMA, Undo::WriteM},
    {&SimOpSubAI, Undo::RestoreA},
    {&SimOpDecs, Undo::SkipRestoreA},
    {&SimOpDecms, Undo::SkipWriteM},
    {&SimOpSwapm, Undo::WriteM},
    {&SimOpAndAM, Undo::RestoreA},
    {&SimOpAndMA, Undo::WriteM},
    {&SimOpAndAI, Undo::RestoreA},
    {&SimOpClr, Undo::WriteM},
    {&SimOpXch, Undo::Exchange},
    {&SimOpMovAI, Undo::RestoreA},
    {&SimOpB0MovAM, Undo::RestoreA},
    {&SimOpB0MovMA, Undo::WriteBank0},
    {&SimOpB0MovMI, Undo::Bank0Immediate},
    {&SimOpMul, Undo::Mul},
    {&SimOpSjmp, Undo::Jump},
    {&SimOpScall, Undo::Call},
    {&SimOpRetlw, Undo::ReturnA},
    {&SimOpBclr, Undo::WriteM},
    {&SimOpBset, Undo::WriteM},
    {&SimOpBts0, Undo::SkipTest},
    {&SimOpBts1, Undo::SkipTest},
    {&SimOpB0Bclr, Undo::WriteBank0},
    {&SimOpB0Bset, Undo::WriteBank0},
    {&SimOpB0Bts0, Undo::SkipTest},
    {&SimOpB0Bts1, Undo::SkipTest},
    {&SimOpJmp, Undo::Jump},
    {&SimOpCall, Undo::Call},
};

Undo UndoOf(uint32_t word)
{
    const SimOpcodeHandler handler = k_SimOpcodeHandlers[word >> 8];
    for (const UndoRow& row : k_UndoRows)
        if (row.handler == handler)
            return row.undo;
    return Undo::None;
}

inline uint32_t Saved()
{
    return g_SimTrace.undoSaved;
}

// One machine cycle back, by the clock that counted it.
void Untick()
{
    if (g_SimExecHooks.clockTick == &SimClockTick)
        SimClockUntick();
    else
        --g_SimCpu.cycleCount;
}

// The instruction skipped the next word: the PC before the back-step was two words on.
inline bool SkipTaken()
{
    return g_SimCpu.previousPc == g_SimCpu.pc + 2;
}

// The bank-relative operand as the instruction saw it: the instruction may itself have selected another bank.
inline uint32_t BankOperand(uint32_t word)
{
    const uint32_t bank = (g_SimTrace.undoFlags & kSimTraceBankZero) ? 0 : g_SimCpu.bankOffset;
    return (word & 0xFF) + bank;
}

inline void SetA(uint32_t value)
{
    g_SimCpu.a = value & 0xFF;
}

// After a cell was written back: a port's old latch is written again and the ports take their recorded state;
// otherwise the register's side effects, with the extra cycle that a PC or OSCM write cost.
void UndoTail(const uint32_t* cell)
{
    SimCpuState& cpu = g_SimCpu;
    if (cpu.portWriteFlag) {
        if (cell == &g_SimSpecial.portHold)
            g_SimSpecial.portHold = (Saved() >> 8) & 0xFF;
        SimAfterRamWrite(cpu.writtenAddress);
        SimTraceRestorePorts(0);
        return;
    }
    switch (cpu.writtenAddress) {
    case kSimCodeNoEffect:
        return;
    case kSimCodePcWritten:
        Untick();
        return;
    case kSimCodeOscm:
        Untick();
        SimAfterRamWriteSlow(kSimCodeOscm);
        return;
    default:
        SimAfterRamWrite(cpu.writtenAddress);
        return;
    }
}

// The saved byte stored into the operand's cell as the instruction's write reached it.
void WriteBack(uint32_t address)
{
    SimCpuState& cpu = g_SimCpu;
    cpu.portWriteFlag = 0;
    cpu.effectiveAddress = address;
    uint32_t* cell = SimMapRamAddress(address, &cpu.writtenAddress);
    cpu.currentCell = cell;
    *cell = Saved() & 0xFF;
    UndoTail(cell);
}

// A takes back the value the exchange recorded: the cell no longer holds it when it is PFLAG or INTRQ (restored from
// the record by the back-step already) or a register whose post-write changed it.
void ExchangeBack(uint32_t address)
{
    SetA(Saved() >> kSimTraceExchangeShift);
    WriteBack(address);
}

// The record of state before the instruction (PUSH's shadow bank, POP's registers), read backward into `bytes`.
bool ReadBankRecord(uint32_t* bytes)
{
    uint32_t words[3];
    SimTraceReadRecord(0, words);
    if ((words[2] & kSimTraceKindMask) != kSimTraceBefore) {
        // Not the instruction's record: leave it where it was.
        SimTraceReadRecord(1, words);
        return false;
    }
    for (uint32_t i = 0; i < 8; ++i)
        bytes[i] = (words[i / 4] >> (8 * (i % 4))) & 0xFF;
    return true;
}

inline uint32_t& Stkp()
{
    return g_SimRam[kRegStkp];
}

// A return on an empty stack (standard core) completed without its pop: the stack pointer stayed, and so did the
// PC (the back-step found it on the return itself).
bool PopFailed()
{
    return !g_ChipRegisterModel.wideCore && ((Stkp() + 1) & 0x0F) < 8 && g_SimCpu.previousPc == g_SimCpu.pc;
}

void ReturnBack()
{
    Untick();
    if (PopFailed())
        return;
    uint32_t& stkp = Stkp();
    if (g_ChipRegisterModel.wideCore)
        stkp = (stkp & ~7u) | ((stkp - 1) & 7);
    else
        stkp -= 1;
}

void CallBack()
{
    Untick();
    const uint32_t s = Saved();
    uint32_t& stkp = Stkp();
    if (!g_ChipRegisterModel.wideCore) {
        stkp += 1;
        const uint32_t d = stkp & 0x0F;
        g_SimRam[0xE0 + 2 * d] = s & 0xFF;
        g_SimRam[0xE1 + 2 * d] = (s >> 8) & 0xFF;
        return;
    }
    stkp = (stkp & ~7u) | ((stkp + 1) & 7);
    const uint32_t d = stkp & 7;
    g_SimRam[kRegStack + 2 * d] = s & 0xFF;
    g_SimRam[kRegStack + 1 + 2 * d] = (s >> 8) & 0xFF;
    g_SimRam[kRegStackHigh + d] = (s >> 16) & 0xFF;
}

// MOVC1 counted Z1:Y1:X1 up; X1 keeps three bits and reads 1 in the others.
void CountMovc1Back()
{
    uint32_t& z1 = g_SimRam[kRegZ1];
    const bool borrowZ = (z1 & 0xFF) == 0;
    z1 = (z1 - 1) & 0xFF;
    if (!borrowZ)
        return;
    uint32_t& y1 = g_SimRam[kRegY1];
    const bool borrowY = (y1 & 0xFF) == 0;
    y1 = (y1 - 1) & 0xFF;
    if (!borrowY)
        return;
    uint32_t& x1 = g_SimRam[kRegX1];
    x1 = ((x1 - 1) & 7) | (x1 & 0xF8);
}

}  // namespace

void SimUndoInstruction(uint32_t word)
{
    SimCpuState& cpu = g_SimCpu;
    const uint32_t s = Saved();
    Untick();
    if (g_SimTrace.undoFlags & kSimTraceInterruptEntry) {
        // The entry pushed the PC and cost three cycles.
        Untick();
        CallBack();
        return;
    }
    switch (UndoOf(word)) {
    case Undo::None:
        return;
    case Undo::RestoreA:
        SetA(s);
        return;
    case Undo::SkipTest:
        if (SkipTaken())
            Untick();
        return;
    case Undo::SkipRestoreA:
        if (SkipTaken())
            Untick();
        SetA(s);
        return;
    case Undo::WriteM:
        WriteBack(BankOperand(word));
        return;
    case Undo::WriteBank0:
        WriteBack(word & 0xFF);
        return;
    case Undo::SkipWriteM:
        if (SkipTaken())
            Untick();
        WriteBack(BankOperand(word));
        return;
    case Undo::Exchange:
        ExchangeBack(BankOperand(word));
        return;
    case Undo::Bank0Exchange:
        ExchangeBack(word & 0xFF);
        return;
    case Undo::Bank0Immediate: {
        const uint32_t reg = SimB0MovRegister(word);
        cpu.portWriteFlag = 0;
        cpu.writtenAddress = reg;
        g_SimRam[reg] = s & 0xFF;
        UndoTail(&g_SimRam[reg]);
        return;
    }
    case Undo::Push:
        ReadBankRecord(g_SimShadowBank);
        return;
    case Undo::Pop: {
        uint32_t bytes[8];
        if (ReadBankRecord(bytes)) {
            for (uint32_t i = 0; i < 8; ++i)
                g_SimRam[kRegL + i] = bytes[i];
            SimAfterRamWrite(kRegRbank);
            SimAfterRamWrite(kRegPflag);
        }
        return;
    }
    case Undo::Movc:
        Untick();
        SetA(s);
        g_SimRam[kRegR] = (s >> 8) & 0xFF;
        if ((word & 3) == 1)
            CountMovc1Back();
        return;
    case Undo::Mul:
        Untick();
        SetA(s);
        g_SimRam[kRegR] = (s >> 8) & 0xFF;
        return;
    case Undo::Return:
        ReturnBack();
        return;
    case Undo::ReturnA:
        ReturnBack();
        SetA(s);
        return;
    case Undo::Jump:
        Untick();
        return;
    case Undo::Call:
        CallBack();
        return;
    }
}
