// The memory dump window as a table view, offscreen: clicks on the cells and on the address column, the scroll
// bars moving by rows and by units with the address column left in place, a 64K page scrolled end to end without a
// widget per cell, and the cells' colours, group marks and caret in a picture under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "debugger/ui/debug_view_hooks.h"
#include "debugger/ui/mem_dump_view.h"
#include "platform/command_ids.h"
#include "dump_test_page.h"
#include "shell_test_support.h"

namespace {

std::vector<uint32_t>& g_tableBytes = k7test::TheDumpTestPage().bytes;

class DumpTable : public ::testing::Test {
protected:
    // A page of the bytes in a window whose client area is `chars` characters wide and `rows` rows high.
    void Show(size_t bytes, int chars, int rows)
    {
        Make(bytes, chars, rows);
        view->show();
        view->ReloadFromSource();
        view->setFocus();
        QApplication::processEvents();
    }
    // The same window, not shown yet.
    void Make(size_t bytes, int chars, int rows)
    {
        k7test::QtApp();
        DbgViewHooks() = DebugViewHooks{};
        // Byte 5 changed since the last stop, byte 6 cannot be read.
        k7test::TheDumpTestPage().Fill(bytes);
        k7test::TheDumpTestPage().unreadable = 6;
        view = std::make_unique<MemDump>(&k7test::DumpTestPageData);
        const int frame = 2 * view->frameWidth();
        view->resize(chars * CharWidth() + view->verticalScrollBar()->sizeHint().width() + frame,
                     rows * view->View2().lineHeight + view->horizontalScrollBar()->sizeHint().height() + frame);
    }
    void TearDown() override { DbgViewHooks() = DebugViewHooks{}; }

    int CharWidth() const { return view->View2().charWidth; }
    int UnitPixels() const { return view->View2().unitWidth * CharWidth(); }
    // The centre of character `c` of unit column k in screen row r, on the cells' viewport.
    QPoint Cell(int row, int k, int c) const
    {
        return {k * UnitPixels() + c * CharWidth() + CharWidth() / 2, row * view->View2().lineHeight + 1};
    }

    std::unique_ptr<MemDump> view;
};

TEST_F(DumpTable, AClickPutsTheCaretOnTheDigitUnderTheMouse)
{
    Show(4096, 5 + 3 * 16, 10);
    const int perRow = view->Model().UnitsPerRow();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell(2, 3, 2));
    int digit = -1;
    EXPECT_EQ(view->Model().CaretUnit(&digit), 2 * perRow + 3);
    EXPECT_EQ(digit, 1);
    QTest::keyClick(view.get(), Qt::Key_9);
    EXPECT_EQ(g_tableBytes[static_cast<size_t>(2 * perRow + 3)], static_cast<uint32_t>((2 * perRow + 3) & 0xF0) | 9);
    // On a unit's blank and on the address column the caret stands on no digit, and typing writes nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Cell(1, 4, 0));
    EXPECT_EQ(view->Model().CaretUnit(), -1);
    EXPECT_EQ(view->View2().currentRow, 1);
    QTest::mouseClick(view->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(CharWidth() + 1, 1));
    EXPECT_EQ(view->View2().caretColumn, 1);
    EXPECT_EQ(view->View2().currentRow, 0);
    const int writes = k7test::TheDumpTestPage().writes;
    QTest::keyClicks(view.get(), "12");
    EXPECT_EQ(k7test::TheDumpTestPage().writes, writes);
    // End, then Home: the caret on the row's first digit.
    QTest::keyClick(view.get(), Qt::Key_End);
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(view->Model().CaretUnit(&digit), 0);
    EXPECT_EQ(digit, 0);
}

TEST_F(DumpTable, TheBarsScrollByRowsAndByUnitsAndTheAddressColumnStays)
{
    // 256 bytes in about 40 characters: 11 units fit, the row holds 12, the bar scrolls by one unit.
    Show(256, 40, 10);
    ASSERT_EQ(view->View2().unitsPerPage, 11);
    ASSERT_EQ(view->Model().UnitsPerRow(), 12);
    QScrollBar* across = view->horizontalScrollBar();
    EXPECT_EQ(across->maximum(), 1);
    EXPECT_EQ(view->verticalHeader()->width(), 5 * CharWidth());
    across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->View2().firstUnit, 1);
    EXPECT_EQ(view->columnAt(0), 1);
    EXPECT_EQ(view->Model().headerData(1, Qt::Vertical).toString(), "000D ");
    // The vertical bar: a page keeps one row of the last page; the thumb goes to its row.
    QScrollBar* down = view->verticalScrollBar();
    const int page = view->View2().pageRows;
    down->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view->View2().topRow, page - 1);
    EXPECT_EQ(view->rowAt(0), page - 1);
    down->setValue(3);
    EXPECT_EQ(view->View2().topRow, 3);
    EXPECT_EQ(view->rowAt(0), 3);
    EXPECT_EQ(view->verticalHeader()->logicalIndexAt(1), 3);
    // Without horizontal scrolling the row holds what fits and nothing scrolls sideways.
    std::unique_ptr<QMenu> menu(view->CreateContextMenu(view.get()));
    for (QAction* a : menu->actions())
        if (a->data().toInt() == kCmdMemUseHorzScroll)
            a->trigger();
    EXPECT_EQ(view->Model().UnitsPerRow(), 11);
    EXPECT_EQ(across->maximum(), 0);
    EXPECT_FALSE(across->isEnabled());
    EXPECT_EQ(view->columnAt(0), 0);
}

