/*
 * Connects the debug commands to the debugger and gives the debugger its services on the main
 * frame. AppInstallRunCommands fills the command map, while AppInstallDebuggerFrame sets up the
 * frame services, the main frame's notification handler, the data tips and the keyboard filter.
 * Notifications first reach the debugger, and the frame's state watch looks at the outcome
 * afterwards. AppUninstallDebuggerFrame takes everything down again, starting with the worker
 * threads.
 */
#include "shell/run_commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "debugger/debug_frame.h"
#include "debugger/frame_notify.h"
#include "debugger/run_control.h"
#include "debugger/trace_commands.h"
#include "editor/edit_document.h"
#include "platform/command_ids.h"
#include "platform/ide_services.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "platform/ui/accelerators.h"
#include "platform/ui/command_routing.h"
#include "shell/command_rules.h"
#include "shell/command_state_watch.h"
#include "debugger/ui/data_tip_source.h"
#include "debugger/ui/disassembly_view.h"
#include "debugger/ui/debug_bars.h"
#include "shell/dock_bars.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "shell/qt_services.h"

namespace {

// The program's services with the main frame's parts: the session's accelerator table, the close, and waits that
// deliver what the workers send while the user-interface thread waits.
class ShellDbgFrame : public ProgramDbgFrame {
public:
    explicit ShellDbgFrame(CMainFrame& frame) : m_frame(&frame) {}

