// A build and a debug session in the program's window, through its keys: the assembly status window shows a
// build's counts and F4 walks its messages; a failed call-depth analysis shows the call tree; after Stop Debugging
// the status bar shows the editor's caret again, also after Find Next, and no PC arrow stays; a breakpoint taken
// away with F9 after an edit that was not rebuilt no longer stops; steps record their RAM accesses; a step that
// brought up the Run window leaves the keys with the program's window; a P0 write wakes the CPU from "H-Stop"; the
// Debug and Build toolbar buttons follow the session and the runs as they change.
#include <gtest/gtest.h>

#include <QAction>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "builder/ui/build_status_window.h"
#include "chip/program_image.h"
#include "editor/edit_document.h"
#include "editor/location_lists.h"
#include "editor/ui/find_dialogs.h"
#include "platform/command_ids.h"
#include "platform/message_box.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_session.h"
#include "debugger/target_session.h"
#include "platform/run_state.h"
#include "debugger/run_control.h"
#include "debugger/run_services.h"
#include "debugger/target_values_ram.h"
#include "debugger/ui/disassembly_view.h"
#include "debugger/ui/run_window_dlg.h"
#include "builder/ui/workspace_bar_pages.h"
#include "shell/dock_bars.h"
#include "editor/ui/edit_view.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"
#include "shell/main_frame.h"
#include "shell/status_panes.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

// Line numbers of the source below.
constexpr int kLineCall = 9;

const char* const kSource =
    "        CHIP    QL3P7077\n"
    "        ORG     0\n"
    "        JMP     Start\n"
    "        ORG     8\n"
    "Table:  DW      1000\n"
    "        DW      0x25\n"
    "Start:  NOP\n"
    "Loop:   NOP\n"
    "        CALL    Work\n"
    "        NOP\n"
    "        JMP     Loop\n"
    "Work:   NOP\n"
    "        RET\n";

// The shipped chip's option rules would show the Code Option dialog at every build in the window: the tests'
// sources ask for none, at their end, where the directive moves no line.
std::string WithoutOptionWindow(const std::string& source)
{
    return source + "        .NO_CODE_OPTION_WINDOW\n";
}

class DebugSessionWindow : public k7test::ProgramWindowTest {
protected:
    void TearDown() override
    {
        if (app && g_DebugSessionOpen.load() && ActiveView())
            QTest::keyClick(ActiveView(), Qt::Key_F5, Qt::ShiftModifier);
        // The session and the build of this test leave nothing for the next one.
        if (g_DebugSessionOpen.load())
            DbgEndSession();
        g_DebugSessionOpen = 0;
        ProgramWindowTest::TearDown();
        DbgClearAllBreakpoints();
        g_LastBuildOk = 0;
        g_BreakpointsUnbound = 1;
        g_DbgRunWindowDelayMs = kRunWindowDelayMs;
    }
    // The program started on a source of the test, built with F7; the view has the focus.
    CMEditView* StartBuilt(const char* text)
    {
        WriteFileBytes(Work("PROG.ASM"), WithoutOptionWindow(text));
        Start({Work("PROG.ASM")});
        CMEditView* view = ActiveView();
        if (!view)
            return nullptr;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F7);
        QApplication::processEvents();
        return view;
    }
    // The program started on the source of the tests, built with F7 and with its session opened by Ctrl+F5 (on the
    // simulator); the view of the source, or null (with a failure) when a step did not come about.
    CMEditView* StartSession()
    {
        CMEditView* view = StartBuilt(kSource);
        EXPECT_NE(view, nullptr);
        if (!view || g_LastBuildOk != 1)
            return nullptr;
        // The reset that opens the session (on the simulator: no emulator answers here), as the debug commands
        // start it.
        DbgResetTarget();
        EXPECT_TRUE(QTest::qWaitFor([] { return g_DebugSessionOpen.load() == 1 && !g_TargetBusy.load(); }, 10000));
        return g_DebugSessionOpen.load() ? ActiveView() : nullptr;
    }
    // A run command's key, and the wait until the run has stopped and its stop has been shown, with the keyboard in
    // the program's window again, where the user's next key goes (the Run window may have come up meanwhile).
    static void RunKey(CMEditView* view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* window = view->window();
        QTest::keyClick(view, key, modifiers);
        EXPECT_TRUE(QTest::qWaitFor([] { return !g_TargetBusy.load() && !g_RunRefreshPending.load(); }, 10000));
        QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 10000))
            << "the keyboard is not back in the program's window";
    }
    // The 1-based line of the active source that starts with the text (the build puts the code options at the
    // top of a source that has none), 0 when none does.
    int LineStarting(const std::string& text)
    {
        return ::LineStarting(k7test::DocumentTexts(*ActiveView()->Document()), text);
    }
    void GoToLine(CMEditView* view, int line)
    {
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 1; i < line; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QApplication::processEvents();
    }
};

