#include "sim/sim_debugger_hooks.h"

#include "sim/sim_exec.h"

SimDebuggerHooks g_SimDebuggerHooks;
AddressSourceRecord g_PcSourcePos{};

int SimDebuggerStackDepth()
{
    if (int (*depth)() = g_SimDebuggerHooks.stackDepth)
        return depth();
    return static_cast<int>(SimStackDepth());
}
