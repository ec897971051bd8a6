/*
 * Maps three command ids to a direction and a record count, and runs them on the trace.
 * DbgTraceCommandEnabled asks the emulator's hook or the simulator's trace whether a move is
 * possible; DbgRunTraceCommand checks only the id and that a target is attached, steps, and then
 * notifies the main frame of a stop.
 */
#include "debugger/trace_commands.h"

#include "debugger/target_session.h"
#include "platform/command_ids.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "sim/sim_trace.h"

namespace {

struct TraceCommand {
    int id;
    int direction;  // 1 forward, 0 back
    int count;
};
constexpr TraceCommand kTraceCommands[] = {
    {kCmdTraceNext, 1, 64},
    {kCmdTracePrev, 0, 64},
    {kCmdTracePrevSingle, 0, 1},
};

const TraceCommand* Find(int id)
{
    for (const TraceCommand& c : kTraceCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool CanMove(int direction)
{
    if (g_IceAttached.load()) {
        // The hook may be unset; the trace then counts as unable to move.
        int (*canStep)(int) = g_DbgSessionHooks.iceTraceCanStep;
        return canStep && canStep(direction);
    }
    return SimTraceCanReplay(direction) != 0;
}

}  // namespace

bool DbgIsTraceCommand(int id)
{
    return Find(id) != nullptr;
}

bool DbgTraceCommandEnabled(int id)
{
    const TraceCommand* c = Find(id);
    return c && g_TargetAttached.load() && !g_TargetBusy.load() && CanMove(c->direction);
}

void DbgRunTraceCommand(int id)
{
    const TraceCommand* c = Find(id);
    if (!c || !g_TargetAttached.load())
        return;
    SimTraceStepCommand(c->direction, c->count);
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
}
