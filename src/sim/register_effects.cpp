/*
 * Models the special registers 0x80-0xFF through a table that gives each one an access function
 * and a post-write function. An access function picks the cell a read or write reaches: the
 * register itself, a scratch cell when the chip lacks it, or a holding copy. Once the value is
 * stored, the post-write merges a held value into the register, forces absent bits to 1 and passes
 * the effect on to the CPU state, the clock or the peripheral hooks. The holding cells in
 * g_SimSpecial are shared between registers, so a write's post-write has to run before the next
 * held write.
 */
#include "sim/register_effects.h"

#include <cstring>

#include "platform/run_state.h"
#include "sim/sim_clock.h"

SimSpecialState g_SimSpecial;
uint8_t g_SimPinStates[kSimPinCount];
SimPeripheralHooks g_SimPeripheralHooks;

namespace {

uint32_t& Reg(uint32_t address)
{
    return g_SimRam[address & 0xFF];
}

using sim_registers::HeldCopy;
using sim_registers::IsWrite;

// Keeps the low seven bits of the code and sets bit 7, so the result always lies in 0x80-0xFF.
// Functions that change the code read the register number first.
uint32_t RegisterOf(const uint32_t* code)
{
    return 0x80 | (*code & 0x7F);
}

// ---- access functions ---------------------------------------------------------------------------------------------

// The cell, with the access code kept so that the post-write runs.
uint32_t* AccPlainPost(uint32_t* code)
{
    return &Reg(RegisterOf(code));
}

uint32_t* AccWide(uint32_t* code)
{
    // The wide core's extra registers have side effects (multiplier, shifter, forced bits), so their post-writes
    // run after a program's write.
    return g_ChipRegisterModel.wideCore ? AccPlainPost(code) : SimScratchRamCell(code);
}

uint32_t* AccWideReadOnly(uint32_t* code)
{
    if (!g_ChipRegisterModel.wideCore)
        return SimScratchRamCell(code);
    // A copy: a write lands in the copy and never in the register.
    g_SimCpu.scratchCell = Reg(RegisterOf(code)) & 0xFF;
    return &g_SimCpu.scratchCell;
}

// A register without readable bits is treated as absent on this chip.
uint32_t* AccCounter(uint32_t* code)
{
    return SimReadMaskOf(RegisterOf(code)) != 0 ? SimTakeRamCell(code) : SimScratchRamCell(code);
}

uint32_t* AccMasked(uint32_t* code)
{
    const uint32_t reg = RegisterOf(code);
    const uint32_t r = SimReadMaskOf(reg);
    if (r == 0 && SimWriteMaskOf(reg) == 0)
        return SimScratchRamCell(code);
    // A write starts from the cell with its unreadable bits as 1: cell 0x45 with read mask 0xF0
    // preloads 0x4F. An instruction that changes a single bit therefore works on that value, while
    // a plain read returns the cell as it is.
    const uint32_t cell = Reg(reg) & 0xFF;
    return HeldCopy(code, cell, ((cell & r) | (~r & 0xFF)) & 0xFF, g_SimSpecial.maskedHold,
                    g_SimSpecial.viewMaskedHold);
}

uint32_t* AccPortData(uint32_t* code)
{
    const uint32_t reg = RegisterOf(code);
    const uint32_t port = reg & 7;
    if (SimPortPinCount(port) == 0)
        return SimScratchRamCell(code);
    const uint32_t cell = Reg(reg) & 0xFF;
    // The written value goes to the holding cell, not to the register, because PostPort needs the
    // old pin levels still in place to work out the change.
    if (IsWrite(code)) {
        g_SimCpu.portWriteFlag = 1;
        g_SimSpecial.portHoldPort = port;
    }
    return HeldCopy(code, cell, cell, g_SimSpecial.portHold, g_SimSpecial.viewPortHold);
}

uint32_t* AccPortMode(uint32_t* code)
{
    const uint32_t reg = RegisterOf(code);
    if (SimPortPinCount(reg & 7) == 0)
        return SimScratchRamCell(code);
    if (IsWrite(code))
        g_SimCpu.portWriteFlag = 1;
    return &Reg(reg);
}

// Three cases: a port mode register on the wide core, a scratch cell when an ICE chip model is
// set, and otherwise the plain cell.
uint32_t* AccP0m(uint32_t* code)
{
    if (g_ChipRegisterModel.wideCore)
        return AccPortMode(code);
    if (g_ChipAttributes.iceChipModel != 0)
        return SimScratchRamCell(code);
    return SimTakeRamCell(code);
}

uint32_t* AccC3C7(uint32_t* code)
{
    // On the wide core these are plain registers whose absent bits are forced to 1 after every write.
    return g_ChipRegisterModel.wideCore ? AccPlainPost(code) : AccPortMode(code);
}

// Loads the program counter into its byte registers before handing out one of them, so that a
// write to one byte finds the others current. A write sees the counter plus one: on the wide core
// 0x212FF becomes 0x21300, giving PCL 0x00, PCH 0x13 and third byte 0x02. The mask makes the
// counter wrap at 16 or 18 bits.
uint32_t* AccPc(uint32_t* code)
{
    const uint32_t reg = RegisterOf(code);
    uint32_t pc = g_SimCpu.pc + (IsWrite(code) ? 1u : 0u);
    pc &= g_ChipRegisterModel.wideCore ? 0x3FFFFu : 0xFFFFu;
    Reg(kRegPcl) = pc & 0xFF;
    Reg(kRegPch) = (pc >> 8) & 0xFF;
    if (g_ChipRegisterModel.wideCore)
        Reg(kRegTc0r) = (pc >> 16) & 0x03;
    *code = kSimCodePcWritten;
    return &Reg(reg);
}

uint32_t* AccIndirect(uint32_t* code)
{
    const uint32_t reg = RegisterOf(code);
    if (reg == kRegE5 && !g_ChipRegisterModel.wideCore)
        return AccPortMode(code);
    const uint32_t high = reg == kRegAtYz ? Reg(kRegY) : Reg(kRegH);
    const uint32_t low = reg == kRegAtYz ? Reg(kRegZ) : Reg(kRegL);
    // Only 13 address bits are kept: H = 0x25 and L = 0x10 give 0x0510, not 0x2510.
    const uint32_t address = (((high & 0xFF) << 8) & 0x1FFF) | (low & 0xFF);
    uint32_t* target = SimAccessRegister(address, code);
    // The register's own cell only mirrors the value found at the target; the caller gets the
    // target's cell, so a write goes there.
    Reg(reg) = *target & 0xFF;
    return target;
}

// ---- post-write functions -------------------------------------------------------------------------------------

void PostNone(uint32_t) {}

// With implemented bits 0x07, a written 0x02 becomes 0xFA.
void ForceAbsentBits(uint32_t reg)
{
    const uint32_t implemented = SimRegisterRowOf(reg).implemented;
    Reg(reg) = (Reg(reg) | ~implemented) & 0xFF;
}

void PostOnes(uint32_t reg)
{
    ForceAbsentBits(reg);
}

// On the wide core X has three bits, and the upper five read as 1; on the standard core all eight
// stay as written.
void PostX(uint32_t reg)
{
    if (g_ChipRegisterModel.wideCore)
        Reg(reg) = (Reg(reg) | 0xF8) & 0xFF;
}

void PostPflag(uint32_t)
{
    const uint32_t pages = g_ChipRegisterModel.romPageBits & 0xF0;
    uint32_t& pflag = Reg(kRegPflag);
    // Only page bits the chip has reach the base: with pages 0x30, a PFLAG of 0x10 gives 0x10 <<
    // 10 = 0x4000. The bits forced to 1 below lie outside that mask.
    g_SimCpu.jumpPageBase = (pflag & pages) << 10;
    pflag = (pflag | (pages ^ 0xF0) | kFlagAlwaysOne) & 0xFF;
}

void PostRbank(uint32_t)
{
    // At most six bank bits: the bank offset never leaves the simulated memory.
    const uint32_t banks = g_ChipRegisterModel.ramBankMask & 0x3F;
    uint32_t& rbank = Reg(kRegRbank);
    rbank = (rbank | ~g_ChipRegisterModel.ramBankMask) & 0xFF;
    // The mask is applied again because the cell now holds 1 in its absent bits. With bank mask
    // 0x07, writing 2 leaves 0xFA in the cell and gives offset 0x200.
    g_SimCpu.bankOffset = (rbank & banks) << 8;
}

// The wide core keeps bits 0-2 and 7 as written, the standard core bits 0-3 and 7; the bits
// between are held at 1.
void PostStkp(uint32_t)
{
    uint32_t& stkp = Reg(kRegStkp);
    stkp = (stkp | (g_ChipRegisterModel.wideCore ? 0x78u : 0x70u)) & 0xFF;
}

void PostInt(uint32_t reg)
{
    Reg(reg) = (Reg(reg) | ~*g_SimRegisterPointers.intMask) & 0xFF;
}

// Takes the new value from the holding cell that AccMasked filled; the register still holds the
// old one until here.
void Merge(uint32_t reg)
{
    Reg(reg) = SimMergeMasked(reg, Reg(reg), g_SimSpecial.maskedHold);
}

void PostMerge(uint32_t reg)
{
    Merge(reg);
}

// Shared by the three timers, with the clock told only after all its fields are set. The rate in
// bits 4-6 selects the prescaler mask: rate 0 gives (1 << 8) - 1 = 255, rate 7 gives 1.
void SetTimerMode(int timer, uint32_t reg)
{
    Merge(reg);
    const uint32_t mode = Reg(reg);
    const uint32_t w = SimWriteMaskOf(reg);
    const uint32_t rate = (mode >> 4) & 7;
    SimClockState& clock = g_SimClock;
    clock.prescalerMask[timer] = (1u << (8 - rate)) - 1;
    // The merge leaves 1 in bits that can be neither read nor written, so the write mask is
    // applied to keep such a bit from turning a feature on.
    clock.enable[timer] = (mode & w & 0x80) ? 1 : 0;
    if (timer != kSimT0) {
        clock.externalClock[timer] = (mode & w & 0x08) ? 1 : 0;
        clock.autoReload[timer] = (mode & w & 0x04) ? 1 : 0;
    }
    SimClockConfigChanged();
}

void PostT0m(uint32_t reg)
{
    SetTimerMode(kSimT0, reg);
}

void PostTc0m(uint32_t reg)
{
    SetTimerMode(kSimTc0, reg);
}

void PostTc1m(uint32_t reg)
{
    SetTimerMode(kSimTc1, reg);
}

void PostSiom(uint32_t reg)
{
    Merge(reg);
    // Bit 6 is dropped after the merge, so it reads as 0 whatever was written.
    Reg(reg) &= ~0x40u;
}

void PostAdm(uint32_t reg)
{
    Merge(reg);
    if (g_ChipRegisterModel.wideCore)
        return;
    // With both top bits set and no countdown running, a conversion starts, of 17 or 13 counts by
    // bit 5 of ADR. Any other write sets the countdown to 0, also one with both bits set while a
    // countdown is running.
    if ((Reg(reg) & 0xC0) == 0xC0 && g_SimClock.conversionCountdown == 0)
        g_SimClock.conversionCountdown = (Reg(kRegAdr) & 0x20) ? 17 : 13;
    else
        g_SimClock.conversionCountdown = 0;
    SimClockConfigChanged();
}

void PostDam(uint32_t reg)
{
    Merge(reg);
    if (g_SimPeripheralHooks.soundSample)
        g_SimPeripheralHooks.soundSample(Reg(reg) * 2);
}

void PostLcdm(uint32_t reg)
{
    Merge(reg);
    if (g_ChipRegisterModel.wideCore)
        Reg(reg) |= 0x23;
    if (g_SimPeripheralHooks.requestLcdRedraw)
        g_SimPeripheralHooks.requestLcdRedraw(0);
}

void PostPortMode(uint32_t reg)
{
    const uint32_t port = reg & 7;
    // Mode registers use history entries 0-7 and pull-up registers the entries from 8 on: P2M has
    // 2 and P2UR has 10.
    const uint32_t index = reg >= kRegP0ur ? 8 + port : port;
    uint32_t& cell = Reg(reg);
    cell &= SimPortPinMask(port);
    uint32_t& last = g_SimSpecial.lastModeWrite[index];
    if (cell != last) {
        // Only the bits that differ are reported: 0x03 followed by 0x0F gives 0x0C, and writing
        // the same value again reports nothing.
        const uint32_t changed = cell ^ last;
        last = cell;
        if (g_SimPeripheralHooks.portChanged)
            g_SimPeripheralHooks.portChanged(static_cast<int>(port), changed);
    }
}

void PostC3C7(uint32_t reg)
{
    if (!g_ChipRegisterModel.wideCore) {
        PostPortMode(reg);
        return;
    }
    // Leaves one usable bit in the first of the two registers and two in the other.
    Reg(reg) = (Reg(reg) | (reg == kRegP3m ? 0xFEu : 0xFCu)) & 0xFF;
}

void PostPort(uint32_t reg)
{
    const uint32_t port = reg & 7;
    const uint32_t mask = SimPortPinMask(port);
    const uint32_t written = g_SimSpecial.portHold & 0xFF;
    const uint32_t oldLatch = g_SimSpecial.outputLatch[port];
    g_SimSpecial.outputLatch[port] = (~mask | written) & 0xFF;
    // With four pins, mode 0x03, old latch 0xF1 and a write of 0x06, the difference 0xF7 is cut
    // down to 0x03. The exclusive or then flips these two bits in the cell, while input pins keep
    // their level.
    const uint32_t changed = (written ^ oldLatch) & Reg(kRegP0m + port) & mask;
    uint32_t& cell = Reg(reg);
    // The cell holds the pin levels: only output pins whose latch changed follow the write.
    if (changed != 0) {
        cell = (cell ^ changed) & 0xFF;
        if (g_SimPeripheralHooks.portChanged)
            g_SimPeripheralHooks.portChanged(static_cast<int>(port), changed);
        return;
    }
    cell = (cell | ~mask) & 0xFF;
    // Reached only when no output pin changed. In a stopped halt, a 0 written to an existing P0
    // pin wakes the CPU, and the run state changes after the hook has run.
    if (port == 0 && g_RunState.load() == kRunHaltStopped && (~written & mask) != 0) {
        if (g_SimPeripheralHooks.wakeUp)
            g_SimPeripheralHooks.wakeUp();
        AppSetRunState(kRunStopped);
    }
}

void PostReadOnly(uint32_t)
{
    // Post-writes also run at the chip reset; while the program counter is 0 no warning is raised.
    if (g_SimCpu.pc != 0)
        SimStopWithWarning(kSimErrRamWrite);
}

// Runs after a write to either factor, so the product always matches both: 0xFF * 0xFF = 0xFE01
// gives PDH 0xFE and PDL 0x01.
void PostMul(uint32_t)
{
    const uint32_t product = (Reg(kRegMua) & 0xFF) * (Reg(kRegMub) & 0xFF);
    Reg(kRegPdh) = product >> 8;
    Reg(kRegPdl) = product & 0xFF;
}

void PostShift(uint32_t reg)
{
    ForceAbsentBits(reg);
    const uint32_t control = Reg(kRegSsc);
    const uint32_t high = Reg(kRegSsh) & 0xFF;
    const uint32_t low = Reg(kRegSsl) & 0xFF;
    const uint32_t n = control & 7;
    // Takes the low byte of the 16-bit pair SSH:SSL shifted right by n: 0x12 and 0x34 with n = 3
    // give 0x40 + 0x06 = 0x46. With n = 0 the high byte is shifted out of the mask and SSL
    // remains; bit 3 of SSC selects SSH unshifted.
    Reg(kRegSsd) = (control & 0x08) ? high : (((high << (8 - n)) + (low >> n)) & 0xFF);
}

// Bits leave v at the low end and enter r at the low end, which reverses them: 0x13 becomes 0xC8.
void PostRev(uint32_t reg)
{
    uint32_t v = Reg(reg) & 0xFF;
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i, v >>= 1)
        r = (r << 1) | (v & 1);
    Reg(reg) = r;
}

