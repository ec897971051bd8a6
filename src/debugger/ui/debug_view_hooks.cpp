#include "debugger/ui/debug_view_hooks.h"

DebugViewHooks& DbgViewHooks()
{
    static DebugViewHooks hooks;
    return hooks;
}
