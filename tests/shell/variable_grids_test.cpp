// The variable and watch grids on a program built by the build driver, offscreen: what a page paints with and
// without a session, names typed into the trailing row, the in-place edits' keys, the value limit, the keys of
// the grid (Enter, Insert, Delete, End, C without Ctrl), the clipboard commands through their actions and keys,
// the context menu, the format column, opening and closing a register's bits, the splitter, a drop of a name,
// the layout state, and pictures of the three bars during a session on the bundled example.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>

#include "debugger/built_program_fixture.h"
#include "debugger/watch_list_fixture.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "debugger/ui/auto_view.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/watch_lists.h"
#include "platform/archive.h"
#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "debugger/ui/debug_bars.h"
#include "shell/bar_layout_files.h"
#include "shell/dock_bars.h"
#include "shell_test_support.h"

namespace {

class GridTest : public WatchListFixture {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        StartSession("GRID.ASM");
        ClearRunSnapshot();
    }
    void TearDown() override
    {
        views_.clear();
        WatchListFixture::TearDown();
    }

    // A grid of a page kind shown offscreen, 420 x 220, with the focus.
    AutoView* Show(int kind)
    {
        views_.emplace_back(DbgCreateGridPage(kind));
        AutoView* view = views_.back().get();
        view->resize(420, 220);
        view->show();
        QApplication::setActiveWindow(view);
        view->setFocus();
        QApplication::processEvents();
        view->RefreshRows();
        return view;
    }
    int H(AutoView* v) const { return v->View().lineHeight; }
    // The middle of a row's name and value cells (the row as the list counts it).
    QPoint NameCell(AutoView* v, int row) { return {v->Grid().nameWidth - 8, v->RowRect(row).center().y()}; }
    QPoint ValueCell(AutoView* v, int row) { return {v->Grid().nameWidth + v->Grid().formatWidth + 30, v->RowRect(row).center().y()}; }
    void Click(AutoView* v, QPoint at) { QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at); }
    CInPlaceEdit* Edit(AutoView* v) { return DbgOpenInPlaceEdit(v->viewport()); }
    std::string CellText(AutoView* v, int row)
    {
        bool changed = false;
        return v->Grid().ValueCell(row, &changed);
    }

    std::vector<std::unique_ptr<AutoView>> views_;
};

TEST_F(GridTest, NothingIsPaintedWithoutASession)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    const QColor base = v->palette().color(QPalette::Base);
    g_DebugSessionOpen = 0;
    for (QWidget* part : {v->viewport(), static_cast<QWidget*>(v->horizontalHeader())}) {
        QImage blank = part->grab().toImage();
        EXPECT_FALSE(k7test::AnyPixel(blank, blank.rect(), [&](QColor c) { return c != base; }));
    }
    g_DebugSessionOpen = 1;
    for (QWidget* part : {v->viewport(), static_cast<QWidget*>(v->horizontalHeader())}) {
        QImage shown = part->grab().toImage();
        EXPECT_TRUE(k7test::AnyPixel(shown, shown.rect(), [&](QColor c) { return c != base; }));
    }
}

// The debugger's pages are filled while their bars are still hidden: shown, a page has its rows and its widths.
TEST_F(GridTest, APageFilledBeforeItIsFirstShownShowsItsRowsAndWidths)
{
    views_.emplace_back(DbgCreateGridPage(4));
    AutoView* v = views_.back().get();
    v->resize(420, 220);
    for (const char* name : {"count", "ticks", "flags"})
        v->AppendVariable(name);
    v->Grid().nameWidth = 9 * v->View().charWidth;
    v->ApplyColumnWidths();
    v->show();
    QApplication::processEvents();
    EXPECT_EQ(v->model()->rowCount(), 4);  // and the empty row
    EXPECT_EQ(v->horizontalHeader()->sectionSize(0), 9 * v->View().charWidth);
    EXPECT_EQ(v->rowAt(v->RowRect(2).center().y()), 2);
    EXPECT_EQ(v->model()->index(1, 0).data().toString(), "ticks");
}

