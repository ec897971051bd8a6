#include "sim/sim_exec.h"

#include "sim/register_effects.h"
#include "sim/sim_clock.h"

namespace {

constexpr std::array<SimOpcodeHandler, kSimOpcodeCount> AllInvalid()
{
    std::array<SimOpcodeHandler, kSimOpcodeCount> map{};
    for (SimOpcodeHandler& entry : map)
        entry = SimInvalidOpcode;
    return map;
}

}  // namespace

constinit std::array<SimOpcodeHandler, kSimOpcodeCount> k_SimOpcodeHandlers = AllInvalid();
SimChipHooks g_SimChipHooks;
SimExecHooks g_SimExecHooks;
int g_SimGoFlag = 0;

namespace {

// ---- common steps ------------------------------------------------------------------------------------------------

inline uint32_t& Cell(uint32_t address) { return g_SimRam[address]; }
inline uint32_t Byte(uint32_t address) { return g_SimRam[address] & 0xFF; }

inline uint32_t FlagC() { return (g_SimRam[kRegPflag] >> 2) & 1; }
inline uint32_t FlagDc() { return (g_SimRam[kRegPflag] >> 1) & 1; }

// Every flag-setting instruction writes PFLAG whole: page bits kept, bit 3 reads 1, then C, DC and Z.
inline void SetFlags(uint32_t c, uint32_t dc, uint32_t z)
{
    uint32_t& pflag = g_SimRam[kRegPflag];
    pflag = (pflag & 0xF0) | kFlagAlwaysOne | c << 2 | dc << 1 | z;
}
inline void SetZeroOnly(uint32_t d) { SetFlags(FlagC(), FlagDc(), d == 0); }

inline void Tick()
{
    if (void (*tick)() = g_SimExecHooks.clockTick)
        tick();
    else
        ++g_SimCpu.cycleCount;
}

// PC+1: crossing a 16K boundary is the IP16K soft error.
inline void AdvancePc()
{
    if ((++g_SimCpu.pc & 0x3FFF) == 0)
        SimWarnByRule(kSimRuleIp16k, kSimErrIp16k);
}

// A skip costs one more PC+1 and one more cycle.
inline void Skip()
{
    AdvancePc();
    Tick();
}

inline void FinishPlain()
{
    AdvancePc();
    Tick();
}

inline void Trace(uint32_t saved)
{
    if (void (*append)(uint32_t) = g_SimExecHooks.traceAppendStep)
        append(saved);
}

inline void Ring(uint32_t encodedAddress)
{
    if (void (*record)(uint32_t) = g_SimExecHooks.recordRamAccess; record && !g_SimGoFlag)
        record(encodedAddress);
}

// Operand forms.
inline uint32_t BankOperand(uint32_t word) { return (word & 0xFF) + g_SimCpu.bankOffset; }
inline uint32_t Bank0Operand(uint32_t word) { return word & 0xFF; }
inline uint32_t Immediate(uint32_t word) { return word & 0xFF; }

// The operand of a read instruction.
inline uint32_t ReadOperand(uint32_t address)
{
    g_SimCpu.effectiveAddress = address;
    return *SimMapRamAddress(address, &g_SimCpu.readAddress) & 0xFF;
}

// The first half of a write instruction: map the cell for writing and record its old value.
inline uint32_t* BeginWrite(uint32_t address)
{
    g_SimCpu.portWriteFlag = 0;
    g_SimCpu.effectiveAddress = address;
    uint32_t* cell = SimMapRamAddress(address, &g_SimCpu.writtenAddress);
    g_SimCpu.currentCell = cell;
    if (void (*save)() = g_SimExecHooks.traceSaveCell)
        save();
    return cell;
}

inline void FinishWrite()
{
    SimCpuState& cpu = g_SimCpu;
    const uint32_t code = cpu.writtenAddress;
    if (code == kSimCodePcWritten) {
        uint32_t pc = (Byte(kRegPcl)) | Byte(kRegPch) << 8;
        if (g_SimWideCore)
            pc |= (g_SimRam[kRegTc0r] & 3) << 16;
        cpu.pc = pc;
        Tick();
        Tick();
        return;
    }
    if (code == kSimCodeOscm) {
        SimAfterRamWriteSlow(code);
        Tick();
    } else {
        SimAfterRamWrite(code);
    }
    AdvancePc();
    Tick();
}

// The second half: store the byte, feed the ring, run the tail.
inline void EndWrite(uint32_t* cell, uint32_t value, uint32_t ringOffset = 0)
{
    *cell = value & 0xFF;
    Ring(g_SimCpu.effectiveAddress + ringOffset);
    FinishWrite();
}

// A read instruction: the record of A, the operand, the operation (which sets A and the flags), PC+1, one cycle.
template <class Op>
inline void ReadModify(uint32_t address, Op op)
{
    Trace(g_SimCpu.a);
    op(ReadOperand(address));
    FinishPlain();
}

// A write instruction: op gets the old cell byte and returns the byte to store.
template <class Op>
inline uint32_t WriteModify(uint32_t address, Op op)
{
    uint32_t* cell = BeginWrite(address);
    const uint32_t d = op(*cell & 0xFF) & 0xFF;
    EndWrite(cell, d);
    return d;
}

// ---- arithmetic --------------------------------------------------------------------------------------------------

// a + m (+ carry), with the carries judged against `ref` (a, or m for the forms that store into M).
inline uint32_t Add(uint32_t a, uint32_t m, bool withCarry, uint32_t ref)
{
    const uint32_t carryIn = withCarry ? FlagC() : 0;
    const uint32_t d = (a + m + carryIn) & 0xFF;
    uint32_t c;
    uint32_t dc;
    if (carryIn) {
        c = d <= ref;
        dc = (d & 0xF) <= (ref & 0xF);
    } else {
        c = d < ref;
        dc = (d & 0xF) < (ref & 0xF);
    }
    SetFlags(c, dc, d == 0);
    return d;
}

// a - m (- borrow); FC and FDC set mean no borrow.
inline uint32_t Sub(uint32_t a, uint32_t m, bool withCarry)
{
    const uint32_t borrow = withCarry ? 1 - FlagC() : 0;
    const uint32_t d = (a - m - borrow) & 0xFF;
    uint32_t c;
    uint32_t dc;
    if (borrow == 0) {
        c = a >= d;
        dc = (a & 0xF) >= (d & 0xF);
    } else {
        c = d < a;
        dc = (d & 0xF) < (a & 0xF);
    }
    SetFlags(c, dc, d == 0);
    return d;
}

// CMPRS after its record: equal sets C and Z and skips; DC is kept.
inline void Compare(uint32_t i)
{
    const uint32_t a = g_SimCpu.a & 0xFF;
    if (a == i) {
        SetFlags(1, FlagDc(), 1);
        Skip();
    } else {
        SetFlags(a > i ? 1 : 0, FlagDc(), 0);
    }
    FinishPlain();
}

inline uint32_t SwapNibbles(uint32_t m) { return ((m << 4) | (m >> 4)) & 0xFF; }

// ---- bit operands ------------------------------------------------------------------------------------------------

// The bit number of a bit instruction: bits 8-10, or on the wide core BITSEL for the operand byte 0xE5 (for the
// bank-relative forms only while no bank is selected).
inline uint32_t BitNumber(uint32_t word, bool bankRelative)
{
    if (g_SimWideCore && (word & 0xFF) == kRegE5 && (!bankRelative || g_SimCpu.bankOffset == 0))
        return g_SimRam[kRegBitsel] & 7;
    return (word >> 8) & 7;
}

inline void BitWrite(uint32_t address, uint32_t bit, bool set)
{
    uint32_t* cell = BeginWrite(address);
    const uint32_t old = *cell & 0xFF;
    const uint32_t d = set ? (old | 1u << bit) : (old & ~(1u << bit));
    EndWrite(cell, d, kSimRingBitBase + (bit << 16));
}

inline void BitTest(uint32_t address, uint32_t bit, uint32_t skipWhen)
{
    Trace(g_SimCpu.a);
    if (((ReadOperand(address) >> bit) & 1) == skipWhen)
        Skip();
    FinishPlain();
}

// ---- the stack ---------------------------------------------------------------------------------------------------

inline uint32_t& Stkp() { return g_SimRam[kRegStkp]; }

inline bool PushWouldFail()
{
    return g_SimWideCore ? (Stkp() & 7) == 0 : (Stkp() & 8) == 0;
}

// CALL and SCALL after the push was attempted: false when the instruction stops (standard core, full stack).
inline bool CallPushed(uint32_t returnAddress)
{
    if (SimPushReturnAddress(returnAddress))
        return true;
    if (!g_SimWideCore) {
        SimRaiseError(kSimErrStackOver);
        return false;
    }
    // The wide core's stack wraps: the entry is written and the call goes on after the warning.
    SimWarnByRule(kSimRuleStkp, kSimErrStackOver);
    return true;
}

inline void CallTo(uint32_t target)
{
    g_SimCpu.pc += 1;
    SimNoteCallForStepOver();
    g_SimCpu.pc = target;
    Tick();
    Tick();
}

// RET, RETI and RETLW: the record, `before` (GIE or A), the pop, two cycles. An empty stack is a hard error inside
// the pop; the rest of the instruction still happens, only the PC stays, and the run's end keeps the return as the
// current instruction.
template <class Before>
inline void Return(Before before)
{
    Trace(g_SimCpu.a);
    before();
    SimReturnFromCall(SimPopReturnAddress);
    Tick();
    Tick();
}

inline uint32_t PackBytes(const uint32_t* bytes)
{
    return (bytes[0] & 0xFF) | (bytes[1] & 0xFF) << 8 | (bytes[2] & 0xFF) << 16 | (bytes[3] & 0xFF) << 24;
}

inline void TraceSpecial(uint32_t word0, uint32_t word1, uint32_t kind)
{
    if (void (*append)(uint32_t, uint32_t, uint32_t) = g_SimExecHooks.traceAppendSpecial)
        append(word0, word1, kind);
}

}  // namespace

