// The reset handshake of the E.V. board and the analysis of the state the target stopped in.
#include <cstdio>

#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_rom_writes.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/board/ice_t0_spool.h"
#include "ice/t0/ice_t0_target.h"
#include "chip/register_model.h"
#include "platform/message_box.h"

namespace {

// Both settle times are in milliseconds. The two wait constants are added to the wait flags of a
// transaction to choose the status bit it waits on.
constexpr int kWakeSettleMs = 1;   // after the wake-up command
constexpr int kStopSettleMs = 10;  // after the chip answered the stop handshake
constexpr unsigned kWaitBit4 = 0;
constexpr unsigned kWaitBit6 = 2;

int Fail(const char* text)
{
    IceReportError(text, kMbIconQuestion);
    return 0;
}

// Family-17 stop record registers on the board.
enum : uint32_t { kRegA = 0x8000, kRegPcl = 0x8002, kRegPch = 0x8003, kRegFlagsOut = 0x8004, kRegFlags = 0x8005 };

int Reg(uint32_t address) { return IceT0ReadBoardWord(address) & 0xFF; }

// RBANK into the host's cache and the RAM image, with the bank offset it gives.
void KeepRbank(int rbank)
{
    IceT0KeepInImage(kIceRegRbank, rbank);
    g_IceT0Board.context.rbank = rbank & 0xFF;
    // The masked bank number becomes the high byte of a data address: bank 2, when the mask lets
    // it through, gives 0x200.
    g_IceT0Board.context.bankOffset =
        static_cast<int>((static_cast<uint32_t>(rbank) & g_ChipRegisterModel.ramBankMask) << 8);
    // -1 matches no bank number, so the record of the selected bank is dropped whenever RBANK is
    // taken over again.
    g_IceT0Board.context.selectedBank = -1;
}

// A register of bank 0 read through the spool; false when the spool failed.
bool SpoolRead(int address, int* value)
{
    return IceT0SpoolWords({static_cast<uint16_t>(kSpoolLoad + address), kSpoolHandA}, value) != 0;
}

// A stop at the interrupt vector: the return address on the stack points one past the interrupted instruction.
void StepBackStackedReturn()
{
    constexpr int kStkp = 223;
    constexpr int kStackBase = 224;
    const int stkp = IceT0ReadRamBySpool(kStkp);
    // The slot in use lies one above the pointer, modulo 16, with two bytes per slot: a low nibble
    // of 0xB gives slot 12, at 224 + 24 = 248.
    const int at = kStackBase + 2 * ((stkp + 1) & 0x0F);
    // Slots 0 to 7 (cells 224 to 239) are left alone; a low nibble of 0xF wraps to slot 0 and ends
    // here too.
    if (at <= 239)
        return;
    // The bytes are joined before the subtraction so that the borrow crosses them: a stacked
    // 0x0100 goes back as 0xFF and 0x00.
    const int address = (IceT0ReadRamBySpool(at) | IceT0ReadRamBySpool(at + 1) << 8) - 1;
    IceT0WriteRamBySpool(at, address & 0xFF);
    IceT0WriteRamBySpool(at + 1, address >> 8 & 0xFF);
}

// The result of the LCD read is dropped, so an unreadable LCD cell does not turn a good stop into
// a failure.
void RefreshLcd()
{
    IceHost* host = IceCurrentHost();
    if (host && host->LcdShown())
        IceT0ReadLcdRam();
}

void SetPc(int pc)
{
    if (IceHost* host = IceCurrentHost())
        host->SetPc(pc);
}

// Only the last of the four transactions waits; its result is returned, and the callers take 0 to
// mean that the awaited level did not come.
int StopHandshake(unsigned wait)
{
    IceT0Transact(kIceCtlCommand, 7, 0);
    IceT0Transact(kIceCtlOp1, 2, 0);
    IceT0Transact(kIceCtlOp2, kIceNoOperand, 0);
    return static_cast<int>(IceT0Transact(kIceCtlOp3, kIceNoOperand, wait));
}

// The session's target must be reset before it runs again (the next Step or Go resets it first).
void TargetNeedsReset()
{
    if (IceHost* host = IceCurrentHost())
        host->SetTargetReady(false);
}

// Returns 1 only for a stop from which the target can go on. A stack fault or a stuck STKP bit
// also gives 0, but only after PC, A and RBANK have been taken over, so the host still shows where
// it happened.
int CheckStopFamily17()
{
    if (!StopHandshake(kIceTxWaitClear | 1)) {
        IceMessageBox("The ICE will wake up the chip !!", kMbIconInformation);
        IceT0SendCommand(7, 18, kIceNoOperand, kIceNoOperand);
        // The queued command has to go out before the pause, or the settle time would pass before
        // the chip was told to wake.
        IceT0Flush();
        g_IcePacedClock.sleepMs(kWakeSettleMs);
        if (!StopHandshake(kIceTxWaitClear | 1))
            return Fail("CPU can't wakeup !!!");
    }
    g_IcePacedClock.sleepMs(kStopSettleMs);
    if (!StopHandshake(kIceTxWaitSet))
        return Fail("The uC has sleep, User must wakeup it.");
    // The flags are read once, and every test below uses this copy, since the board is written to
    // in between.
    const int flags = Reg(kRegFlags);
    g_IceEv.romWriteStop = 0;
    bool resetRequested = false;
    int collected = 0;
    if (flags & 1) {
        IceMessageBox("Stack overflow/underflow, unmatch call/return pair.", kMbIconInformation);
        TargetNeedsReset();
        resetRequested = true;
    }
    // Only an exact 2 in kRegFlagsOut skips the question and the reset. Yes collects bit 1 for the
    // write to that register further down.
    if ((flags & 2) && Reg(kRegFlagsOut) != 2) {
        if (IceMessageBoxCaption("Watch_Dog Overflow, ICE will be reset. \nJust Warning at this time ?",
                                 "Watch_Dog Message", kMbYesNo | kMbIconQuestion) == kIdYes)
            collected |= 2;
        IceT0Reset();
    }
    if ((flags & 4) && g_IceEv.chip.stkpBit2Stuck) {
        IceMessageBox("The STKP bit2 of this version can't be clear.", kMbIconInformation);
        TargetNeedsReset();
        resetRequested = true;
    }
    if ((flags & 0x10) && g_IceEv.chip.romWrites) {
        IceEvApplyRomWrites();
        g_IceEv.romWriteStop = 1;
        // Bit 4 is raised here and dropped by the next write, after the ROM writes have been
        // applied: with bit 1 collected the register gets 0x12, then 0x02.
        IceT0WriteBoardByte(kRegFlagsOut, collected | 0x10);
    }
    IceT0WriteBoardByte(kRegFlagsOut, collected);
    // The high byte is cut to the ROM's address width before it is joined: 0x12 and 0x34 give
    // 0x1234 when the mask passes 0x12.
    int pc = (Reg(kRegPch) & static_cast<int>(g_ChipRegisterModel.romAddrHighMask)) << 8 | Reg(kRegPcl);
    g_IceT0Board.cachedPc = pc;
    if (IceHost* host = IceCurrentHost())
        host->SetAccumulator(Reg(kRegA));
    KeepRbank(Reg(kIceRegRbank));
    // The host gets the address one lower, while cachedPc keeps the value the board gave.
    if (resetRequested) {
        SetPc(pc - 1);
        return 0;
    }
    SetPc(pc);
    RefreshLcd();
    return 1;
}

}  // namespace

