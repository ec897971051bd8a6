#include "debugger/debugger_ice_host.h"

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_session.h"
#include "debugger/frame_notify.h"
#include "debugger/ice_trace.h"
#include "debugger/register_break.h"
#include "debugger/run_services.h"
#include "debugger/run_window.h"
#include "debugger/target_session.h"
#include "debugger/target_values.h"
#include "platform/notify.h"
#include "sim/sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"

void DebuggerIceHost::EndSession()
{
    DbgEndSession();
}

bool DebuggerIceHost::LastBuildOk()
{
    return g_LastBuildOk != 0;
}

void DebuggerIceHost::MarkBuildNotDone()
{
    g_LastBuildOk = 0;
}

void DebuggerIceHost::SetTargetReady(bool ready)
{
    g_TargetReady = ready ? 1 : 0;
}

std::string DebuggerIceHost::TargetPath()
{
    return g_TargetPath;
}

// The cursor belongs to the windows, which plug it in when they start.
void DebuggerIceHost::WaitCursor(bool on)
{
    if (g_DbgRunWindowHooks.waitCursor)
        g_DbgRunWindowHooks.waitCursor(on ? 1 : 0);
}

int DebuggerIceHost::Pc()
{
    return static_cast<int>(g_SimCpu.pc);
}

void DebuggerIceHost::SetPc(int pc)
{
    g_SimCpu.pc = static_cast<uint32_t>(pc);
}

void DebuggerIceHost::SetPreviousPc(int pc)
{
    g_SimCpu.previousPc = static_cast<uint32_t>(pc);
}

int DebuggerIceHost::Accumulator()
{
    return static_cast<int>(g_SimCpu.a & 0xFF);
}

void DebuggerIceHost::SetAccumulator(int value)
{
    g_SimCpu.a = static_cast<uint32_t>(value);
}

// A run on the board has the simulator's run frame, so that the run state, the Run window and the stop's
// bookkeeping are the same for both targets.
void DebuggerIceHost::RunBegin()
{
    SimRunBegin();
}

void DebuggerIceHost::RunEnd()
{
    SimRunEnd();
}

// The trace pointer and the cycle counter of the stop, read before the debugger is told of it.
void DebuggerIceHost::LatchStopState()
{
    DbgLatchIceStopState();
}

void DebuggerIceHost::ClearRunErrors()
{
    g_SimRunControl.errorStop = g_SimRunControl.warningStop = 0;
    g_SimRunControl.errorType = g_SimRunControl.stopReason = 0;
}

void DebuggerIceHost::AddRunErrors(int flags)
{
    g_SimRunControl.stopReason |= flags;
}

bool DebuggerIceHost::DebugNopConsumed()
{
    return SimDoDebugNop() == 0;
}

int DebuggerIceHost::DebugNopBreakResult()
{
    return g_SimRunControl.breakpointResult;
}

int DebuggerIceHost::ShouldBreakAtPc()
{
    return DbgShouldBreakAtPc();
}

void DebuggerIceHost::RecordPcOperand()
{
    const int address = DbgDecodeOperandAddress(static_cast<int>(g_SimCpu.pc));
    if (address >= 0)
        DbgRecordRamAccess(static_cast<uint32_t>(address));
}

int DebuggerIceHost::CheckRegisterBreak(int mode)
{
    return DbgCheckRegisterBreak(mode);
}

void DebuggerIceHost::ResendRegisterBreak()
{
    DbgSendRegisterBreakToIce();
}

AddressSourceRecord* DebuggerIceHost::CursorPosition()
{
    return &g_PcSourcePos;
}

bool DebuggerIceHost::LineHasEnabledBreakpoint(int file, int line)
{
    return DbgIsBreakpointEnabledAt(file, line) != 0;
}

void DebuggerIceHost::ResetTraceReadPosition()
{
    DbgSetIceTracePointer(0);
}

void DebuggerIceHost::SetRunWindowState(int state)
{
    DbgSetRunWindowState(state);
}

bool DebuggerIceHost::LcdRefreshPeriodic()
{
    return g_LcdRefreshPeriodic.load() != 0;
}

bool DebuggerIceHost::LcdShown()
{
    return g_LcdDisplayOn.load() != 0;
}

bool DebuggerIceHost::MainWindowMinimised()
{
    return g_SimPacingHooks.mainWindowMinimised && g_SimPacingHooks.mainWindowMinimised();
}

void DebuggerIceHost::ShowPcLine()
{
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyShowPcLine);
}

// The cycle counter as the board counted it, and the last interval's count as the run rate the Run window shows.
void DebuggerIceHost::SetCycles(uint32_t total, uint32_t interval)
{
    g_SimCpu.cycleCount = total;
    g_SimMeasuredRate = static_cast<int>(interval > kSimMeasuredRateCap ? kSimMeasuredRateCap : interval);
}

DebuggerIceHost& DbgIceHost()
{
    static DebuggerIceHost host;
    return host;
}