// ---- the map and the common tail ---------------------------------------------------------------------------------

void SimFinishWriteInstruction()
{
    FinishWrite();
}

// ---- stack -------------------------------------------------------------------------------------------------------

int SimPushReturnAddress(uint32_t address)
{
    uint32_t& stkp = Stkp();
    if (!g_SimWideCore) {
        if ((stkp & 8) == 0)
            return 0;
        const uint32_t d = stkp & 0x0F;
        stkp -= 1;
        const uint32_t low = 0xE0 + 2 * d;
        Trace(Byte(low + 1) << 8 | Byte(low));
        Cell(low) = address & 0xFF;
        Cell(low + 1) = (address >> 8) & 0xFF;
        return 1;
    }
    const uint32_t d = stkp & 7;
    stkp = (stkp & ~7u) | ((d - 1) & 7);
    const uint32_t low = 0xF0 + 2 * d;
    const uint32_t high = kRegStackHigh + d;
    Trace(Byte(low) | Byte(low + 1) << 8 | (g_SimRam[high] & 3) << 16);
    Cell(low) = address & 0xFF;
    Cell(low + 1) = (address >> 8) & 0xFF;
    Cell(high) = (address >> 16) & 3;
    return d != 0 ? 1 : 0;
}

int32_t SimPopReturnAddress()
{
    uint32_t& stkp = Stkp();
    if (!g_SimWideCore) {
        const uint32_t d = (stkp + 1) & 0x0F;
        if (d < 8) {
            SimRaiseError(kSimErrStackUnder);
            return -1;
        }
        stkp += 1;
        const uint32_t low = 0xE0 + 2 * d;
        return static_cast<int32_t>(Byte(low) | Byte(low + 1) << 8);
    }
    const uint32_t d = (stkp + 1) & 7;
    stkp = (stkp & ~7u) | d;
    if (d == 0)
        SimWarnByRule(kSimRuleStkp, kSimErrStackUnder);
    const uint32_t low = 0xF0 + 2 * d;
    return static_cast<int32_t>(Byte(low) | Byte(low + 1) << 8 | (g_SimRam[kRegStackHigh + d] & 3) << 16);
}

