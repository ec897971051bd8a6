// The debug commands in the main frame: their menu items' enable rules as the menus show them, their keys (F5
// breaks a busy target, Shift+F5 ends the session), and the keyboard filter of simulator runs on the application.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "debugger/run_control.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "builder/build_globals.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "sim/sim_state.h"

namespace {

class RunCommandsInMainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        // A document window brings the editor's menu, which holds the Debug popup, and its keys.
        Frame().ActionFor(kCmdFileNew)->trigger();
        QApplication::processEvents();
        savedStkp_ = g_SimRam[kRegStkp];
    }
    void TearDown() override
    {
        g_SimRam[kRegStkp] = savedStkp_;
        g_TargetBusy = 0;
        g_StopRequest = 0;
        g_IceAttached = 0;
        g_DebugSessionOpen = 0;
        g_RunKeyboardHook = 0;
        g_LastBuildOk = 0;
        AppSetRunState(kRunIdle);
        if (app)
            app->ExitInstance();
        app.reset();
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    QAction* Item(int id) { return k7test::MenuItem(Frame(), id); }

    std::unique_ptr<CStudioApp> app;
    uint32_t savedStkp_ = 0;
};

TEST_F(RunCommandsInMainFrame, TheItemsFollowTheirEnableRules)
{
    struct Case {
        int asmView, buildOk, busy, session, ice, stkp;
        bool run, stepOut, brk, stop, cursor;
    };
    // stkp 0x07: a call on the stack ((STKP + 1) & 15 >= 8); 0x0F: none.
    // Run to Cursor and PC to Cursor are the assembly source view's (the document window's): they need a good
    // last build and an idle target, whatever the focus flag says.
    for (const Case& c : {Case{0, 0, 0, 0, 0, 0x07, false, false, false, false, false},
                          Case{1, 0, 0, 0, 0, 0x07, true, true, false, false, false},
                          Case{0, 1, 0, 0, 0, 0x0F, true, false, false, false, true},
                          Case{0, 1, 0, 1, 1, 0x0F, true, true, false, true, true},
                          Case{1, 1, 1, 1, 0, 0x07, false, false, true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "view " << c.asmView << " build " << c.buildOk << " busy " << c.busy
                                          << " session " << c.session << " ICE " << c.ice);
        g_AsmViewActive = c.asmView;
        g_LastBuildOk = c.buildOk;
        g_TargetBusy = c.busy;
        g_DebugSessionOpen = c.session;
        g_IceAttached = c.ice;
        g_SimRam[kRegStkp] = c.stkp;
        for (int id : {kCmdDebugReset, kCmdDebugStepInto, kCmdDebugStepOver, kCmdDebugGo, kCmdDebugAnimateInto,
                       kCmdDebugAnimateOver})
            EXPECT_EQ(Item(id)->isEnabled(), c.run) << id;
        EXPECT_EQ(Item(kCmdDebugStepOut)->isEnabled(), c.stepOut);
        EXPECT_EQ(Item(kCmdDebugBreak)->isEnabled(), c.brk);
        EXPECT_EQ(Item(kCmdDebugStopDebugging)->isEnabled(), c.stop);
        EXPECT_EQ(Item(kCmdDebugRunToCursor)->isEnabled(), c.cursor);
        EXPECT_EQ(Item(kCmdDebugPcToCursor)->isEnabled(), c.cursor);
        // Without a loaded program nothing can be traced.
        for (int id : {kCmdTraceNext, kCmdTracePrev, kCmdTracePrevSingle})
            EXPECT_FALSE(Item(id)->isEnabled()) << id;
    }
}

TEST_F(RunCommandsInMainFrame, F5BreaksABusyTargetAndShiftF5EndsTheSession)
{
    QApplication::setActiveWindow(&Frame());
    g_TargetBusy = 1;  // a run in progress
    QTest::keyClick(&Frame(), Qt::Key_F5);
    EXPECT_EQ(g_StopRequest, 1);

    g_TargetBusy = 0;
    g_StopRequest = 0;
    g_DebugSessionOpen = 1;
    AppSetRunState(kRunStopped);
    QTest::keyClick(&Frame(), Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_EQ(g_DebugSessionOpen, 0);
    EXPECT_EQ(g_RunState, kRunIdle);
}

TEST_F(RunCommandsInMainFrame, BreakAndStopDebuggingThroughTheirItems)
{
    g_TargetBusy = 1;
    Item(kCmdDebugBreak)->trigger();
    EXPECT_EQ(g_StopRequest, 1);
    g_TargetBusy = 0;
    g_DebugSessionOpen = 1;
    Item(kCmdDebugStopDebugging)->trigger();
    EXPECT_EQ(g_DebugSessionOpen, 0);
}

TEST_F(RunCommandsInMainFrame, ASimulatorRunDropsRepeatedKeyPressesOnly)
{
    QWidget* target = Frame().focusWidget() ? Frame().focusWidget() : &Frame();
    struct Probe : QObject {
        int presses = 0, releases = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            presses += e->type() == QEvent::KeyPress;
            releases += e->type() == QEvent::KeyRelease;
            return false;
        }
    } probe;
    target->installEventFilter(&probe);
    g_RunKeyboardHook = 1;
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    QKeyEvent first(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", false);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true);
    QApplication::sendEvent(target, &repeated);
    QApplication::sendEvent(target, &first);
    QApplication::sendEvent(target, &release);
    EXPECT_EQ(probe.presses, 1);
    EXPECT_EQ(probe.releases, 1);
    g_RunKeyboardHook = 0;
    QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", true);
    QApplication::sendEvent(target, &again);
    EXPECT_EQ(probe.presses, 2);
    target->removeEventFilter(&probe);
}

}  // namespace
