/*
 * Steps and runs the target and turns its stops into debugger state. Two primitives carry the
 * commands: IceUsbStepOnce pulses the control register for one step, and IceUsbStartRun releases
 * the target for IceUsbRun to poll. Both normally finish in IceUsbCheckStop, which answers the
 * stop flags and publishes the PC, accumulator and bank. Above them, loops compare the source
 * record at the PC with the one at the start, and a 0 from below usually ends them. The layers
 * share g_IceUsb with its register shadows, g_IceRun.runTarget, g_StopRequest and the slot marks,
 * which must be set before the analysis that consumes them.
 */
#include "ice/usbice/ice_usb_ice_run.h"

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_code_classify.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/breaks/ice_run_until_break.h"
#include "ice/breaks/ice_stop_cause.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

namespace {

using namespace ice_run;

constexpr char kAsleep[] = "The uC has sleep, User must wakeup it.";
constexpr int kRegControl = 2;
constexpr int kRegControl4 = 4;
constexpr int kRegState = 5;
constexpr int kRegWake = 128;
constexpr int kRegBank = 135;
constexpr int kRegStack = 239;
// The stop reasons are read from this address and written back with the answered bits cleared.
constexpr int kStopFlags = 0x8005;
constexpr int kStopAck = 0x8004;

// The session's own ready flag: a stop that asks for a reset clears it, so the next run command resets first.
void SetTargetReady(int ready)
{
    if (IceHost* host = IceCurrentHost())
        host->SetTargetReady(ready != 0);
}

// The stop analysis asks for a reset: this stop ends the run, and the session resets before the next one.
void RequestReset()
{
    SetTargetReady(0);
    g_IceUsb.resetRequest = 1;
}

int g_RunStopMark = 0;       // the run loop stopped on a 0x2840 chip: find the slot that holds the PC
int g_StepOverMark = 0;      // the same after a Step Over
int g_RomWriteStopMark = 0;

// A whole wait of ms milliseconds (a paced wait counts from its last period, which may be long past). Once the link
// is lost nothing will answer: the polls that follow end without waiting.
void Sleep(int ms)
{
    if (IceLinkLost())
        return;
    IcePacedSleep(0);
    IcePacedSleep(ms);
}

// Goes through the shadow so that the other bits of the register survive: with 0x40 in the shadow,
// switching 0x08 on writes 0x48 and switching it off writes 0x40 again.
void SetControl4(int bits, bool on)
{
    g_IceUsb.ctrl4 = on ? (g_IceUsb.ctrl4 | bits) : (g_IceUsb.ctrl4 & ~bits);
    IceUsbWriteRegister(kRegControl4, g_IceUsb.ctrl4);
}

// Bit 0 of the status means that the target has stopped. A failed read counts as not stopped yet,
// so 50 polls of 10 ms give up after about half a second, or at once when the link is lost.
bool WaitStatusBit0(int polls, int ms)
{
    for (int i = 0; i < polls && !IceLinkLost(); ++i) {
        const int s = IceUsbReadStatus();
        if (s >= 0 && (s & 1))
            return true;
        Sleep(ms);
    }
    return false;
}

// On false the session has already been ended, so callers must leave without touching the emulator
// again.
bool PowerOkOrEnd()
{
    if (IceUsbPowerOk())
        return true;
    g_Ice.link.usbNoPower = 1;
    IceMessageBox(kIceCannotFind, kMbIconInformation);
    if (IceHost* host = IceCurrentHost())
        host->EndSession();
    return false;
}

// The emulator's ROM read back into the image after the target rewrote it.
void ReadBackRom()
{
    g_IceUsb.romChanged = 1;
    SetControl4(0x08, true);
    const int size = static_cast<int>(g_ChipRecord.romSize);
    constexpr int kBlock = 32;
    for (int start = 0; start < size && g_CodeWords; start += kBlock) {
        // Each request fetches 32 words as 64 bytes, which fill the answer behind its report id.
        // The second argument is 0 for the first block and 1 for the following ones. A failure
        // ends the copy but still reaches the register writes below the loop.
        if (!IceUsbCommand25(2 * kBlock, start == 0 ? 0 : 1, 0xEB19))
            break;
        for (int k = 0; k < kBlock && start + k < size && start + k < 0x10000; ++k) {
            // The high byte comes first: 0x12 followed by 0x34 gives 0x1234.
            uint16_t w = static_cast<uint16_t>(g_IceUsb.answer[1 + 2 * k] << 8 | g_IceUsb.answer[2 + 2 * k]);
            const int at = start + k;
            // Some words at the end of the ROM are not taken as read. With a size of 0x1000, words
            // 0xFF8 to 0xFFB become 0 and the low nine bits of 0xFFD are set.
            if (start == size - kBlock) {
                if (at >= size - 8 && at <= size - 5)
                    w = 0;
                if (at == size - 3)
                    w = static_cast<uint16_t>(w | 0x1FF);
            }
            g_CodeWords[at] = w;
        }
    }
    SetControl4(0x08, false);
    IceUsbWriteRegister(32, g_IceUsb.ctrl32 | 0x80);
    IceUsbWriteRegister16(33, kStopFlags);
    IceUsbWriteRegister(34, 0xEC);
}

int SlotHoldingPc(int pc, bool notFree)
{
    for (int i = 0; i < kIceUsbSlots; ++i) {
        const IceUsbSlot& s = g_IceUsb.slots.slots[i];
        if (s.address == static_cast<uint32_t>(pc) && (!notFree || s.state != kIceUsbSlotFree))
            return i;
    }
    return -1;
}

void Latch()
{
    if (IceHost* host = IceCurrentHost())
        host->LatchStopState();
}
void RunBegin()
{
    if (IceHost* host = IceCurrentHost())
        host->RunBegin();
}
void RunEnd()
{
    if (IceHost* host = IceCurrentHost())
        host->RunEnd();
}

bool SameRecord(int pc, const AddressSourceRecord& start) { return Record(pc).Equals(start); }

// Brings the emulator's PC and the target's together before a step; false ends the command.
bool Synchronise(bool* skip)
{
    *skip = false;
    // Each attempt polls for up to 50 waits of 40 ms, about two seconds, and ends early when the
    // PCs agree or the target reports a stop. If they still differ after ten attempts the command
    // goes on, and IceUsbStepOnce calls IceUsbLoadPc before it steps.
    for (int attempt = 0; attempt < 10; ++attempt) {
        int pc = IceUsbReadPc();
        int passes = 0;
        while (pc != Pc() && passes < 50) {
            if (IceLinkLost())
                return false;
            pc = IceUsbReadPc();
            IceUsbReadRegister(kRegWake);
            const int s = IceUsbReadStatus();
            if (s >= 0 && (s & 1))
                break;
            Sleep(40);
            ++passes;
        }
        if (passes >= 50) {
            IceReportError(kAsleep, kMbIconQuestion);
            IceUsbReadRegister(kRegWake);
            return false;
        }
        // The emulator stands at 0 while the debugger does not: the debugger follows, and skip
        // makes the command succeed without running its loop.
        if (pc == 0 && pc != Pc()) {
            SetPc(0);
            *skip = true;
            return true;
        }
        if (pc == Pc())
            return true;
    }
    return true;
}

// The frame of every step and run command; the result is what the command's loop ended in.
template <typename Loop>
int Command(Loop loop, bool synchronise)
{
    if (!IceUsbReopen())
        return 0;
    if (!PowerOkOrEnd())
        return 0;
    // From here on RunEnd and Latch must follow whatever the loop returns, so a loop leaves by its
    // result and does not close the run itself. The two early returns above come before the run
    // has begun and need neither.
    RunBegin();
    bool skip = false;
    int result = 1;
    if (!synchronise || Synchronise(&skip))
        result = skip ? 1 : loop();
    else
        result = 0;
    RunEnd();
    Latch();
    return result;
}

}  // namespace

