/*
 * Brings up the target of a debugging session and explains its stops. DbgResetTarget connects to
 * the emulator and either resets it quickly or downloads the image first, falling back to the
 * simulator when no board was detected. DbgHandleTargetStop starts from g_PcSourcePos, which must
 * already describe the stop, reports what went wrong, then sets the name scope and refreshes the
 * display. Looking for the cause of a stop may walk the board's trace, which leaves g_SimCpu.pc
 * and g_PcSourcePos on the last traced instruction instead of the stop address.
 */
#include "debugger/target_session.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/encode/instruction_keywords.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"
#include "debugger/auto_items.h"
#include "debugger/debug_frame.h"
#include "debugger/debug_target.h"
#include "debugger/ice_trace.h"
#include "debugger/run_control.h"
#include "debugger/symbol_names.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_report.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "debugger/debug_session.h"
#include "sim/sim_host.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_lcd.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

std::atomic<int> g_IceImageCurrent{0};
std::atomic<int> g_TargetReady{1};
int64_t g_LastResetClock = 0;
DbgSessionHooks g_DbgSessionHooks;

namespace {

void Call(void (*hook)())
{
    if (hook)
        hook();
}

std::string Format(const char* format, unsigned a, unsigned b = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

int StackMask()
{
    return ChipAttributes::StackLevels == 8 ? 15 : 7;
}

int ReadStkp()
{
    return g_DbgTargets.emulator->ReadRamByte(kRegStkp);
}

bool IsReturnWord(uint32_t word)
{
    // Bits 0-8 are ignored, so every word from 0x0E00 to 0x0FFF counts as a return.
    return (word & 0xFE00) == 0x0E00;
}

}  // namespace

void DbgNotifySessionOpenedOnce()
{
    // The exchange tests and sets the flag in one step, so the notification goes out once until
    // the flag is cleared again.
    if (!g_AttachNotified.exchange(1))
        IdeSendNotify(NotifyTarget::MainFrame, kNotifySessionOpened);
}

void DbgTakePositionFromPc()
{
    g_PcSourcePos = *ImgGetSourceRecord(g_SimCpu.pc);
}

void DbgQueryEmulatorVersion()
{
    // Found by the printer-port search or not found: the search starts afresh rather than setting up the board
    // that the last connect left.
    if (!g_Ice.search.usbFound) {
        g_Ice.link.lptOverUsb = 0;
        IceUseKind(kIceNone);
    }
    // The retry flag holds for this one connect and is taken back, so that a later connect does
    // not run as a query.
    g_Ice.search.queryRetry = 1;
    IceConnect();
    g_Ice.search.queryRetry = 0;
}

void DbgResetTarget()
{
    // A pending version query replaces the reset: the flag is used up and the session state stays
    // untouched.
    if (g_Ice.link.versionQuery) {
        Call(g_DbgSessionHooks.versionQuery);
        g_Ice.link.versionQuery = 0;
        return;
    }
    Call(g_DbgSessionHooks.revertRomPatches);
    if (g_Ice.search.preferUsb) {
        g_IceTrace.write = g_IceTrace.read = 0;
        IceUseKind(kIceNone);
    }
    g_SimCpu.cycleCount = 0;
    g_SimMeasuredRate = 0;
    g_TargetReady = 1;

    // A quick reset needs an attached board, an open session and a current image. This must be
    // worked out before the next two lines, which set two of these flags for the session being
    // started.
    g_Ice.link.quickReset = g_IceAttached.load() && g_DebugSessionOpen.load() && g_IceImageCurrent.load();
    g_IceImageCurrent = 1;
    g_DebugSessionOpen = 1;
    if (g_Ice.link.quickReset) {
        const int64_t now = MilliCounter();
        // A second reset within the interval gives up the quick way and goes through the download
        // again, which lets the user force a full reload by resetting twice.
        if (now - g_LastResetClock < kQuickResetIntervalMs)
            g_Ice.link.quickReset = 0;
        else
            g_LastResetClock = now;
    }

    if (IceConnect()) {
        AppSetCommLinkUp(0);
        DebugTarget& emulator = *g_DbgTargets.emulator;
        if (g_Ice.link.quickReset) {
            emulator.Reset();
            return;
        }
        // Families 17 and 18 skip the download, since the test stops before calling it.
        if (g_Ice.family == 17 || g_Ice.family == 18 || emulator.DownloadImage()) {
            g_Ice.link.quickReset = 1;
            g_TargetAttached = 1;
            g_DebuggerMode = 1;
            AsmInstallChipKeywords(g_ChipRecord.familyIndex);
            g_PcSourcePos.Clear();
            Call(g_DbgSessionHooks.clearSymbolScopeCache);
            SimShowRunWindowWithoutLcd();
            emulator.Reset();
            DbgNotifySessionOpenedOnce();
            g_LastResetClock = MilliCounter();
            return;
        }
        g_IceAttached = 0;
    }
    // No emulator was detected: the session goes on on the simulator. A board that was found but failed has
    // reported its own message.
    if (g_Ice.search.detectedType == -1 && !g_IceAttached.load()) {
        g_DbgTargets.simulator->Reset();
        return;
    }
    // Reached when a board was detected but the connect or the download failed.
    DbgEndSession();
}

// Returns 1 with the PC and the source position on the last traced instruction, or 0 when there is
// no trace to walk. Callers read the result from g_SimCpu.pc.
int DbgFindLastIceTraceEntry()
{
    const DbgSessionHooks& h = g_DbgSessionHooks;
    if (g_Ice.Type() != 0 || !h.iceTraceCanStep || !h.stepIceTrace || !h.iceTraceCanStep(0))
        return 0;
    // One large step enters the trace, which shows in the run state; from there single steps lead
    // to its end.
    h.stepIceTrace(-1000);
    if (g_RunState.load() != kRunTrace) {
        AppSetRunState(kRunStopped);
        return 0;
    }
    uint32_t last = g_SimCpu.pc;
    while (g_RunState.load() == kRunTrace) {
        // The PC is noted before each step, because the step that leaves the trace may already
        // have moved it off the last entry.
        last = g_SimCpu.pc;
        const uint32_t before = g_SimCpu.pc;
        h.stepIceTrace(1);
        if (g_RunState.load() == kRunTrace && g_SimCpu.pc == before && !h.iceTraceCanStep(1))
            break;  // a trace that cannot move on ends the walk
    }
    g_SimCpu.pc = last;
    AppSetRunState(kRunStopped);
    DbgTakePositionFromPc();
    return 1;
}

int DbgReportUndefinedJump()
{
    if (!DbgFindLastIceTraceEntry())
        return 0;
    const uint32_t word = ImgGetCodeWord(g_SimCpu.pc);
    std::string text;
    // Bit 15 marks a jump or call here, whose low 14 bits are shown as its target. For word C123
    // with a masked RBANK of 1 the message reads [00123 + RBANK (00400)].
    if (word & 0x8000) {
        const unsigned rbank =
            (static_cast<unsigned>(g_DbgTargets.emulator->ReadRamByte(kRegRbank)) & g_ChipRegisterModel.ramBankMask) << 10;
        text = Format("Jump / Call to undef space [%05X + RBANK (%05X)].", word & 0x3FFF, rbank);
    } else if (IsReturnWord(word)) {
        text = Format("Ret / Reti to undef space at %05X.", g_SimCpu.pc);
    } else {
        text = Format("The last record of Trace_Buf is [%05X].", g_SimCpu.pc);
    }
    AppMessageBox(text, kMbIconQuestion);
    return 1;
}

void DbgCheckIceStopState()
{
    // After a lost link nothing read from the board is the board's: its stack cannot be judged.
    if (g_Ice.Type() != 0 || g_RunState.load() == kRunTrace || g_Ice.family == 17 || IceLinkLost())
        return;
    const int mask = StackMask();
    // The stop cause of the run put the board's stop reasons into the run-control word, which the run's begin
    // cleared; what is there now is what this run left.
    const int flags = g_SimRunControl.stopReason;
    // A chip record without a stack depth is judged as one with 8 levels.
    const int levels = ChipAttributes::StackLevels > 0 ? ChipAttributes::StackLevels : 8;
    std::string text;
    if (flags & kIceStopStackError) {
        text = (ReadStkp() & mask) ? "Stack overflow, unmatch call/return pair,\nor missing RETI in interrupt service "
                                     "routine."
                                   : "Stack undedflow, unmatch call/return pair.";
    } else if (g_IceTrace.lastWord == 0xFFFF && g_SimCpu.pc == 0) {
        // An empty record at the stop with the PC at 0: the target restarted. The record is spent, so the next
        // stop is judged on its own; the last traced instruction tells whether a return or a reset led here.
        g_IceTrace.lastWord = 0;
        // Without a trace nothing can be said about the restart, and the watchdog and MOVC tests
        // below are skipped as well.
        if (!DbgFindLastIceTraceEntry())
            return;
        if (!IsReturnWord(ImgGetCodeWord(g_SimCpu.pc)))
            text = Format("Maybe reset from here : %05X.", g_SimCpu.pc);
        else if (ReadStkp() & mask)
            text = Format("Ret / Reti to undef space at %05X.", g_SimCpu.pc);
        else
            text = "Stack undedflow, unmatch call/return pair.";
    } else {
        const int stkp = ReadStkp();
        // The pointer counts down from 15, so with 8 levels a low nibble under 7 is too deep. The
        // second test finds an earlier excess: the RAM byte just past the deepest level, 239 for 8
        // levels, no longer holds 0xFF.
        if ((stkp & 0x0F) < 15 - levels)
            text = "Over Stack range !!";
        else if (g_DbgTargets.emulator->ReadRamByte(255 - 2 * levels) != 0xFF)
            text = "Has over Stack range !!";
    }
    // Watchdog and MOVC stops are reported just when no stack trouble was found, the watchdog
    // first.
    if (text.empty()) {
        if (flags & kIceStopWatchdog) {
            // Switched off before the question, whatever the answer, so the warning does not come
            // back at the next overflow.
            g_DbgTargets.emulator->DisableWatchdogStop();
            if (AppMessageBox("Watch_Dog Overflow. Just Warning one time.\n\nGoto watchdog overflow address ?",
                              kMbYesNo | kMbIconInformation) == kIdYes)
                DbgFindLastIceTraceEntry();
            return;
        }
        if (flags & kIceStopMovc)
            text = "The prev command : MOVC\nmaybe point to a S/W Breakpoint,\nand will read an invalid value.\nYou "
                   "can remove the function from [MENU->FUNC]";
    }
    if (!text.empty())
        AppMessageBox(text, kMbIconQuestion);
}

void DbgHandleTargetStop()
{
    // A stop is handled only in an open session and after the run thread has ended, as the code
    // below reads and changes the PC.
    if (!g_DebugSessionOpen.load() || g_RunThreadActive.load())
        return;
    const AddressSourceRecord record = g_PcSourcePos;
    if (g_IceAttached.load()) {
        if (!record.IsMarked()) {
            AppMessageBox(Format("Over the source code range [%x], need reset again", g_SimRunControl.noCodePc),
                          kMbIconQuestion);
            // With a trace the position is already on the jump that led out of the code; without
            // one the previous PC is the nearest known place.
            if (!DbgReportUndefinedJump()) {
                g_SimCpu.pc = g_SimCpu.previousPc;
                DbgTakePositionFromPc();
            }
            // Clearing this keeps the next DbgResetTarget from taking the quick way, so the image
            // is loaded again.
            g_IceImageCurrent = 0;
            g_TargetReady = 0;
        } else {
            DbgCheckIceStopState();
        }
    } else if (!record.IsMarked()) {
        AppMessageBox(SimGetErrorText(), kMbIconQuestion);
        DbgTakePositionFromPc();
    } else if (g_SimRunControl.errorStop || g_SimRunControl.warningStop) {
        AppMessageBox(SimGetErrorText(), kMbIconQuestion);
    }
    // Names are looked up in the scope of the stop's PC, and the Auto items are those around it.
    DbgSetScope(DbgProcAt(g_SimCpu.pc), g_SimCpu.pc);
    DbgFrame().ShowSourcePosition(g_PcSourcePos.line, g_PcSourcePos.file);
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyDebugRefresh);
}