uint32_t SimStackDepth()
{
    return Stkp() & (g_SimWideCore ? 7u : 0x0Fu);
}

void SimNoteCallForStepOver()
{
    SimRunControl& rc = g_SimRunControl;
    if (rc.stepOverSameDepth == 1) {
        rc.stepOverSameDepth = 0;
        rc.stepOverReturn = g_SimCpu.pc;
    }
}

void SimReturnFromCall(int32_t (*pop)())
{
    SimRunControl& rc = g_SimRunControl;
    if (static_cast<int>(SimStackDepth()) == rc.stepOutLevel)
        rc.stepOutDone = 1;
    const int32_t v = pop ? pop() : -1;
    if (v < 0)
        return;
    g_SimCpu.pc = static_cast<uint32_t>(v);
    if (static_cast<uint32_t>(v) == rc.stepOverReturn)
        rc.stepOverSameDepth = 1;
}

// ---- interrupts --------------------------------------------------------------------------------------------------

int SimIsInterruptPending()
{
    if ((g_SimRam[kRegStkp] & kStkpGie) == 0)
        return 0;
    const uint32_t mask = g_SimRegisterPointers.intMask ? *g_SimRegisterPointers.intMask : 0;
    return (g_SimRam[kRegIntrq] & g_SimRam[kRegInten] & mask) != 0 ? 1 : 0;
}

