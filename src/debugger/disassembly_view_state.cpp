/*
 * Keeps the listing view's scroll position and caret as row and column numbers, and moves them for
 * scroll bars, wheel, keys, clicks and jumps. Resize turns pixels into page sizes, which the
 * scroll limits and the other moves depend on; it refuses to work until rowCount is set, which
 * GoToAddress does. The wheel and scroll bars leave the caret where it is, so it can be out of
 * view until a key or a jump brings the two together again.
 */
#include "debugger/disassembly_view_state.h"

#include <algorithm>

#include "debugger/text_view_state.h"

namespace {

// A scroll bar request over a position (a row or a column): a line, a page of `page`, the thumb, either end; the
// result cut into [0, last]. True when the position changed.
bool ScrollBy(int code, int thumb, int page, int last, int& position)
{
    int target = position;
    if (!ScrollRequestTarget(code, thumb, position, 1, page, 0, last, &target))
        return false;
    target = std::clamp(target, 0, std::max(0, last));
    if (target == position)
        return false;
    position = target;
    return true;
}

}  // namespace

int DisViewState::LastTopRow() const
{
    // With 100 rows and a page of 20 the last top row is 80, which puts row 99 at the bottom.
    return std::max(0, rowCount - pageRows);
}

int DisViewState::LastFirstColumn() const
{
    return std::max(0, kDisTotalColumns - visibleColumns);
}

bool DisViewState::Resize(int width, int height)
{
    if (rowCount <= 0 || width <= 0 || height <= 0)
        return false;
    clientWidth = width;
    clientHeight = height;
    const int cw = std::max(1, charWidth);
    const int lh = std::max(1, lineHeight);
    // The rounded-up counts include a cell cut off by the edge and serve for showing the caret;
    // the rounded-down ones set the scroll limits. A width of 805 with 8-pixel characters gives
    // 101 and 100.
    visibleColumnsUp = (width + cw - 1) / cw;
    visibleColumns = std::max(1, width / cw);
    visibleRowsUp = (height + lh - 1) / lh;
    pageRows = std::max(1, height / lh);
    UpdateScroll();
    return true;
}

void DisViewState::UpdateScroll()
{
    // A listing shorter than a page keeps its top at row 0.
    topRow = std::clamp(topRow, 0, LastTopRow());
    firstColumn = std::clamp(firstColumn, 0, LastFirstColumn());
}

bool DisViewState::VScroll(int code, int position)
{
    // A page step is one row short of a page, so one row stays in view as a link.
    return ScrollBy(code, position, pageRows - 1, LastTopRow(), topRow);
}

bool DisViewState::HScroll(int code, int position)
{
    return ScrollBy(code, position, visibleColumns * 3 / 4, LastFirstColumn(), firstColumn);
}

bool DisViewState::Wheel(int delta, int lines, bool shiftOrCtrl)
{
    if (shiftOrCtrl)
        return false;
    if (lines <= 0)
        lines = 3;
    // Just the sign of delta counts, not its size: negative moves down the listing.
    if (delta != 0)
        topRow = std::clamp(topRow + (delta < 0 ? lines : -lines), 0, LastTopRow());
    return true;
}

// Scrolls by the least that shows the caret. With top row 0, a page of 20 and the caret on row 25,
// the top becomes 6 and the caret is on the last row.
bool DisViewState::KeepCaretRowVisible()
{
    const int old = topRow;
    if (caretRow < topRow)
        topRow = caretRow;
    else if (caretRow >= topRow + pageRows)
        topRow = caretRow - pageRows + 1;
    topRow = std::max(0, topRow);
    return topRow != old;
}

bool DisViewState::KeepCaretColumnVisible()
{
    const int old = firstColumn;
    if (caretColumn < firstColumn)
        firstColumn = caretColumn;
    else if (caretColumn > firstColumn + visibleColumns - 1)
        firstColumn = caretColumn - visibleColumns + 1;
    firstColumn = std::max(0, firstColumn);
    return firstColumn != old;
}

