/*
 * Computes the geometry and texts of a hexadecimal dump and edits its units in place. Size and
 * format come first, because they give the unit count and column widths from which Resize derives
 * the rows. The caret, scroll position and page sizes live in the shared view state, which Resize,
 * GoToAddress and TypeChar update. Painting starts with BeginPaint, whose outcome selects the kind
 * of read that UnitText then makes through the page callback; without a callback the units come
 * from the file's bytes.
 */
#include "debugger/mem_dump_layout.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"

namespace {

int HexDigitsOf(uint32_t value)
{
    // Starts at 1 so that zero still takes one digit; 0x10000 gives 5.
    int digits = 1;
    while (value >>= 4)
        ++digits;
    return digits;
}

std::string Format(const char* format, int width, uint32_t value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, width, value);
    return buffer;
}

// The group marks' colours by the unit's place in its row.
constexpr uint32_t kMarkOf4 = 0xE0E080;
constexpr uint32_t kMarkOf8 = 0xA0A000;
constexpr uint32_t kMarkOf16 = 0x804000;

}  // namespace

void MemDumpLayout::SetData(const uint8_t* data, size_t size)
{
    m_data = data;
    // Capped because sizes and unit indexes are held as int.
    m_size = static_cast<int>(std::min<size_t>(size, INT32_MAX));
}

void MemDumpLayout::SetFormat(int addressDigits, int unitFormat)
{
    int a = addressDigits;
    if (unitFormat == kDumpBytes || unitFormat == kDumpShorts || unitFormat == kDumpLongs) {
        m_unitDigits = unitFormat;
        // A unit takes its digits plus the blank before them, so bytes are 3 columns wide.
        m_view.unitWidth = unitFormat + 1;
        // An incomplete unit at the end is not counted: 7 bytes make 3 shorts.
        m_unitCount = unitFormat == kDumpBytes ? m_size : unitFormat == kDumpShorts ? m_size / 2 : m_size / 4;
        if (a == 0)
            a = m_unitCount > 0x10000 ? std::max(5, HexDigitsOf(static_cast<uint32_t>(m_unitCount - 1))) : 4;
    } else if (a == 0) {
        return;
    }
    m_addressDigits = std::clamp(a, 1, 8);
    // The extra column is the blank after the address.
    m_view.fixedColumns = m_addressDigits + 1;
}

void MemDumpLayout::ReloadFromSource()
{
    if (!m_callback)
        return;
    intptr_t value = 0;
    // The code carries the request in and the size out. The size must be stored before SetFormat,
    // which derives the unit count from it.
    int code = kPageSize;
    m_callback(0, &value, &code);
    m_size = std::max(0, code);
    // The high word holds the address digits and the low word the unit format: 0x00040002 means 4
    // digits and bytes.
    SetFormat(static_cast<int>(value >> 16) & 0xFFFF, static_cast<int>(value & 0xFFFF));
    Relayout();
}

int MemDumpLayout::RoundUnitsPerRow(int fitting)
{
    for (int step : {2, 4, 8, 12, 16, 24})
        if (fitting <= step)
            return step;
    // Above 24 the row grows in steps of 16: 25 fitting units give 32.
    return (fitting + 15) / 16 * 16;
}

int MemDumpLayout::FittingUnits(int chars) const
{
    const int w = m_view.unitWidth;
    // With 4 address digits and bytes, 80 characters leave 75 columns, or 25 units.
    return chars >= m_view.fixedColumns + w ? (chars - m_view.fixedColumns) / w : 1;
}