TEST_F(DebugSessionWindow, TheStatusWindowShowsTheCountsOfABuildWithErrors)
{
    CMEditView* view = StartBuilt("        CHIP    QL3P7077\n        FOO\n        BAR\n");
    ASSERT_NE(view, nullptr);
    CBuildStatusDlg* status = BuildStatusDialog();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->Field(1291)->text().toStdString(), "2");
    EXPECT_EQ(status->Field(1292)->text().toStdString(), "0");
    EXPECT_EQ(status->Button()->text().toStdString(), "Ok");
    EXPECT_TRUE(status->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/build_status.png")));
    // Its button hides it; a build without messages leaves it hidden.
    QTest::mouseClick(status->Button(), Qt::LeftButton);
    EXPECT_FALSE(status->isVisible());
    WriteFileBytes(Work("GOOD.ASM"), WithoutOptionWindow(kSource));
    ASSERT_TRUE(app->OpenDocumentFile(Work("GOOD.ASM")));
    QApplication::processEvents();
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F7);
    QApplication::processEvents();
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_FALSE(status->isVisible());
}

TEST_F(DebugSessionWindow, AfterStopDebuggingTheStatusBarShowsTheEditorsCaret)
{
    CMEditView* view = StartSession();
    ASSERT_NE(view, nullptr);
    view = ActiveView();
    view->setFocus();
    GoToLine(view, kLineCall);
    QAction* stop = k7test::MenuItem(Frame(), kCmdDebugStopDebugging);
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(stop->isEnabled());
    stop->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_DebugSessionOpen.load() == 0; }, 10000));
    QApplication::processEvents();
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Frame().PaneText(kPaneCaret), CaretPaneText(view->Model().Caret().column, view->Model().Caret().line));

    // Find Next moves the caret to the word found, and the status bar follows it.
    k7test::DialogAnswerer answerer([](QWidget* w) {
        if (auto* find = dynamic_cast<CFindDlg*>(w)) {
            find->FindCombo()->setCurrentText("RET");
            QTest::mouseClick(find->FindNextButton(), Qt::LeftButton);
            find->reject();
        }
    });
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(Frame().PaneText(kPaneCaret), CaretPaneText(view->Model().Caret().column, view->Model().Caret().line));
}

TEST_F(DebugSessionWindow, F4WalksTheBuildsMessagesInTheSource)
{
    CMEditView* view = StartBuilt("        CHIP    QL3P7077\n        NOP\n        FOO\n        NOP\n        BAR\n");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(g_LastBuildOk, 0);
    // Each message of the build is a location of the Build pane, in the source that is open.
    ASSERT_EQ(g_BuildLocations.count(), 2);
    EXPECT_EQ(g_BuildLocations.FileOf(0), Work("PROG.ASM"));
    EXPECT_EQ(g_BuildLocations.Item(0).Line(), 3);
    EXPECT_EQ(g_BuildLocations.Item(1).Line(), 5);
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    // The build shows its first message; F4 and Shift+F4 move between the messages' lines (0-based 2 and 4).
    EXPECT_EQ(view->Model().Caret().line, 2);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(ActiveView()->Model().Caret().line, 4);
    QTest::keyClick(ActiveView(), Qt::Key_F4, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(ActiveView()->Model().Caret().line, 2);
    QTest::keyClick(ActiveView(), Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(ActiveView()->Model().Caret().line, 4);
}

TEST_F(DebugSessionWindow, AFailedCallDepthAnalysisShowsTheCallTree)
{
    WriteFileBytes(program.folder() + "/K7ASM.INI", "[WARNING]\nCALL_CHECK=Enable\n");
    CMEditView* view = StartBuilt("        CHIP    QL3P7077\n        ORG     0\n        JMP     Start\n"
                                  "        ORG     10H\nStart:  JMP     40H\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(g_LastBuildOk, 0);
    ASSERT_NE(g_WorkspaceBar, nullptr);
    ASSERT_EQ(g_CallTreePageIndex, 2);
    EXPECT_EQ(g_WorkspaceBar->CurrentPage(), 2);
}

TEST_F(DebugSessionWindow, AfterStopDebuggingNoPcArrowStaysInTheDisassembly)
{
    CMEditView* view = StartSession();
    ASSERT_NE(view, nullptr);
    // The Disassembly bar shown (Alt+8), then a step: the stop brings the bar to the PC.
    if (!DbgRememberedDisassemblyView() || !DbgRememberedDisassemblyView()->isVisible())
        QTest::keyClick(view, Qt::Key_8, Qt::AltModifier);
    QApplication::processEvents();
    RunKey(ActiveView(), Qt::Key_F11);
    ASSERT_EQ(g_SimCpu.pc, 0x0Au);
    DisView* dis = DbgRememberedDisassemblyView();
    ASSERT_NE(dis, nullptr);
    ASSERT_TRUE(dis->isVisible());
    const auto arrowShown = [dis] {
        const QImage image = dis->viewport()->grab().toImage();
        return k7test::AnyPixel(image, QRect(0, 0, dis->State().marginWidth, image.height()),
                                [](QColor c) { return c == QColor(255, 255, 0); });
    };
    EXPECT_TRUE(arrowShown());
    dis->viewport()->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/dis_pc.png"));
    QAction* stop = k7test::MenuItem(Frame(), kCmdDebugStopDebugging);
    ASSERT_NE(stop, nullptr);
    stop->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_DebugSessionOpen.load() == 0; }, 10000));
    QApplication::processEvents();
    EXPECT_FALSE(arrowShown());
}