int IceUsbCheckStop()
{
    g_IceUsb.romChanged = 0;
    Sleep(25);
    g_IceUsb.state5 = IceUsbReadRegister(kRegState);
    // Both bits must be set for the chip to count as asleep: 0x34 starts the wake-up, 0x24 does
    // not.
    if (g_IceUsb.state5 >= 0 && (g_IceUsb.state5 & 0x30) == 0x30) {
        IceMessageBox("The ICE will wake up the chip !!", kMbIconInformation);
        SetControl4(0x40, true);
        Sleep(200);
        if (!WaitStatusBit0(50, 10)) {
            IceReportError(kAsleep, kMbIconQuestion);
            return 0;
        }
        SetControl4(0x40, false);
        // Clears the two sleep bits and reads the register back, since only the value read shows
        // whether the chip really woke.
        IceUsbWriteRegister(kRegState, g_IceUsb.state5 & ~0x30);
        g_IceUsb.state5 = IceUsbReadRegister(kRegState);
        if (g_IceUsb.state5 < 0 || (g_IceUsb.state5 & 0x30) == 0x30) {
            IceReportError("CPU can't wakeup !!!", kMbIconQuestion);
            return 0;
        }
    }
    if (!WaitStatusBit0(50, 50)) {
        IceReportError(kAsleep, kMbIconQuestion);
        IceUsbReadRegister(kRegWake);
        return 0;
    }
    const int flags = IceUsbReadMemory(kStopFlags);
    if (flags < 0)
        return 0;
    // Cleared for each analysed stop, so that the result below depends on this stop alone.
    g_IceUsb.resetRequest = 0;
    g_RomWriteStopMark = 0;
    int collected = 0;
    // Each answered flag is cleared in the emulator; clearing them one after the other from the flags read would
    // set the first one again with the second write.
    int remaining = flags;
    // With flags 3 the stack answer writes back 2 and the watchdog answer then writes 0.
    if (flags & 1) {
        const int answer = IceMessageBoxCaption(
            "Stack overflow/underflow, unmatch call/return pair.\n\nIf press Yes and <F5>. ICE continues running.\n\n"
            "If press No and <F5>. ICE enters Reset state.",
            "Stack Message", kMbYesNo | kMbIconQuestion);
        // Yes withdraws a pending stop request and lets the run go on. No stops the loops and
        // makes this analysis return 0. The flag is acknowledged in both cases.
        if (answer == kIdYes) {
            g_StopRequest = 0;
            SetTargetReady(1);
        } else {
            g_StopRequest = 1;
            RequestReset();
        }
        collected |= 1;
        remaining &= ~1;
        IceUsbWriteMemory(kStopFlags, remaining);
    }
    if (flags & 2) {
        const int answer = IceMessageBoxCaption("Watch_Dog Overflow, ICE will be reset. \nJust Warning at this time ?",
                                                "Watch_Dog Message", kMbYesNo | kMbIconQuestion);
        // Either answer clears the flag in the emulator, but only Yes adds it to the bits
        // acknowledged below.
        if (answer == kIdYes)
            collected |= 2;
        remaining &= ~2;
        IceUsbWriteMemory(kStopFlags, remaining);
    }
    if (flags & 0x10)
        ReadBackRom();
    if ((flags & 4) && g_IceUsb.chip.stkpBit2) {
        IceMessageBox("The STKP bit2 of this version can't be clear.", kMbIconInformation);
        RequestReset();
        collected |= 4;
    }
    if ((flags & 0x10) && g_IceUsb.chip.targetRomWrites) {
        // Bit 4 is raised and dropped again around the collected bits: with 1 collected, 0x11 is
        // written and then 0x01. This comes after the ROM has been read back.
        g_RomWriteStopMark = 1;
        IceUsbWriteMemory(kStopAck, collected | 0x10);
        IceUsbWriteMemory(kStopAck, collected);
    }
    if (collected)
        IceUsbWriteMemory(kStopAck, collected);
    g_IceUsb.stopFlags = collected;

    const int pc = IceUsbReadPc();
    if (pc < 0)
        return 0;
    // The slot that stopped the target becomes the current one, and the allocator passes over the
    // current slot when it looks for a free one. Without a match the current slot stays as it was.
    if (IceUsbSlotsAllocated()) {
        if (g_RunStopMark) {
            const int slot = SlotHoldingPc(pc, true);
            if (slot >= 0)
                g_IceUsb.slots.current = slot;
            g_RunStopMark = 0;
        } else if (g_StepOverMark) {
            const int slot = SlotHoldingPc(pc, false);
            if (slot >= 0)
                g_IceUsb.slots.current = slot;
        }
    }
    // Dropped at the first stop that gets this far, so the mark serves one stop and not the whole
    // Step Over.
    g_StepOverMark = 0;
    SetPc(pc);
    // Kept equal to the debugger's PC, so that IceUsbLoadPc finds a difference only after one of
    // them has moved.
    g_IceUsb.cachedPc = pc;
    const int a = IceUsbReadMemory(0x8000);
    const int bank = IceUsbReadMemory(kRegBank);
    if (a < 0 || bank < 0)
        return 0;
    if (IceHost* host = IceCurrentHost())
        host->SetAccumulator(a);
    // 0x87 is kRegBank, so the simulated RAM shows the bank just read. With a mask of 0x0F, 0xF3
    // is stored as 0x03.
    if (g_SimRam)
        g_SimRam[0x87] = static_cast<uint32_t>(bank & g_IceUsb.chip.bankMask);
    return g_IceUsb.resetRequest ? 0 : 1;
}