void SimEnterInterrupt()
{
    // A full stack stops before anything is pushed, so that nothing of the entry is left behind.
    if (PushWouldFail()) {
        SimRaiseError(kSimErrIntStackOver);
        return;
    }
    SimPushReturnAddress(g_SimCpu.pc);
    Stkp() &= ~kStkpGie;
    g_SimCpu.pc = g_SimIntVector6 ? 6 : 8;
    Tick();
    Tick();
    Tick();
}

// ---- halt and wake-up ------------------------------------------------------------------------------------------

void SimHaltStep()
{
    g_SimClock.eventFlag = 0;
    Tick();
    if (g_SimClock.eventFlag == 0 && !SimPortWakeUpPending())
        return;
    SimWakeUp();
    if (g_RunState.load() != kRunTrace)
        AppSetRunState(kRunRunning);
}

void SimWakeUp()
{
    uint32_t& oscm = g_SimRam[kRegOscm];
    if (g_SimRegisterMasksLoaded) {
        const uint32_t w = SimWriteMaskOf(kRegOscm);
        if ((oscm & w & 0x18) == 0x10) {
            oscm &= ~0x18u;
            if ((oscm & w & 6) == 2)
                oscm &= ~0x02u;
        } else {
            oscm &= ~0x1Eu;
        }
    } else {
        oscm &= ~0x0Eu;
    }
    SimUpdateClockSelect();
}

int SimPortWakeUpPending()
{
    const uint32_t ports = g_SimWideCore ? 3 : 1;
    for (uint32_t port = 0; port < ports; ++port) {
        const uint32_t mask = SimPortPinMask(port);
        const uint32_t levels = (g_SimRam[kRegP0 + port] | g_SimRam[kRegP0m + port]) & mask;
        if (levels != mask)
            return 1;
    }
    return 0;
}

// ---- debug pseudo-instructions -----------------------------------------------------------------------------------

int SimDoDebugNop()
{
    const uint32_t pc = g_SimCpu.pc;
    const uint32_t word = ImgGetCodeWord(pc);
    if (word >= 0x0011 && word <= 0x0014) {
        const uint32_t next = ImgGetCodeWord(pc + 1);
        if (next < 0x8000 || next > 0xBFFF)
            return 1;
        static constexpr int kModes[4] = {2, 3, 1, 5};
        if (void (*output)(int, uint32_t, uint32_t) = g_SimExecHooks.debugOutput)
            output(kModes[word - 0x0011], pc + 2, (next & 0x3FFF) | (pc & 0xC000));
        // The PC stops on the JMP, whose own step then jumps over the argument block: the block's words are data
        // addresses and must never run as instructions.
        g_SimCpu.pc = pc + 1;
        return 0;
    }
    if (word == 0x001F) {
        // The marker moves on as a plain word, before the command runs so that a command which runs it again can
        // point the PC back at it.
        g_SimCpu.pc = pc + 1;
        if (void (*command)(uint32_t) = g_SimExecHooks.runSimulatorCommand)
            command(pc);
        return 0;
    }
    return 1;
}

// ---- handlers ----------------------------------------------------------------------------------------------------

void SimInvalidOpcode(uint32_t)
{
    SimRaiseError(kSimErrUndecodable);
}