// The Memory bar's pages are filled and moved while the bar is still hidden: shown, a page is where it was moved to.
TEST_F(DumpTable, APageMovedBeforeItIsFirstShownShowsWhereItWasMoved)
{
    Make(0x1000, 5 + 3 * 16, 10);
    view->ReloadFromSource();
    view->GoToAddress(0x800);
    const int top = view->View2().topRow;
    ASSERT_GT(top, 0);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->model()->rowCount(), 0x100);
    EXPECT_EQ(view->View2().topRow, top);
    EXPECT_EQ(view->verticalScrollBar()->value(), top);
    EXPECT_EQ(view->rowAt(0), top);
    EXPECT_EQ(view->verticalHeader()->logicalIndexAt(1), top);
}

TEST_F(DumpTable, APaintReadsEachUnitThatShowsOnce)
{
    Show(64, 5 + 3 * 16, 10);  // four rows of sixteen, six blank rows below
    k7test::DumpTestPage& page = k7test::TheDumpTestPage();
    const int line = view->View2().lineHeight;
    const int width = view->viewport()->width();
    QApplication::processEvents();
    page.reads = 0;
    view->viewport()->repaint(0, 5 * line, width, 2 * line);
    EXPECT_EQ(page.reads, 0) << "the blank below the rows";
    view->viewport()->repaint(0, line, width, line);
    EXPECT_EQ(page.reads, 16) << "one row";
    page.reads = 0;
    view->viewport()->repaint();
    EXPECT_EQ(page.reads, 64) << "the whole page";
}

TEST_F(DumpTable, A64KPageScrollsEndToEndWithoutAWidgetPerCell)
{
    Show(0x10000, 5 + 3 * 16, 10);
    const auto widgets = view->findChildren<QWidget*>().size();
    EXPECT_EQ(view->Model().rowCount() * view->Model().UnitsPerRow(), 0x10000);
    QTest::keyClick(view.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(view->Model().CaretUnit(), 0xFFFF);
    EXPECT_EQ(view->View2().topRow, view->View2().lastTopRow);
    EXPECT_EQ(view->rowAt(0), view->View2().topRow);
    EXPECT_EQ(view->verticalScrollBar()->value(), view->View2().topRow);
    QTest::keyClicks(view.get(), "ab");
    EXPECT_EQ(g_tableBytes[0xFFFF], 0xABu);
    QTest::keyClick(view.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->rowAt(0), 0);
    EXPECT_EQ(view->findChildren<QWidget*>().size(), widgets);
    EXPECT_LT(widgets, 20);
}

TEST_F(DumpTable, CellsShowChangedUnitsInRedGroupMarksAndTheCaret)
{
    Show(4096, 5 + 3 * 17, 10);  // 17 units fit, 24 a row
    view->GoToAddress(1);
    QApplication::processEvents();
    const QImage cells = view->viewport()->grab().toImage();
    const int line = view->View2().lineHeight;
    const QRect unit5(5 * UnitPixels() + CharWidth(), 0, 2 * CharWidth(), line);
    const QRect unit4(4 * UnitPixels() + CharWidth(), 0, 2 * CharWidth(), line);
    EXPECT_TRUE(k7test::AnyPixel(cells, unit5, [](QColor c) { return c.red() > 200 && c.green() < 80; }));
    EXPECT_FALSE(k7test::AnyPixel(cells, unit4, [](QColor c) { return c.red() > 200 && c.green() < 80; }));
    EXPECT_TRUE(k7test::AnyPixel(cells, unit4, [](QColor c) { return c.lightness() < 100; }));
    // The unreadable unit shows dashes: dark pixels along its middle only.
    const QRect unit6(6 * UnitPixels() + CharWidth(), 0, 2 * CharWidth(), line);
    EXPECT_TRUE(k7test::AnyPixel(cells, unit6, [](QColor c) { return c.lightness() < 100; }));
    // The marks before units 4 (every fourth), 8 (every eighth) and 16, in the units' blanks, on every row.
    const std::pair<int, QColor> marks[] = {{4, QColor(224, 224, 128)}, {8, QColor(160, 160, 0)}, {16, QColor(128, 64, 0)}};
    for (const auto& [k, colour] : marks) {
        const QRect blank(k * UnitPixels(), 0, CharWidth(), 3 * line);
        EXPECT_TRUE(k7test::AnyPixel(cells, blank, [&](QColor c) { return c == colour; })) << k;
    }
    // The caret: two pixels of the text colour, one row high, at the first digit of unit 1; gone with the focus.
    const QRect caret(UnitPixels() + CharWidth(), 0, 2, line);
    auto caretShows = [&](const QImage& image) {
        return !k7test::AnyPixel(image, caret, [](QColor c) { return c != QColor(0, 0, 0); });
    };
    EXPECT_TRUE(caretShows(cells));
    EXPECT_TRUE(view->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/memory_page_table.png")));
    view->clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(view->View2().hasFocus, 0);
    EXPECT_FALSE(caretShows(view->viewport()->grab().toImage()));
}

}  // namespace
