/*
 * Places the registers as text items on a grid of character cells and lets a caret overwrite their
 * hexadecimal digits. SetPageIndex must supply the lists before Layout can build the items.
 * Painting, caret moves and typing then rely on the rows, columns and digit counts of the last
 * layout. Values are not kept: ItemText and TypeChar read them from the target at each call.
 */
#include "debugger/register_view_state.h"

#include <algorithm>
#include <cstdio>

#include "debugger/target_values_ram.h"
#include "debugger/text_view_state.h"
#include "debugger/watch_lists.h"
#include "platform/ascii.h"
#include "platform/run_state.h"

namespace {

// The digit count of a value of `width` bits, as the item shows it.
int DigitsOf(int width) { return ((width + 3) >> 2) & 15; }

}  // namespace

void RegViewState::SetPageIndex(int page)
{
    pageIndex = page;
    sectionName = "REGISTER" + std::to_string(page);
    // Every page shows the one register layout (page 0's lists), which lives for the whole run: the view keeps
    // pointers to the lists, so that an edited layout shows at the next layout.
    names = &g_RegisterNames;
    addresses = &g_RegisterAddresses;
}

// When it returns false, the previous layout stays as it was.
bool RegViewState::Layout(int width, int height, int charWidth, int lineHeight)
{
    if (!g_DebugSessionOpen.load() || names == nullptr || addresses == nullptr || names->empty() || width <= 0 ||
        height <= 0 || charWidth <= 0 || lineHeight <= 0)
        return false;
    // The "Up" counts include a partly visible cell, the others only whole ones. A width of 805
    // with cells of 8 gives 101 and 100.
    visibleColumnsUp = (width + charWidth - 1) / charWidth;
    visibleColumns = std::max(1, width / charWidth);
    widestLine = visibleColumns;
    visibleRowsUp = (height + lineHeight - 1) / lineHeight;
    pageRows = std::max(1, height / lineHeight);
    rowCount = 0;
    items.clear();
    int rowWidth = 0;
    const std::size_t count = std::min(names->size(), addresses->size());
    for (std::size_t i = 0; i < count; ++i) {
        int info = 0;
        DbgReadTargetValue((*addresses)[i], nullptr, &info);
        RegisterItem item;
        // The upper half of info holds the value's width in bits; 8 bits give 2 digits.
        item.digits = DigitsOf(info >> 16);
        // The 4 are the leading blank and " = ". " PCL = 1F" takes 3 + 2 + 4 = 9 columns.
        const int itemWidth = static_cast<int>((*names)[i].size()) + item.digits + 4;
        // An item is never split. With 20 columns and items of 9, two fit (18) and the third
        // starts a row. An item wider than the window gets its own row and raises widestLine.
        if (!items.empty() && rowWidth + itemWidth <= visibleColumns) {
            rowWidth += itemWidth;
            item.row = rowCount - 1;
            item.lastColumn = rowWidth - 1;
        } else {
            ++rowCount;
            rowWidth = itemWidth;
            item.row = rowCount - 1;
            item.firstInRow = true;
            item.lastColumn = itemWidth - 1;
            widestLine = std::max(widestLine, itemWidth);
        }
        items.push_back(item);
    }
    // A new layout may have fewer rows or columns, so old scroll positions are pulled back into
    // range.
    topRow = std::max(0, std::min(topRow, rowCount - 1));
    firstColumn = std::min(firstColumn, std::max(0, widestLine - visibleColumns));
    return true;
}

std::string RegViewState::ItemText(int i, bool* changed) const
{
    // The lists can change after the last layout, so the index is checked against them as well as
    // the items.
    if (i < 0 || i >= static_cast<int>(items.size()) || names == nullptr || addresses == nullptr ||
        static_cast<std::size_t>(i) >= names->size() || static_cast<std::size_t>(i) >= addresses->size())
        return {};
    int info = 0;
    const int value = DbgReadTargetValue((*addresses)[i], nullptr, &info);
    if (changed)
        *changed = (info & 0xFFFF) == kValueChanged;
    const int digits = items[i].digits;
    // A 32-bit shift of a 32-bit value is undefined, hence the separate full mask. For 2 digits
    // the mask is 0xFF, so -1 shows as FF.
    const unsigned mask = digits >= 8 ? 0xFFFFFFFFu : (1u << (4 * digits)) - 1;
    char text[64];
    std::snprintf(text, sizeof text, " = %0*X", digits, static_cast<unsigned>(value) & mask);
    return " " + (*names)[i] + text;
}

// Turns pixels into layout cells: y = 35 with lines of 16 and topRow 3 gives row 5. The cell may
// hold no item; TypeChar checks that.
void RegViewState::Click(int x, int y, int charWidth, int lineHeight)
{
    if (charWidth <= 0 || lineHeight <= 0)
        return;
    caretRow = y / lineHeight + topRow;
    caretColumn = x / charWidth + firstColumn;
    caretPlaced = 1;
    hasFocus = 1;
}