void SimOpNop(uint32_t word)
{
    Trace(g_SimCpu.a);
    // A debug word that was consumed has moved the PC itself (as a plain word, never the IP16K crossing).
    if (word != 0 && SimDoDebugNop() == 0) {
        Tick();
        return;
    }
    FinishPlain();
}

void SimOpSmov(uint32_t)
{
    Trace(g_SimCpu.a);
    FinishPlain();
}

void SimOpB0Xch(uint32_t word)
{
    WriteModify(Bank0Operand(word), [](uint32_t m) {
        const uint32_t a = g_SimCpu.a;
        g_SimCpu.a = m;
        return a;
    });
}

void SimOpB0Add(uint32_t word)
{
    WriteModify(Bank0Operand(word), [](uint32_t m) { return Add(g_SimCpu.a & 0xFF, m, false, m); });
}

void SimOpPush(uint32_t)
{
    TraceSpecial(PackBytes(g_SimShadowBank), PackBytes(g_SimShadowBank + 4), 1);
    Trace(g_SimCpu.a);
    for (uint32_t i = 0; i < 8; ++i)
        g_SimShadowBank[i] = Byte(kRegL + i);
    FinishPlain();
}

void SimOpPop(uint32_t)
{
    TraceSpecial(PackBytes(&g_SimRam[kRegL]), PackBytes(&g_SimRam[kRegL + 4]), 1);
    Trace(g_SimCpu.a);
    for (uint32_t i = 0; i < 8; ++i)
        Cell(kRegL + i) = g_SimShadowBank[i] & 0xFF;
    SimAfterRamWrite(kRegRbank);
    SimAfterRamWrite(kRegPflag);
    FinishPlain();
}

void SimOpCmprsAI(uint32_t word)
{
    Trace(g_SimCpu.a);
    Compare(Immediate(word));
}

void SimOpCmprsAM(uint32_t word)
{
    Trace(g_SimCpu.a);
    Compare(ReadOperand(BankOperand(word)));
}

void SimOpRrc(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = (m >> 1) | FlagC() << 7;
        SetFlags(m & 1, FlagDc(), (g_SimRam[kRegPflag] & kFlagZ) != 0);
    });
}

void SimOpRrcm(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) {
        const uint32_t d = (m >> 1) | FlagC() << 7;
        SetFlags(m & 1, FlagDc(), (g_SimRam[kRegPflag] & kFlagZ) != 0);
        return d;
    });
}

void SimOpRlc(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = ((m << 1) | FlagC()) & 0xFF;
        SetFlags(m >> 7, FlagDc(), (g_SimRam[kRegPflag] & kFlagZ) != 0);
    });
}

void SimOpRlcm(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) {
        const uint32_t d = (m << 1) | FlagC();
        SetFlags(m >> 7, FlagDc(), (g_SimRam[kRegPflag] & kFlagZ) != 0);
        return d;
    });
}

void SimOpDaa(uint32_t)
{
    Trace(g_SimCpu.a);
    uint32_t a = g_SimCpu.a & 0xFF;
    if ((a & 0xF) > 9 || FlagDc())
        a = (a + 6) & 0x1FF;
    if ((a & 0x1F0) > 0x90 || FlagC()) {
        a = (a + 0x60) & 0xFF;
        SetFlags(1, FlagDc(), (g_SimRam[kRegPflag] & kFlagZ) != 0);
    }
    g_SimCpu.a = a & 0xFF;
    FinishPlain();
}

void SimOpMovc(uint32_t word)
{
    Trace((g_SimRam[kRegR] & 0xFF) << 8 | (g_SimCpu.a & 0xFF));
    uint32_t address = 0;
    switch (word & 3) {
    case 0:
        address = (g_SimRam[kRegX] & (g_SimWideCore ? 0x07u : 0x0Fu)) << 16 | Byte(kRegY) << 8 | Byte(kRegZ);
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
    g_SimCpu.a = value & 0xFF;
    Cell(kRegR) = (value >> 8) & 0xFF;
    Ring(kSimRingRomBase + address);
    // Under the "Warning" setting only a read at or beyond the end of the built image counts.
    const bool dataWord = inImage && g_SourceRecords[address].state == 1;
    if (!dataWord)
        SimWarnByRule(kSimRuleMovc, kSimErrUndefinedRom, address >= g_UsedSize);
    FinishPlain();
    Tick();
}

void SimOpRet(uint32_t)
{
    Return([] {});
}

void SimOpReti(uint32_t)
{
    Return([] { Stkp() |= kStkpGie; });
}

void SimOpRetlw(uint32_t word)
{
    Return([word] { g_SimCpu.a = Immediate(word); });
}

void SimOpAdcAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        const uint32_t a = g_SimCpu.a & 0xFF;
        g_SimCpu.a = Add(a, m, true, a);
    });
}

void SimOpAdcMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) { return Add(g_SimCpu.a & 0xFF, m, true, m); });
}

void SimOpAddAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        const uint32_t a = g_SimCpu.a & 0xFF;
        g_SimCpu.a = Add(a, m, false, a);
    });
}

void SimOpAddMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) { return Add(g_SimCpu.a & 0xFF, m, false, m); });
}

void SimOpAddAI(uint32_t word)
{
    Trace(g_SimCpu.a);
    const uint32_t a = g_SimCpu.a & 0xFF;
    g_SimCpu.a = Add(a, Immediate(word), false, a);
    FinishPlain();
}

void SimOpIncs(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = (m + 1) & 0xFF;
        if (g_SimCpu.a == 0)
            Skip();
    });
}

void SimOpIncms(uint32_t word)
{
    if (WriteModify(BankOperand(word), [](uint32_t m) { return m + 1; }) == 0)
        Skip();
}

void SimOpSwap(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) { g_SimCpu.a = SwapNibbles(m); });
}

void SimOpOrAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = (g_SimCpu.a | m) & 0xFF;
        SetZeroOnly(g_SimCpu.a);
    });
}

void SimOpOrMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) {
        const uint32_t d = (g_SimCpu.a | m) & 0xFF;
        SetZeroOnly(d);
        return d;
    });
}

void SimOpOrAI(uint32_t word)
{
    Trace(g_SimCpu.a);
    g_SimCpu.a = (g_SimCpu.a | Immediate(word)) & 0xFF;
    SetZeroOnly(g_SimCpu.a);
    FinishPlain();
}

void SimOpXorAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = (g_SimCpu.a ^ m) & 0xFF;
        SetZeroOnly(g_SimCpu.a);
    });
}

void SimOpXorMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) {
        const uint32_t d = (g_SimCpu.a ^ m) & 0xFF;
        SetZeroOnly(d);
        return d;
    });
}

void SimOpXorAI(uint32_t word)
{
    Trace(g_SimCpu.a);
    g_SimCpu.a = (g_SimCpu.a ^ Immediate(word)) & 0xFF;
    SetZeroOnly(g_SimCpu.a);
    FinishPlain();
}

void SimOpMovAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = m;
        SetZeroOnly(m);
    });
}

void SimOpMovMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t) { return g_SimCpu.a; });
}

void SimOpSbcAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) { g_SimCpu.a = Sub(g_SimCpu.a & 0xFF, m, true); });
}

void SimOpSbcMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) { return Sub(g_SimCpu.a & 0xFF, m, true); });
}

void SimOpSubAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) { g_SimCpu.a = Sub(g_SimCpu.a & 0xFF, m, false); });
}

void SimOpSubMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) { return Sub(g_SimCpu.a & 0xFF, m, false); });
}

void SimOpSubAI(uint32_t word)
{
    Trace(g_SimCpu.a);
    g_SimCpu.a = Sub(g_SimCpu.a & 0xFF, Immediate(word), false);
    FinishPlain();
}

void SimOpDecs(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = (m - 1) & 0xFF;
        if (g_SimCpu.a == 0)
            Skip();
    });
}

void SimOpDecms(uint32_t word)
{
    if (WriteModify(BankOperand(word), [](uint32_t m) { return m - 1; }) == 0)
        Skip();
}

void SimOpSwapm(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) { return SwapNibbles(m); });
}

void SimOpAndAM(uint32_t word)
{
    ReadModify(BankOperand(word), [](uint32_t m) {
        g_SimCpu.a = g_SimCpu.a & m;
        SetZeroOnly(g_SimCpu.a);
    });
}

void SimOpAndMA(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) {
        const uint32_t d = g_SimCpu.a & m;
        SetZeroOnly(d);
        return d;
    });
}

