/*
 * Keeps the scroll position, current row and caret of a text window consistent as its size,
 * content and input change. Resize derives the page size, UpdateVScroll derives the limits from it
 * and clamps the top row, and UpdateHScroll does the same for columns after calling UpdateVScroll.
 * The scroll and key methods rely on those limits, so an update has to follow each change of the
 * counts. Text2ViewState handles the caret keys itself and passes the rest to TextViewState, whose
 * false result means that the key did nothing.
 */
#include "debugger/text_view_state.h"

#include <algorithm>

namespace {

// A negative upper limit counts as 0, since std::clamp needs its low bound not to exceed the high
// one.
int Clamp(int value, int high)
{
    return std::clamp(value, 0, std::max(0, high));
}

// The position that a scroll bar request gives over a position, a page and a last position, cut into [0, last];
// -1 for a code that asks for no move.
int ScrollTarget(int code, int position, int current, int page, int last)
{
    int target = current;
    if (!ScrollRequestTarget(code, position, current, 1, page - 1, 0, last, &target))
        return -1;
    // A clamped target is never negative, which leaves -1 free to mean no move.
    return Clamp(target, last);
}

}  // namespace

bool TextViewState::Resize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    clientWidth = width;
    clientHeight = height;
    // The lower limit of 1 here and for the pitch prevents a division by zero before the font is
    // known.
    const int cw = std::max(1, charWidth);
    const int pitch = std::max(1, RowPitch());
    // Rounds up, so a partly visible column counts: 85 pixels at 8 per character give 92 / 8 = 11.
    visibleColumns = (width + cw - 1) / cw;
    visibleRowsRounded = (height + rowGap + lineHeight - 1) / pitch;
    // Rounds down to whole rows: 100 pixels at a pitch of 20 with one header row leave 4.
    // UpdateVScroll needs this result, so it runs last.
    pageRows = std::max(1, height / pitch - headerRows);
    UpdateVScroll();
    return true;
}

void TextViewState::UpdateVScroll()
{
    rangeMax = trailingRow ? std::max(0, rowCount) : std::max(0, rowCount - 1);
    // 50 rows with a page of 20 give a last top row of 30 and a range up to 49; a trailing row
    // makes these 31 and 50.
    lastTopRow = std::max(0, rowCount + (trailingRow ? 1 : 0) - pageRows);
    topRow = Clamp(topRow, lastTopRow);
}

bool TextViewState::EnsureCurrentRowVisible()
{
    const int old = topRow;
    // Scrolls by the least amount that shows the row. With top row 0 and a page of 20, current row
    // 25 moves the top row to 6.
    if (currentRow < topRow)
        topRow = currentRow;
    else if (currentRow >= topRow + pageRows)
        topRow = currentRow - pageRows + 1;
    return topRow != old;
}

int TextViewState::VScrollTarget(int code, int position) const
{
    return ScrollTarget(code, position, topRow, pageRows, lastTopRow);
}

bool TextViewState::ScrollTo(int row)
{
    row = Clamp(row, lastTopRow);
    if (row == topRow)
        return false;
    topRow = row;
    return true;
}

bool TextViewState::Wheel(int delta, int lines, bool shiftOrCtrl)
{
    if (shiftOrCtrl)
        return false;
    if (lines <= 0)
        lines = 3;
    if (delta < 0)
        ScrollTo(topRow + lines);
    else if (delta > 0)
        ScrollTo(topRow - lines);
    // True even when the view was already at its limit: the wheel event counts as handled.
    return true;
}

bool TextViewState::NavigateKey(int key)
{
    const int last = std::max(0, rowCount - 1);
    switch (key) {
    case kTextKeyPageUp:
        if (currentRow == 0)
            return false;
        // The top row and the current row move by the same amount, so the current row keeps its
        // place on the page unless one of them reaches 0.
        topRow = std::max(0, topRow - pageRows);
        currentRow = std::max(0, currentRow - pageRows);
        break;
    case kTextKeyPageDown: {
        if (rowCount == 0)
            return false;
        // The current row may be on the last row while the view can still scroll, or the reverse.
        // The key is refused only when neither can move.
        bool moved = false;
        if (currentRow < last) {
            currentRow = std::min(last, currentRow + pageRows);
            moved = true;
        }
        if (topRow < lastTopRow) {
            topRow = std::min(lastTopRow, topRow + pageRows);
            moved = true;
        }
        if (!moved)
            return false;
        break;
    }
    case kTextKeyEnd:
        if (rowCount == 0 || currentRow == last)
            return false;
        currentRow = last;
        break;
    case kTextKeyHome:
        if (currentRow == 0)
            return false;
        currentRow = 0;
        break;
    case kTextKeyUp:
        if (currentRow == 0)
            return false;
        --currentRow;
        break;
    case kTextKeyDown:
        // A current row on the trailing row (reached by a click) is past the last one too: the keys never go
        // further down than the content.
        if (rowCount == 0 || currentRow >= last)
            return false;
        ++currentRow;
        break;
    default: return false;
    }
    EnsureCurrentRowVisible();
    return true;
}