bool DisViewState::Key(int key, bool ctrl, bool* scrolled)
{
    const int oldTop = topRow;
    const int oldFirst = firstColumn;
    const int page = std::max(1, pageRows);
    switch (key) {
    case kTextKeyPageUp:
        // View and caret move together by a page less one row. If the caret was out of view
        // beforehand, the check below moves the top to it.
        topRow = std::max(0, topRow - page + 1);
        caretRow = std::max(0, caretRow - page + 1);
        if (caretRow < topRow || caretRow >= topRow + page)
            topRow = caretRow;
        break;
    case kTextKeyPageDown:
        // Near the end the top stops at the last full page. With 100 rows and a page of 20, top 50
        // goes to 69, but top 70 goes to 80 and not 89.
        topRow = rowCount < topRow + 2 * page - 1 ? std::max(0, rowCount - page) : topRow + page - 1;
        caretRow = std::max(0, std::min(caretRow + page - 1, rowCount - 1));
        if (caretRow < topRow || caretRow >= topRow + page)
            topRow = std::max(0, caretRow - page + 1);
        break;
    case kTextKeyEnd:
        if (ctrl) {
            caretRow = std::max(0, rowCount - 1);
            KeepCaretRowVisible();
        }
        // The caret may stand one past the last column, 1023, as it can after the end of a text.
        caretColumn = kDisTotalColumns;
        if (caretColumn > firstColumn + visibleColumns - 1)
            firstColumn = kDisTotalColumns - visibleColumns + 1;
        break;
    case kTextKeyHome:
        if (ctrl) {
            caretRow = 0;
            topRow = 0;
        }
        caretColumn = 0;
        firstColumn = 0;
        break;
    case kTextKeyLeft:
    case kTextKeyRight:
        caretColumn = std::clamp(caretColumn + (key == kTextKeyLeft ? -1 : 1), 0, kDisTotalColumns);
        KeepCaretColumnVisible();
        break;
    case kTextKeyUp:
    case kTextKeyDown:
        caretRow = std::clamp(caretRow + (key == kTextKeyUp ? -1 : 1), 0, std::max(0, rowCount - 1));
        KeepCaretRowVisible();
        break;
    default: return false;
    }
    if (scrolled)
        *scrolled = topRow != oldTop || firstColumn != oldFirst;
    return true;
}

void DisViewState::Click(int x, int y)
{
    caretRow = topRow + y / std::max(1, lineHeight);
    // A click in the margin takes the first visible column. With margin 20, 8-pixel characters and
    // first column 10, x = 45 gives 25 / 8 + 10 = 13.
    caretColumn = x < marginWidth ? firstColumn : (x - marginWidth) / std::max(1, charWidth) + firstColumn;
}

void DisViewState::GoToAddress(const std::vector<ListingRow>& rows, int address)
{
    caretColumn = firstColumn;
    caretRow = 0;
    // Rows are in address order, so the first match is the nearest instruction at or above the
    // address. Data and source rows are passed over.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == kListingInstruction && rows[i].b >= address) {
            caretRow = static_cast<int>(i);
            break;
        }
    rowCount = static_cast<int>(rows.size());
    // Before the first Resize there is no page size, so the top is set without UpdateScroll, and
    // Resize cuts it into range later. A target already on the page does not scroll the view.
    if (pageRows == 0 || caretRow < topRow || caretRow >= topRow + pageRows) {
        topRow = std::max(0, caretRow - 1);
        if (pageRows > 0)
            UpdateScroll();
    }
}

bool DisViewState::CaretPosition(int* x, int* y) const
{
    if (!hasFocus || caretRow < topRow || caretRow >= topRow + std::max(1, visibleRowsUp) ||
        caretColumn < firstColumn || caretColumn >= firstColumn + std::max(1, visibleColumnsUp))
        return false;
    *x = (caretColumn - firstColumn) * charWidth + marginWidth;
    *y = (caretRow - topRow) * lineHeight;
    return true;
}
