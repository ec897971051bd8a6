// The Output bar and its panes in the main window (offscreen): a failed build leads to its first message, the
// numbered lines lead to their source lines (double click, Enter, Next and Previous Error), and bad messages
// (either separator, any case, a missing file, thousands of them) leave the pane working. Also the Log and Debug
// pages' selection rules, and the wheel over a pane.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "builder/build_commands.h"
#include "builder/build_globals.h"
#include "editor/data_tips.h"
#include "editor/edit_document.h"
#include "editor/location_lists.h"
#include "editor/ui/output_pane.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/editor_windows.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "platform/ui/title_tip.h"
#include "shell_test_support.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> TextsOf(const CLineList& lines)
{
    std::vector<std::string> texts;
    for (const LineRecord& line : lines)
        texts.push_back(line.text.str());
    return texts;
}

class OutputPanes : public k7test::ProgramWindowTest {
protected:
    std::string CopyExample()
    {
        const std::string source = Work("DEMO7077.ASM");
        // The example with the include file it names.
        for (const char* name : {"DEMO7077.ASM", "DEMODEFS.INC"})
            fs::copy_file(std::string(K7_SOURCE_DIR "/examples/") + name, Work(name), fs::copy_options::overwrite_existing);
        return source;
    }
    static int FirstNumberedLine(OutputPaneModel& pane)
    {
        for (int i = 0; i < pane.LineCount(); ++i)
            if (pane.Line(i).number > 0)
                return i;
        return -1;
    }
};

TEST_F(OutputPanes, TheOutputBarHasItsPagesInOrder)
{
    Start();
    QTabWidget* tabs = UiOutputTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 5);
    const char* captions[] = {"Build", "Debug", "Log", "Find in Files 1", "Find in Files 2"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), captions[i]);
    EXPECT_EQ(g_DebugPageIndex, 1);
    EXPECT_EQ(g_LogPageIndex, 2);
    EXPECT_EQ(g_FindPage1Index, 3);
    EXPECT_EQ(g_BuildPane->Model().MaximumEntries(), 255);
    EXPECT_EQ(g_LogPane->Model().TabWidth(), 8);
    EXPECT_EQ(g_DebugPane->Model().MaximumEntries(), 0);
    EXPECT_FALSE(g_LogPane->Model().HasGotoCallback());
    // The pane of each page; every page above Find in Files 1 is Find in Files 2.
    COutputPane* panes[] = {g_BuildPane, g_DebugPane, g_LogPane, g_FindPane1, g_FindPane2};
    for (int i = 0; i < 5; ++i) {
        tabs->setCurrentIndex(i);
        EXPECT_EQ(UiCurrentOutputPane(), panes[i]) << i;
    }
    // View > Output hides and shows the bar.
    EXPECT_TRUE(Frame().UpdateCommand(kCmdViewOutput).checked);
    Frame().ExecuteCommand(kCmdViewOutput);
    EXPECT_FALSE(UiIsOutputBarVisible());
    Frame().ExecuteCommand(kCmdViewOutput);
    EXPECT_TRUE(UiIsOutputBarVisible());
}

