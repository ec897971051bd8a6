/*
 * Binds a grid page to a list of watch rows and carries out the edits made on it. SetPageKind
 * picks the settings and the list, and RefreshRows then copies the row count into the view state
 * shared with the display, so it has to follow any change of the list's length. Opened rows are
 * real items inserted behind their parent with a greater depth, not a separate tree. The edit
 * methods work on the view's current row: a value edit goes from OpenValueEdit to CommitValueEdit
 * through the edit fields, while name edits go through DbgEditWatchEntry.
 */
#include "debugger/auto_grid.h"

#include <algorithm>

#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "debugger/value_text.h"
#include "platform/run_state.h"

// Splits the kind into a group and an index within it, so kind 9 gives page 1 of the register bar
// with section "REGISTER1". Fields a branch doesn't set keep the struct's defaults; a kind above
// 11 takes the last branch without an upper check, so callers keep it at 15 or below.
AutoPageKind DbgAutoPageKind(int kind)
{
    AutoPageKind k;
    if (kind <= 3) {
        k.pageIndex = kind;
        k.barNumber = kBarVariable;
        k.section = "AUTO" + std::to_string(kind);
    } else if (kind <= 7) {
        k.pageIndex = kind - 4;
        k.barNumber = kBarWatch;
        k.trailingRow = 1;
        k.section = "WATCH" + std::to_string(kind - 4);
    } else if (kind <= 11) {
        k.pageIndex = kind - 8;
        k.barNumber = kBarRegister;
        k.trailingRow = 1;
        k.perRowFormat = 1;
        k.resetPageFormat = 0;
        k.section = "REGISTER" + std::to_string(kind - 8);
    } else {
        k.pageIndex = kind - 12;
        k.barNumber = kBarRegister;
        k.perRowFormat = 1;
        k.resetPageFormat = 0;
        k.section = "IO" + std::to_string(kind - 12);
    }
    return k;
}

void AutoGrid::SetPageKind(int kind, int charWidth)
{
    pageKind = std::clamp(kind, 0, 15);
    settings = DbgAutoPageKind(pageKind);
    list = DbgWatchRowList(pageKind);
    formatWidth = settings.perRowFormat ? charWidth + 2 : 0;
    // Register and IO pages skip this and keep the page format they had.
    if (settings.resetPageFormat)
        pageFormat = 0;
    m_view.trailingRow = settings.trailingRow;
    m_view.rowGap = 1;
    m_view.headerRows = 1;
}

int AutoGrid::GetRowCount() const
{
    return list.items ? static_cast<int>(list.items->size()) : 0;
}

void AutoGrid::RefreshRows()
{
    m_view.rowCount = GetRowCount();
    if (m_view.currentRow >= m_view.rowCount)
        m_view.currentRow = 0;
    if (m_view.pageRows > 0)
        m_view.UpdateVScroll();
}

const WatchItem* AutoGrid::Row(int row) const
{
    if (!list.items || row < 0 || row >= GetRowCount())
        return nullptr;
    // The pointer goes into the list's vector, so opening, closing or editing entries can
    // invalidate it.
    return &(*list.items)[static_cast<std::size_t>(row)];
}

std::string AutoGrid::RowName(int row) const
{
    const WatchItem* item = Row(row);
    if (!item)
        return {};
    // An unresolved row has nothing to read a name from, so its typed name is returned before the
    // item is read.
    const std::string* own = DbgWatchRowName(list, row);
    if (own && item->GetKind() == kWiNotFound)
        return *own;
    std::string name;
    int info = 0;
    DbgReadWatchItem(*item, &name, &info);
    if (name.empty() && own)
        return *own;
    return name;
}

int AutoGrid::DisplayFormat(const WatchItem& item) const
{
    // On a page without per-row formats, hex counts as "no choice of its own" and yields to the
    // page format; any other row format wins.
    if (settings.perRowFormat || item.GetFormat() != kWfHex)
        return item.GetFormat();
    const int kind = item.GetKind();
    // The second range is the first plus 8, the open forms of the same parents; they stay in hex
    // whatever the page format is.
    if ((kind >= 11 && kind <= 16) || (kind >= 19 && kind <= 24))
        return kWfHex;
    return pageFormat;
}

std::string AutoGrid::ValueCell(int row, bool* changed)
{
    *changed = false;
    if (!list.items || row < 0 || row >= GetRowCount())
        return {};
    WatchItem& item = (*list.items)[static_cast<std::size_t>(row)];
    if (item.GetKind() != kWiNotFound) {
        // Cleared before the read so that the flag can only come from this item, and again
        // afterwards so that it doesn't leak into a later read.
        g_TargetAddressInvalid = 0;
        int info = 0;
        const int value = DbgReadWatchItem(item, nullptr, &info);
        if (g_TargetAddressInvalid) {
            g_TargetAddressInvalid = 0;
            // The change is stored in the list, so later calls skip the read and go straight to
            // the error text.
            item.SetKind(kWiNotFound);
        } else {
            *changed = (info & 0xFFFF) == 2;
            // The low half of info is the change state and the high half the value's width in
            // bits.
            const int format = DisplayFormat(item);
            std::string text;
            DbgFormatValueText(format, static_cast<unsigned>(value), info >> 16, &text);
            return format == kWfChar ? " '" + text + "'" : " " + text;
        }
    }
    return " Error: symbol \"" + RowName(row) + "\" not found";
}

