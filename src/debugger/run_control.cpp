#include "debugger/run_control.h"

#include <memory>
#include <mutex>
#include <thread>

#include "asm/base/asm_globals.h"
#include "builder/build_commands.h"
#include "builder/build_globals.h"
#include "debugger/frame_notify.h"
#include "debugger/ice_trace.h"
#include "builder/build_driver.h"
#include "chip/program_image.h"
#include "chip/register_model.h"
#include "debugger/debug_frame.h"
#include "debugger/debug_target.h"
#include "debugger/source_lines.h"
#include "debugger/target_session.h"
#include "ice/base/ice_dispatch.h"
#include "platform/clock.h"
#include "platform/app_popup.h"
#include "platform/editor_services.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "debugger/debug_session.h"
#include "debugger/run_services.h"
#include "sim/sim_host.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

std::atomic<DbgRunRoutine> g_RunRoutine{nullptr};
std::atomic<int> g_RunThreadActive{0};
std::atomic<int> g_ScriptedRunActive{0};
std::atomic<int> g_ScriptState{0};
std::atomic<int> g_AnimateStepInto{1};
std::atomic<int> g_RunKeyboardHook{0};
int g_DbgRunWindowDelayMs = kRunWindowDelayMs;

namespace {

// One worker of run control with the event its body sets when it has ended.
struct Worker {
    std::thread thread;
    std::shared_ptr<Event> done;

    Worker() = default;
    Worker(Worker&&) = default;
    Worker& operator=(Worker&&) = default;
    // A worker is joined by the next launch or when the main window closes. A program that ends without either (its
    // window never closed) still holds the last worker: one whose body has ended, or ends within a moment, is
    // joined here, since destroying a joinable thread ends the program with an abort. One still running is left
    // to that abort: its body may be using what the exit is destroying.
    ~Worker()
    {
        if (thread.joinable() && done && done->Wait(kExitJoinWaitMs))
            thread.join();
    }
    static constexpr int kExitJoinWaitMs = 1000;
};

// The run worker is launched from the user-interface thread and from the animate and scripted threads; those two
// are started and joined on the user-interface thread only, under a lock of their own (the animate thread takes the
// run worker's lock while its joiner waits).
std::mutex g_runWorkerMutex;
Worker g_runWorker;  // the run or reset thread last launched
std::mutex g_autoWorkerMutex;
Worker g_animateWorker;
Worker g_scriptWorker;

// Joins a worker; on the user-interface thread what it sends meanwhile is delivered.
void Join(Worker& worker)
{
    if (!worker.thread.joinable())
        return;
    DbgFrame().Wait(*worker.done, kWaitInfinite);
    worker.thread.join();
    worker.done.reset();
}

Worker Start(void (*body)())
{
    Worker worker;
    worker.done = std::make_shared<Event>(true, false);
    worker.thread = std::thread([body, done = worker.done] {
        body();
        done->Set();
    });
    return worker;
}

void JoinRunWorker()
{
    std::lock_guard<std::mutex> lock(g_runWorkerMutex);
    Join(g_runWorker);
}

bool IsPlayback()
{
    return g_RunState.load() == kRunTrace;
}

// The command of trace playback runs on the calling thread, framed by the busy flag, and ends with code 1.
void RunPlayback(DbgRunOp op)
{
    g_TargetBusy = 1;
    DbgActiveTarget().Playback(op);
    g_TargetBusy = 0;
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
}

// The command that the run thread gives to its target: live, or replayed from the trace when the run started
// during playback.
std::atomic<DebugTarget*> g_runTarget{nullptr};
std::atomic<int> g_runOp{0};
std::atomic<int> g_runPlayback{0};

void RunTargetCommand()
{
    DebugTarget* target = g_runTarget.load();
    const auto op = static_cast<DbgRunOp>(g_runOp.load());
    if (g_runPlayback.load())
        target->Playback(op);
    else
        target->Run(op);
}

// Starts the command as the commands do: on the run thread, only when the PC is on a code line.
bool StartLive(DbgRunRoutine routine, bool toCursor)
{
    if (!DbgPcOnCodeLine())
        return false;
    g_RunRoutine = routine;
    // Line and file 0: a plain run, not a run to a cursor position (Run to Cursor stores its target before this).
    if (!toCursor) {
        g_PcSourcePos.line = 0;
        g_PcSourcePos.file = 0;
    }
    g_TargetBusy = 1;
    g_RunThreadActive = 1;
    g_RunRefreshPending = 1;
    g_RunKeyboardHook = g_IceAttached.load() ? 0 : 1;
    DbgLaunchWorkerThread(DbgRunThreadProc);
    return true;
}

}  // namespace