TEST_F(OutputPanes, LogTextKeepsTheLogPageOnceAgainstTheDebugPage)
{
    Start();
    UiLogPaneWrite(nullptr);
    EXPECT_EQ(UiOutputTabs()->currentIndex(), g_LogPageIndex);
    UiLogPaneWrite("first\r\n");
    UiLogPaneWrite("second");
    EXPECT_EQ(TextsOf(g_LogPane->Model().Lines()), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(UiSelectDebugPage(), 0);
    EXPECT_EQ(UiOutputTabs()->currentIndex(), g_LogPageIndex);
    EXPECT_EQ(UiSelectDebugPage(), 1);
    EXPECT_EQ(UiOutputTabs()->currentIndex(), g_DebugPageIndex);
    // Text for the Debug pane replaces all of it.
    IdeSendNotifyText(NotifyTarget::DebugPane, kPaneSetText, "a\r\nb");
    EXPECT_EQ(g_DebugPane->Model().LineCount(), 2);
}

TEST_F(OutputPanes, TheWheelScrollsAPaneByLinesAndCtrlLeavesItAlone)
{
    Start();
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    UiLogPaneWrite(text.c_str());
    UiOutputTabs()->setCurrentIndex(g_LogPageIndex);
    QApplication::processEvents();
    COutputPane* pane = g_LogPane;
    ASSERT_TRUE(pane->isVisible());
    pane->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_EQ(pane->RowRect(0).top(), 0);

    const int lines = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    EXPECT_TRUE(k7test::Wheel(pane->viewport(), -120));
    EXPECT_EQ(pane->RowRect(lines).top(), 0);
    EXPECT_EQ(pane->verticalScrollBar()->value(), lines);
    EXPECT_FALSE(k7test::Wheel(pane->viewport(), -120, Qt::ControlModifier));
    EXPECT_EQ(pane->RowRect(lines).top(), 0);
}

TEST_F(OutputPanes, AFailedBuildLeadsToItsFirstMessage)
{
    const std::string source = CopyExample();
    Start({source});
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    // An error typed after the line "Main:" (line 126): line 127 names no instruction.
    int mainLine = -1;
    for (int i = 0; i < view->Model().LineCount(); ++i)
        if (view->Model().Line(i).text.rfind("Main:", 0) == 0)
            mainLine = i;
    ASSERT_GE(mainLine, 0);
    const int errorLine = mainLine + 2;  // 1-based
    view->Model().GotoLine(errorLine);
    for (char c : std::string("        NOSUCHOP A\r"))
        view->Model().TypeChar(static_cast<unsigned char>(c));
    view->Refresh();
    ASSERT_TRUE(view->Document()->DoFileSave());

    g_TargetPath = source;
    ASSERT_TRUE(Frame().ExecuteCommand(kCmdBuildAssembly));
    QApplication::processEvents();
    EXPECT_EQ(g_LastBuildOk, 0);

    OutputPaneModel& pane = g_BuildPane->Model();
    ASSERT_GT(pane.EntryCount(), 0);
    const int first = FirstNumberedLine(pane);
    ASSERT_GE(first, 0);
    // The message of the inserted line; the caret goes to the line the message names.
    const std::string message = pane.Line(first).text.str();
    ASSERT_EQ(message.rfind(source + "(", 0), 0u) << message;
    EXPECT_NE(message.find("Unknown command"), std::string::npos) << message;
    const int reported = std::atoi(message.c_str() + source.size() + 1);
    ASSERT_GT(reported, 0);
    EXPECT_EQ(UiOutputTabs()->currentIndex(), 0);
    // The after-build step went to the first message: the pane's current entry and the editor's caret.
    EXPECT_EQ(pane.CurrentEntryLine(), first);
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Model().Caret().line + 1, reported);
    EXPECT_NE(EditQueryMarker(view->Model().Line(reported - 1), 4) & 1, 0);  // the margin's current-location icon
    EXPECT_TRUE(Frame().grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/build_failed.png")));

    // Lines typed above the message's line: the jump follows the text.
    view->Model().GotoLine(1);
    view->Model().TypeChar('\r');
    view->Model().TypeChar('\r');
    view->Refresh();
    g_BuildPane->setFocus();
    pane.SetCaretLine(first);
    QTest::keyClick(g_BuildPane, Qt::Key_Return);
    view = ActiveView();
    EXPECT_EQ(view->Model().Caret().line + 1, reported + 2);

    // A double click on the message, after the caret went elsewhere.
    view->Model().GotoLine(1);
    QTest::mouseDClick(g_BuildPane->viewport(), Qt::LeftButton, {}, g_BuildPane->RowRect(first).center());
    EXPECT_EQ(ActiveView()->Model().Caret().line + 1, reported + 2);

    // Next Error after the last numbered line, Previous Error on the first: nothing.
    int last = -1;
    for (int i = 0; i < pane.LineCount(); ++i)
        if (pane.Line(i).number > 0)
            last = i;
    pane.ActivateLine(last);
    Frame().ExecuteCommand(kCmdNextError);
    EXPECT_EQ(pane.CurrentEntryLine(), last);
    pane.ActivateLine(first);
    Frame().ExecuteCommand(kCmdPrevError);
    EXPECT_EQ(pane.CurrentEntryLine(), first);
    // Another page forgets the current entry.
    UiOutputTabs()->setCurrentIndex(g_LogPageIndex);
    EXPECT_EQ(pane.CurrentEntryLine(), -1);
}

TEST_F(OutputPanes, BadMessagesLeaveThePaneWorking)
{
    const std::string source = CopyExample();
    Start();
    UiClearBuildPane();
    OutResetBuildList(1);
    // The source named with backslashes and in upper case, a file that is not there, and far more messages than
    // the pane numbers.
    std::string shouted = source;
    std::replace(shouted.begin(), shouted.end(), '/', '\\');
    const std::string::size_type name = shouted.rfind('\\') + 1;
    std::transform(shouted.begin() + static_cast<std::ptrdiff_t>(name), shouted.end(),
                   shouted.begin() + static_cast<std::ptrdiff_t>(name), [](char c) { return static_cast<char>(std::toupper(c)); });
    shouted.replace(name, std::string::npos, "demo7077.asm");
    UiPostBuildLocation("error 1 : one", shouted, 5);
    UiPostBuildLocation("error 2 : gone", Work("GONE.ASM"), 3);
    for (int i = 0; i < 5000; ++i)
        UiPostBuildLocation("warning " + std::to_string(i), i % 2 ? source : "", i + 1);
    OutResetBuildLocations(0);
    OutputPaneModel& pane = g_BuildPane->Model();
    EXPECT_EQ(pane.EntryCount(), 255);
    EXPECT_EQ(g_BuildLocations.count(), 255);
    EXPECT_LE(pane.LineCount(), 2500 + 255 + 2);

    // The first message opens the source whatever its separators and case.
    UiBuildPaneNextLocation();
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Document()->path(), source);
    EXPECT_EQ(view->Model().Caret().line + 1, 5);
    // The missing file: the editor says so, nothing else happens.
    {
        k7test::ScriptedBoxes boxes;
        UiBuildPaneNextLocation();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find("GONE.ASM"), std::string::npos);
    }
    EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 1);
    // And on: the pane still moves and paints.
    UiBuildPaneNextLocation();
    EXPECT_EQ(ActiveView()->Model().Caret().line + 1, 2);
    g_BuildPane->repaint();
}