TEST_F(GridTest, NameTypedIntoTheTrailingRowAndItsValue)
{
    AutoView* v = Show(4);
    Click(v, NameCell(v, 0));  // the trailing row is the current row: a name edit opens
    CInPlaceEdit* edit = Edit(v);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "");
    QTest::keyClicks(edit, "count");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count"}));
    EXPECT_EQ(g_WatchDirty[0], 2);
    EXPECT_EQ(v->View().rowCount, 1);
    EXPECT_EQ(v->EditState(), 0);
    g_SimRam[0x23] = 0x2A;
    EXPECT_EQ(CellText(v, 0), " 0x2A");

    // An unknown name stays, painting the error text with the name typed.
    v->AppendVariable("Nope");
    EXPECT_EQ(CellText(v, 1), " Error: symbol \"Nope\" not found");
}

TEST_F(GridTest, EscRestoresTheNameAndTabCommits)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    v->View().currentRow = 0;
    QTest::keyClick(v, Qt::Key_Return);  // a top-level row without children: its name edit
    CInPlaceEdit* edit = Edit(v);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "count");
    EXPECT_EQ(edit->selectedText().toStdString(), "count");
    QTest::keyClicks(edit, "buf");
    QTest::keyClick(edit, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count"}));
    QTest::keyClick(v, Qt::Key_Return);
    edit = Edit(v);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "buf[1]");
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"buf[1]"}));
}

TEST_F(GridTest, ValueEditKeepsTheTargetForTextAtOrAboveTheLimit)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    v->View().currentRow = 0;
    g_SimRam[0x23] = 5;
    struct Case {
        const char* typed;
        uint32_t stored;
    } cases[] = {
        {"300", 5},      // hexadecimal by default: 0x300, above the 8-bit limit
        {"zz", 5},       // not a number
        {"100", 5},      // 0x100: at the limit (256), dropped
        {"7F", 0x7F},
        {"0x10", 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Click(v, ValueCell(v, 0));
        CInPlaceEdit* edit = Edit(v);
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(g_SimRam[0x23] & 0xFF, c.stored);
    }
    // In decimal display the edit starts with the decimal text.
    v->DecDisplayAction()->trigger();
    Click(v, ValueCell(v, 0));
    CInPlaceEdit* edit = Edit(v);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "16");
    QTest::keyClicks(edit, "255");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g_SimRam[0x23] & 0xFF, 255u);
    EXPECT_EQ(CellText(v, 0), " 255");
}

TEST_F(GridTest, InsertDeleteEndAndLettersWithoutCtrl)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    v->AppendVariable("buf");
    v->View().currentRow = 0;
    QTest::keyClick(v, Qt::Key_End);
    EXPECT_EQ(v->View().currentRow, 1);  // the last entry, not the trailing row
    QTest::keyClick(v, Qt::Key_Insert);
    CInPlaceEdit* edit = Edit(v);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "buf[2]");
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count", "buf[2]", "buf"}));
    QApplication::clipboard()->setText("unchanged");
    QTest::keyClick(v, Qt::Key_C);
    QTest::keyClick(v, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "unchanged");
    EXPECT_EQ(g_WatchNames[0].size(), 3u);
    v->View().currentRow = 0;
    QTest::keyClick(v, Qt::Key_Delete);
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"buf[2]", "buf"}));
    EXPECT_EQ(g_WatchDirty[0], 2);
}

TEST_F(GridTest, ClipboardCommandsThroughTheirActionsAndKeys)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    v->View().currentRow = 1;  // the trailing row: nothing to copy or cut
    v->UpdateCommandRules();
    EXPECT_FALSE(v->CopyAction()->isEnabled());
    EXPECT_FALSE(v->CutAction()->isEnabled());
    EXPECT_EQ(v->CopyAction()->data().toInt(), 57634);
    EXPECT_EQ(v->CutAction()->data().toInt(), 57635);
    EXPECT_EQ(v->PasteAction()->data().toInt(), 57637);
    EXPECT_EQ(v->CopyAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(v->CutAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(v->PasteAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    QApplication::clipboard()->setText("buf");
    v->UpdateCommandRules();
    EXPECT_TRUE(v->PasteAction()->isEnabled());
    QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count", "buf"}));
    v->View().currentRow = 0;
    QTest::keyClick(v, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "count");
    QTest::keyClick(v, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"buf"}));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "count");

    // A page without a trailing row: copy only.
    AutoView* all = Show(12);
    g_IoAllItems = {DbgResolveWatchName("PFLAG")};
    g_IoAllNames = {"PFLAG"};
    all->RefreshRows();
    all->View().currentRow = 0;
    all->UpdateCommandRules();
    EXPECT_TRUE(all->CopyAction()->isEnabled());
    EXPECT_FALSE(all->CutAction()->isEnabled());
    EXPECT_FALSE(all->PasteAction()->isEnabled());
    g_IoAllItems.clear();
    g_IoAllNames.clear();
}