    void EnterDebugLayout() override
    {
        if (m_frame)
            m_frame->SetFrameAccelerator(EditorAccelTable());
        ProgramDbgFrame::EnterDebugLayout();
    }
    void LeaveDebugLayout() override
    {
        // The bar mode is tested before the base class leaves the debug layout, so the answer
        // still describes the session that is ending.
        if (m_frame && UiIsBarMode(4))
            m_frame->SetFrameAccelerator(EditorAccelTable());
        ProgramDbgFrame::LeaveDebugLayout();
        // The Disassembly bar's PC arrow goes with the session.
        DbgInvalidateDisassemblyView();
    }
    void RefreshDebugViews() override
    {
        ProgramDbgFrame::RefreshDebugViews();
        UiRefreshDebugViews();
    }
    void CloseMainWindow() override
    {
        // Queued, so the close runs from the event loop after the debugger code that asked for it
        // has returned.
        if (m_frame)
            QMetaObject::invokeMethod(m_frame.data(), "close", Qt::QueuedConnection);
    }
    // A worker really sleeps. The user-interface thread instead alternates event processing with 1
    // ms naps, so that workers waiting for it can go on. The loop body runs at least once, even
    // for 0 ms, and a slow event handler can stretch the wait beyond ms.
    void Sleep(int ms) override
    {
        if (!OnUiThread()) {
            ProgramDbgFrame::Sleep(ms);
            return;
        }
        QElapsedTimer timer;
        timer.start();
        do {
            // Key and mouse input is held back during the wait, so the user cannot start another
            // command in the middle of this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(1);
        } while (timer.elapsed() < ms);
    }
    // On the user-interface thread the wait is cut into short slices with event processing in
    // between; a plain blocking wait could deadlock with a worker that needs this thread before it
    // can set the event.
    bool Wait(Event& event, int timeoutMs) override
    {
        if (!OnUiThread())
            return event.Wait(timeoutMs);
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (event.Wait(1))
                return true;
            // A negative timeout waits without limit. The event is tried before the clock is read,
            // so a timeout of 0 still gives it one chance.
            if (timeoutMs >= 0 && timer.elapsed() >= timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }

private:
    // Becomes null when the frame is destroyed, hence the tests before each use.
    QPointer<CMainFrame> m_frame;
};

// Drops auto-repeated key presses while a simulator run filters the keyboard; releases pass.
class RunKeyboardFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Returning true stops the event before it reaches the watched object; the debugger
            // decides from the press and auto-repeat flags.
            if (DbgRunKeyboardDrops(event->type() == QEvent::KeyPress, key->isAutoRepeat()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

ShellDbgFrame* g_frameServices = nullptr;
RunKeyboardFilter* g_keyboardFilter = nullptr;

// The focused assembly view's file and 1-based caret line; false when no editor view is active.
bool FocusedSourceLine(std::string& path, int& line)
{
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on a child of the editor view, so the search climbs through the parents.
    // The nearest view decides: if it has no document the answer is false, and no outer view is
    // tried.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (auto* view = dynamic_cast<CMEditView*>(w)) {
            if (!view->Document())
                return false;
            path = view->Document()->path();
            // The model counts lines from 0, so a caret on the first line gives 1.
            line = view->Model().Caret().line + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

void AppInstallRunCommands(CommandMap& map)
{
    const auto shared = ApplySharedEnableRule;
    map.On(kCmdDebugReset, [](int) { DbgResetCommand(); }, shared);
    const struct {
        int id;
        int row;
    } rows[] = {{kCmdDebugStepInto, kRowStepInto},
                {kCmdDebugStepOver, kRowStepOver},
                {kCmdDebugStepOut, kRowStepOut},
                {kCmdDebugGo, kRowGo}};
    for (const auto& r : rows) {
        // A copy for the lambda to keep, since the table and the loop variable are gone by the
        // time the command runs.
        const int row = r.row;
        map.On(r.id, [row](int) { DbgStartRunCommand(row); }, shared);
    }
    // Stays enabled in every state, unlike its neighbours, because DbgGoOrBreak serves both to
    // start and to stop.
    map.On(kCmdDebugGoOrBreak, [](int) { DbgGoOrBreak(); }, [](CmdUI& ui) { ui.enabled = true; });
    map.On(kCmdDebugBreak, [](int) { DbgBreakExecution(); }, shared);
    map.On(kCmdDebugStopDebugging, [](int) { DbgStopDebugging(); }, shared);
    map.On(kCmdDebugAnimateInto, [](int) { DbgStartAnimate(1); }, shared);
    map.On(kCmdDebugAnimateOver, [](int) { DbgStartAnimate(0); }, shared);
    map.On(kCmdDebugShowNext, [](int) { DbgShowNextStatement(); }, shared);
    map.On(
        kCmdDebugRunToCursor,
        [](int) {
            std::string path;
            int line = 0;
            // Without an active editor view the command does nothing; PC to Cursor below behaves
            // the same way.
            if (FocusedSourceLine(path, line))
                DbgRunToCursor(path.c_str(), line);
        },
        shared);
    map.On(
        kCmdDebugPcToCursor,
        [](int) {
            std::string path;
            int line = 0;
            if (FocusedSourceLine(path, line))
                DbgSetPcToCursor(path.c_str(), line);
        },
        shared);
    // The handler gets the command id, so one lambda serves all three trace commands, and each is
    // enabled by its own id.
    for (int id : {kCmdTraceNext, kCmdTracePrev, kCmdTracePrevSingle})
        map.On(id, [](int cmd) { DbgRunTraceCommand(cmd); },
               [](CmdUI& ui) { ui.enabled = DbgTraceCommandEnabled(ui.id); });
}

void AppInstallDebuggerFrame(CMainFrame& frame)
{
    // Takes down an earlier installation first, so that two sets of services and filters never
    // exist side by side.
    AppUninstallDebuggerFrame();
    g_frameServices = new ShellDbgFrame(frame);
    SetDbgFrameServices(g_frameServices);
    // The main frame's notifications (a run's stop, a session opened or ended, a build and its end) are where
    // the run, session and build state changes: the frame looks at it after each.
    SetNotifyHandler(NotifyTarget::MainFrame, [target = QPointer<CMainFrame>(&frame)](const Notification& n) {
        // The debugger handles the notification first, because the state watch has to see the
        // state it leaves behind.
        const std::intptr_t result = DbgOnIdeNotify(n);
        // A notification can be handled off the user-interface thread or after the frame has gone;
        // the watch is then left alone, and the result is returned all the same.
        if (target && OnUiThread())
            target->StateWatch().Check();
        return result;
    });
    // The editor's data tips describe the names of the last build.
    DbgInstallDataTips();
    g_keyboardFilter = new RunKeyboardFilter;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(g_keyboardFilter);
}

void AppUninstallDebuggerFrame()
{
    if (!g_frameServices)
        return;
    // The workers must end first: until then they may still call the frame services and send
    // notifications that are taken away below.
    DbgJoinWorkers();
    DbgUninstallNotifyHandler();
    DbgUninstallDataTips();
    // The debugger lets go of the services before they are deleted, so it is not left with a
    // dangling pointer.
    SetDbgFrameServices(nullptr);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(g_keyboardFilter);
    delete g_keyboardFilter;
    g_keyboardFilter = nullptr;
    delete g_frameServices;
    g_frameServices = nullptr;
}