void Text2ViewState::UpdateHScroll()
{
    UpdateVScroll();
    lastFirstUnit = std::max(0, unitCount - unitsPerPage);
    firstUnit = Clamp(firstUnit, lastFirstUnit);
}

bool Text2ViewState::EnsureCaretColumnVisible()
{
    // The caret's column within the row data, counted from 1; 0 or less lies in the fixed columns,
    // which never scroll.
    const int p = caretColumn - fixedColumns;
    if (p <= 0)
        return false;
    const int w = std::max(1, unitWidth);
    const int f = firstUnit;
    const int n = unitsPerPage;
    if (p <= f * w)
        firstUnit = (p - 1) / w;
    else if (p > (f + n) * w)
        firstUnit = (p - 1) / w - n + 1;
    else if (p == (f + n) * w && f + n != unitCount)
        firstUnit = f + 1;
    return firstUnit != f;
}

int Text2ViewState::HScrollTarget(int code, int position) const
{
    return ScrollTarget(code, position, firstUnit, unitsPerPage, lastFirstUnit);
}

bool Text2ViewState::NavigateKey(int key, bool ctrl)
{
    const int firstData = fixedColumns + 1;
    const int end = EndColumn();
    switch (key) {
    case kTextKeyEnd:
        if (ctrl)
            TextViewState::NavigateKey(kTextKeyEnd);
        caretColumn = end;
        break;
    case kTextKeyHome: {
        bool rows = false;
        if (ctrl)
            rows = TextViewState::NavigateKey(kTextKeyHome);
        // Home goes in stages: from the data to the first data column, from the fixed columns to
        // column 0, and from there to the first row. Ctrl has already moved the row, so at column
        // 0 only the result of that move is returned.
        if (caretColumn > fixedColumns)
            caretColumn = firstData;
        else if (caretColumn != 0)
            caretColumn = 0;
        else
            return ctrl ? rows : TextViewState::NavigateKey(kTextKeyHome);
        break;
    }
    case kTextKeyLeft:
        if (caretColumn <= fixedColumns) {
            // The base class does not know this key and returns false, which passes it on to the
            // default handling.
            if (caretColumn == 0)
                return TextViewState::NavigateKey(kTextKeyLeft);
            --caretColumn;
        } else if (caretColumn > firstData) {
            --caretColumn;
        } else if (currentRow > 0) {
            // Left of the first data column comes the end of the row above; Right at the end of a
            // row does the reverse.
            --currentRow;
            EnsureCurrentRowVisible();
            caretColumn = end;
        } else if (firstUnit == 0) {
            return TextViewState::NavigateKey(kTextKeyLeft);
        }
        break;
    case kTextKeyRight:
        if (caretColumn < end) {
            ++caretColumn;
        } else if (currentRow + 1 < rowCount) {
            ++currentRow;
            EnsureCurrentRowVisible();
            caretColumn = firstData;
        } else if (firstUnit == lastFirstUnit) {
            return TextViewState::NavigateKey(kTextKeyRight);
        }
        break;
    default: return TextViewState::NavigateKey(key);
    }
    EnsureCaretColumnVisible();
    return true;
}

void Text2ViewState::Click(int x, int y)
{
    int column = x / std::max(1, charWidth);
    // Only the data part scrolls. With 6 fixed columns, first unit 2 and 3 characters per unit,
    // screen column 10 is column 16, while screen column 4 stays 4.
    if (column >= fixedColumns)
        column += firstUnit * unitWidth;
    caretColumn = column;
    currentRow = y / std::max(1, RowPitch()) + topRow;
}

bool Text2ViewState::CaretPosition(int* x, int* y) const
{
    if (!hasFocus || currentRow < topRow || currentRow >= topRow + pageRows)
        return false;
    int column = caretColumn;
    if (column > fixedColumns) {
        const int offset = firstUnit * unitWidth;
        const int data = column - fixedColumns;
        // Both edges count as visible, so the caret can stand just after the last character shown.
        if (data < offset || data > offset + visibleDataColumns)
            return false;
        column -= offset;
    }
    *x = column * charWidth;
    *y = RowPitch() * (currentRow - topRow);
    return true;
}