TEST_F(GridTest, ContextMenusAndPageFormats)
{
    struct Case {
        int kind;
        std::vector<std::string> items;
        std::vector<int> ids;
    } cases[] = {
        {4, {"Hex. Display", "Dec. Display", "ASCLL Display", "", "Docking View", "Hide"},
         {32910, 32911, 32912, 0, 32901, 32902}},
        {0, {"Hex. Display", "Dec. Display", "ASCLL Display", "", "Docking View", "Hide"},
         {32910, 32911, 32912, 0, 32901, 32902}},
        {8, {"Reset to default", "Docking View", "Hide"}, {32918, 32901, 32902}},
        {12, {"Docking View", "Hide"}, {32901, 32902}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        AutoView* v = Show(c.kind);
        std::unique_ptr<QMenu> menu(v->CreateContextMenu(nullptr));
        std::vector<std::string> texts;
        std::vector<int> ids;
        for (QAction* a : menu->actions()) {
            texts.push_back(a->isSeparator() ? "" : a->text().toStdString());
            ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
        }
        EXPECT_EQ(texts, c.items);
        EXPECT_EQ(ids, c.ids);
    }
    AutoView* v = Show(4);
    v->AppendVariable("count");
    g_SimRam[0x23] = 0x41;
    std::unique_ptr<QMenu> menu(v->CreateContextMenu(nullptr));
    menu->actions()[2]->trigger();  // ASCLL Display
    EXPECT_EQ(v->Grid().pageFormat, 3);
    EXPECT_EQ(CellText(v, 0), " 'A'");
    menu.reset(v->CreateContextMenu(nullptr));
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    menu->actions()[1]->trigger();
    EXPECT_EQ(CellText(v, 0), " 65");
}

TEST_F(GridTest, DockingViewAndHideActOnTheGridsOwnBar)
{
    const DebugViewHooks before = DbgViewHooks();
    std::vector<int> hidden;
    std::vector<QWidget*> toggled;
    bool docked = true;
    DbgViewHooks().isDocked = [&](QWidget*) { return docked; };
    DbgViewHooks().toggleDocking = [&](QWidget* view) { toggled.push_back(view); };
    DbgViewHooks().hideBar = [&](int bar) { hidden.push_back(bar); };
    const struct {
        int kind;
        int bar;
    } cases[] = {{0, kBarVariable}, {4, kBarWatch}, {8, kBarRegister}, {12, kBarRegister}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        AutoView* v = Show(c.kind);
        docked = c.kind != 4;
        std::unique_ptr<QMenu> menu(v->CreateContextMenu(nullptr));
        const QList<QAction*> actions = menu->actions();
        ASSERT_GE(actions.size(), 2);
        QAction* docking = actions[actions.size() - 2];
        QAction* hide = actions.back();
        EXPECT_EQ(docking->data().toInt(), kCmdBarDockingView);
        EXPECT_EQ(hide->data().toInt(), kCmdBarHide);
        EXPECT_TRUE(docking->isCheckable());
        EXPECT_EQ(docking->isChecked(), docked);
        toggled.clear();
        hidden.clear();
        docking->trigger();
        EXPECT_EQ(toggled, std::vector<QWidget*>{v});
        hide->trigger();
        EXPECT_EQ(hidden, std::vector<int>{c.bar});
    }
    DbgViewHooks() = before;
}

TEST_F(GridTest, RegisterPageFormatColumnAndBits)
{
    g_RegisterLayout = "count PFLAG\x01";
    g_RegisterRebuild = 1;
    DbgRebuildRegisterItems();
    AutoView* v = Show(8);
    ASSERT_EQ(v->View().rowCount, 2);
    v->View().currentRow = 0;
    const QPoint format(v->Grid().nameWidth + v->Grid().formatWidth / 2, v->RowRect(0).center().y());
    std::vector<int> formats;
    for (int i = 0; i < 4; ++i) {
        Click(v, format);
        formats.push_back(g_RegisterItems[0].GetFormat());
    }
    EXPECT_EQ(formats, (std::vector<int>{kWfDecimal, kWfBinary, kWfChar, kWfHex}));
    EXPECT_EQ(g_RegisterDirty, 2);

    // PFLAG has its bits under it: Enter opens and closes them.
    v->View().currentRow = 1;
    ASSERT_TRUE(IsParentKind(g_RegisterItems[1].GetKind()));
    QTest::keyClick(v, Qt::Key_Return);
    ASSERT_GT(g_RegisterItems.size(), 2u);
    EXPECT_EQ(g_RegisterItems[2].depth, 1);
    EXPECT_EQ(v->View().rowCount, static_cast<int>(g_RegisterItems.size()));
    // The rows counted again keep the columns where they were.
    EXPECT_EQ(v->columnWidth(0), v->Grid().nameWidth);
    EXPECT_EQ(v->columnWidth(1), v->Grid().formatWidth);
    EXPECT_FALSE(v->isColumnHidden(1));
    // A bit row keeps its format; the layout saved from the grid names only the entries.
    v->View().currentRow = 2;
    const int bitFormat = g_RegisterItems[2].GetFormat();
    Click(v, QPoint(format.x(), v->RowRect(2).center().y()));
    EXPECT_EQ(g_RegisterItems[2].GetFormat(), bitFormat);
    v->View().currentRow = 1;
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(g_RegisterItems.size(), 2u);

    // "Reset to default" through the menu.
    std::unique_ptr<QMenu> menu(v->CreateContextMenu(nullptr));
    menu->actions()[0]->trigger();
    EXPECT_EQ(g_RegisterLayout, kDefaultRegisterLayout);
    EXPECT_EQ(v->View().rowCount, static_cast<int>(g_RegisterItems.size()));
}

TEST_F(GridTest, AnArrayOpensAndAStopThatDropsItsRowsRecountsThePage)
{
    AutoView* v = Show(4);
    v->AppendVariable("buf");
    v->View().currentRow = 0;
    QTest::keyClick(v, Qt::Key_Return);  // the array's three elements open under it
    EXPECT_EQ(v->View().rowCount, 4);
    EXPECT_EQ(v->Grid().RowName(1), "buf[0]");
    EXPECT_EQ(g_WatchItems[0][3].depth, 1);
    g_WatchNames[0][0] = "count";
    DbgRefreshWatchEntries();
    v->viewport()->repaint();
    EXPECT_EQ(v->View().rowCount, 1);
}

TEST_F(GridTest, SplitterDragKeepsTheNameColumnInTheWindow)
{
    AutoView* v = Show(4);
    QWidget* header = v->horizontalHeader()->viewport();
    const int h = H(v);
    // A press on the header ends an open edit, taking its text.
    Click(v, NameCell(v, 0));
    CInPlaceEdit* edit = Edit(v);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "count");
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, h / 2));
    EXPECT_EQ(Edit(v), nullptr);
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"count"}));
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(81, h / 2));
    QTest::mouseMove(header, QPoint(151, h / 2));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(151, h / 2));
    EXPECT_EQ(v->Grid().nameWidth, 150);
    EXPECT_EQ(v->columnWidth(0), 150);
    EXPECT_EQ(v->columnViewportPosition(2), 150);  // the values start where the names end
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(150, h / 2));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(-40, h / 2));
    EXPECT_EQ(v->Grid().nameWidth, v->View().charWidth);
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(v->Grid().nameWidth, h / 2));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(5000, h / 2));
    EXPECT_EQ(v->Grid().nameWidth, v->viewport()->width() - 5);
    // Left of the band the header takes no drag.
    const int kept = v->Grid().nameWidth;
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(kept / 2, h / 2));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(kept / 2 + 40, h / 2));
    EXPECT_EQ(v->Grid().nameWidth, kept);
    // On a register page the band goes on over the format column.
    AutoView* reg = Show(8);
    QWidget* regHeader = reg->horizontalHeader()->viewport();
    const int edge = reg->Grid().nameWidth + reg->Grid().formatWidth;
    QTest::mousePress(regHeader, Qt::LeftButton, {}, QPoint(edge, h / 2));
    QTest::mouseRelease(regHeader, Qt::LeftButton, {}, QPoint(edge + 20, h / 2));
    EXPECT_EQ(reg->Grid().nameWidth, 100);
}