bool AutoGrid::ToggleExpand(int x, int h)
{
    const int current = m_view.currentRow;
    if (!list.items || current < 0 || current >= GetRowCount())
        return false;
    WatchItem& item = (*list.items)[static_cast<std::size_t>(current)];
    const int kind = item.GetKind();
    const int d = item.depth;
    const bool parent = IsParentKind(kind);
    if (x == -1) {
        if (!parent)
            return false;
    } else {
        // With h = 16, q is 6: at depth 0 the box covers x 4 to 16, at depth 1 it covers 20 to 32.
        const int q = 3 * h / 8;
        const bool inBox = x >= (d + 1) * h - 2 * q && x <= (d + 1) * h;
        if (!(parent && inBox)) {
            // A click outside the box but left of the name is taken without toggling. With h = 16
            // the limit is 22 for a top-level row and 26 for a leaf at depth 1.
            const int limit = (parent || d == 0) ? (d + 1) * h + q : (d + 1) * h - q;
            return x < limit;
        }
    }
    // Children get depth d + 1, so rows never nest deeper than 5.
    if (d >= 5)
        return true;
    std::vector<WatchItem>& items = *list.items;
    const std::size_t at = static_cast<std::size_t>(current);
    if (IsOpenParentKind(kind)) {
        item.SetKind(kind - 8);
        // The open rows below are the unbroken run of deeper rows, which includes the children's
        // own open children.
        std::size_t end = at + 1;
        while (end < items.size() && items[end].depth > d)
            ++end;
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at + 1), items.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        // Children are gathered first, since inserting while item is still read could move the
        // vector's storage and leave the reference dangling.
        std::vector<WatchItem> children;
        uint32_t cursor = 0;
        WatchItem child;
        while (DbgNextWatchChild(item, &cursor, &child)) {
            child.depth = static_cast<uint8_t>(d + 1);
            children.push_back(child);
        }
        if (children.empty())
            return true;
        // The kind changes before the insert for the same reason; a parent without children has
        // already returned and stays closed.
        items[at].SetKind(kind + 8);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at + 1), children.begin(), children.end());
    }
    RefreshRows();
    return true;
}

bool AutoGrid::CycleRowFormat()
{
    if (!list.items || m_view.currentRow < 0 || m_view.currentRow >= GetRowCount())
        return false;
    WatchItem& item = (*list.items)[static_cast<std::size_t>(m_view.currentRow)];
    const int kind = item.GetKind();
    if (kind == 1 || kind == 2 || (kind >= 11 && kind <= 16) || (kind >= 19 && kind <= 24))
        return false;
    if (kind == 0) {
        // The top three bits of a target address select its space; the two bit spaces keep their
        // format.
        const uint32_t space = item.target >> 29;
        if (space == kSpaceRamBits || space == kSpaceBitSymbol)
            return false;
    }
    // Indexed by the present format, which must lie in 0 to 3.
    static const int next[4] = {kWfDecimal, kWfBinary, kWfChar, kWfHex};
    item.SetFormat(next[item.GetFormat()]);
    return true;
}

bool AutoGrid::OpenValueEdit(std::string* text)
{
    const WatchItem* item = Row(m_view.currentRow);
    if (!item)
        return false;
    const uint32_t address = DbgWatchItemAddress(*item);
    if (address == 0xFFFFFFFFu)
        return false;
    int info = 0;
    const int value = DbgReadTargetValue(address, nullptr, &info);
    const int width = std::clamp(info >> 16, 0, 32);
    // A 32-bit value takes every 32-bit number: the limit is kept wider than the value.
    editLimit = uint64_t{1} << width;
    editFormat = item->GetFormat();
    if (!settings.perRowFormat && editFormat == kWfHex)
        editFormat = pageFormat;
    DbgFormatValueText(editFormat, static_cast<unsigned>(value), width, text);
    // The address is kept here, so the commit writes to the place that was opened and doesn't work
    // it out again from the row.
    editTarget = address;
    editState = 2;
    return true;
}

void AutoGrid::CommitValueEdit(const std::string& text)
{
    // The edit ends even when the text is then rejected, and a rejected text writes nothing.
    editState = 0;
    if (m_view.currentRow >= GetRowCount())
        return;
    unsigned value = 0;
    if (DbgParseValueText(text.c_str(), &value, editFormat) && value < editLimit)
        DbgWriteTargetValue(editTarget, static_cast<int>(value));
}

bool AutoGrid::CommitNameEdit(const std::string& text)
{
    editState = 0;
    if (!DbgEditWatchEntry(settings.barNumber, settings.pageIndex, text.c_str(), m_view.currentRow, 0))
        return false;
    // A typed, renamed or removed entry is saved with the page.
    MarkChanged();
    RefreshRows();
    return true;
}

bool AutoGrid::InsertEntry(const std::string& text)
{
    const bool changed =
        DbgEditWatchEntry(settings.barNumber, settings.pageIndex, text.c_str(), m_view.currentRow, 1) != 0;
    if (changed)
        RefreshRows();
    MarkChanged();
    return changed;
}

bool AutoGrid::CurrentIsTopLevelEntry() const
{
    const WatchItem* item = Row(m_view.currentRow);
    return settings.trailingRow && item && item->depth == 0;
}

bool AutoGrid::CanInsertHere() const
{
    return settings.trailingRow && (m_view.currentRow == GetRowCount() || CurrentIsTopLevelEntry());
}

bool AutoGrid::DeleteEntry()
{
    if (!CurrentIsTopLevelEntry())
        return false;
    editState = 1;
    // An empty name removes the entry, so deletion shares the path of the name edit, which also
    // resets editState and refreshes the rows.
    CommitNameEdit("");
    MarkChanged();
    return true;
}

std::string AutoGrid::CurrentNameText() const
{
    if (!Row(m_view.currentRow))
        return {};
    return RowName(m_view.currentRow);
}

void AutoGrid::MarkChanged()
{
    // A list without a dirty flag has nothing to mark.
    if (list.dirty)
        *list.dirty = 2;
}