void PostPlayf(uint32_t reg)
{
    ForceAbsentBits(reg);
    // Bit 0 is cleared although the row lists it as implemented, so it does not read back as 1.
    Reg(reg) &= ~1u;
}

// ---- the table --------------------------------------------------------------------------------------------------

struct RowSpec {
    uint32_t first, last;
    uint8_t keep, reset, implemented;
    SimAccessFn access;
    SimPostWriteFn post;
};

// Builds the table at compile time. A register that no line below names keeps the absent row: its
// reads and writes go to a scratch cell and nothing follows.
constexpr std::array<SimRegisterRow, kSimRegisterCount> BuildTable()
{
    std::array<SimRegisterRow, kSimRegisterCount> t{};
    // Every register starts absent: no bits, no access, no effect.
    for (auto& row : t)
        row = SimRegisterRow{0x00, 0x00, 0x00, &SimScratchRamCell, &PostNone};
    auto set = [&t](uint32_t first, uint32_t last, uint8_t keep, uint8_t reset, uint8_t implemented,
                    SimAccessFn access, SimPostWriteFn post) {
        for (uint32_t reg = first; reg <= last; ++reg)
            t[reg - 0x80] = SimRegisterRow{keep, reset, implemented, access, post};
    };
    auto one = [&set](uint32_t reg, uint8_t keep, uint8_t reset, uint8_t implemented, SimAccessFn access,
                      SimPostWriteFn post) { set(reg, reg, keep, reset, implemented, access, post); };

    set(0x80, 0x84, 0xFF, 0x00, 0xFF, &SimTakeRamCell, &PostNone);  // L H R Z Y
    one(0x85, 0xFF, 0x00, 0xFF, &AccPlainPost, &PostX);              // X
    one(0x86, 0x07, 0x00, 0xF7, &AccPlainPost, &PostPflag);          // PFLAG
    one(0x87, 0x00, 0x00, 0x3F, &AccPlainPost, &PostRbank);          // RBANK
    for (uint32_t reg : {0x88u, 0x89u, 0x8Cu, 0x8Du, 0x94u, 0x95u})  // ZS YS Z1 Y1 ZM YM
        one(reg, 0xFF, 0x00, 0xFF, &AccWide, &PostNone);
    for (uint32_t reg : {0x8Au, 0x8Eu, 0x8Fu})  // XS X1 BITSEL
        one(reg, 0x07, 0x00, 0x07, &AccWide, &PostOnes);
    one(0x8B, 0x7F, 0x00, 0x7F, &AccWide, &PostOnes);                // RATE
    set(0x90, 0x91, 0x3F, 0x00, 0x3F, &AccWide, &PostOnes);          // TONE1 TONE2
    for (uint32_t reg : {0x92u, 0x93u, 0x96u})  // ENV1 ENV2 XM
        one(reg, 0x0F, 0x00, 0x0F, &AccWide, &PostOnes);
    one(0x97, 0xC0, 0x00, 0xC3, &AccWide, &PostPlayf);               // PLAYF
    one(0x98, 0x7F, 0x00, 0x7F, &AccWideReadOnly, &PostReadOnly);    // SCNT
    set(0x9B, 0x9C, 0xFF, 0x00, 0xFF, &AccWideReadOnly, &PostReadOnly);  // PDH PDL
    set(0x9D, 0x9E, 0xFF, 0x00, 0xFF, &AccWide, &PostMul);           // MUA MUB
    set(0xA0, 0xA1, 0xFF, 0x00, 0xFF, &AccWide, &PostShift);         // SSH SSL
    one(0xA2, 0x0F, 0x00, 0x0F, &AccWide, &PostShift);               // SSC
    one(0xA3, 0xFF, 0x00, 0xFF, &AccWideReadOnly, &PostReadOnly);    // SSD
    one(0xA7, 0x00, 0x00, 0xFF, &AccWide, &PostRev);                 // REV
    one(0xB0, 0x7F, 0x00, 0xFF, &AccMasked, &PostDam);               // DAM
    one(0xB1, 0x4F, 0x00, 0xEF, &AccMasked, &PostAdm);               // ADM
    for (uint32_t reg : {0xB2u, 0xB5u, 0xCCu})  // ADB SIOR DTMFR
        one(reg, 0xFF, 0x00, 0xFF, &AccMasked, &PostMerge);
    one(0xB3, 0x03, 0x00, 0xF3, &AccMasked, &PostMerge);             // ADR
    one(0xB4, 0x77, 0x00, 0xF7, &AccMasked, &PostSiom);              // SIOM
    for (uint32_t reg : {0xB6u, 0xB7u, 0xB8u, 0xB9u, 0xD9u, 0xDBu, 0xDDu})  // SIOB FSKR BUZZM BUZZR T0C TC0C TC1C
        one(reg, 0xFF, 0x00, 0xFF, &AccCounter, &PostNone);
    one(0xBE, 0xFF, 0x00, 0xFF, &SimTakeRamCell, &PostNone);
    one(0xC0, 0x00, 0x00, 0xFF, &AccP0m, &PostPortMode);             // P0M
    for (uint32_t reg : {0xC1u, 0xC2u, 0xC4u, 0xC5u, 0xC6u})  // P1M P2M P4M P5M P6M
        one(reg, 0x00, 0x00, 0xFF, &AccPortMode, &PostPortMode);
    for (uint32_t reg : {0xC3u, 0xC7u})  // P3M P7M
        one(reg, 0x00, 0x00, 0xFF, &AccC3C7, &PostC3C7);
    set(0xC8, 0xC9, 0x00, 0x00, 0xFF, &AccPlainPost, &PostInt);      // INTRQ INTEN
    one(0xCA, 0xE0, 0x00, 0xFF, &SimAccessOscm, &SimPostWriteOscm);                // OSCM
    one(0xCB, 0x00, 0x00, 0xFF, &AccMasked, &PostLcdm);              // LCDM
    // The wide core's third PC byte. On the standard core the row makes the cell absent to programs; the timer
    // still reloads timer/counter 0 from it (TC0R), as the chip reset leaves it.
    one(0xCD, 0x00, 0x00, 0x03, &AccWide, &PostOnes);                // TC0R / third PC byte
    set(0xCE, 0xCF, 0x00, 0x00, 0xFF, &AccPc, &PostNone);            // PCL PCH
    set(0xD0, 0xD7, 0x00, 0x00, 0xFF, &AccPortData, &PostPort);      // P0-P7
    one(0xD8, 0x70, 0x00, 0xF0, &AccMasked, &PostT0m);               // T0M
    one(0xDA, 0x78, 0x00, 0xF8, &AccMasked, &PostTc0m);              // TC0M
    one(0xDC, 0x78, 0x00, 0xFC, &AccMasked, &PostTc1m);              // TC1M
    one(0xDE, 0xFF, 0x00, 0xFF, &AccMasked, &PostMerge);             // TC1R
    // The reset keeps no bits and adds 0x0F; PostStkp then raises this to 0x7F on both cores.
    one(0xDF, 0x00, 0x0F, 0x8F, &AccPlainPost, &PostStkp);           // STKP
    set(0xE0, 0xE4, 0x00, 0x00, 0xFF, &AccPortMode, &PostPortMode);  // P0UR-P4UR
    one(0xE5, 0x00, 0x00, 0xFF, &AccIndirect, &PostPortMode);        // P5UR (standard) / @HL (wide)
    set(0xE6, 0xE7, 0x00, 0x00, 0xFF, &AccIndirect, &PostNone);      // @HL @YZ
    set(0xE8, 0xEF, 0x00, 0x00, 0x03, &AccWide, &PostOnes);          // stack bits 16-17
    set(0xF0, 0xFF, 0xFF, 0x00, 0xFF, &SimTakeRamCell, &PostNone);   // stack
    return t;
}

}  // namespace

