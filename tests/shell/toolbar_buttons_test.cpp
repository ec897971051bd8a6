// The Standard and Edit toolbars' buttons and the "OVR" pane follow the state their rules read as it changes: an
// editor view's selection, undo and redo history and typing over, the clipboard, and the view that takes the
// commands. The idle pass is taken out of the event loop once the program has started.
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <string>

#include "editor/edit_view_model.h"
#include "editor/ui/edit_view.h"
#include "platform/command_ids.h"
#include "shell/bar_layout_files.h"
#include "shell/main_frame.h"
#include "shell/status_panes.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

class ToolbarButtons : public k7test::ProgramWindowTest {
protected:
    void TearDown() override
    {
        g_EditOverwriteMode = 0;
        k7test::ProgramWindowTest::TearDown();
        g_BarMode = 0;  // the next program starts from no mode, as the first one did
    }
    // Opens A.ASM, written first unless the test wrote its own.
    void StartWithSource(bool write = true)
    {
        if (write)
            WriteFileBytes(Work("A.ASM"), "\tNOP\n\tNOP\n");
        Start({Work("A.ASM")});
        QObject::disconnect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, nullptr,
                            nullptr);
        ASSERT_NE(ActiveView(), nullptr);
        ActiveView()->setFocus();
    }
    // The button of a command (each of these is on one toolbar only).
    QAction* Button(int command)
    {
        QAction* action = k7test::ToolButton(command);
        if (action)
            return action;
        ADD_FAILURE() << "no button " << command;
        static QAction none;
        return &none;
    }
    // The enabled buttons among Cut, Copy, Paste, Undo and Redo, by their first letters ("C" Cut, "c" Copy).
    std::string EditButtons()
    {
        std::string on;
        for (auto [command, letter] : {std::pair{kEditCmdCut, 'C'}, std::pair{kEditCmdCopy, 'c'},
                                       std::pair{kEditCmdPaste, 'P'}, std::pair{kEditCmdUndo, 'U'},
                                       std::pair{kEditCmdRedo, 'R'}})
            if (Button(command)->isEnabled())
                on += letter;
        return on;
    }
};

TEST_F(ToolbarButtons, TheEditButtonsFollowTheSelectionTheHistoryAndTheClipboard)
{
    QApplication::clipboard()->clear();
    StartWithSource();
    CMEditView* view = ActiveView();
    // A document without selection or history, and nothing to paste.
    EXPECT_EQ(EditButtons(), "");
    EXPECT_TRUE(Button(kCmdFileOpen)->isEnabled());
    EXPECT_TRUE(Button(kEditCmdToggleBookmark)->isEnabled());

    struct Step {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* buttons;
    };
    const Step steps[] = {
        {"a selection", Qt::Key_Right, Qt::ShiftModifier, "Cc"},
        {"the selection gone", Qt::Key_Right, Qt::NoModifier, ""},
        {"a typed character", Qt::Key_X, Qt::NoModifier, "U"},
        {"a selection with history", Qt::Key_Left, Qt::ShiftModifier, "CcU"},
        {"copied", Qt::Key_C, Qt::ControlModifier, "CcPU"},
        {"undone (the selection goes with it)", Qt::Key_Z, Qt::ControlModifier, "PR"},
    };
    for (const Step& s : steps) {
        QTest::keyClick(view, s.key, s.modifiers);
        EXPECT_EQ(EditButtons(), s.buttons) << s.what;
    }

    // The buttons themselves: Redo puts the typed "x" back, Undo becomes possible again.
    Button(kEditCmdRedo)->trigger();
    EXPECT_NE(k7test::DocumentTexts(*view->Document()).front().find('x'), std::string::npos);
    EXPECT_TRUE(Button(kEditCmdUndo)->isEnabled());
    EXPECT_FALSE(Button(kEditCmdRedo)->isEnabled());

    // The clipboard emptied and filled from outside the program.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(Button(kEditCmdPaste)->isEnabled());
    QApplication::clipboard()->setText("NOP");
    EXPECT_TRUE(Button(kEditCmdPaste)->isEnabled());
}

