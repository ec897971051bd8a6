// What the build driver and the project ask of the debugger, which sits above them: the end of a debug session
// (with or without invalidating the build), the session flags cleared when the last build cannot be used, the
// breakpoints bound to a new build, the debug settings that carry the project's item lists, and the watch names
// emptied when no project is open any more. The debugger fills
// the table when the layers are wired; an empty entry does nothing.
#pragma once

struct BuildDebuggerHooks {
    void (*endSession)() = nullptr;
    void (*endSessionAndInvalidateBuild)() = nullptr;
    void (*clearSessionFlags)() = nullptr;
    void (*bindBreakpointFiles)(int buildOk) = nullptr;
    bool (*loadSaveDebugSettings)(int load) = nullptr;
    void (*clearWatchLists)() = nullptr;
};
extern BuildDebuggerHooks g_BuildDebuggerHooks;

// The calls by the debugger's names, through the table.
void BuildDbgEndSession();
void BuildDbgEndSessionAndInvalidateBuild();
void BuildDbgClearSessionFlags();
void BuildDbgBindBreakpointFiles(int buildOk);
bool BuildDbgLoadSaveDebugSettings(int load);
void BuildDbgClearWatchLists();
