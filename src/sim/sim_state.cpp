/*
 * Holds the simulator's shared CPU, clock and run-control state and turns data-memory addresses
 * into cells. An access passes an address and a code slot to the mapping routines, which return
 * the cell and leave in the slot either the address, when a write has a follow-up, or the
 * no-effect code; after storing, SimAfterRamWriteSlow acts on that code. Which slot is passed
 * tells a write, a debugger view and another read apart. While the communication link is up, many
 * cells are routed to the emulator link instead. Reset and the error and warning stops work on the
 * same globals, which the run loops poll.
 */
#include "sim/sim_state.h"

#include <cstdio>
#include <cstring>

#include "chip/chip_record.h"
#include "platform/ascii.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"

SimCpuState g_SimCpu;
std::atomic<int> g_SimAttention{0};
SimEmulatorLink g_SimEmulatorLink;
uint8_t g_CommLinkStatus[2];
SimRegisterPointers g_SimRegisterPointers;
SimClockState g_SimClock;
uint32_t g_SimShadowBank[8];
// StepMayLeaveCode looks for code at address 6 when this is nonzero and at address 8 when it is 0;
// the step checkpoint saves and restores it.
int g_SimIntVector6 = 0;
SimRunControl g_SimRunControl;

namespace {

// Latches of the Once setting, one per rule. A latch holds only for the chip set-up during which it was set: a
// new set-up (a completed chip description) re-arms every rule.
struct OnceLatch {
    bool set = false;
    uint32_t setup = 0;  // g_ChipRegisterModel.setupCount when it was set
};
OnceLatch g_onceLatch[4];

// Yields the user's setting for a rule, as SimWarnByRule reads it: 0 stops at each hit, 2 once per
// chip set-up, 3 only when the caller says the warning applies, and other values stay silent.
int RuleSetting(SimWarningRule rule)
{
    switch (rule) {
    case kSimRuleIp16k:
        return g_Cfg.warnIp16k;
    case kSimRuleStkp:
        return g_Cfg.warnStkp;
    case kSimRuleMovr:
        return g_Cfg.warnMovr;
    case kSimRuleMovc:
        return g_Cfg.warnMovc;
    }
    // An unknown rule gets 1, which SimWarnByRule treats as silent.
    return 1;
}

uint32_t* CellAt(uint32_t address)
{
    // The mask wraps an address into the array, which works only while kSimRamCells is a power of
    // two.
    return &g_SimRam[address & (kSimRamCells - 1)];
}

// The emulator link's routines, or what stands for them when none is installed.
uint32_t* LinkReadRegister(uint32_t address)
{
    if (uint32_t* (*read)(uint32_t) = g_SimEmulatorLink.readRegister)
        return read(address);
    return CellAt(address);
}

void LinkWriteRegister(uint32_t address)
{
    if (uint32_t* (*write)(uint32_t) = g_SimEmulatorLink.writeRegister)
        write(address);
}

void LinkResync()
{
    if (void (*resync)() = g_SimEmulatorLink.resync)
        resync();
}

void LinkSendByte(uint8_t byte)
{
    if (void (*send)(uint8_t) = g_SimEmulatorLink.sendByte)
        send(byte);
}

uint8_t LinkReceiveByte()
{
    uint8_t (*receive)() = g_SimEmulatorLink.receiveByte;
    return receive ? receive() : 0;
}

bool IsViewWhileBusy(const uint32_t* code)
{
    // The slot is recognised by its address, not by its content, so a view must pass
    // &g_SimCpu.viewAddress itself. Such a view is then served from simulator memory, without a
    // link transfer while the target is busy.
    return code == &g_SimCpu.viewAddress && g_TargetBusy.load(std::memory_order_relaxed) != 0;
}

// A plain cell of the data memory, or the scratch cell for an address beyond it.
uint32_t* PlainCellOrScratch(uint32_t address, uint32_t* code)
{
    if (address >= kSimRamCells)
        return SimScratchRamCell(code);
    *code = kSimCodeNoEffect;
    return &g_SimRam[address];
}

// Registers that the register link reads from the hardware: 0x88-0xEF except the PC registers, STKP and the
// indirect registers.
bool LinkReadsRegister(uint32_t reg)
{
    if (reg < 0x88 || reg > 0xEF)
        return false;
    // The excluded registers fall through to their own access routine in SimMapRamAddressSlow,
    // even with the link up.
    return reg != kRegPcl && reg != kRegPch && reg != kRegStkp && reg != kRegAtHl && reg != kRegAtYz;
}

// Registers that the register link writes to the hardware.
bool LinkWritesRegister(uint32_t reg)
{
    // 0x80-0x87, 0xCE, 0xCF and 0xDF are left out: with the link up, a write to them changes the
    // returned cell and has no further effect.
    return (reg >= 0x88 && reg <= 0xCD) || (reg >= 0xD0 && reg <= 0xDE) || (reg >= 0xE0 && reg <= 0xEF);
}

// The chip description's code option "Watch_Dog" set to "Disable" turns the standard core's watchdog off.
bool WatchdogDisabledByOption()
{
    const int rows = ChipOptionRowCount();
    for (int row = 0; row < rows && row < 64; ++row) {
        const OptionNameList& names = g_CodeOptions.tables.names[row];
        // Entry 0 is the option's name and the value names start at entry 1, so an option without
        // values is passed over.
        if (names.size() < 2 || !AsciiEqualNoCase(names[0], "Watch_Dog"))
            continue;
        const int width = ChipFieldWidth(ChipPaddedValueCount(static_cast<int>(names.size() - 1)));
        // The row number is also the lowest bit of the option's field, so the field has to end
        // within the 64-bit value. A field that does not fit leaves the watchdog on.
        if (width <= 0 || row + width > 64)
            return false;
        const uint64_t value = (g_CodeOptions.value >> row) & ((uint64_t{1} << width) - 1);
        // Value 0 selects names[1], value 1 names[2]. Padding can make the field wider than the
        // list of names, so a value without a name counts as not disabled.
        return value + 1 < names.size() && AsciiEqualNoCase(names[value + 1], "Disable");
    }
    return false;
}

}  // namespace