DbgRunOp DbgRunOpOfRow(int row)
{
    return static_cast<DbgRunOp>(row);
}

int DbgCanStepOut()
{
    if (g_ChipRegisterModel.wideCore)
        return 1;
    return ((g_SimRam[kRegStkp] + 1) & 0x0F) >= 8 ? 1 : 0;
}

bool DbgPcOnCodeLine()
{
    return g_PcSourcePos.IsCodeLine();
}

// ---- threads --------------------------------------------------------------------------------------------------------

void DbgLaunchWorkerThread(void (*body)())
{
    std::lock_guard<std::mutex> lock(g_runWorkerMutex);
    Join(g_runWorker);
    g_runWorker = Start(body);
    if (DbgFrame().Wait(*g_runWorker.done, g_DbgRunWindowDelayMs)) {
        Join(g_runWorker);
        return;
    }
    // Still running: a run that goes on shows the Run window (an animated or scripted run never does).
    if (g_TargetBusy.load() && !g_AutoRunActive.load())
        DbgFrame().ShowRunWindowForRun();
}

void DbgJoinWorkers()
{
    {
        std::lock_guard<std::mutex> lock(g_autoWorkerMutex);
        Join(g_animateWorker);
        Join(g_scriptWorker);
    }
    JoinRunWorker();
}

void DbgRunThreadProc()
{
    if (DbgRunRoutine routine = g_RunRoutine.load())
        routine();
    g_RunKeyboardHook = 0;
    if (!g_AutoRunActive.load())
        DbgFrame().ArmTypingGuard();
    g_TargetBusy = g_AutoRunActive.load();
    g_RunThreadActive = 0;
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
    DbgFrame().RunWindowAfterRun();
    if (!g_TargetBusy.load())
        EditCheckFilesChanged();
    if (g_ScriptedRunActive.load())
        SimWaitOrSignalRunDone(0);
    g_RunRefreshPending = 0;
}

void DbgResetThreadProc()
{
    DbgResetTarget();
    DbgFrame().ArmTypingGuard();
    g_TargetBusy = 0;
    g_RunThreadActive = 0;
    if (DbgFrame().LcdDisplayOn())
        DbgFrame().ShowLcdDisplay();
    DbgFrame().RunWindowAfterRun();
    EditCheckFilesChanged();
    if (g_ScriptedRunActive.load()) {
        IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
        g_RunRefreshPending = 0;
        SimWaitOrSignalRunDone(0);
    } else {
        if (AppPopupTextWaiting())
            g_PopupPending = 1;
        IdePostNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
        g_RunRefreshPending = 0;
    }
}

bool DbgStartLiveRoutine(DbgRunRoutine routine)
{
    return StartLive(routine, false);
}

bool DbgStartTargetRun(DbgRunOp op)
{
    if (!DbgPcOnCodeLine())
        return false;
    g_runTarget = &DbgActiveTarget();
    g_runOp = static_cast<int>(op);
    g_runPlayback = IsPlayback() ? 1 : 0;
    return StartLive(RunTargetCommand, op == DbgRunOp::RunToCursor);
}

// ---- commands -------------------------------------------------------------------------------------------------------

int DbgEnsureDebugSession()
{
    if (!BuildEnsureBuilt())
        return 0;
    if (g_DebugSessionOpen.load() && (g_TargetReady.load() || IsPlayback()))
        return 1;
    DbgStartResetThread();
    return 0;
}

