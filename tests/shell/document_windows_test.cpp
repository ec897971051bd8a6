// The document windows of the main window, driven offscreen: the rule that opens a window maximised or not, the
// assembly-view flag, the Window menu's list and its "Windows .." item, the keys for the next window, and the
// Windows dialog's list, enable rules and buttons (with a picture of it under the build folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "editor/edit_document.h"
#include "platform/command_ids.h"
#include "platform/message_box.h"
#include "shell/child_frames.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/editor_windows.h"
#include "shell/main_frame.h"
#include "shell/shell_globals.h"
#include "shell/studio_app.h"
#include "shell/windows_dialog.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

// Four flags go in and the table fixes their precedence. With no active window the answer is
// Maximized even when the frame is marked minimised. A maximised active window also beats that
// mark. Only when an active window exists and is not maximised do the frame's own marks count, and
// with neither mark set the result is Normal.
TEST(ChildFrameShowRule, FirstWindowMaximisedLaterOnesFollowTheActiveOne)
{
    struct Case {
        bool hasActive, activeMax, selfMax, selfMin;
        ChildShow show;
    };
    const Case cases[] = {
        {false, false, false, false, ChildShow::Maximized},  // the first after the last closed
        {false, false, false, true, ChildShow::Maximized},
        {true, true, false, false, ChildShow::Maximized},    // the active one maximised
        {true, true, false, true, ChildShow::Maximized},
        {true, false, true, false, ChildShow::Maximized},    // the frame itself marked maximised
        {true, false, false, true, ChildShow::Minimized},    // the frame marked minimised
        {true, false, false, false, ChildShow::Normal},      // the active one restored or minimised
    };
    // A failing row prints its four flags as digits, so 1001 means an active window that is not
    // maximised and a new frame marked minimised, where Minimized is expected.
    for (const Case& c : cases)
        EXPECT_EQ(ChildFrameShowRule(c.hasActive, c.activeMax, c.selfMax, c.selfMin), c.show)
            << c.hasActive << c.activeMax << c.selfMax << c.selfMin;
}

// The rule takes only a control id and a count, so it is checked here without building a dialog.
TEST(WindowsDialogRules, ButtonsFollowTheNumberSelected)
{
    // at0 to at3 hold the expected state with that many rows selected; 3 stands for the case of
    // more than two.
    struct Case {
        int id;
        bool at0, at1, at2, at3;
    };
    // There are four groups: the list and Ok are on at every count tested, Activate needs exactly
    // one row, Save, Close and Minimize need at least one, and Cascade and the two Tile buttons
    // need at least two.
    const Case cases[] = {
        {kWinDlgList, true, true, true, true},      {kWinDlgOk, true, true, true, true},
        {kWinDlgActivate, false, true, false, false}, {kWinDlgSave, false, true, true, true},
        {kWinDlgClose, false, true, true, true},    {kWinDlgMinimize, false, true, true, true},
        {kWinDlgCascade, false, false, true, true}, {kWinDlgTileHorz, false, false, true, true},
        {kWinDlgTileVert, false, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowsDlgButtonEnabled(c.id, 0), c.at0) << c.id;
        EXPECT_EQ(WindowsDlgButtonEnabled(c.id, 1), c.at1) << c.id;
        EXPECT_EQ(WindowsDlgButtonEnabled(c.id, 2), c.at2) << c.id;
        EXPECT_EQ(WindowsDlgButtonEnabled(c.id, 3), c.at3) << c.id;
    }
}

