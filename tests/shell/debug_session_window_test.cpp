// A build and a debug session in the program's window, through its keys: the assembly status window shows a
// build's counts, a breakpoint removed after an edit that was not built yet leaves the image (and a saved edit
// moves the image's lines with it), and after Stop Debugging the Disassembly bar shows no execution point and the
// status bar shows the editor's caret again, also after Find Next.
#include <gtest/gtest.h>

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
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "shell/disassembly_view.h"
#include "shell/edit_view.h"
#include "shell/main_frame.h"
#include "shell/status_panes.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

// Line numbers of the source below.
constexpr int kLineStart = 7;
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
    "        CALL    Sub\n"
    "        NOP\n"
    "        JMP     Loop\n"
    "Sub:    NOP\n"
    "        RET\n";

class DebugSessionWindow : public k7test::ProgramWindowTest {
protected:
    void TearDown() override
    {
        if (app && g_DebugSessionOpen.load() && ActiveView())
            QTest::keyClick(ActiveView(), Qt::Key_F5, Qt::ShiftModifier);
        g_DebugSessionOpen = 0;
        ProgramWindowTest::TearDown();
    }
    // The program started on a source of the test, built with F7; the view has the focus.
    CMEditView* StartBuilt(const char* text)
    {
        WriteFileBytes(Work("PROG.ASM"), text);
        Start({Work("PROG.ASM")});
        CMEditView* view = ActiveView();
        if (!view)
            return nullptr;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_F7);
        QApplication::processEvents();
        return view;
    }
    // The program started on the source of the tests, built with F7 and with its session opened by F11 (on the
    // simulator); the view of the source, or null (with a failure) when a step did not come about.
    CMEditView* StartSession()
    {
        CMEditView* view = StartBuilt(kSource);
        EXPECT_NE(view, nullptr);
        if (!view || g_LastBuildOk != 1)
            return nullptr;
        QTest::keyClick(view, Qt::Key_F11);
        QApplication::processEvents();
        EXPECT_EQ(g_DebugSessionOpen.load(), 1);
        return g_DebugSessionOpen.load() ? ActiveView() : nullptr;
    }
    // F9 on a line of the view.
    void ToggleAt(CMEditView* view, int line)
    {
        GoToLine(view, line);
        QTest::keyClick(view, Qt::Key_F9);
    }
    void GoToLine(CMEditView* view, int line)
    {
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 1; i < line; ++i)
            QTest::keyClick(view, Qt::Key_Down);
        QApplication::processEvents();
    }
    // The first address whose record carries the line of the build's first file.
    static int AddressOfLine(int line)
    {
        for (uint32_t a = 0; a < 0x100; ++a)
            if (g_SourceRecords[a].line == static_cast<uint32_t>(line) && g_SourceRecords[a].file == 0)
                return static_cast<int>(a);
        return -1;
    }
    DisView* DisassemblyView() { return Frame().findChild<DisView*>(); }
    static bool HasArrow(const QImage& image, int marginWidth)
    {
        return k7test::AnyPixel(image, QRect(0, 0, marginWidth, image.height()), [](QColor c) {
            return c.red() > 200 && c.green() > 200 && c.blue() < 80;
        });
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
    // Each message became a location of the Build pane's list, marked in the open source.
    EXPECT_EQ(g_BuildLocations.count(), 2);
    EXPECT_TRUE(status->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/build_status.png")));
    // Its button hides it; a build without messages leaves it hidden.
    QTest::mouseClick(status->Button(), Qt::LeftButton);
    EXPECT_FALSE(status->isVisible());
    WriteFileBytes(Work("GOOD.ASM"), kSource);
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

TEST_F(DebugSessionWindow, ABreakpointRemovedAfterAnUnbuiltEditLeavesTheImage)
{
    CMEditView* view = StartSession();
    ASSERT_NE(view, nullptr);
    const int call = AddressOfLine(kLineCall);
    ASSERT_GE(call, 0);
    ASSERT_EQ(g_SourceRecords[call].state, 3);
    ToggleAt(view, kLineCall);
    ASSERT_GT(g_SourceRecords[call].state, 3) << "F9 marks the line's code";

    // An edit on another line, not built: F9 on the breakpoint's line takes it away, from the image as well.
    GoToLine(view, kLineStart);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, " ");
    ASSERT_TRUE(view->Document()->IsModified());
    ToggleAt(view, kLineCall);
    EXPECT_EQ(g_SourceRecords[call].state, 3);
}

TEST_F(DebugSessionWindow, ASavedEditMovesTheImagesLinesWithTheBreakpoint)
{
    CMEditView* view = StartSession();
    ASSERT_NE(view, nullptr);
    const int call = AddressOfLine(kLineCall);
    ASSERT_GE(call, 0);
    ToggleAt(view, kLineCall);
    ASSERT_GT(g_SourceRecords[call].state, 3);

    // A line inserted above and saved, not built: the image's lines move with the source, and F9 on the
    // breakpoint's moved line takes its mark away.
    GoToLine(view, kLineStart);
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(view->Document()->IsModified());
    EXPECT_EQ(g_SourceRecords[call].line, static_cast<uint32_t>(kLineCall + 1));
    ToggleAt(view, kLineCall + 1);
    EXPECT_EQ(g_SourceRecords[call].state, 3);
}

TEST_F(DebugSessionWindow, AfterStopDebuggingNoArrowAndTheEditorsCaretInTheStatusBar)
{
    CMEditView* view = StartSession();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_8, Qt::AltModifier);
    QApplication::processEvents();
    DisView* listing = DisassemblyView();
    ASSERT_NE(listing, nullptr);
    ASSERT_TRUE(listing->isVisible());
    const int margin = listing->State().marginWidth;
    EXPECT_TRUE(HasArrow(listing->viewport()->grab().toImage(), margin)) << "the PC's row during the session";

    view = ActiveView();
    view->setFocus();
    GoToLine(view, kLineCall);
    QTest::keyClick(view, Qt::Key_F5, Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_EQ(g_DebugSessionOpen.load(), 0);
    if (listing->isVisible())
        EXPECT_FALSE(HasArrow(listing->viewport()->grab().toImage(), margin));
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Frame().PaneText(kPaneCaret), CaretPaneText(0, kLineCall - 1));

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
    ASSERT_EQ(view->Model().Caret().line, 12);
    EXPECT_EQ(Frame().PaneText(kPaneCaret), CaretPaneText(view->Model().Caret().column, 12));
}

}  // namespace
