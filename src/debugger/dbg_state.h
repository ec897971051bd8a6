// The debugger's session and run state that the tool chain reads. The flags that worker threads share without a
// lock are atomics.
#pragma once

#include <atomic>

extern std::atomic<int> g_DebugSessionOpen;  // a debug session is open
extern std::atomic<int> g_DebuggerMode;      // the debugger uses the assembler's tables for a ready target
extern std::atomic<int> g_IceAttached;       // an emulator is connected
extern std::atomic<int> g_TargetBusy;        // a run, step, reset, animated or scripted run is in progress
extern std::atomic<int> g_StopRequest;       // asks a running routine to stop
extern std::atomic<int> g_BreakpointsUnbound;  // the last build failed, or a document changed since
extern std::atomic<int> g_DebugInfoLoaded;   // the debug information of the last build is available

// Clears the emulator-attached, session and debugger-mode flags.
void DbgClearSessionFlags();