// ---- masks and pointers -------------------------------------------------------------------------------------------

void SimBindRegisterPointers()
{
    SimRegisterPointers& p = g_SimRegisterPointers;
    p.intMask = &RegisterWriteMask[kRegIntrq - 0x80];
    // Without data memory the pointers return to their defaults. The interrupt mask is carried
    // over because it points into the write-mask table, not into the RAM.
    if (!g_SimRam) {
        const uint32_t* mask = p.intMask;
        p = SimRegisterPointers{};
        p.intMask = mask;
        return;
    }
    p.pflag = &g_SimRam[kRegPflag];
    p.stkp = &g_SimRam[kRegStkp];
    p.intrq = &g_SimRam[kRegIntrq];
    p.inten = &g_SimRam[kRegInten];
    p.pcl = &g_SimRam[kRegPcl];
    p.pch = &g_SimRam[kRegPch];
    p.tc0r = &g_SimRam[kRegTc0r];
    p.t0c = &g_SimRam[kRegT0c];
    p.tc0c = &g_SimRam[kRegTc0c];
    p.tc1c = &g_SimRam[kRegTc1c];
    p.tc1r = &g_SimRam[kRegTc1r];
    p.l = &g_SimRam[kRegL];
    p.h = &g_SimRam[kRegH];
    p.r = &g_SimRam[kRegR];
    p.z = &g_SimRam[kRegZ];
    p.y = &g_SimRam[kRegY];
    p.x = &g_SimRam[kRegX];
    p.z1 = &g_SimRam[kRegZ1];
    p.y1 = &g_SimRam[kRegY1];
    p.x1 = &g_SimRam[kRegX1];
    p.rbank = &g_SimRam[kRegRbank];
}

// ---- mapping --------------------------------------------------------------------------------------------------------

uint32_t* SimTakeRamCell(uint32_t* code)
{
    // The address has to be read before the slot is overwritten. With the no-effect code in the
    // slot, the call after the write does nothing more.
    const uint32_t reg = *code;
    *code = kSimCodeNoEffect;
    return CellAt(reg);
}

// Stands in for an address that has no cell. A write may stop the run with a warning, a view is
// marked invalid, and other reads just get 0. The cell is cleared on each call so that a value
// written to it earlier is never read back.
uint32_t* SimScratchRamCell(uint32_t* code)
{
    const bool write = code == &g_SimCpu.writtenAddress;
    const bool view = code == &g_SimCpu.viewAddress;
    *code = kSimCodeNoEffect;
    g_SimCpu.scratchCell = 0;
    if (write)
        SimWarnByRule(kSimRuleMovr, kSimErrRamAccess);
    else if (view)
        g_SimViewValueValid = 0;
    return &g_SimCpu.scratchCell;
}

uint32_t* SimAccessRegister(uint32_t address, uint32_t* code)
{
    // An indirect register never reaches itself or another indirect register: that would loop.
    if (address == kRegAtHl || address == kRegAtYz || (g_ChipRegisterModel.wideCore && address == kRegE5))
        return SimScratchRamCell(code);
    // For a write through an indirect register this records the address really reached, not that
    // of the indirect register.
    if (code == &g_SimCpu.writtenAddress)
        g_SimCpu.effectiveAddress = address;
    return SimMapRamAddress(address, code);
}