TEST_F(GridTest, ALongWatchScrollsByKeysMouseAndWheelWithoutWidgetsPerCell)
{
    // 65,536 ROM words on Watch 1.
    for (int i = 0; i < 65536; ++i) {
        WatchItem item;
        item.SetKind(kWiAddress);
        item.target = TargetAddressOf(kSpaceRomWord, static_cast<uint32_t>(i));
        g_WatchItems[0].push_back(item);
        g_WatchNames[0].push_back("ROM" + std::to_string(i));
    }
    AutoView* v = Show(4);
    ASSERT_EQ(v->View().rowCount, 65536);
    EXPECT_EQ(v->model()->rowCount(), 65537);  // and the empty row
    const int page = v->viewport()->height() / v->RowPitch();
    ASSERT_GT(page, 2);
    struct Step {
        Qt::Key key;
        int current, top;
    } steps[] = {
        {Qt::Key_Down, 1, 0},
        {Qt::Key_PageDown, 1 + page, page},
        {Qt::Key_End, 65535, 65536 - page},  // the last entry, not the empty row
        {Qt::Key_Down, 65535, 65536 - page},
        {Qt::Key_Up, 65534, 65536 - page},
        {Qt::Key_Home, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        QTest::keyClick(v, s.key);
        EXPECT_EQ(v->View().currentRow, s.current);
        EXPECT_EQ(v->TopRow(), s.top);
        EXPECT_EQ(v->rowAt(0), s.top);  // the row painted first
    }
    // The wheel moves the rows, a click takes the row under it.
    QWheelEvent wheel(QPointF(50, 30), v->viewport()->mapToGlobal(QPointF(50, 30)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v->viewport(), &wheel);
    const int top = v->TopRow();
    EXPECT_GT(top, 0);
    Click(v, v->RowRect(top + 2).center());
    EXPECT_EQ(v->View().currentRow, top + 2);
    v->viewport()->repaint();
    EXPECT_TRUE(v->viewport()->findChildren<QWidget*>().isEmpty());
}

TEST_F(GridTest, AScrollByTheWheelEndsAnOpenEditAsLeavingItDoes)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    for (int i = 1; i < 40; ++i)
        v->AppendVariable(("V" + std::to_string(i)).c_str());
    v->View().currentRow = 0;
    g_SimRam[0x23] = 5;
    Click(v, ValueCell(v, 0));
    CInPlaceEdit* edit = Edit(v);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "7F");
    QWheelEvent wheel(QPointF(50, 30), v->viewport()->mapToGlobal(QPointF(50, 30)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v->viewport(), &wheel);
    QApplication::processEvents();
    EXPECT_GT(v->TopRow(), 0);
    EXPECT_EQ(Edit(v), nullptr);
    EXPECT_EQ(v->EditState(), 0);
    EXPECT_EQ(g_SimRam[0x23] & 0xFFu, 0x7Fu);
}

TEST_F(GridTest, TheCurrentRowShowsInvertedWithTheFocusAndChangedValuesInRed)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    v->AppendVariable("buf");
    g_SimRam[0x23] = 0x2A;  // the last stop saw 0
    const QColor red(192, 0, 0);
    const QColor ink = v->palette().color(QPalette::Text);
    const auto isRed = [&](QColor c) { return c == red; };
    const QRect value0 = v->RowRect(0).adjusted(v->Grid().nameWidth + 2, 0, 0, 0);
    v->View().currentRow = 1;
    QImage shot = v->viewport()->grab().toImage();
    EXPECT_TRUE(k7test::AnyPixel(shot, value0, isRed));
    // The current row with the focus: inverted, so its changed value is drawn in the window's colour.
    v->View().currentRow = 0;
    ASSERT_TRUE(v->hasFocus());
    shot = v->viewport()->grab().toImage();
    EXPECT_FALSE(k7test::AnyPixel(shot, value0, isRed));
    EXPECT_EQ(QColor(shot.pixel(value0.right() - 2, value0.top() + 2)), ink);
    // Without the focus the row is not inverted.
    v->clearFocus();
    shot = v->viewport()->grab().toImage();
    EXPECT_TRUE(k7test::AnyPixel(shot, value0, isRed));
    EXPECT_NE(QColor(shot.pixel(value0.right() - 2, value0.top() + 2)), ink);
}