// Losing the focus also forgets the placement, so regaining it does not show the caret until a
// click.
void RegViewState::SetFocus(bool focus)
{
    hasFocus = focus ? 1 : 0;
    if (!focus)
        caretPlaced = 0;
}

bool RegViewState::CaretShown() const
{
    // The last column test is inclusive because End puts the caret one cell past the widest line.
    return hasFocus && caretPlaced && caretRow >= topRow && caretRow < topRow + visibleRowsUp &&
           caretColumn >= firstColumn && caretColumn <= firstColumn + visibleColumnsUp;
}

// Scrolls only as far as needed: with 80 columns from 0, a caret at 85 moves firstColumn to 6.
void RegViewState::KeepCaretVisible()
{
    if (caretColumn < firstColumn)
        firstColumn = caretColumn;
    else if (caretColumn >= firstColumn + visibleColumns)
        firstColumn = caretColumn - visibleColumns + 1;
    if (caretRow < topRow)
        topRow = caretRow;
    else if (caretRow >= topRow + pageRows)
        topRow = caretRow - pageRows + 1;
    firstColumn = std::clamp(firstColumn, 0, HorizontalMax());
    topRow = std::clamp(topRow, 0, VerticalMax());
}

// A move blocked at an edge returns false and does not scroll. Ctrl matters only for Home, which
// then also goes to the first row.
bool RegViewState::Key(int key, bool ctrl)
{
    switch (key) {
    case kRegKeyEnd: caretColumn = widestLine; break;
    case kRegKeyHome:
        if (ctrl)
            caretRow = topRow = 0;
        caretColumn = firstColumn = 0;
        break;
    case kRegKeyLeft:
        if (caretColumn == 0)
            return false;
        --caretColumn;
        break;
    case kRegKeyUp:
        if (caretRow == 0)
            return false;
        --caretRow;
        break;
    case kRegKeyRight:
        if (caretColumn >= widestLine)
            return false;
        ++caretColumn;
        break;
    case kRegKeyDown:
        if (caretRow >= rowCount - 1)
            return false;
        ++caretRow;
        break;
    default: return false;
    }
    KeepCaretVisible();
    return true;
}

bool RegViewState::TypeChar(int c)
{
    const int digit = AsciiHexDigit(c);
    if (digit < 0 || !g_DebugSessionOpen.load() || !CaretShown() || addresses == nullptr)
        return false;
    // Items are stored row by row from left to right, so the first one in the caret's row that
    // ends at or after the caret is the one under it.
    for (std::size_t i = 0; i < items.size() && i < addresses->size(); ++i) {
        const RegisterItem& item = items[i];
        if (item.row != caretRow || item.lastColumn < caretColumn)
            continue;
        // The item under the caret: the caret must stand on one of its value's digits.
        const int g = item.lastColumn - caretColumn;
        // g counts digits from the right. Further left lie the name, the blanks and the "=", which
        // cannot be typed over.
        if (g >= item.digits)
            return false;
        const int value = DbgReadTargetValue((*addresses)[i], nullptr, nullptr);
        const unsigned place = 4u * static_cast<unsigned>(g);
        // Replaces one digit: typing A on the left digit of 0x1F gives 0x0F | 0xA0 = 0xAF.
        const unsigned written = (static_cast<unsigned>(value) & ~(0xFu << place)) | static_cast<unsigned>(digit) << place;
        DbgWriteTargetValue((*addresses)[i], static_cast<int>(written));
        // Steps on so that the next digit can be typed straight away.
        Key(kRegKeyRight, false);
        return true;
    }
    return false;
}

// Uses whole rows only, so the last row can be scrolled fully into view; 0 when everything fits.
int RegViewState::VerticalMax() const { return std::max(0, rowCount - pageRows); }
int RegViewState::HorizontalMax() const { return std::max(0, widestLine - visibleColumns); }

// Scrolling leaves the caret in its cell, so it can move out of view, and TypeChar then refuses
// input.
void RegViewState::ScrollVertical(int code, int position)
{
    int row = topRow;
    if (ScrollRequestTarget(code, position, topRow, 1, pageRows - 1, 0, VerticalMax(), &row))
        topRow = std::clamp(row, 0, VerticalMax());
}

void RegViewState::ScrollHorizontal(int code, int position)
{
    int column = firstColumn;
    if (ScrollRequestTarget(code, position, firstColumn, 1, visibleColumns * 3 / 4, 0, HorizontalMax(), &column))
        firstColumn = std::clamp(column, 0, HorizontalMax());
}