TEST_F(DebugSessionWindow, ABreakpointTakenAwayAfterAnEditThatWasNotRebuiltNoLongerStops)
{
    // Loop: NOP (0BH) and the NOP after the call (0DH) get breakpoints.
    constexpr uint32_t kLoop = 0x0B, kAfterCall = 0x0D;
    CMEditView* view = StartSession();
    ASSERT_NE(view, nullptr);
    const int loopLine = LineStarting("Loop:");
    const int afterCallLine = LineStarting("Work:") - 2;
    ASSERT_GT(loopLine, 0);
    for (int line : {loopLine, afterCallLine}) {
        GoToLine(view, line);
        QTest::keyClick(view, Qt::Key_F9);
    }
    RunKey(view, Qt::Key_F5);
    ASSERT_EQ(g_SimCpu.pc, kLoop);
    // A line typed above the loop: the source is newer than the build, and the loop is a line further down.
    view = ActiveView();
    GoToLine(view, loopLine - 1);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "        NOP");
    {
        // F5 asks whether to build again: No runs the program that was built.
        k7test::ScriptedBoxes boxes({kIdNo});
        RunKey(view, Qt::Key_F5);
    }
    ASSERT_EQ(g_SimCpu.pc, kAfterCall);
    RunKey(ActiveView(), Qt::Key_F5);
    ASSERT_EQ(g_SimCpu.pc, kLoop);
    view = ActiveView();
    GoToLine(view, loopLine + 1);
    QTest::keyClick(view, Qt::Key_F9);
    QApplication::processEvents();
    // Each Go passes the loop's line and stops only at the breakpoint that is left.
    for (int i = 0; i < 2; ++i) {
        RunKey(ActiveView(), Qt::Key_F5);
        EXPECT_EQ(g_SimCpu.pc, kAfterCall) << i;
    }
}

// MOV A,#5 (0x2D05), MOV 21H,A (0x1F21), BSET 22H.3 (0x4B22) from 10H: the write and the bit write each leave their
// operand in the ring of recent RAM accesses: the address, and the bit operand as 0x40000000 + (bit << 16) + address.
TEST_F(DebugSessionWindow, StepsRecordTheRamTheyWrite)
{
    CMEditView* view = StartBuilt("        CHIP    QL3P7077\n        ORG     0\n        JMP     Start\n"
                                  "        ORG     10H\nStart:  MOV     A, #5\n        MOV     21H, A\n"
                                  "        BSET    22H.3\n        JMP     Start\n");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(g_LastBuildOk, 1);
    DbgResetTarget();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_DebugSessionOpen.load() == 1 && !g_TargetBusy.load(); }, 10000));
    EXPECT_EQ(DbgRamAccessCount(), 0);
    for (int i = 0; i < 4; ++i)
        RunKey(ActiveView(), Qt::Key_F11);
    EXPECT_EQ(g_SimCpu.pc, 0x13u);
    ASSERT_EQ(DbgRamAccessCount(), 2);
    EXPECT_EQ(DbgRamAccessAt(0), 0x21u);
    EXPECT_EQ(DbgRamAccessAt(1), kSimRingBitBase + (3u << 16) + 0x22u);
}