TEST_F(GridTest, AnOpenedArrayPaintsItsTree)
{
    AutoView* v = Show(4);
    v->AppendVariable("buf");
    v->AppendVariable("count");
    v->View().currentRow = 0;
    const int h = H(v), q = 3 * h / 8;
    const QColor base = v->palette().color(QPalette::Base);
    const auto ink = [&](QColor c) { return c != base; };
    const QRect row0 = v->RowRect(0);
    const int m0 = row0.top() + h / 2 - 1;
    v->View().currentRow = 2;  // the rows looked at are painted as they are, not inverted
    // buf's box: a plus while closed, a minus once open (the bar's lower end at x = h - q, y = m + q - 2 goes).
    QImage shot = v->viewport()->grab().toImage();
    EXPECT_TRUE(ink(shot.pixel(h - q, m0 + q - 2)));
    v->View().currentRow = 0;
    QTest::keyClick(v, Qt::Key_Return);
    ASSERT_EQ(v->View().rowCount, 5);
    v->View().currentRow = 5;
    shot = v->viewport()->grab().toImage();
    EXPECT_TRUE(k7test::AnyPixel(shot, QRect(h - 2 * q + 1, m0 - q + 1, 2 * q, 2 * q), ink));
    EXPECT_FALSE(ink(shot.pixel(h - q, m0 + q - 2)));
    EXPECT_TRUE(ink(shot.pixel(h - q, m0)));  // the minus
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const QRect r = v->RowRect(row);
        EXPECT_TRUE(k7test::AnyPixel(shot, QRect(h - q, r.top(), 1, 2), ink));  // the line from above
        EXPECT_TRUE(k7test::AnyPixel(shot, QRect(h - q + 2, r.top() + h / 2 - 1, 3, 1), ink));  // the stub
    }
    // Below the last element the line stops: count's row has nothing at x = h - q above its text.
    const QRect last = v->RowRect(4);
    EXPECT_FALSE(k7test::AnyPixel(shot, QRect(h - q, last.top(), 1, 2), ink));
    EXPECT_TRUE(shot.save(QString::fromStdString(k7test::ShellPictureFolder() + "/grid_watch_tree.png")));
}