TEST(WindowsDialog, WithNoWindowTheListIsEmptyAndOnlyOkIsEnabledAndEscapeCloses)
{
    // Qt widgets cannot be built before the application object exists, and this plain TEST has no
    // fixture to provide it, so this call comes before the area and the dialog.
    k7test::QtApp();
    QMdiArea area;
    area.resize(400, 300);
    CWindowsDlg dialog(area);
    EXPECT_EQ(dialog.windowTitle(), "Windows");
    EXPECT_EQ(dialog.List()->count(), 0);
    // The texts are compared character for character, where & marks the mnemonic letter, so a
    // changed label has to be changed here too.
    const std::vector<std::pair<int, const char*>> buttons = {
        {kWinDlgActivate, "&Actvate"},         {kWinDlgOk, "&Ok"},
        {kWinDlgSave, "&Save"},                {kWinDlgClose, "&Close Window(s)"},
        {kWinDlgCascade, "Cascade"},           {kWinDlgTileHorz, "Tile &Horizontaly"},
        {kWinDlgTileVert, "Tile &Verticaly"},  {kWinDlgMinimize, "Minimize"},
    };
    for (const auto& [id, text] : buttons) {
        QPushButton* b = dialog.Button(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->text(), text);
        EXPECT_EQ(b->isEnabled(), id == kWinDlgOk) << text;
    }
    // One label must carry both the text and the buddy link. The buddy is what lets the label's
    // mnemonic, Alt+W, move the focus to the list.
    bool labelled = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labelled |= label->text() == "Select &window:" && label->buddy() == dialog.List();
    EXPECT_TRUE(labelled);

    // show() returns at once, unlike exec(), so the key can be sent from here and the result read
    // straight afterwards.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.show();
    // The key goes to the list rather than to the dialog, as it would when the list has the focus,
    // and must still end the dialog as accepted.
    QTest::keyClick(dialog.List(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Fixture for tests on real document windows. Open() creates them, WindowMenu() refreshes the
// menu, and RunWindowsDialog() uses that menu to bring up the dialog, in which RowOf() and
// ClickRow() find and toggle rows.
class DocumentWindows : public k7test::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        // All three files start with the same bytes; the save test later compares B.ASM with them
        // to see that it was written.
        for (const char* name : {"A.ASM", "B.ASM", "C.ASM"})
            WriteFileBytes(Work(name), "\tNOP\n");
    }
    QMdiArea& Area() { return *Frame().MdiArea(); }
    // Returns whichever window is active after the open. A failed open is only recorded by
    // EXPECT_TRUE, so the result can then be null or an earlier window.
    QMdiSubWindow* Open(const char* name)
    {
        EXPECT_TRUE(EditOpenDocumentWindow(Work(name)));
        QApplication::processEvents();
        QMdiSubWindow* sub = Area().activeSubWindow();
        // The view is given the focus explicitly because g_AsmViewActive is expected to follow it;
        // the second round of events lets that change arrive.
        if (sub && ActiveView())
            ActiveView()->setFocus();
        QApplication::processEvents();
        return sub;
    }
    // The Window menu as it opens.
    QMenu* WindowMenu()
    {
        // The menu is found as the parent of its own "Windows .." action. Emitting aboutToShow
        // runs the refill without a popup on screen. Null comes back if the action is absent or
        // its parent is not a menu.
        QAction* windows = Frame().ActionFor(kCmdWindowsDialog);
        auto* menu = windows ? qobject_cast<QMenu*>(windows->parent()) : nullptr;
        if (menu)
            Q_EMIT menu->aboutToShow();
        return menu;
    }
    // Clicks a row of the dialog's list, as a user toggles its selection.
    static void ClickRow(CWindowsDlg& dialog, int row)
    {
        QListWidget* list = dialog.List();
        // An item view takes mouse events on its viewport, and visualItemRect() gives viewport
        // coordinates, so the two match. Clicking a row that is already selected deselects it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // Rows follow the stacking order, not the order of opening, so tests look a window up instead
    // of assuming its row. The result is -1 when the window is not listed.
    static int RowOf(CWindowsDlg& dialog, QMdiSubWindow* sub)
    {
        for (int row = 0; row < dialog.List()->count(); ++row)
            if (dialog.WindowAt(row) == sub)
                return row;
        return -1;
    }
    // Runs the Windows dialog through its menu item; `inside` acts on it while it is open.
    void RunWindowsDialog(const std::function<void(CWindowsDlg&)>& inside)
    {
        QMenu* menu = WindowMenu();
        ASSERT_NE(menu, nullptr);
        // The action is fetched after WindowMenu(), since refilling the menu may replace its
        // items.
        QAction* windows = Frame().ActionFor(kCmdWindowsDialog);
        ASSERT_TRUE(windows->isEnabled());
        bool seen = false;
        // The answerer has to exist before the trigger below, because the dialog is handled while
        // that trigger is still running.
        k7test::DialogAnswerer answer([&](QWidget* w) {
            auto* dialog = dynamic_cast<CWindowsDlg*>(w);
            // A failed ASSERT leaves only this lambda, not the test, so `seen` is checked
            // separately once the dialog has gone.
            ASSERT_NE(dialog, nullptr);
            seen = true;
            inside(*dialog);
            // Rejects only a dialog that `inside` left open; one that already closed itself keeps
            // its own result.
            if (dialog->isVisible())
                dialog->reject();
        });
        windows->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(seen);
    }
};

TEST_F(DocumentWindows, TheFirstOpensMaximisedLaterOnesFollowTheActiveAndTheFlagFollowsTheFocus)
{
    Start();
    // Cleared first, so that the 1 expected below must come from opening the window.
    g_AsmViewActive = 0;
    QMdiSubWindow* a = Open("A.ASM");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isMaximized());
    EXPECT_EQ(g_AsmViewActive, 1);
    QMdiSubWindow* b = Open("B.ASM");
    EXPECT_TRUE(b->isMaximized());  // the active one was maximised

    b->showMinimized();
    QApplication::processEvents();
    // B is minimised, so there is no maximised window to follow and C opens in the normal state.
    QMdiSubWindow* c = Open("C.ASM");
    EXPECT_FALSE(c->isMaximized());
    EXPECT_FALSE(c->isMinimized());

    // subWindowList() returns a list of its own, so closing windows inside the loop does not
    // disturb the iteration. No document was modified, so each close should succeed.
    for (QMdiSubWindow* sub : Area().subWindowList())
        EXPECT_TRUE(sub->close());
    QApplication::processEvents();
    EXPECT_TRUE(Area().subWindowList().isEmpty());
    EXPECT_EQ(g_AsmViewActive, 0);
    // With the area empty again, the rule for the first window applies once more.
    QMdiSubWindow* again = Open("B.ASM");
    EXPECT_TRUE(again->isMaximized());
    EXPECT_EQ(g_AsmViewActive, 1);
}

TEST_F(DocumentWindows, TheWindowMenuListsTheWindowsAndEndsWithWindowsDots)
{
    Start();
    QMdiSubWindow* a = Open("A.ASM");
    QMenu* menu = WindowMenu();
    ASSERT_NE(menu, nullptr);
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&1 " + a->windowTitle());
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(items[1]->text(), "Windows ..");
    // The literal pins the command's number itself, which a comparison with kCmdWindowsDialog
    // alone would not do.
    EXPECT_EQ(items[1]->data().toInt(), 32868);

    QMdiSubWindow* b = Open("B.ASM");
    QMdiSubWindow* c = Open("C.ASM");
    // The actions are read again after each refill, because pointers from the earlier list may no
    // longer be valid.
    menu = WindowMenu();
    items = menu->actions();
    ASSERT_EQ(items.size(), 4);  // refilled, not added to
    EXPECT_EQ(items[0]->text(), "&1 " + a->windowTitle());
    EXPECT_EQ(items[1]->text(), "&2 " + b->windowTitle());
    EXPECT_EQ(items[2]->text(), "&3 " + c->windowTitle());
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_EQ(items[3]->data().toInt(), kCmdWindowsDialog);

    // Choosing a listed window activates it, also from its icon.
    a->showMinimized();
    QApplication::processEvents();
    // Index 0 is A because the menu numbers windows in the order they were opened, whichever is
    // active.
    WindowMenu()->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Area().activeSubWindow(), a);
    EXPECT_FALSE(a->isMinimized());
}

