// The scrolling and navigation rules of the debugger's text windows: scroll ranges, the navigation keys with and
// without a caret, the scroll bar requests, the wheel and where the caret shows.
#include <gtest/gtest.h>

#include "debugger/text_view_state.h"

namespace {

// A view with 10-pixel rows and 8-pixel characters.
TextViewState View(int rows, int trailing, int height, int gap = 0, int header = 0)
{
    TextViewState v;
    v.lineHeight = 10;
    v.charWidth = 8;
    v.rowGap = gap;
    v.headerRows = header;
    v.trailingRow = trailing;
    v.rowCount = rows;
    EXPECT_TRUE(v.Resize(100, height));
    return v;
}

TEST(TextViewState, GeometryAndScrollRanges)
{
    struct Case {
        int rows, trailing, height, gap, header;
        int pageRows, rangeMax, lastTopRow, visibleRowsRounded;
    } cases[] = {
        {0, 0, 40, 0, 0, 4, 0, 0, 4},     // empty content without a trailing row: range 0 to 0
        {10, 1, 40, 0, 0, 4, 10, 7, 4},   // trailing row, 10 rows in a 4-row page
        {10, 0, 40, 0, 0, 4, 9, 6, 4},
        {3, 0, 5, 0, 0, 1, 2, 2, 1},      // a client smaller than one row still has one page row
        {20, 1, 55, 1, 1, 4, 20, 17, 5},  // the grids: gap 1, one header row, pitch 11
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows * 1000 + c.height);
        TextViewState v = View(c.rows, c.trailing, c.height, c.gap, c.header);
        EXPECT_EQ(v.pageRows, c.pageRows);
        EXPECT_EQ(v.rangeMax, c.rangeMax);
        EXPECT_EQ(v.lastTopRow, c.lastTopRow);
        EXPECT_EQ(v.visibleRowsRounded, c.visibleRowsRounded);
        EXPECT_EQ(v.visibleColumns, 13);  // ceil(100 / 8)
    }
}

TEST(TextViewState, EmptySizeChangesNothingAndTopRowIsClamped)
{
    TextViewState v = View(50, 0, 40);
    v.topRow = 30;
    EXPECT_FALSE(v.Resize(0, 40));
    EXPECT_FALSE(v.Resize(100, 0));
    EXPECT_EQ(v.pageRows, 4);
    v.rowCount = 20;
    v.UpdateVScroll();
    EXPECT_EQ(v.lastTopRow, 16);
    EXPECT_EQ(v.topRow, 16);
}