void SimOpAndAI(uint32_t word)
{
    Trace(g_SimCpu.a);
    g_SimCpu.a = g_SimCpu.a & Immediate(word);
    SetZeroOnly(g_SimCpu.a);
    FinishPlain();
}

void SimOpClr(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t) { return 0u; });
}

void SimOpXch(uint32_t word)
{
    WriteModify(BankOperand(word), [](uint32_t m) {
        const uint32_t a = g_SimCpu.a;
        g_SimCpu.a = m;
        return a;
    });
}

void SimOpMovAI(uint32_t word)
{
    Trace(g_SimCpu.a);
    g_SimCpu.a = Immediate(word);
    FinishPlain();
}

void SimOpB0MovAM(uint32_t word)
{
    ReadModify(Bank0Operand(word), [](uint32_t m) {
        g_SimCpu.a = m;
        SetZeroOnly(m);
    });
}

void SimOpB0MovMA(uint32_t word)
{
    WriteModify(Bank0Operand(word), [](uint32_t) { return g_SimCpu.a; });
}

// The register is 0x80 + (opcode & 7): L..RBANK, also where the map gives this handler the entries 0x38-0x3F. The
// value goes straight into the cell, not through the register's access function, and the register's post-write
// follows.
void SimOpB0MovMI(uint32_t word)
{
    const uint32_t reg = 0x80 + ((word >> 8) & 7);
    SimCpuState& cpu = g_SimCpu;
    cpu.portWriteFlag = 0;
    cpu.effectiveAddress = reg;
    cpu.writtenAddress = reg;
    uint32_t* cell = &g_SimRam[reg];
    cpu.currentCell = cell;
    if (void (*save)() = g_SimExecHooks.traceSaveCell)
        save();
    EndWrite(cell, Immediate(word));
}

void SimOpMul(uint32_t word)
{
    Trace((g_SimRam[kRegR] & 0xFF) << 8 | (g_SimCpu.a & 0xFF));
    const uint32_t product = (g_SimCpu.a & 0xFF) * ReadOperand(BankOperand(word));
    g_SimCpu.a = product & 0xFF;
    Cell(kRegR) = (product >> 8) & 0xFF;
    SetZeroOnly(g_SimCpu.a);
    FinishPlain();
    Tick();
}

void SimOpSjmp(uint32_t word)
{
    Trace(g_SimCpu.a);
    g_SimCpu.pc = word & 0x1FF;
    Tick();
    Tick();
}

void SimOpScall(uint32_t word)
{
    if (!CallPushed(g_SimCpu.pc + 1))
        return;
    CallTo(word & 0x1FF);
}

void SimOpBclr(uint32_t word)
{
    BitWrite(BankOperand(word), BitNumber(word, true), false);
}

void SimOpBset(uint32_t word)
{
    BitWrite(BankOperand(word), BitNumber(word, true), true);
}

void SimOpBts0(uint32_t word)
{
    BitTest(BankOperand(word), BitNumber(word, true), 0);
}

void SimOpBts1(uint32_t word)
{
    BitTest(BankOperand(word), BitNumber(word, true), 1);
}

void SimOpB0Bclr(uint32_t word)
{
    BitWrite(Bank0Operand(word), BitNumber(word, false), false);
}

void SimOpB0Bset(uint32_t word)
{
    BitWrite(Bank0Operand(word), BitNumber(word, false), true);
}

void SimOpB0Bts0(uint32_t word)
{
    BitTest(Bank0Operand(word), BitNumber(word, false), 0);
}

void SimOpB0Bts1(uint32_t word)
{
    BitTest(Bank0Operand(word), BitNumber(word, false), 1);
}

void SimOpJmp(uint32_t word)
{
    Trace(g_SimCpu.a);
    g_SimCpu.pc = (word & 0x3FFF) + g_SimCpu.jumpPageBase;
    Tick();
    Tick();
}

void SimOpCall(uint32_t word)
{
    if ((g_SimCpu.pc & 0x3FFF) == 0x3FFF)
        SimWarnByRule(kSimRuleIp16k, kSimErrIp16k);
    if (!CallPushed(g_SimCpu.pc + 1))
        return;
    CallTo((word & 0x3FFF) + g_SimCpu.jumpPageBase);
}