TEST_F(DocumentWindows, CtrlF6AndCtrlTabGoToAnotherWindow)
{
    Start();
    Open("A.ASM");
    Open("B.ASM");
    EXPECT_TRUE(Frame().UpdateCommand(kCmdNextWindow).enabled);
    // With two windows open, a step in either direction reaches the other one, so the test checks
    // that the window changes and not which way the keys go.
    for (Qt::Key key : {Qt::Key_F6, Qt::Key_Tab}) {
        QMdiSubWindow* before = Area().activeSubWindow();
        ASSERT_NE(ActiveView(), nullptr);
        QTest::keyClick(ActiveView(), key, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_NE(Area().activeSubWindow(), before) << key;
        if (ActiveView())
            ActiveView()->setFocus();
    }
}

TEST_F(DocumentWindows, TheDialogListsInZOrderAndTilesTwoVerticallyMinimisingTheThird)
{
    Start();
    QMdiSubWindow* a = Open("A.ASM");
    QMdiSubWindow* b = Open("B.ASM");
    QMdiSubWindow* c = Open("C.ASM");
    RunWindowsDialog([&](CWindowsDlg& dialog) {
        ASSERT_EQ(dialog.List()->count(), 3);
        EXPECT_EQ(dialog.WindowAt(0), c);  // the topmost first
        EXPECT_EQ(dialog.WindowAt(2), a);
        EXPECT_EQ(dialog.List()->item(0)->text(), c->windowTitle());
        // The active window's row starts out selected. That makes one selected row, enough for
        // Activate but not for tiling.
        EXPECT_TRUE(dialog.List()->item(0)->isSelected());
        EXPECT_TRUE(dialog.Button(kWinDlgActivate)->isEnabled());
        EXPECT_FALSE(dialog.Button(kWinDlgTileVert)->isEnabled());

        ClickRow(dialog, RowOf(dialog, b));
        EXPECT_TRUE(dialog.isVisible());  // two selected: nothing activated yet
        EXPECT_FALSE(dialog.Button(kWinDlgActivate)->isEnabled());
        for (int id : {kWinDlgSave, kWinDlgClose, kWinDlgMinimize, kWinDlgCascade, kWinDlgTileHorz, kWinDlgTileVert})
            EXPECT_TRUE(dialog.Button(id)->isEnabled()) << id;
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/windows_dialog.png")));
        // A selected row is drawn on the highlight colour, the others on the list's own.
        QListWidget* list = dialog.List();
        const QImage rows = list->viewport()->grab().toImage();
        for (int row : {0, 1, 2}) {
            const QRect r = list->visualItemRect(list->item(row));
            const QColor expected = list->item(row)->isSelected() ? list->palette().color(QPalette::Highlight)
                                                                  : list->palette().color(QPalette::Base);
            // The sample lies one pixel in from the row's left edge at mid height, where the
            // background shows as long as no text is drawn there.
            EXPECT_EQ(rows.pixelColor(r.left() + 1, r.center().y()), expected) << row;
        }

        // The dialog stays open after an arranging button, so the three layouts are tried in turn
        // on the same selection of B and C.
        QTest::mouseClick(dialog.Button(kWinDlgTileVert), Qt::LeftButton);
        EXPECT_TRUE(a->isMinimized());
        for (QMdiSubWindow* sub : {b, c})
            EXPECT_FALSE(sub->isMinimized() || sub->isMaximized());
        EXPECT_EQ(b->geometry().top(), c->geometry().top());
        EXPECT_EQ(b->height(), c->height());
        // Which window gets the left half is left open, so the two are sorted by x first.
        const QRect left = b->x() < c->x() ? b->geometry() : c->geometry();
        const QRect right = b->x() < c->x() ? c->geometry() : b->geometry();
        EXPECT_EQ(left.left(), 0);
        // QRect::right() is left + width - 1: a tile 200 wide at 0 has right() 199 and its
        // neighbour starts at 200.
        EXPECT_EQ(left.right() + 1, right.left());  // side by side
        EXPECT_EQ(right.right() + 1, Area().viewport()->width());
        EXPECT_LT(left.bottom(), a->geometry().top());  // above the minimised one

        QTest::mouseClick(dialog.Button(kWinDlgTileHorz), Qt::LeftButton);
        EXPECT_EQ(b->x(), c->x());
        EXPECT_EQ(b->width(), Area().viewport()->width());
        EXPECT_NE(b->y(), c->y());  // stacked

        QTest::mouseClick(dialog.Button(kWinDlgCascade), Qt::LeftButton);
        EXPECT_TRUE(a->isMinimized());
        EXPECT_LT(b->width(), Area().viewport()->width());  // no longer the tiles' full width
        EXPECT_NE(b->x(), c->x());  // each one offset from the one before, down and to the right
        EXPECT_NE(b->y(), c->y());
    });
}

TEST_F(DocumentWindows, OneSelectedRowActivatesItsWindowAndClosesTheDialog)
{
    Start();
    QMdiSubWindow* a = Open("A.ASM");
    Open("B.ASM");
    a->showMinimized();
    QApplication::processEvents();
    RunWindowsDialog([&](CWindowsDlg& dialog) {
        const int active = RowOf(dialog, Area().activeSubWindow());
        // The active window's row was selected on opening, so this click toggles it off. Leaving
        // no row selected must not activate anything.
        ClickRow(dialog, active);  // nothing selected
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.Button(kWinDlgMinimize)->isEnabled());
        // This click leaves exactly one row selected, and that closes the dialog and restores A
        // from its icon.
        ClickRow(dialog, RowOf(dialog, a));
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_EQ(Area().activeSubWindow(), a);
    EXPECT_FALSE(a->isMinimized());
}

TEST_F(DocumentWindows, SaveAsksOnlyModifiedDocumentsAndClosingStopsAtARefusal)
{
    Start();
    QMdiSubWindow* a = Open("A.ASM");
    QMdiSubWindow* b = Open("B.ASM");
    ASSERT_NE(ActiveView(), nullptr);
    // The X is typed before C is opened, so it goes into B and C stays unmodified.
    QTest::keyClicks(ActiveView(), "X");
    ASSERT_TRUE(ActiveView()->Document()->IsModified());
    QMdiSubWindow* c = Open("C.ASM");
    RunWindowsDialog([&](CWindowsDlg& dialog) {
        ClickRow(dialog, RowOf(dialog, b));
        {
            k7test::ScriptedBoxes boxes({kIdYes});
            QTest::mouseClick(dialog.Button(kWinDlgSave), Qt::LeftButton);
            ASSERT_EQ(boxes.boxes.size(), 1u);  // C is not modified: not asked
            EXPECT_NE(boxes.boxes[0].text.find("B.ASM"), std::string::npos);
        }
        EXPECT_NE(ReadFileBytes(Work("B.ASM")), "\tNOP\n");

        // The key is sent to B's own view, since B need not be the active window here. It makes B
        // modified again after the save.
        QTest::keyClicks(qobject_cast<CMEditView*>(b->widget()), "Y");
        ClickRow(dialog, RowOf(dialog, a));
        ClickRow(dialog, RowOf(dialog, b));
        // Clicks toggle, so three selected rows also show that Save left C's row selected and B's
        // not.
        EXPECT_EQ(dialog.List()->selectedItems().size(), 3);
        {
            k7test::ScriptedBoxes boxes({kIdCancel});
            QTest::mouseClick(dialog.Button(kWinDlgClose), Qt::LeftButton);
            // A is unmodified and closes without a question; the single box is B's, and its Cancel
            // ends the closing.
            EXPECT_EQ(boxes.boxes.size(), 1u);
        }
        QApplication::processEvents();
        EXPECT_EQ(dialog.List()->count(), 2);  // A closed, B refused, C never reached
        EXPECT_EQ(RowOf(dialog, a), -1);
        EXPECT_NE(RowOf(dialog, b), -1);
        EXPECT_NE(RowOf(dialog, c), -1);
    });
    // Checked again after the dialog has gone: rejecting it closes no further windows.
    EXPECT_EQ(Area().subWindowList().size(), 2);
}

}  // namespace
