// A build and a debug session in the program's window, through its keys: the assembly status window shows a
// build's counts, and after Stop Debugging the status bar shows the editor's caret again, also after Find Next.
#include <gtest/gtest.h>

#include <QAction>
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
#include "shell/edit_view.h"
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

}  // namespace