// Chooses the cell by range: special registers, then 0x100 and up, then bank 0. The code left in
// the slot must match the tests in SimAfterRamWriteSlow, or a write would lose its side effect or
// trigger a wrong one.
uint32_t* SimMapRamAddressSlow(uint32_t address, uint32_t* code)
{
    SimSignalAttention();
    const bool link = g_CommLinkUp.load(std::memory_order_relaxed) != 0;
    if (address >= 0x80 && address < 0x100) {
        *code = address;
        if (link) {
            if (IsViewWhileBusy(code)) {
                *code = kSimCodeNoEffect;
                return &g_SimRam[address];
            }
            if (LinkReadsRegister(address))
                return LinkReadRegister(address);
        }
        return SimRegisterRowOf(address).access(code);
    }
    if (address >= 0x100) {
        if (link) {
            // 0x100-0x10F stay in simulator memory even with the link up, as do cells 0x00-0x0F
            // further down.
            if (address < 0x110 || IsViewWhileBusy(code))
                return PlainCellOrScratch(address, code);
            if (address >= kSimRamCells)
                return SimScratchRamCell(code);
            *code = address;
            return LinkReadRegister(address);
        }
        // The chip's own RAM is tested before the display ranges, so where they overlap the cell
        // counts as plain RAM without a write effect.
        if (address < ChipAttributes::RamSize && address < kSimRamCells) {
            *code = kSimCodeNoEffect;
            return &g_SimRam[address];
        }
        if (!ChipAttributes::HasLcd)
            return SimScratchRamCell(code);
        if (!g_ChipRegisterModel.wideCore) {
            if (address >= 0xF00 && address < 0xF80) {
                *code = address;
                return &g_SimRam[address];
            }
        } else if (address >= 0x1000 && address < 0x2000) {
            // Display data (bit 9) and the controller's control and start-line cells have write effects.
            *code = ((address & 0x200) != 0 || (address & 0x3FD) == 0) ? address : kSimCodeNoEffect;
            // For example, 0x1400 and 0x1402 keep their address as the code, since masking with
            // 0x3FD gives 0, while 0x1401 gives 1 and has no effect.
            return &g_SimRam[address];
        }
        return SimScratchRamCell(code);
    }
    // Bank 0 below the special registers.
    if (link && !IsViewWhileBusy(code) && address > 0x0F) {
        *code = address;
        return LinkReadRegister(address);
    }
    if (address >= ChipAttributes::RamSize)
        return SimScratchRamCell(code);
    *code = kSimCodeNoEffect;
    return &g_SimRam[address];
}

// Runs after the value is stored, because the link routine and the register effects get only the
// code and no value.
void SimAfterRamWriteSlow(uint32_t code)
{
    SimSignalAttention();
    const bool link = g_CommLinkUp.load(std::memory_order_relaxed) != 0;
    if (code >= 0x80 && code < 0x100) {
        if (!link)
            SimRegisterRowOf(code).postWrite(code);
        else if (LinkWritesRegister(code))
            LinkWriteRegister(code);
        return;
    }
    // Both codes are markers, so they must be filtered out before the tests below treat the code
    // as an address.
    if (code == kSimCodeNoEffect || code == kSimCodePcWritten)
        return;
    if (code >= 0x100) {
        if (!link)
            SimAfterLcdRamWrite(code);
        else if (code < kSimRamCells)
            LinkWriteRegister(code);
        return;
    }
    if (link)
        LinkWriteRegister(code);
}

// Cleared when a view hits an address without a cell, so that the 0 it gets can be told from a
// real zero.
int g_SimViewValueValid = 1;

// ---- reset -------------------------------------------------------------------------------------------------------