int DbgEnsureSessionNow()
{
    if (!BuildEnsureBuilt())
        return 0;
    if (g_DebugSessionOpen.load() && (g_TargetReady.load() || IsPlayback()))
        return 1;
    DbgResetTarget();
    if (!g_DebugSessionOpen.load())
        return 0;
    if (!ImgGetSourceRecord(g_SimCpu.pc)->IsMarked()) {
        DbgEndSession();
        AppMessageBox(SimGetErrorText(), kMbIconQuestion);
    }
    return g_DebugSessionOpen.load();
}

void DbgStartRunCommand(int row)
{
    if (row < 0 || row > 3)
        return;
    g_StopRequest = 0;
    if (!DbgEnsureDebugSession())
        return;
    if (IsPlayback()) {
        RunPlayback(DbgRunOpOfRow(row));
        return;
    }
    DbgStartTargetRun(DbgRunOpOfRow(row));
}

void DbgResetCommand()
{
    g_StopRequest = 0;
    if (BuildEnsureBuilt())
        DbgStartResetThread();
}

void DbgStartResetThread()
{
    g_TargetBusy = 1;
    g_RunThreadActive = 1;
    g_RunRefreshPending = 1;
    DbgLaunchWorkerThread(DbgResetThreadProc);
}

void DbgBreakExecution()
{
    DbgActiveTarget().RequestStop();
}

void DbgGoOrBreak()
{
    if (g_TargetBusy.load())
        DbgBreakExecution();
    else
        DbgStartRunCommand(kRowGo);
}

void DbgRunToCursor(const char* path, int line)
{
    g_StopRequest = 0;
    const int file = DbgFileIndexOfPath(path);
    if (file == -1)
        return;
    if (DbgFindLineAddress(file, line) == -1) {
        AppMessageBox("Can't run to here !!!", kMbIconQuestion);
        return;
    }
    if (!DbgEnsureSessionNow())
        return;
    const auto setTarget = [line, file] {
        g_PcSourcePos.line = static_cast<uint32_t>(line);
        g_PcSourcePos.file = static_cast<uint16_t>(file);
    };
    if (IsPlayback()) {
        setTarget();
        DbgActiveTarget().Playback(DbgRunOp::RunToCursor);
        IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
        return;
    }
    if (!DbgPcOnCodeLine())
        return;
    setTarget();
    DbgStartTargetRun(DbgRunOp::RunToCursor);
}

void DbgSetPcToCursor(const char* path, int line)
{
    const int file = DbgFileIndexOfPath(path);
    if (file == -1) {
        AppMessageBox("Can't change PC to the file !!!", kMbIconQuestion);
        return;
    }
    const int address = DbgFindLineAddress(file, line);
    if (address == -1) {
        AppMessageBox("Can't change PC to here !!!", kMbIconQuestion);
        return;
    }
    if (!DbgEnsureSessionNow())
        return;
    g_SimCpu.pc = static_cast<uint32_t>(address);
    DbgTakePositionFromPc();
    DbgActiveTarget().RestartTrace();
    IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
}

bool DbgStopDebugging()
{
    DbgBreakExecution();
    if (g_TargetBusy.load())
        DbgFrame().Sleep(100);
    while (g_TargetBusy.load()) {
        DbgBreakExecution();
        DbgFrame().Sleep(1000);
        if (!g_TargetBusy.load())
            break;
        if (AppMessageBox("Simulate not stop, do you want to retry.", kMbRetryCancel | kMbIconQuestion) ==
            kIdCancel)
            return false;
    }
    DbgEndSession();
    if (g_Ice.Type() == kIceUsb && g_BuildCommandHooks.iceUsbPutByte && g_BuildCommandHooks.iceUsbFlushPacket) {
        g_BuildCommandHooks.iceUsbPutByte(31);
        g_BuildCommandHooks.iceUsbPutByte(0);
        g_BuildCommandHooks.iceUsbFlushPacket();
    }
    return true;
}

void DbgShowNextStatement()
{
    DbgFrame().ShowSourcePosition(g_PcSourcePos.line, g_PcSourcePos.file);
}

bool DbgRunKeyboardDrops(bool press, bool autoRepeat)
{
    return g_RunKeyboardHook.load() && press && autoRepeat;
}

// ---- animate --------------------------------------------------------------------------------------------------------