int IceUsbRun()
{
    RunWindowState(kRunWindowStateRun);
    static const int kWaits[] = {0, 2, 10, 50};
    int stage = 0;
    int ticks = 0;
    int lastPc = Pc();
    int stoppedReads = 0;
    while (!g_StopRequest) {
        if (!IceUsbPowerOk()) {
            g_Ice.link.usbNoPower = 1;
            IceMessageBox(kIceCannotFind, kMbIconInformation);
            if (IceHost* host = IceCurrentHost())
                host->EndSession();
            return 0;
        }
        const int s = IceUsbReadStatus();
        // The stopped reads must be consecutive: bit 0 read as 1, 0, 1, 1 ends the loop at the
        // fourth read. A failed read also starts the count again.
        stoppedReads = s >= 0 && (s & 1) ? stoppedReads + 1 : 0;
        if (stoppedReads >= 2)
            break;
        if (s < 0 && !g_Ice.link.alive)
            return 0;
        // The waits grow from 0 to 50 ms before the steady pace, so a run that soon reaches a
        // break is noticed quickly.
        const int wait = stage < 4 ? kWaits[stage++] : kIceFreeRunPace;
        if (wait == 0) {
            // A request of 1 turns into 2 and switches the translation on. While it is 2 the stage
            // returns to 0, so polling goes on without any wait. A request of 3 is taken up only
            // at the steady pace below.
            if (g_IceRun.fastTranslateRequest == 0)
                g_IceRun.fastTranslateActive = 0;
            if (g_IceRun.fastTranslateRequest == 1) {
                g_IceRun.fastTranslateRequest = 2;
                g_IceRun.fastTranslateActive = 1;
            }
            if (g_IceRun.fastTranslateRequest == 1 || g_IceRun.fastTranslateRequest == 2)
                stage = 0;
        }
        if (wait == kIceFreeRunPace) {
            if (g_IceRun.fastTranslateRequest == 3 && !g_IceRun.fastTranslateActive)
                g_IceRun.fastTranslateActive = 1;
            const int state = IceUsbReadRegister(kRegState);
            RunWindowState(state >= 0 && (state & 4) ? kRunWindowStateHalt : kRunWindowStateRun);
            // The PC is read on every fourth steady poll, and the display follows only when it has
            // moved to another code line.
            if (++ticks % 4 == 0) {
                const int pc = IceUsbReadPc();
                if (pc >= 0 && pc != lastPc && Record(pc).IsCodeLine()) {
                    lastPc = pc;
                    FollowPc(pc);
                }
            }
        }
        if (wait > 0)
            Sleep(wait);
    }
    // Reached after a detected stop and after a stop request alike. IceUsbStartRun cleared bit 7
    // to let the target go; setting it again turns a shadow of 0x30 into 0xB0 before the stop is
    // analysed.
    g_IceUsb.ctrl2 |= 0xA0;
    IceUsbWriteRegister(kRegControl, g_IceUsb.ctrl2);
    if (IceUsbSlotsAllocated())
        g_RunStopMark = 1;
    return IceUsbCheckStop();
}