TEST_F(GridTest, ADroppedNameIsInsertedAtTheRow)
{
    AutoView* v = Show(4);
    v->AppendVariable("count");
    QMimeData data;
    data.setText("buf");
    const QPoint at = v->RowRect(0).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(v->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(v->viewport(), &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"buf", "count"}));
    // A page without a trailing row takes no drop.
    AutoView* auto0 = Show(0);
    QDragEnterEvent refused(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(auto0->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(GridTest, LayoutStateInTheDebuggingLayoutOnly)
{
    AutoView* watch = Show(4);
    AutoView* reg = Show(8);
    watch->Grid().nameWidth = 120;
    watch->Grid().pageFormat = 1;
    Archive none = Archive::ForStoring();
    EXPECT_EQ(DbgSerializeAutoViewState(watch, none, 3), 1);
    EXPECT_TRUE(none.bytes().empty());
    Archive ar = Archive::ForStoring();
    EXPECT_EQ(DbgSerializeAutoViewState(watch, ar, 4), 1);
    EXPECT_EQ(DbgSerializeAutoViewState(reg, ar, 4), 1);
    EXPECT_EQ(ar.bytes(), std::string("\x78\0\0\0\x01\0\0\0\x50\0\0\0", 12));
    Archive in = Archive::ForLoading(std::string("\x64\0\0\0\x03\0\0\0", 8));
    EXPECT_EQ(DbgSerializeAutoViewState(watch, in, 4), 1);
    EXPECT_EQ(watch->Grid().nameWidth, 100);
    EXPECT_EQ(watch->Grid().pageFormat, 3);
    Archive bad = Archive::ForLoading(std::string("\x64\0\0\0\x04\0\0\0", 8));
    EXPECT_EQ(DbgSerializeAutoViewState(watch, bad, 4), 0);
    EXPECT_EQ(watch->Grid().pageFormat, 3);
}

// The three bars during a session on the bundled example, saved as pictures.
class GridBarsPictureTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        SetUpProgram("DEMO7077.ASM");
    }
};

