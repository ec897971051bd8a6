// The Disassembly bar's page, caret, keys, wheel and scroll bars without a display.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/disassembly_view_state.h"
#include "debugger/text_view_state.h"

namespace {

// A view of `rows` rows, 10 pixels a row and 5 a character, a 20-pixel margin; a client of 10 rows and 40 columns.
DisViewState View(int rows)
{
    DisViewState v;
    v.lineHeight = 10;
    v.charWidth = 5;
    v.marginWidth = 20;
    v.rowCount = rows;
    EXPECT_TRUE(v.Resize(200, 100));
    return v;
}

TEST(DisViewState, SizeGivesPagesRoundedBothWays)
{
    DisViewState v = View(100);
    v.Resize(203, 105);
    EXPECT_EQ(v.visibleColumns, 40);
    EXPECT_EQ(v.visibleColumnsUp, 41);
    EXPECT_EQ(v.pageRows, 10);
    EXPECT_EQ(v.visibleRowsUp, 11);
    // A client smaller than a row and a character still has one of each.
    v.Resize(3, 3);
    EXPECT_EQ(v.pageRows, 1);
    EXPECT_EQ(v.visibleColumns, 1);
    // Without rows the size is not taken.
    DisViewState empty;
    EXPECT_FALSE(empty.Resize(200, 100));
    EXPECT_EQ(empty.pageRows, 0);
}

TEST(DisViewState, AListingShorterThanAPageStaysAtTheTop)
{
    DisViewState v = View(4);
    v.topRow = 3;
    v.UpdateScroll();
    EXPECT_EQ(v.topRow, 0);
    EXPECT_FALSE(v.VScroll(kScrollBottom, 0));
    EXPECT_TRUE(v.Wheel(-120, 3, false));
    EXPECT_EQ(v.topRow, 0);
}

TEST(DisViewState, TheWheelNeverScrollsPastTheLastRow)
{
    DisViewState v = View(25);
    for (int i = 0; i < 10; ++i)
        v.Wheel(-120, 3, false);
    EXPECT_EQ(v.topRow, 15);
    v.Wheel(120, 3, false);
    EXPECT_EQ(v.topRow, 12);
    v.Wheel(120, 0, false);  // no system setting: 3 lines
    EXPECT_EQ(v.topRow, 9);
    EXPECT_FALSE(v.Wheel(-120, 3, true));
    EXPECT_EQ(v.topRow, 9);
}

TEST(DisViewState, ScrollBars)
{
    DisViewState v = View(100);
    struct Case {
        int code, position, top;
    } vertical[] = {{kScrollLineDown, 0, 1}, {kScrollPageDown, 0, 10}, {kScrollPageUp, 0, 1}, {kScrollLineUp, 0, 0},
                    {kScrollThumbTrack, 50, 50}, {kScrollBottom, 0, 90}, {kScrollThumbPosition, 500, 90},
                    {kScrollTop, 0, 0}, {kScrollLineUp, 0, 0}};
    for (const Case& c : vertical) {
        v.VScroll(c.code, c.position);
        EXPECT_EQ(v.topRow, c.top) << c.code;
    }
    Case horizontal[] = {{kScrollLineDown, 0, 1}, {kScrollPageDown, 0, 31}, {kScrollPageUp, 0, 1},
                         {kScrollBottom, 0, 984}, {kScrollLineDown, 0, 984}, {kScrollTop, 0, 0}};
    for (const Case& c : horizontal) {
        v.HScroll(c.code, c.position);
        EXPECT_EQ(v.firstColumn, c.top) << c.code;
    }
}

TEST(DisViewState, CtrlEndGoesToTheLastRowAndColumn1024AndCtrlHomeBack)
{
    DisViewState v = View(100);
    bool scrolled = false;
    EXPECT_TRUE(v.Key(kTextKeyEnd, true, &scrolled));
    EXPECT_TRUE(scrolled);
    EXPECT_EQ(v.caretRow, 99);
    EXPECT_EQ(v.caretColumn, 1024);
    EXPECT_EQ(v.topRow, 90);
    EXPECT_EQ(v.firstColumn, 1024 - 40 + 1);
    v.hasFocus = 1;
    int x = 0, y = 0;
    ASSERT_TRUE(v.CaretPosition(&x, &y));
    EXPECT_EQ(x, 39 * 5 + 20);
    EXPECT_EQ(y, 9 * 10);
    EXPECT_TRUE(v.Key(kTextKeyHome, true, &scrolled));
    EXPECT_TRUE(scrolled);
    EXPECT_EQ(v.caretRow, 0);
    EXPECT_EQ(v.caretColumn, 0);
    EXPECT_EQ(v.topRow, 0);
    EXPECT_EQ(v.firstColumn, 0);
    // Without Ctrl only the column moves.
    v.caretRow = 5;
    v.Key(kTextKeyEnd, false, &scrolled);
    EXPECT_EQ(v.caretRow, 5);
    EXPECT_EQ(v.caretColumn, 1024);
    // Other keys are not the view's.
    EXPECT_FALSE(v.Key(0x41, false, &scrolled));
}

TEST(DisViewState, ArrowsMoveTheCaretWithinTheListingAndScrollToKeepIt)
{
    DisViewState v = View(12);
    bool scrolled = false;
    v.Key(kTextKeyUp, false, &scrolled);
    v.Key(kTextKeyLeft, false, &scrolled);
    EXPECT_EQ(v.caretRow, 0);
    EXPECT_EQ(v.caretColumn, 0);
    EXPECT_FALSE(scrolled);
    for (int i = 0; i < 10; ++i)
        v.Key(kTextKeyDown, false, &scrolled);
    EXPECT_EQ(v.caretRow, 10);
    EXPECT_EQ(v.topRow, 1);
    for (int i = 0; i < 5; ++i)
        v.Key(kTextKeyDown, false, &scrolled);
    EXPECT_EQ(v.caretRow, 11);
    EXPECT_EQ(v.topRow, 2);
    for (int i = 0; i < 40; ++i)
        v.Key(kTextKeyRight, false, &scrolled);
    EXPECT_EQ(v.caretColumn, 40);
    EXPECT_EQ(v.firstColumn, 1);
    EXPECT_TRUE(scrolled);
}

TEST(DisViewState, PagesMoveTheTopAndTheCaretByAPageLessOneRow)
{
    DisViewState v = View(100);
    bool scrolled = false;
    v.Key(kTextKeyPageDown, false, &scrolled);
    EXPECT_EQ(v.topRow, 9);
    EXPECT_EQ(v.caretRow, 9);
    v.Key(kTextKeyPageDown, false, &scrolled);
    EXPECT_EQ(v.topRow, 18);
    EXPECT_EQ(v.caretRow, 18);
    v.Key(kTextKeyPageUp, false, &scrolled);
    EXPECT_EQ(v.topRow, 9);
    EXPECT_EQ(v.caretRow, 9);
    // Near the end the top stops at the last page and the caret at the last row.
    v.topRow = 85;
    v.caretRow = 95;
    v.Key(kTextKeyPageDown, false, &scrolled);
    EXPECT_EQ(v.topRow, 90);
    EXPECT_EQ(v.caretRow, 99);
    // A caret outside the page after Page Up brings the top to it.
    v.topRow = 50;
    v.caretRow = 5;
    v.Key(kTextKeyPageUp, false, &scrolled);
    EXPECT_EQ(v.caretRow, 0);
    EXPECT_EQ(v.topRow, 0);
}

TEST(DisViewState, ClicksPlaceTheCaretInListingCoordinates)
{
    DisViewState v = View(100);
    v.topRow = 7;
    v.firstColumn = 3;
    v.Click(5, 25);  // in the margin
    EXPECT_EQ(v.caretRow, 9);
    EXPECT_EQ(v.caretColumn, 3);
    v.Click(20 + 5 * 6 + 2, 0);
    EXPECT_EQ(v.caretRow, 7);
    EXPECT_EQ(v.caretColumn, 9);
}

TEST(DisViewState, GoToAddressFindsTheFirstInstructionAtOrAbove)
{
    const std::vector<ListingRow> rows = {{kListingFileHeader, 0, 0, 0}, {kListingSource, 0, 0, 1},
                                          {kListingInstruction, 0, 1, 0}, {kListingData, 0, 4, 1},
                                          {kListingInstruction, 0, 2, 5}, {kListingInstruction, 0, 1, 7}};
    DisViewState v;
    v.caretColumn = 9;
    v.firstColumn = 2;
    v.GoToAddress(rows, 3);  // before the first size: the top follows at once
    EXPECT_EQ(v.caretRow, 4);
    EXPECT_EQ(v.caretColumn, 2);
    EXPECT_EQ(v.topRow, 3);
    EXPECT_EQ(v.rowCount, 6);
    v.GoToAddress(rows, 8);  // none: row 0
    EXPECT_EQ(v.caretRow, 0);
    v.lineHeight = v.charWidth = 1;
    v.Resize(100, 2);
    v.topRow = 0;
    v.GoToAddress(rows, 7);
    EXPECT_EQ(v.caretRow, 5);
    EXPECT_EQ(v.topRow, 4);
    v.GoToAddress(rows, 6);  // row 5 is still on the page
    EXPECT_EQ(v.topRow, 4);
}

}  // namespace