int IceUsbStepOnce()
{
    if (!PowerOkOrEnd())
        return 0;
    IceUsbLoadPc();
    IceUsbReadRegister(kRegWake);
    for (int i = 0; i < 50; ++i) {
        const int s = IceUsbReadStatus();
        if (s < 0)
            return 0;
        if (s & 1) {
            // The step is a pulse on bit 7, built from the status just read and not from the ctrl2
            // shadow: a status of 0x01 writes 0xB1 and then 0x31.
            IceUsbWriteRegister(kRegControl, s | 0xB0);
            IceUsbWriteRegister(kRegControl, (s | 0xB0) & ~0x80);
            return IceUsbCheckStop();
        }
        Sleep(10);
    }
    IceReportError(kAsleep, kMbIconQuestion);
    return 0;
}

int IceUsbStepSourceLine()
{
    const AddressSourceRecord start = Record(Pc());
    int ok;
    // Steps at least once, then until the source record changes. A stop request also ends the
    // loop, and the result is then still that of the last step.
    do {
        ok = IceUsbStepOnce();
    } while (ok && SameRecord(Pc(), start) && !g_StopRequest);
    return ok;
}

int IceUsbStepStatement()
{
    g_IceUsb.unreachable = 0;
    if (!IceUsbReopen() || !IceUsbPowerOk()) {
        // Lets Step Over tell an emulator it cannot reach from an ordinary stop, as both return 0.
        g_IceUsb.unreachable = 1;
        return 0;
    }
    if (DebugNopConsumed())
        return 1;
    const int before = Pc();
    // A step that ends at the address where it began counts as a stop, like a breakpoint at the
    // new PC.
    if (!IceUsbStepSourceLine() || Pc() == before || ShouldBreakAtPc())
        return 0;
    if (g_IceRun.controlFlags && IceT0ReadStopCause(0))
        return 0;
    if (g_IceRun.regBreakSupported && RegisterBreak(0))
        return 0;
    if (g_Ice.family == kIceFamily17 && g_IceUsb.resetRequest)
        return 0;
    return 1;
}