TEST_F(GridBarsPictureTest, TheThreeBarsOnTheBundledExample)
{
    namespace fs = std::filesystem;
    const fs::path examples = fs::path(K7_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "DEMODEFS.INC", fs::path(path_).parent_path() / "DEMODEFS.INC",
                  fs::copy_options::overwrite_existing);
    std::ifstream in(examples / "DEMO7077.ASM", std::ios::binary);
    // Built in debugger mode, as a session's build is: the simulator's decoder knows the chip's instructions.
    g_DebuggerMode = 1;
    BuildSource(std::string(std::istreambuf_iterator<char>(in), {}));
    ClearWatchListsForTest();
    g_DebuggerMode = 1;
    g_DebugSessionOpen = 1;
    g_WatchNames[0] = {"Count", "Ticks", "Flags", "Missing"};
    DbgResolveWatchLists();
    g_SimCpu.pc = 8;
    DbgRefreshCallStackAndStatus();
    {
        k7test::BarHostScope host;
        QMainWindow frame;
        g_BarMode = 0;
        UiCreateDockingBars(frame, kFrameBarOptions);
        frame.resize(900, 600);
        UiRefreshSimuBars();
        UiRefreshDebugViews();
        const std::string dir = k7test::ShellPictureFolder();
        for (auto [bar, name] : {std::pair{g_WatchBar, "grid_watch_bar.png"}, {g_VariableBar, "grid_variable_bar.png"},
                                 {g_RegisterBar, "grid_register_bar.png"}}) {
            ASSERT_NE(bar, nullptr);
            bar->setFloating(true);
            bar->resize(420, 260);
            bar->show();
            QApplication::processEvents();
            auto* grid = qobject_cast<AutoView*>(bar->GetContentWindow());
            ASSERT_NE(grid, nullptr) << name;
            EXPECT_TRUE(bar->grab().save(QString::fromStdString(dir + "/" + name))) << name;
        }
        auto* watch = qobject_cast<AutoView*>(g_WatchBar->GetContentWindow());
        EXPECT_EQ(watch->View().rowCount, 4);
        auto* reg = qobject_cast<AutoView*>(g_RegisterBar->GetContentWindow());
        EXPECT_GT(reg->View().rowCount, 0);
        // The editor's "Add to Watch" appends to the page in front of the Watch bar.
        UiAddWatch("Temp");
        EXPECT_EQ(g_WatchNames[0].back(), "Temp");
        EXPECT_EQ(watch->View().rowCount, 5);
        EXPECT_EQ(g_WatchDirty[0], 2);
        // The call-stack box holds entry 0, the procedure (or address) of the PC.
        ASSERT_GT(g_VariableBar->Box()->count(), 0);
        EXPECT_EQ(g_VariableBar->Box()->itemText(0).toStdString(), g_CallStackTexts[0]);
    }
    g_BarMode = 0;
    g_SimCpu.pc = 0;
    ClearWatchListsForTest();
}

}  // namespace