void SimResetRegisters()
{
    SimBindRegisterPointers();
    if (!g_SimRam)
        return;
    g_SimCpu.pc = 0;
    if (g_Cfg.iceComm)
        LinkResync();

    SimClockState& clock = g_SimClock;
    for (int t = 0; t < kSimTimerCount; ++t)
        clock.prescaler[t] = 0;
    clock.watchdogPrescaler = 0;
    clock.watchdogOverflows = 0;
    clock.timeBase = 0;
    // The wide core starts with this watchdog off; the standard core starts with it on unless the
    // code option disables it.
    clock.watchdogEnable = g_ChipRegisterModel.wideCore ? 0 : (WatchdogDisabledByOption() ? 0 : 1);

    g_SimIntVector6 = 0;
    std::memset(g_SimShadowBank, 0, sizeof g_SimShadowBank);
    SimResetSpecialState();

    if (g_ChipRegisterModel.wideCore)
        for (uint32_t c = 0x1000; c < 0x2000; c += 0x400)
            g_SimRam[c] = 0;

    if (g_CommLinkUp.load(std::memory_order_relaxed)) {
        // One byte is sent and four are read back; the first two are kept as the link status and
        // the others dropped.
        LinkSendByte(0);
        g_CommLinkStatus[0] = LinkReceiveByte();
        g_CommLinkStatus[1] = LinkReceiveByte();
        LinkReceiveByte();
        LinkReceiveByte();
        // The flag is read again because the link can have gone down since the test above.
        if (!g_CommLinkUp.load(std::memory_order_relaxed))
            LinkResync();
    }

    g_SimSpecial.portHold = 0;
    g_SimSpecial.maskedHold = 0;
    // Keeps the same bits of the held value that the loop below keeps in the register itself.
    g_SimSpecial.oscmHold &= SimRegisterRowOf(kRegOscm).keepMask;

    for (uint32_t reg = 0x80; reg < 0x100; ++reg) {
        const SimRegisterRow& row = SimRegisterRowOf(reg);
        // The sum acts as a bitwise OR as long as the reset value has no bits in the keep mask.
        // With mask 0x0F and reset value 0x80, a cell of 0x35 becomes 0x05 + 0x80 = 0x85.
        g_SimRam[reg] = (g_SimRam[reg] & row.keepMask) + row.resetValue;
        // Effects run register by register in ascending order, so a handler can still find values
        // from before the reset in higher registers. The row is called directly, whether or not
        // the link is up.
        row.postWrite(reg);
    }
}

// ---- errors ------------------------------------------------------------------------------------------------------

const char* SimErrorText(int type)
{
    // The error type is the index into this table, so the order of the texts matters: type 6 is
    // the inaccessible-RAM text.
    static const char* const k_Texts[] = {
        "Stack Over Range !!!",
        "Stack Under Range !!!",
        "Interrupt happen, Stack Over Range !!!",
        "The IP of RETx does not exist !!!",
        "IP Over 16K Range !!!",
        "IP jump over range !!!",
        "The ram can not be accessed !!!",
        "The ram can not be writted !!!",
        "The command access to undefined ROM !!!",
        "The code can't be decoded !!!",
        "Watch dog overflow !!!",
        "Clock can't stop, because port wake up !!!",
        "CPU be set at reserved status !!!",
    };
    if (type < 0 || type >= static_cast<int>(sizeof k_Texts / sizeof k_Texts[0]))
        return "Unknow Error happen in Simulate !!!";
    return k_Texts[type];
}

// Ends the run with a hard error. SimRunEnd sees errorStop and sets the PC back to previousPc, so
// the failing instruction stays current.
int SimRaiseError(int type)
{
    SimSignalAttention();
    g_SimRunControl.stopReason = kSimStopReasonHardError;
    g_SimRunControl.errorType = type;
    g_StopRequest.store(1);
    g_SimRunControl.errorStop = 1;
    return type;
}

// Requests a stop like a hard error but leaves errorStop and stopReason alone, so SimRunEnd does
// not move the PC back on its account.
int SimStopWithWarning(int type)
{
    SimSignalAttention();
    g_SimRunControl.errorType = type;
    g_StopRequest.store(1);
    g_SimRunControl.warningStop = 1;
    return type;
}

const char* SimGetErrorText()
{
    // SimRunBegin clears both flags, so with neither set the text falls back to the one for a PC
    // without code.
    if (!g_SimRunControl.errorStop && !g_SimRunControl.warningStop)
        return "No Code Here, please check PFLAG state !!!";
    return SimErrorText(g_SimRunControl.errorType);
}

// Returns 1 when the run was asked to stop and 0 when the setting suppressed the warning.
int SimWarnByRule(SimWarningRule rule, int type, bool warningApplies)
{
    const int index = static_cast<int>(rule) & 3;
    switch (RuleSetting(rule)) {
    case 0:
        break;
    case 2:
        // A latch set during set-up 5 silences the rule while the count is 5; at 6 it no longer
        // matches and the rule warns again.
        if (g_onceLatch[index].set && g_onceLatch[index].setup == g_ChipRegisterModel.setupCount)
            return 0;
        g_onceLatch[index] = OnceLatch{true, g_ChipRegisterModel.setupCount};
        break;
    case 3:
        if (!warningApplies)
            return 0;
        break;
    default:
        return 0;
    }
    SimStopWithWarning(type);
    return 1;
}

void SimClearWarningLatches()
{
    for (OnceLatch& latch : g_onceLatch)
        latch = OnceLatch{};
}