int IceUsbStartRun()
{
    IceUsbLoadPc();
    g_IceUsb.ctrl2 = (g_IceUsb.ctrl2 & ~0x80) | 0x30;
    IceUsbWriteRegister(kRegControl, g_IceUsb.ctrl2);
    return IceUsbRun();
}

int IceUsbRunUntil()
{
    // The shared loop gets this emulator's free run and statement step as callbacks; the second
    // callback is constantly false and the last does nothing.
    return RunUntilBreak([] { return IceUsbStartRun() != 0; }, [] { return false; },
                         [] { return IceUsbStepStatement() != 0; }, [] {});
}

int IceUsbRunToTarget()
{
    const int target = g_IceRun.runTarget;
    const int byte = BreakByte(target);
    // A break is armed only for these byte values at the target: 2 or 70 arms one, 10 does not. It
    // is taken out again on each path that armed it.
    const bool temporary = byte <= 3 || (byte >= 69 && byte <= 76);
    if (temporary) {
        IceUsbSetBreak(target, 1);
        int result;
        if (BreakByte(Pc()) < 4) {
            result = IceUsbRunUntil();
        } else if (!IceUsbStepStatement()) {
            result = 0;
        } else {
            // The first statement may already land on the target, and then no free run is started.
            result = Pc() == target ? 1 : IceUsbRunUntil();
        }
        IceUsbSetBreak(target, 0);
        return result;
    }
    if (BreakByte(Pc()) < 4 || IceUsbStepStatement())
        return IceUsbRunUntil();
    return 0;
}

// Stricter than IceUsbRunToTarget: a run that stopped elsewhere, such as at a breakpoint inside
// the called routine, gives 0 and so ends a Step Over.
int IceUsbRunToStart() { return IceUsbRunToTarget() && Pc() == g_IceRun.runTarget ? 1 : 0; }

int IceUsbGoFromHere()
{
    if (g_Ice.family != kIceFamily17 && g_Ice.family != 18 && BreakByte(Pc()) > 3) {
        if (!IceUsbStepStatement() || Pc() == g_IceRun.runTarget)
            return 0;
    }
    return IceUsbRunUntil();
}

int IceUsbStepInto()
{
    return Command(
        [] {
            const AddressSourceRecord start = Record(Pc());
            int ok, call;
            do {
                SetPreviousPc();
                // Looked up before the step, because the PC has moved afterwards. A call ends the
                // loop, which leaves the user inside the called routine.
                call = IceIsCallAt(Pc());
                ok = IceUsbStepStatement();
            } while (ok && !call && !g_StopRequest && Pc() < kNoAddress && SameRecord(Pc(), start));
            return ok;
        },
        true);
}