TEST(TextViewState, NavigationKeys)
{
    struct Case {
        const char* what;
        int rows, current, top, key;
        bool moved;
        int newCurrent, newTop;
    } cases[] = {
        {"empty: Up", 0, 0, 0, kTextKeyUp, false, 0, 0},
        {"empty: Down", 0, 0, 0, kTextKeyDown, false, 0, 0},
        {"empty: End", 0, 0, 0, kTextKeyEnd, false, 0, 0},
        {"empty: Page Down", 0, 0, 0, kTextKeyPageDown, false, 0, 0},
        {"Down", 10, 2, 0, kTextKeyDown, true, 3, 0},
        {"Down off the page scrolls", 10, 3, 0, kTextKeyDown, true, 4, 1},
        {"Down on the last row", 10, 9, 6, kTextKeyDown, false, 9, 6},
        {"Up on row 0", 10, 0, 0, kTextKeyUp, false, 0, 0},
        {"Up above the top scrolls", 10, 5, 5, kTextKeyUp, true, 4, 4},
        {"End", 10, 0, 0, kTextKeyEnd, true, 9, 6},
        {"End on the last row", 10, 9, 6, kTextKeyEnd, false, 9, 6},
        {"Home", 10, 9, 6, kTextKeyHome, true, 0, 0},
        {"Home on row 0", 10, 0, 0, kTextKeyHome, false, 0, 0},
        {"Page Up", 10, 6, 5, kTextKeyPageUp, true, 2, 1},
        {"Page Up near the top", 10, 2, 1, kTextKeyPageUp, true, 0, 0},
        {"Page Up on row 0", 10, 0, 0, kTextKeyPageUp, false, 0, 0},
        {"Page Down", 10, 1, 0, kTextKeyPageDown, true, 5, 4},
        {"Page Down near the end", 10, 8, 6, kTextKeyPageDown, true, 9, 6},
        {"Page Down at the end", 10, 9, 6, kTextKeyPageDown, false, 9, 6},
        {"Page Down scrolls only", 10, 9, 2, kTextKeyPageDown, true, 9, 6},
        {"Left", 10, 3, 0, kTextKeyLeft, false, 3, 0},
        {"Right", 10, 3, 0, kTextKeyRight, false, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextViewState v = View(c.rows, 0, 40);
        v.currentRow = c.current;
        v.topRow = c.top;
        EXPECT_EQ(v.NavigateKey(c.key), c.moved);
        EXPECT_EQ(v.currentRow, c.newCurrent);
        EXPECT_EQ(v.topRow, c.newTop);
    }
}

TEST(TextViewState, KeysNeverReachTheTrailingRow)
{
    TextViewState v = View(5, 1, 40);
    v.currentRow = 3;
    EXPECT_TRUE(v.NavigateKey(kTextKeyEnd));
    EXPECT_EQ(v.currentRow, 4);
    EXPECT_FALSE(v.NavigateKey(kTextKeyDown));
    // A click put the current row on the trailing row: Down goes no further.
    v.currentRow = 5;
    EXPECT_FALSE(v.NavigateKey(kTextKeyDown));
    EXPECT_EQ(v.currentRow, 5);
}

TEST(TextViewState, ScrollBarRequests)
{
    TextViewState v = View(20, 0, 40);  // page 4, last top row 16
    v.topRow = 8;
    struct Case {
        int code, position, target;
    } cases[] = {
        {kScrollLineUp, 0, 7},         {kScrollLineDown, 0, 9},  {kScrollPageUp, 0, 5},
        {kScrollPageDown, 0, 11},      {kScrollTop, 0, 0},       {kScrollBottom, 0, 16},
        {kScrollThumbPosition, 12, 12}, {kScrollThumbTrack, 99, 16}, {kScrollThumbTrack, -3, 0},
        {8, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(v.VScrollTarget(c.code, c.position), c.target);
    }
    EXPECT_EQ(v.topRow, 8);
    EXPECT_TRUE(v.ScrollTo(40));
    EXPECT_EQ(v.topRow, 16);
    EXPECT_FALSE(v.ScrollTo(16));
}

TEST(TextViewState, Wheel)
{
    TextViewState v = View(20, 0, 40);
    EXPECT_FALSE(v.Wheel(-120, 3, true));  // Shift or Ctrl: not handled, unchanged
    EXPECT_EQ(v.topRow, 0);
    EXPECT_TRUE(v.Wheel(-120, 3, false));
    EXPECT_EQ(v.topRow, 3);
    EXPECT_TRUE(v.Wheel(-120, 0, false));  // no configured count: 3
    EXPECT_EQ(v.topRow, 6);
    EXPECT_TRUE(v.Wheel(120, 5, false));
    EXPECT_EQ(v.topRow, 1);
    EXPECT_TRUE(v.Wheel(120, 5, false));
    EXPECT_EQ(v.topRow, 0);
    v.topRow = 15;
    EXPECT_TRUE(v.Wheel(-120, 3, false));
    EXPECT_EQ(v.topRow, 16);
    EXPECT_EQ(v.currentRow, 0);  // the wheel never moves the current row
}

// 5 fixed columns, units of 3 characters, 16 units (end column 53), 4 units in the page, 12 rows.
Text2ViewState Caret(int row, int column, int firstUnit)
{
    Text2ViewState v;
    v.lineHeight = 10;
    v.charWidth = 8;
    v.rowCount = 12;
    v.fixedColumns = 5;
    v.unitWidth = 3;
    v.unitCount = 16;
    v.unitsPerPage = 4;
    v.visibleDataColumns = 12;
    EXPECT_TRUE(v.Resize(200, 40));
    v.UpdateHScroll();
    v.currentRow = row;
    v.topRow = std::min(row, v.lastTopRow);
    v.caretColumn = column;
    v.firstUnit = firstUnit;
    return v;
}

TEST(Text2ViewState, CaretKeys)
{
    EXPECT_EQ(Caret(0, 0, 0).EndColumn(), 53);
    struct Case {
        const char* what;
        int row, column, first, key;
        bool ctrl, moved;
        int newRow, newColumn, newFirst;
    } cases[] = {
        {"Right at the end of a middle row", 5, 53, 12, kTextKeyRight, false, true, 6, 6, 0},
        {"Right inside", 5, 10, 0, kTextKeyRight, false, true, 5, 11, 0},
        {"Right at the end of the last row, scrolled back", 11, 53, 0, kTextKeyRight, false, true, 11, 53, 12},
        {"Right at the end of the last row, at the end", 11, 53, 12, kTextKeyRight, false, false, 11, 53, 12},
        {"Left on the first data column of row 0", 0, 6, 0, kTextKeyLeft, false, false, 0, 6, 0},
        {"Left on the first data column of row 0, scrolled", 0, 6, 3, kTextKeyLeft, false, true, 0, 6, 0},
        {"Left on the first data column of row 4", 4, 6, 0, kTextKeyLeft, false, true, 3, 53, 12},
        {"Left in the data", 4, 9, 0, kTextKeyLeft, false, true, 4, 8, 0},
        {"Left in the fixed part", 4, 3, 0, kTextKeyLeft, false, true, 4, 2, 0},
        {"Left at column 0", 4, 0, 0, kTextKeyLeft, false, false, 4, 0, 0},
        {"End", 4, 7, 0, kTextKeyEnd, false, true, 4, 53, 12},
        {"Ctrl+End", 4, 7, 0, kTextKeyEnd, true, true, 11, 53, 12},
        {"Home in the data", 4, 30, 6, kTextKeyHome, false, true, 4, 6, 0},
        {"Home in the fixed part", 4, 3, 0, kTextKeyHome, false, true, 4, 0, 0},
        {"Home at column 0", 4, 0, 0, kTextKeyHome, false, true, 0, 0, 0},
        {"Home at column 0 on row 0", 0, 0, 0, kTextKeyHome, false, false, 0, 0, 0},
        {"Ctrl+Home", 6, 30, 6, kTextKeyHome, true, true, 0, 6, 0},
        {"Down keeps the column", 4, 30, 6, kTextKeyDown, false, true, 5, 30, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text2ViewState v = Caret(c.row, c.column, c.first);
        EXPECT_EQ(v.NavigateKey(c.key, c.ctrl), c.moved);
        EXPECT_EQ(v.currentRow, c.newRow);
        EXPECT_EQ(v.caretColumn, c.newColumn);
        EXPECT_EQ(v.firstUnit, c.newFirst);
    }
}

TEST(Text2ViewState, EnsureCaretColumnVisible)
{
    // p = caret column - 5, w = 3, n = 4, 16 units.
    struct Case {
        int column, first, newFirst;
    } cases[] = {
        {5, 4, 4},     // p = 0: nothing
        {6, 2, 0},     // p = 1 <= 6: (p - 1) / 3
        {18, 2, 2},    // p = 13 inside the page
        {35, 2, 6},    // p = 30 > 18: (30 - 1) / 3 - 4 + 1
        {23, 2, 3},    // p = 18 exactly at the page's end, 6 units shown of 16: one unit on
        {53, 12, 12},  // p = 48 at the page's end with the last unit shown: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        Text2ViewState v = Caret(3, c.column, c.first);
        EXPECT_EQ(v.EnsureCaretColumnVisible(), c.newFirst != c.first);
        EXPECT_EQ(v.firstUnit, c.newFirst);
    }
}

TEST(Text2ViewState, ClickAndCaretPosition)
{
    Text2ViewState v = Caret(0, 0, 2);
    v.topRow = 3;
    v.Click(8 * 7 + 3, 25);  // column 7 in the data, scrolled by 2 units of 3; row 2 below the top
    EXPECT_EQ(v.caretColumn, 13);
    EXPECT_EQ(v.currentRow, 5);
    v.Click(8 * 2, 0);  // in the fixed part: not shifted
    EXPECT_EQ(v.caretColumn, 2);
    v.Click(0, 10 * 30);  // below the rows: not clamped
    EXPECT_EQ(v.currentRow, 33);

    int x = -1, y = -1;
    v = Caret(4, 13, 2);
    v.topRow = 3;
    EXPECT_FALSE(v.CaretPosition(&x, &y));  // no focus
    v.hasFocus = 1;
    ASSERT_TRUE(v.CaretPosition(&x, &y));
    EXPECT_EQ(x, (13 - 6) * 8);
    EXPECT_EQ(y, 10);
    v.caretColumn = 3;
    ASSERT_TRUE(v.CaretPosition(&x, &y));
    EXPECT_EQ(x, 24);
    v.caretColumn = 5 + 5;  // data position 5 below the scrolled-off 6
    EXPECT_FALSE(v.CaretPosition(&x, &y));
    v.caretColumn = 5 + 6 + 12 + 1;  // past the visible data columns
    EXPECT_FALSE(v.CaretPosition(&x, &y));
    v.caretColumn = 13;
    v.currentRow = 2;  // above the top row
    EXPECT_FALSE(v.CaretPosition(&x, &y));
    v.currentRow = 3 + v.pageRows;  // below the page
    EXPECT_FALSE(v.CaretPosition(&x, &y));
}

}  // namespace
