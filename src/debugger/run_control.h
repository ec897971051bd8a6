// Run control: the debug commands of the main frame turned into one command of the active debug target
// (debug_target.h), run live or replayed from the target's trace.
//
// Live routines run on a worker thread; the user-interface thread stays responsive and learns of the end through
// the main frame's notification code 1. Threads are never suspended (a thread stopped anywhere may hold a lock
// that the user-interface thread then waits for): the launcher waits up to 50 ms for the end of the thread and
// otherwise shows the Run window; every worker is joined before the next one starts and at shutdown.
#pragma once

#include <atomic>
#include <string>

#include "debugger/debug_target.h"
#include "platform/run_state.h"

using DbgRunRoutine = void (*)();

// The rows of the debug menu's run commands.
enum : int { kRowStepInto = 0, kRowStepOver = 1, kRowStepOut = 2, kRowGo = 3 };
// The command of a row.
DbgRunOp DbgRunOpOfRow(int row);

extern std::atomic<DbgRunRoutine> g_RunRoutine;  // the live routine that the run thread calls
extern std::atomic<int> g_RunThreadActive;       // the run or reset thread has not finished its routine
extern std::atomic<int> g_ScriptedRunActive;     // the scripted-run thread is alive
extern std::atomic<int> g_ScriptState;           // 6 reset and go, 5 re-assemble first, 4 running, 7 close
extern std::atomic<int> g_AnimateStepInto;       // animate by Step Into (1) or Step Over (0)
// Non-zero while a simulator run filters the keyboard (auto-repeated key presses are dropped).
extern std::atomic<int> g_RunKeyboardHook;

enum : int { kScriptReassemble = 5, kScriptResetGo = 6, kScriptRunning = 4, kScriptClose = 7 };

// Whether Step Out can leave the current level: always on the wide core, else while STKP shows a call.
int DbgCanStepOut();
// Whether the PC is on a code line (a run command does nothing otherwise).
bool DbgPcOnCodeLine();

// ---- commands -----------------------------------------------------------------------------------------------------
// Starts the command of row 0-3 on the active target, live or in trace playback (the first Step or Go of a session
// only resets).
void DbgStartRunCommand(int row);
// 1 when a run may start now; otherwise the reset thread is started (when the build succeeded) and 0.
int DbgEnsureDebugSession();
// As DbgEnsureDebugSession, but the reset runs on the calling thread: 1 when a session is open afterwards.
int DbgEnsureSessionNow();
void DbgResetCommand();
void DbgStartResetThread();
// Break: asks the running routine to stop.
void DbgBreakExecution();
// Go-or-Break (F5): Break while busy, else Go.
void DbgGoOrBreak();
void DbgRunToCursor(const char* path, int line);
void DbgSetPcToCursor(const char* path, int line);
// Animate by Step Into (1) or Step Over (0).
void DbgStartAnimate(int stepInto);
// Stop Debugging: the run is stopped (the user may retry or cancel when it does not stop) and the session ends.
// false when the user cancelled.
bool DbgStopDebugging();
// Shows the PC's line (the toolbar's Show Next Statement).
void DbgShowNextStatement();

// ---- threads ------------------------------------------------------------------------------------------------------
// Runs the body on a worker thread, waits up to 50 ms for its end, and shows the Run window when it is still
// running, the target busy and no animated or scripted run active. The worker before it is joined first.
void DbgLaunchWorkerThread(void (*body)());
constexpr int kRunWindowDelayMs = 50;
// The wait of the launcher (kRunWindowDelayMs; tests that must not depend on timing wait without limit).
extern int g_DbgRunWindowDelayMs;
// Joins every worker of run control (run, reset, animate, scripted); the caller has made them stop.
void DbgJoinWorkers();
// The bodies of the run and reset threads.
void DbgRunThreadProc();
void DbgResetThreadProc();
// Starts a routine on the run thread as the commands do (only when the PC is on a code line): true when it was
// started.
bool DbgStartLiveRoutine(DbgRunRoutine routine);
// Starts the active target's command on the run thread the same way; in trace playback the run thread replays it.
bool DbgStartTargetRun(DbgRunOp op);

// ---- keyboard ---------------------------------------------------------------------------------------------------
// The keyboard filter of simulator runs: true to drop the key event (a press that repeats while the filter is on).
bool DbgRunKeyboardDrops(bool press, bool autoRepeat);

// ---- scripted run -----------------------------------------------------------------------------------------------
void DbgStartScriptedRun(int step);
// One step of the script: 0-3 a run command, 8 the re-assembly, 9 the reset; true when a run or reset was started
// and waited for.
bool DbgScriptedRunStep(int step);
bool DbgScriptedRunCommand(int row);