// The index goes out as the first operand and the word comes back with the second: index 2 is the
// PC for the stop analysis, 0x12 the address named in its wake-up message.
int IceT0ReadWord(int index)
{
    IceT0Transact(kIceCtlCommand, 7, 0);
    IceT0Transact(kIceCtlOp1, index, 0);
    return static_cast<int>(IceT0Transact(kIceCtlOp2, kIceNoOperand, kIceTxEnd | 4));
}

// Follows the reset line through its phases: bit 6 clear, then set, then clear again, and last bit
// 4 set once the CPU runs. Each wait has its own message, so the text tells which phase failed.
int IceT0Reset()
{
    IceT0SendCommand(7, 2, kIceNoOperand, kIceNoOperand);
    if (!IceT0Transact(kIceCtlCommand, 7, kIceTxWaitClear | kWaitBit6))
        return Fail("RESET be pressed !!!");
    if (!IceT0Transact(kIceCtlOp1, 4, kIceTxEnd | kIceTxWaitSet | kWaitBit6))
        return Fail("RESET can't be drived !!!");
    IceT0Transact(kIceCtlCommand, 7, 0);
    if (!IceT0Transact(kIceCtlOp1, 2, kIceTxWaitClear | kWaitBit6))
        return Fail("RESET can't be finished !!!");
    IceT0Transact(kIceCtlOp2, kIceNoOperand, 0);
    if (!IceT0Transact(kIceCtlOp3, kIceNoOperand, kIceTxWaitSet | kWaitBit4))
        return Fail("CPU can't work after reset (Please check Crystal/RC) !!!");
    return 1;
}