TEST_F(ToolbarButtons, EachEditAndBookmarkButtonRunsItsOwnCommand)
{
    QApplication::clipboard()->clear();
    WriteFileBytes(Work("A.ASM"), "\tNOP\n\tRET\n\tJMP A\n\tCLR A\n");
    StartWithSource(false);
    CMEditView* view = ActiveView();
    const auto firstLine = [&] { return k7test::DocumentTexts(*view->Document()).front(); };
    const auto line = [&] { return view->Model().Caret().line; };

    // The clipboard's buttons and the history's, each on the first line selected.
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    Button(kEditCmdCopy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "\tNOP\n");
    EXPECT_EQ(firstLine(), "\tNOP");
    Button(kEditCmdCut)->trigger();
    EXPECT_EQ(firstLine(), "\tRET");
    Button(kEditCmdUndo)->trigger();
    EXPECT_EQ(firstLine(), "\tNOP");
    Button(kEditCmdRedo)->trigger();
    EXPECT_EQ(firstLine(), "\tRET");
    Button(kEditCmdPaste)->trigger();
    EXPECT_EQ(firstLine(), "\tNOP");
    ASSERT_EQ(line(), 1);

    // The bookmarks: lines 1 and 3 marked, then visited from line 2 forward and back, then cleared.
    Button(kEditCmdToggleBookmark)->trigger();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    Button(kEditCmdToggleBookmark)->trigger();
    QTest::keyClick(view, Qt::Key_Up);
    ASSERT_EQ(line(), 2);
    Button(kEditCmdNextBookmark)->trigger();
    EXPECT_EQ(line(), 3);
    Button(kEditCmdPrevBookmark)->trigger();
    EXPECT_EQ(line(), 1);
    Button(kEditCmdClearBookmarks)->trigger();
    Button(kEditCmdNextBookmark)->trigger();
    EXPECT_EQ(line(), 1);
}

TEST_F(ToolbarButtons, TheButtonsFollowTheDocumentWindowThatTakesTheCommands)
{
    QApplication::clipboard()->setText("NOP");
    StartWithSource();
    EXPECT_TRUE(Button(kEditCmdPaste)->isEnabled());
    EXPECT_TRUE(Button(kEditCmdNextBookmark)->isEnabled());

    // The last document window closed: the editor's commands have nobody to go to.
    Frame().MdiArea()->closeAllSubWindows();
    ASSERT_EQ(ActiveView(), nullptr);
    EXPECT_FALSE(Button(kEditCmdPaste)->isEnabled());
    EXPECT_FALSE(Button(kEditCmdNextBookmark)->isEnabled());
    EXPECT_FALSE(Button(kEditCmdToggleBookmark)->isEnabled());
    EXPECT_TRUE(Button(kCmdFileNew)->isEnabled());

    // A new document through the New button: its view takes the commands and is watched from then on.
    Button(kCmdFileNew)->trigger();
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Button(kEditCmdPaste)->isEnabled());
    EXPECT_TRUE(Button(kEditCmdToggleBookmark)->isEnabled());
    EXPECT_FALSE(Button(kEditCmdUndo)->isEnabled());
    QTest::keyClicks(view, "AB");
    EXPECT_TRUE(Button(kEditCmdUndo)->isEnabled());
}

TEST_F(ToolbarButtons, TheOverwritePaneFollowsTheInsertKey)
{
    StartWithSource();
    EXPECT_EQ(Frame().PaneText(kPaneOverwrite), "");
    QTest::keyClick(ActiveView(), Qt::Key_Insert);
    EXPECT_EQ(Frame().PaneText(kPaneOverwrite), "OVR");
    QTest::keyClick(ActiveView(), Qt::Key_Insert);
    EXPECT_EQ(Frame().PaneText(kPaneOverwrite), "");
}

}  // namespace