// A step over a call that takes a while brings up the Run window, which goes again at the stop. The keyboard stays
// with the program's window: the next F11 steps.
TEST_F(DebugSessionWindow, AStepThatBringsUpTheRunWindowLeavesTheKeysToTheProgramsWindow)
{
    // Wait counts 30H down 256 times for each of the 64 rounds in 31H.
    CMEditView* view = StartBuilt("        CHIP    QL3P7077\n        ORG     0\n        JMP     Start\n"
                                  "        ORG     10H\nStart:  CALL    Wait\n        MOV     A, #5\n"
                                  "        MOV     21H, A\n        JMP     Start\n"
                                  "Wait:   CLR     30H\n        MOV     A, #40H\n        MOV     31H, A\n"
                                  "Round:  DECMS   30H\n        JMP     Round\n        DECMS   31H\n"
                                  "        JMP     Round\n        RET\n");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(g_LastBuildOk, 1);
    CRunWindowDlg* runWindow = DbgQtRunWindow().Window();
    ASSERT_NE(runWindow, nullptr);
    struct ShowCount : QObject {
        int shown = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            shown += e->type() == QEvent::Show;
            return false;
        }
    } runWindowShows;
    runWindow->installEventFilter(&runWindowShows);
    DbgResetTarget();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_DebugSessionOpen.load() == 1 && !g_TargetBusy.load(); }, 10000));
    RunKey(ActiveView(), Qt::Key_F11);
    ASSERT_EQ(g_SimCpu.pc, 0x10u);
    // The Run window comes up as soon as a run is not over at once.
    g_DbgRunWindowDelayMs = 0;
    RunKey(ActiveView(), Qt::Key_F10);
    EXPECT_EQ(g_SimCpu.pc, 0x11u);
    EXPECT_GE(runWindowShows.shown, 1);
    EXPECT_FALSE(runWindow->isVisible());
    RunKey(ActiveView(), Qt::Key_F11);
    EXPECT_EQ(g_SimCpu.pc, 0x12u);
    runWindow->removeEventFilter(&runWindowShows);
}

// Sleep mode written to OSCM (bit 3) while the target is stopped halts it in "H-Stop"; a P0 write with a 0 bit
// wakes it: "Stop" again, and OSCM has left sleep mode.
TEST_F(DebugSessionWindow, AP0WriteWakesTheCpuFromHStop)
{
    CMEditView* view = StartSession();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(g_RunState.load(), kRunStopped);
    // P0's pull-ups on: its input pins read 1, so sleep mode is not refused for a pin that would wake it at once.
    DbgWriteTargetValue(kRegP0ur, 0x0F);
    ASSERT_EQ(g_SimRam[kRegP0] & 0x0Fu, 0x0Fu);
    DbgWriteTargetValue(kRegOscm, 0x08);
    ASSERT_EQ(g_RunState.load(), kRunHaltStopped);
    DbgWriteTargetValue(kRegP0, 0x00);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
    EXPECT_EQ(g_SimRam[kRegOscm] & 0x18u, 0u);
}

// The buttons' enable rules are evaluated when the state they read changes: with the idle pass out of the event loop,
// the Reset button opens the session on the simulator and Stop Debugging comes on; Go starts a run that goes on,
// Break comes on and the steps go off; Break stops it and the steps come back; Stop Debugging ends the session.
TEST_F(DebugSessionWindow, TheDebugButtonsFollowTheSessionAndTheRunsWithoutAnIdlePass)
{
    // The program clears no watchdog: with the chip's watchdog on, its overflow ends the Go after 262144 cycles
    // (about 0.3 s), sooner than a loaded machine may take to come back from Go. Off, only Break ends the run.
    const std::string source = std::string(kSource) +
                               "//{{QUELT_CODE_OPTION\n"
                               "        .Code_Option    Watch_Dog       Disable\n"
                               "//}}QUELT_CODE_OPTION\n";
    CMEditView* view = StartBuilt(source.c_str());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(g_LastBuildOk, 1);
    QObject::disconnect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, nullptr,
                        nullptr);
    QAction* reset = k7test::ToolButton(kCmdDebugReset);
    QAction* stop = k7test::ToolButton(kCmdDebugStopDebugging);
    QAction* brk = k7test::ToolButton(kCmdDebugBreak);
    QAction* step = k7test::ToolButton(kCmdDebugStepInto);
    QAction* go = k7test::ToolButton(kCmdDebugGo);
    for (QAction* button : {reset, stop, brk, step, go})
        ASSERT_NE(button, nullptr);
    const auto states = [&] {
        std::string s;
        for (QAction* button : {reset, stop, brk, step, go})
            s += button->isEnabled() ? '1' : '0';
        return s;
    };
    // The run's thread has ended and what it posted to the window is taken (a reset posts its stop).
    const auto stopped = [] {
        if (g_TargetBusy.load() || g_RunRefreshPending.load())
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    };
    // After the build: everything that runs is on; Break and Stop Debugging are off.
    EXPECT_EQ(states(), "10011");

    reset->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_DebugSessionOpen.load() == 1 && stopped(); }, 10000));
    EXPECT_EQ(states(), "11011");

    go->trigger();
    ASSERT_EQ(g_TargetBusy.load(), 1) << "the program loops for ever";
    EXPECT_EQ(states(), "01100");

    brk->trigger();
    ASSERT_TRUE(QTest::qWaitFor(stopped, 10000));
    EXPECT_EQ(states(), "11011");

    stop->trigger();
    EXPECT_EQ(g_DebugSessionOpen.load(), 0);
    EXPECT_EQ(states(), "10011");
}

}  // namespace