int IceT0CheckStop()
{
    if (g_IceRun.family17)
        return CheckStopFamily17();
    int state = 0;
    bool ordinary = false;
    // At most two passes. The first one that finds no ordinary stop announces the wake-up, and the
    // second looks at the status again.
    for (int pass = 0; pass < 2 && !ordinary; ++pass) {
        // Status bits 5 and 6 become a number from 0 to 3: 0x60 gives 3, the normal case, and 0x20
        // gives 1.
        const int s = (IceT0ReadStatus() >> 5) & 3;
        if (s == 0) {
            state = 5;
        } else if (s == 3) {
            state = 0;
        } else if (pass == 0) {
            // Only the first pass sorts the values 1 and 2 into states 2 and 3; on the second pass
            // they leave the earlier state standing.
            state = s == 1 ? 2 : 3;
            if (IceT0WaitStatusSet(kIceStatusDone, 0))
                state = 0;
        }
        if (state == 0) {
            if (IceT0WaitStatusSet(kIceStatusDone, 0)) {
                SetPc(IceT0ReadWord(2));
                ordinary = true;
            } else {
                state = 6;
            }
        }
        if (!ordinary && pass == 0)
            IceMessageBox("The ICE will wake up the chip !!", kMbIconInformation);
    }
    if (!ordinary) {
        const int v = IceT0ReadWord(0x12);
        if (!IceT0WaitStatusSet(kIceStatusDone, 0)) {
            char text[64];
            std::snprintf(text, sizeof text, "Chip can't wakeup at %X !!!", v);
            IceReportError(text, kMbIconQuestion);
            return 0;
        }
        int pc = IceT0ReadWord(2);
        // Makes up for the decrement at the end of the function: a word of 0x120 becomes 0x121
        // here and is shown as 0x120.
        if ((state == 3 || state == 5) && g_IceEv.core == 1)
            ++pc;
        SetPc(pc);
        IceMessageBox("Wake up the chip !!!", kMbIconInformation);
    }
    int a = 0;
    // A has to be taken first, because SpoolRead hands its cell out through A as well and would
    // replace the target's value.
    if (!IceT0SpoolWords({kSpoolHandA}, &a))
        return 0;
    if (IceHost* host = IceCurrentHost())
        host->SetAccumulator(a);
    // A failed spool has been reported; the caches and the image keep what they had.
    int pflag = 0;
    int rbank = 0;
    if (!SpoolRead(kIceRegPflag, &pflag) || !SpoolRead(kIceRegRbank, &rbank))
        return 0;
    g_IceT0Board.context.pflag = pflag & 0xFF;
    IceT0KeepInImage(kIceRegPflag, pflag);
    KeepRbank(rbank);
    IceHost* host = IceCurrentHost();
    const int pc = host ? host->Pc() : 0;
    // At the interrupt vector the PC stays 8 and the stacked return address is moved back instead.
    // PC 0 stays as it is, and any other is set one lower, such as 0x121 to 0x120.
    if (pc == 8)
        StepBackStackedReturn();
    else if (pc != 0)
        SetPc(pc - 1);
    RefreshLcd();
    return 1;
}