void MemDumpLayout::Resize(int width, int height)
{
    Text2ViewState& v = m_view;
    if (m_unitCount == 0 || width <= 0 || height <= 0)
        return;
    const int w = v.unitWidth;
    const int fixed = v.fixedColumns;
    // The caret's unit and digit, before the row changes its width.
    const bool inData = v.caretColumn > fixed;
    // Counts from 1 at the blank-free first digit: with 5 fixed columns and width 3, caret column
    // 12 gives p = 7, which is unit 2, digit 0.
    const int p = v.caretColumn - fixed;
    int unit = v.currentRow * m_unitsPerRow + (inData ? (p - 1) / w : 0);
    const int digit = inData ? (p - 1) % w : 0;
    // The unit count may have shrunk since the row length was last set.
    unit = std::clamp(unit, 0, m_unitCount - 1);
    const int screenRow = std::clamp(v.currentRow - v.topRow, 0, std::max(0, v.pageRows - 1));
    const int dataOffset = inData ? v.caretColumn - v.firstUnit * w - fixed : 0;

    v.Resize(width, height);
    const int chars = width / std::max(1, v.charWidth);
    const int fitting = FittingUnits(chars);
    v.visibleDataColumns = chars >= fixed + w ? fitting * w : std::max(0, chars - fixed);
    v.unitsPerPage = fitting;
    m_unitsPerRow = UnitsPerRowFor(fitting);
    v.unitCount = m_unitsPerRow;
    // Rounded up so that a partial last row counts: 100 units at 16 per row make 7 rows.
    v.rowCount = (m_unitCount + m_unitsPerRow - 1) / m_unitsPerRow;

    // The caret's unit stays where it was on the screen.
    v.currentRow = unit / m_unitsPerRow;
    v.topRow = std::max(0, v.currentRow - std::min(screenRow, std::max(0, v.pageRows - 1)));
    if (inData) {
        // Kept inside the visible data, so that the caret's unit shows after the change.
        const int g = std::clamp(dataOffset, 1, std::max(1, v.visibleDataColumns - 1));
        // Scrolls so that the unit keeps its screen place: unit 10 of its row with g = 7 and width
        // 3 gives first unit 8.
        v.firstUnit = std::max(0, unit % m_unitsPerRow - (g - 1) / w);
        v.caretColumn = fixed + w * (unit % m_unitsPerRow) + digit + 1;
    }
    v.UpdateHScroll();
}

void MemDumpLayout::GoToAddress(int unit)
{
    Text2ViewState& v = m_view;
    if (m_unitsPerRow <= 0)
        return;
    unit = std::max(0, unit);
    v.currentRow = unit / m_unitsPerRow;
    v.caretColumn = (unit % m_unitsPerRow) * v.unitWidth + v.fixedColumns + 1;
    v.EnsureCaretColumnVisible();
    v.EnsureCurrentRowVisible();
}

int MemDumpLayout::CaretUnit(int* digit) const
{
    const Text2ViewState& v = m_view;
    const int p = v.caretColumn - v.fixedColumns;
    if (p <= 0 || v.currentRow < 0)
        return -1;
    const int k = (p - 1) / v.unitWidth;
    const int d = (p - 1) % v.unitWidth;
    // A remainder equal to the digit count is the blank before the next unit, which holds no
    // digit.
    if (d >= m_unitDigits || k >= m_unitsPerRow)
        return -1;
    // Multiplied in 64 bits so that a large row number cannot overflow before the range check.
    const int64_t unit = static_cast<int64_t>(v.currentRow) * m_unitsPerRow + k;
    if (unit >= m_unitCount)
        return -1;
    if (digit)
        *digit = d;
    return static_cast<int>(unit);
}

bool MemDumpLayout::TypeChar(char c)
{
    Text2ViewState& v = m_view;
    if (!m_callback || m_unitCount == 0)
        return false;
    if (v.currentRow < v.topRow || v.currentRow >= v.topRow + v.pageRows)
        return false;
    // The caret's column within the visible data; typing is refused when the caret is scrolled out
    // of sight.
    const int shown = v.caretColumn - v.fixedColumns - v.firstUnit * v.unitWidth;
    if (v.caretColumn <= v.fixedColumns || shown < 1 || shown > v.visibleDataColumns)
        return false;
    int digit = 0;
    const int unit = CaretUnit(&digit);
    const int nibble = AsciiHexDigit(static_cast<unsigned char>(c));
    if (unit < 0 || nibble < 0)
        return false;
    // The unit is read first because only one of its digits is replaced.
    intptr_t value = 0;
    int code = kPageRead;
    m_callback(static_cast<uint32_t>(unit), &value, &code);
    if (code == 0)
        return false;
    // Digit 0 is the highest: typing A over digit 1 of 1234 shifts by 8 and gives 1A34.
    const int shift = 4 * (m_unitDigits - 1 - digit);
    const uint32_t old = static_cast<uint32_t>(value);
    value = static_cast<intptr_t>((old & ~(0xFu << shift)) | static_cast<uint32_t>(nibble) << shift);
    code = kPageWrite;
    m_callback(static_cast<uint32_t>(unit), &value, &code);

    // The caret to the next digit: over the next unit's blank, onto the next row, or nowhere after the last unit.
    if (digit < m_unitDigits - 1) {
        ++v.caretColumn;
    } else if (unit + 1 < m_unitCount) {
        if (unit % m_unitsPerRow == m_unitsPerRow - 1) {
            ++v.currentRow;
            v.caretColumn = v.fixedColumns + 1;
            v.EnsureCurrentRowVisible();
        } else {
            // From a unit's last digit, two columns on is the next unit's first digit.
            v.caretColumn += 2;
        }
    }
    v.EnsureCaretColumnVisible();
    return true;
}