// The data tip of a word under the mouse, below the word; a key hides it.
TEST_F(OutputPanes, AWordUnderTheMouseShowsItsDataTip)
{
    struct Tips : DataTipSource {
        std::string HoverText(const std::string& word, const std::string&, int line) override
        {
            return word + " = line " + std::to_string(line);
        }
    } tips;
    DataTipSource* before = SetDataTipSource(&tips);
    const std::string source = CopyExample();
    Start({source});
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    int start = -1;
    for (int i = 0; i < view->Model().LineCount(); ++i)
        if (view->Model().Line(i).text.rfind("Start:", 0) == 0)
            start = i;
    ASSERT_GE(start, 0);
    view->Model().GotoLine(start + 1);
    view->Refresh();
    QApplication::processEvents();
    const QPoint over = view->CellRect(2, start).center();
    // The move itself, with no button held (the test program's pointer may be anywhere after earlier tests).
    QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(view->viewport()->mapToGlobal(over)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    CTitleTip* tip = UiTitleTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Lines(), (std::vector<std::string>{"Start = line " + std::to_string(start + 1)}));
    const QRect wordEnd = view->CellRect(5, start);  // the word stops before the colon
    EXPECT_EQ(tip->pos(), view->viewport()->mapToGlobal(QPoint(wordEnd.left(), wordEnd.bottom() + 1 + view->LineHeight() / 2)));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_FALSE(tip->isVisible());
    SetDataTipSource(before);
}

}  // namespace