// constinit makes the compiler fill the table, so it is complete before any initialiser that runs
// at start-up can use it.
extern constinit const std::array<SimRegisterRow, kSimRegisterCount> k_SimRegisterTable = BuildTable();

uint32_t SimPortPinCount(uint32_t port)
{
    const int32_t pins = ChipAttributes::PortPins[port & 7];
    if (pins <= 0)
        return 0;
    return pins > 8 ? 8u : static_cast<uint32_t>(pins);
}

// Writable bits come from the write; the rest keep the cell's bit if it is readable and become 1
// if not. Cell 0x45, written 0x93, write mask 0xF8 and read mask 0xF0 give 0x90 | 0x07 = 0x97.
uint32_t SimMergeMasked(uint32_t reg, uint32_t cell, uint32_t written)
{
    const uint32_t w = SimWriteMaskOf(reg);
    const uint32_t r = SimReadMaskOf(reg);
    return ((written & w) | ((cell | ~r) & ~w)) & 0xFF;
}

void SimResetSpecialState()
{
    // With the history at 0, the first non-zero mode write after a reset counts as a change of its
    // set bits.
    std::memset(g_SimSpecial.lastModeWrite, 0, sizeof g_SimSpecial.lastModeWrite);
    std::memset(g_SimPinStates, 0, sizeof g_SimPinStates);
}