namespace {

void AnimateThreadProc()
{
    const DbgRunOp op = g_AnimateStepInto.load() ? DbgRunOp::StepInto : DbgRunOp::StepOver;
    for (;;) {
        if (IsPlayback() && !g_IceAttached.load()) {
            DbgActiveTarget().Playback(op);
            IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
            if (!IsPlayback())
                break;
        } else {
            DbgStartTargetRun(op);
        }
        SleepMs(400);
        while (g_RunRefreshPending.load())
            SleepMs(200);
        if (g_StopRequest.load() || g_SimRunControl.breakpointResult)
            break;
    }
    DbgFrame().ArmTypingGuard();
    EditCheckFilesChanged();
    g_AutoRunActive = 0;
    g_TargetBusy = 0;
}

}  // namespace

void DbgStartAnimate(int stepInto)
{
    g_AnimateStepInto = stepInto ? 1 : 0;
    g_StopRequest = 0;
    if (!DbgEnsureDebugSession() || !DbgPcOnCodeLine())
        return;
    g_TargetBusy = 1;
    g_AutoRunActive = 1;
    std::lock_guard<std::mutex> lock(g_autoWorkerMutex);
    Join(g_animateWorker);
    g_animateWorker = Start(AnimateThreadProc);
}

// ---- scripted run ---------------------------------------------------------------------------------------------------

bool DbgScriptedRunCommand(int row)
{
    if (IsPlayback() && !g_IceAttached.load()) {
        DbgActiveTarget().Playback(DbgRunOpOfRow(row));
        IdeSendNotify(NotifyTarget::MainFrame, kNotifyTargetStop);
        return false;
    }
    if (!DbgStartTargetRun(DbgRunOpOfRow(row)))
        return false;  // nothing started: nothing to wait for
    SimWaitOrSignalRunDone(1);
    JoinRunWorker();
    return true;
}

bool DbgScriptedRunStep(int step)
{
    switch (step) {
    case 0:
    case 1:
    case 2:
    case 3:
        return DbgScriptedRunCommand(step);
    case 8:
        g_ReassemblyTarget.clear();
        IdeSendNotify(NotifyTarget::MainFrame, kNotifyBuild, 1, 1);
        if (!g_LastBuildOk)
            g_StopRequest = 1;
        return false;
    case 9:
        DbgStartResetThread();
        SimWaitOrSignalRunDone(1);
        JoinRunWorker();
        return true;
    default:
        return false;
    }
}

namespace {

void ScriptedThreadProc(int wasBusy)
{
    if (wasBusy) {
        SimWaitOrSignalRunDone(1);
        JoinRunWorker();
    }
    g_StopRequest = 0;
    g_TargetBusy = 1;
    g_AutoRunActive = 1;
    for (;;) {
        if (g_ScriptState.load() == kScriptClose) {
            g_ScriptedRunActive = 0;
            g_AutoRunActive = 0;
            g_TargetBusy = 0;
            DbgFrame().CloseMainWindow();
            return;
        }
        if (g_ScriptState.load() == kScriptReassemble)
            DbgScriptedRunStep(8);
        if (g_StopRequest.load())
            break;
        g_ScriptState = kScriptRunning;
        DbgScriptedRunStep(9);
        if (g_StopRequest.load())
            break;
        const bool ran = DbgScriptedRunStep(kRowGo);
        // The program's own run commands stop the Go and name the next step; any other stop ends the script.
        if (!ran || g_ScriptState.load() == kScriptRunning)
            break;
        g_StopRequest = 0;
    }
    DbgFrame().ArmTypingGuard();
    EditCheckFilesChanged();
    g_ScriptedRunActive = 0;
    g_AutoRunActive = 0;
    g_TargetBusy = 0;
}

int g_scriptArgument = 0;

}  // namespace

void DbgStartScriptedRun(int step)
{
    g_ScriptState = step;
    if (g_ScriptedRunActive.exchange(1))
        return;
    std::lock_guard<std::mutex> lock(g_autoWorkerMutex);
    Join(g_scriptWorker);
    g_scriptArgument = g_TargetBusy.load();
    g_scriptWorker = Start([] { ScriptedThreadProc(g_scriptArgument); });
}