uint32_t MemDumpLayout::ReadUnit(int index, int* state) const
{
    if (m_callback) {
        intptr_t value = 0;
        int code = m_cachedReads ? kPageReadChecked : kPageRead;
        m_callback(static_cast<uint32_t>(index), &value, &code);
        *state = code & 0xFFFF;
        return static_cast<uint32_t>(value);
    }
    *state = 1;
    // The units of a file are little-endian.
    const size_t at = static_cast<size_t>(index) * static_cast<size_t>(m_unitDigits / 2);
    // Built from the highest byte down, so the bytes 34 12 read as 0x1234. Bytes outside the file
    // count as 0.
    uint32_t value = 0;
    for (int i = m_unitDigits / 2 - 1; i >= 0; --i)
        value = value << 8 | (m_data && at + static_cast<size_t>(i) < static_cast<size_t>(m_size) ? m_data[at + static_cast<size_t>(i)] : 0);
    return value;
}

void MemDumpLayout::BeginPaint()
{
    const Text2ViewState& v = m_view;
    // Cleared first, so that the early returns below leave plain reads in force.
    m_cachedReads = 0;
    if (!m_callback || m_unitCount == 0)
        return;
    const int64_t first = static_cast<int64_t>(v.topRow) * m_unitsPerRow + v.firstUnit;
    if (first >= m_unitCount)
        return;
    const int64_t lastRow = static_cast<int64_t>(v.topRow) + std::max(1, v.visibleRowsRounded) - 1;
    // Reaches one unit past those that fit whole, but not past the row's end.
    const int lastInRow = std::min(m_unitsPerRow - 1, v.firstUnit + v.unitsPerPage);
    const int64_t last = std::min<int64_t>(lastRow * m_unitsPerRow + lastInRow, m_unitCount - 1);
    // The count covers the whole span from first to last, including units scrolled out of sight
    // between rows.
    intptr_t value = static_cast<intptr_t>(last - first + 1);
    int code = kPageRefresh;
    m_callback(static_cast<uint32_t>(first), &value, &code);
    m_cachedReads = code == 1 ? 1 : 0;
}

std::string MemDumpLayout::AddressText(int row) const
{
    // Counts units, not bytes: with shorts at 16 per row, row 1 starts at 0010.
    const int64_t first = static_cast<int64_t>(row) * m_unitsPerRow + m_view.firstUnit;
    return Format("%0*X ", m_addressDigits, static_cast<uint32_t>(first));
}

std::string MemDumpLayout::UnitText(int index, bool* changed) const
{
    int state = 0;
    const uint32_t value = ReadUnit(index, &state);
    *changed = state == 2;
    // For bytes the mark is cut to a blank and two dashes, which keeps the columns aligned.
    if (state == 0)
        return std::string(" --------").substr(0, static_cast<size_t>(m_view.unitWidth));
    return Format(" %0*X", m_unitDigits, value);
}

uint32_t MemDumpLayout::GroupMarkColour(int k)
{
    if (k <= 0 || k % 4 != 0)
        return 0;
    // The largest multiple is tested first, since 16 is also a multiple of 8 and 4.
    return k % 16 == 0 ? kMarkOf16 : k % 8 == 0 ? kMarkOf8 : kMarkOf4;
}
