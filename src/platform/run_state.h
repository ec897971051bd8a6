// The run and session state that the debugger sets and the tool chain, the simulator and the emulator link read.
// It sits in the lowest layer because every layer above reads it. The flags that worker threads share without a
// lock are atomics.
#pragma once

#include <atomic>

extern std::atomic<int> g_DebugSessionOpen;  // a debug session is open
extern std::atomic<int> g_DebuggerMode;      // the debugger uses the assembler's tables for a ready target
extern std::atomic<int> g_IceAttached;       // an emulator is connected
extern std::atomic<int> g_TargetAttached;    // the program was loaded into the target in this session
extern std::atomic<int> g_AttachNotified;    // the main frame was told of the session's opening
extern std::atomic<int> g_TargetBusy;        // a run, step, reset, animated or scripted run is in progress
extern std::atomic<int> g_StopRequest;       // asks a running routine to stop
extern std::atomic<int> g_AutoRunActive;     // an animated run is in progress
// A run or reset thread was started and its closing refresh (a notification to the main frame) is not done yet.
extern std::atomic<int> g_RunRefreshPending;
extern std::atomic<int> g_BreakpointsUnbound;  // the last build failed, or a document changed since
extern std::atomic<int> g_DebugInfoLoaded;   // the debug information of the last build is available
// Non-zero while the register link to the target hardware is up (the emulator link sets it; the simulator then
// reads most special registers and RAM above 0x0F from the hardware).
extern std::atomic<int> g_CommLinkUp;
// The run state shown by the status bar: 0 idle, 1 "Run ..", 2 "Stop", 3 "Halt !", 4 "H-Stop", 5 "/Trace".
extern std::atomic<int> g_RunState;
enum : int { kRunIdle = 0, kRunRunning = 1, kRunStopped = 2, kRunHalted = 3, kRunHaltStopped = 4, kRunTrace = 5 };
// Stores the run state for the status bar, which shows it from g_RunState. When the state differs from the one
// stored before, the run-state listener is called on the calling thread (any thread).
void AppSetRunState(int state);
// Stores whether the register link is up; the status bar names the target "Comm" while it is. The link drops and
// comes back on the run thread without a change of run state, so a change here calls the run-state listener too.
void AppSetCommLinkUp(int up);
// Puts the run-state listener in place (null: none). The user interface sets it to bring the status bar up to date
// on its own thread; it must be safe to call from any thread.
void SetRunStateListener(void (*listener)());

