#include "debugger/execution_point.h"

#include "debugger/register_break.h"
#include "debugger/watch_lists.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_state.h"

unsigned EditExecutionPointIcons(int lineNumber, int projectIndex)
{
    // While a run goes the run thread writes the execution point and the stop flags: the arrow comes back with the
    // stop's repaint.
    if (!g_DebugSessionOpen.load() || g_TargetBusy.load())
        return 0;
    const AddressSourceRecord at = g_PcSourcePos;
    // No execution point (line 0, or the marks of addresses without a line): lines made by edits since the file
    // was loaded have number 0 and must not take it.
    if (at.line == 0 || at.IsSpecialLine() || static_cast<int>(at.line) != lineNumber)
        return 0;
    if (projectIndex < 0 || at.file != static_cast<uint32_t>(projectIndex))
        return 0;
    const uint32_t flags = static_cast<uint32_t>(g_SimRunControl.stopReason);
    unsigned icons = kExecIconPc;
    if (flags & kStopFlagRegisterBreak)
        icons |= kExecIconRegisterBreak;
    if (flags & kSimStopReasonHardError)
        icons |= kExecIconHardStop;
    return icons;
}

bool EditIsCallStackLine(int lineNumber, int projectIndex)
{
    if (!g_DebugSessionOpen.load() || g_TargetBusy.load())
        return false;
    const CallStackMarker marker = g_CallStackMarker;
    if (marker.line == 0 || lineNumber <= 0 || static_cast<uint32_t>(lineNumber) != marker.line)
        return false;
    return projectIndex >= 0 && marker.file == projectIndex;
}