void SimAfterLcdRamWrite(uint32_t code)
{
    if (!ChipAttributes::HasLcd)
        return;
    auto redraw = [] {
        if (g_SimPeripheralHooks.requestLcdRedraw)
            g_SimPeripheralHooks.requestLcdRedraw(0);
    };
    const uint32_t lcdm = Reg(kRegLcdm);
    if (!g_ChipRegisterModel.wideCore) {
        if (code >= 0xF00 && code < 0xF80 && (lcdm & 0x28) == 0x08 && g_SimClock.lowOscillatorOn)
            redraw();
        return;
    }
    if (code < 0x1000 || code >= 0x2000)
        return;
    // The wide core's range holds four blocks of 0x400 cells, each starting with its own control
    // cell: code 0x1634 belongs to base 0x1400 at offset 0x234.
    const uint32_t base = code & 0x1C00;
    const uint32_t offset = code & 0x3FF;
    uint32_t& control = g_SimRam[base];
    if (offset >= 0x200) {
        if ((lcdm & 0x08) && (control & 0x09) == 0x08)
            redraw();
        return;
    }
    if (offset == 0) {
        // Bits 5, 4 and 1 act as commands: clear the upper 256 data cells, clear the lower 256,
        // and zero the control cell.
        uint32_t v = control & 0xFF;
        if (v & 0x20)
            for (uint32_t a = base + 0x300; a < base + 0x400; ++a)
                g_SimRam[a] = 0;
        if (v & 0x10)
            for (uint32_t a = base + 0x200; a < base + 0x300; ++a)
                g_SimRam[a] = 0;
        if (v & 0x02)
            v = 0;
        // The mask 0xCD removes the three command bits, so they do not stay set: writing 0x39
        // clears both data halves and leaves 0x09.
        control = v & 0xCD;
        redraw();
        return;
    }
    if (offset == 2) {
        g_SimRam[base + 2] &= 0x3F;
        redraw();
    }
}
