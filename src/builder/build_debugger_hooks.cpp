/*
 * Passes build-side requests to the debugger through one global table, testing each pointer at the
 * moment of the call, so entries can be filled or emptied between calls.
 */
#include "builder/build_debugger_hooks.h"

BuildDebuggerHooks g_BuildDebuggerHooks;

void BuildDbgEndSession()
{
    if (g_BuildDebuggerHooks.endSession)
        g_BuildDebuggerHooks.endSession();
}

void BuildDbgEndSessionAndInvalidateBuild()
{
    if (g_BuildDebuggerHooks.endSessionAndInvalidateBuild)
        g_BuildDebuggerHooks.endSessionAndInvalidateBuild();
}

void BuildDbgClearSessionFlags()
{
    if (g_BuildDebuggerHooks.clearSessionFlags)
        g_BuildDebuggerHooks.clearSessionFlags();
}

void BuildDbgBindBreakpointFiles(int buildOk)
{
    if (g_BuildDebuggerHooks.bindBreakpointFiles)
        g_BuildDebuggerHooks.bindBreakpointFiles(buildOk);
}

bool BuildDbgLoadSaveDebugSettings(int load)
{
    // An empty entry yields true; the other forwarders return nothing, so their callers cannot
    // tell whether a hook ran.
    return g_BuildDebuggerHooks.loadSaveDebugSettings ? g_BuildDebuggerHooks.loadSaveDebugSettings(load) : true;
}

void BuildDbgClearWatchLists()
{
    if (g_BuildDebuggerHooks.clearWatchLists)
        g_BuildDebuggerHooks.clearWatchLists();
}