int IceUsbStepOver()
{
    g_StepOverMark = 1;
    bool unreachable = false;
    const int result = Command(
        [&] {
            const AddressSourceRecord start = Record(Pc());
            int ok = 1;
            do {
                SetPreviousPc();
                const int c = IceIsCallAt(Pc());
                if (c) {
                    // The lookup's result is the distance to the instruction after the call: at
                    // 0x100 with a result of 1, the run goes to 0x101.
                    g_IceRun.runTarget = Pc() + c;
                    if (!(ok = IceUsbRunToStart()))
                        break;
                } else if (!(ok = IceUsbStepStatement()) && g_IceUsb.unreachable) {
                    // Still ends through the run's frame and the latch.
                    unreachable = true;
                    break;
                }
            } while (!g_StopRequest && Pc() < kNoAddress && SameRecord(Pc(), start));
            return ok;
        },
        true);
    return unreachable ? 0 : result;
}

int IceUsbStepOut()
{
    return Command(
        [] {
            const int level = IceUsbReadRegister(kRegStack) & 0x0F;
            int ok = 1;
            do {
                SetPreviousPc();
                const int c = IceIsCallAt(Pc());
                if (c) {
                    g_IceRun.runTarget = Pc() + c;
                    if (!(ok = IceUsbRunToTarget()))
                        break;
                } else if (IceIsReturnAt(Pc())) {
                    if (!(ok = IceUsbStepStatement()))
                        break;
                    const int now = IceUsbReadRegister(kRegStack);
                    // The low four bits of the stack register rise on a return. From level 5, a
                    // return that gives 6 has left the routine, while one that gives 5 has not and
                    // stepping goes on.
                    if (now >= 0 && (now & 0x0F) > level)
                        break;
                } else if (!(ok = IceUsbStepStatement())) {
                    break;
                }
            } while (!g_StopRequest && Pc() < kNoAddress && Record(Pc()).IsCodeLine());
            return ok;
        },
        true);
}

int IceUsbGo()
{
    return Command(
        [] {
            SetPreviousPc();
            // No address equals -1, so the test against runTarget in IceUsbGoFromHere cannot end a
            // plain Go.
            g_IceRun.runTarget = -1;
            return IceUsbGoFromHere();
        },
        false);
}

int IceUsbRunToCursor()
{
    if (!IceUsbReopen())
        return 0;
    IceHost* host = IceCurrentHost();
    const AddressSourceRecord* cursor = host ? host->CursorPosition() : nullptr;
    if (!cursor)
        return 0;
    const int file = static_cast<int>(cursor->file);
    const int line = static_cast<int>(cursor->line);
    // An enabled breakpoint on the line will stop the target anyway, so no temporary break is
    // needed.
    if (host->LineHasEnabledBreakpoint(file, line))
        return IceUsbGo();
    auto onCursorLine = [&] {
        const AddressSourceRecord r = Record(Pc());
        return static_cast<int>(r.file) == file && static_cast<int>(r.line) == line;
    };
    // Starting on the cursor line, one step leaves it first, so that the run can come back to it.
    // A breakpoint there, or a PC still on the line, ends the command with the step's result.
    if (onCursorLine()) {
        const int result = IceUsbStepInto();
        if (BreakByte(Pc()) > 3 || onCursorLine())
            return result;
    }
    const int armed = IceArmCursorLine(file, line, 0);
    if (!armed) {
        IceMessageBox("The Cursor is too hard to run !!", kMbIconQuestion);
        return 0;
    }
    // The run is framed here and not by Command, since the Go and Step Into above bring their own
    // frames and must not be nested in this one.
    RunBegin();
    SetPreviousPc();
    const bool range = g_IceRun.runTargetEnd >= 0;
    if (range)
        IceUsbSetRangeBreak(g_IceRun.runTarget, g_IceRun.runTargetEnd, 1);
    else
        IceUsbSetBreak(g_IceRun.runTarget, 1);
    const int result = IceUsbGoFromHere();
    if (range)
        IceUsbSetRangeBreak(0, -1, 0);
    else
        IceUsbSetBreak(g_IceRun.runTarget, 0);
    if (armed > 1)
        IceUnmarkLineBreak(file, line);
    RunEnd();
    Latch();
    return result;
}
