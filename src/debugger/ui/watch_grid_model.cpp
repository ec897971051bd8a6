/*
 * Presents the rows of an AutoGrid to Qt views and forwards edits to it. The grid and the model
 * share m_view, so the grid's edits act on the current row that the model or its owner has set.
 * The list can change length before the views hear of it, so m_rows keeps the count they were last
 * told. Changes to the list end in a model reset when that count no longer fits, and otherwise in
 * dataChanged for the cells concerned.
 */
#include "debugger/ui/watch_grid_model.h"

#include <algorithm>

#include "platform/ui/text_codec.h"

WatchGridModel::WatchGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void WatchGridModel::SetPageKind(int kind, int charWidth)
{
    m_grid.SetPageKind(kind, charWidth);
    Reload();
}

int WatchGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int WatchGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

bool WatchGridModel::Stale() const
{
    // A list of 5 rows with the empty row after it must match m_rows = 6.
    return m_rows != m_grid.GetRowCount() + (m_grid.settings.trailingRow ? 1 : 0);
}

void WatchGridModel::Reload()
{
    // The refresh and the new count both lie inside the reset, so the views do not see the row
    // count move without notice.
    beginResetModel();
    m_grid.RefreshRows();
    m_rows = m_grid.GetRowCount() + (m_grid.settings.trailingRow ? 1 : 0);
    endResetModel();
}

void WatchGridModel::RowsChanged()
{
    // A reset makes views drop their selection and indexes, so a change that keeps the count, such
    // as a rename, only asks for a repaint.
    if (Stale())
        Reload();
    else if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, kColumnCount - 1));
}

quint64 WatchGridModel::LinesBelow(int row) const
{
    // The line of level l goes on below a row when the first later row at depth l or less is at depth l. The walk
    // stops at the first row of depth 1 or 0, which settles every level; rows open under one entry are short runs
    // between such rows, so a page of a long array costs a row or two per row painted.
    const WatchItem* item = m_grid.Row(row);
    if (!item)
        return 0;
    // One level deeper than the row itself, because an open parent also needs to know whether the
    // line of its children starts below its box. The limit of 63 keeps the shift within the 64-bit
    // mask.
    const int top = std::min<int>(item->depth + 1, 63);
    quint64 lines = 0;
    int lowest = top + 1;
    const int rows = m_grid.GetRowCount();
    // For a row of depth 1 followed by depths 2, 1 and 0, lowest starts at 3. The first row sets
    // bit 2, the second sets bit 1 and brings lowest to 1, which ends the walk with the mask 6. A
    // following row of depth 0 would end it without setting a bit, as level 0 has no line.
    for (int r = row + 1; r < rows && lowest > 1; ++r) {
        const int d = std::min<int>(m_grid.Row(r)->depth, 63);
        if (d >= lowest)
            continue;
        if (d >= 1 && d <= top)
            lines |= quint64{1} << d;
        lowest = d;
    }
    return lines;
}

QVariant WatchGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const int row = index.row();
    const WatchItem* item = m_grid.Row(row);
    if (!item)
        return {};  // the empty row
    auto& grid = const_cast<AutoGrid&>(m_grid);  // reading a value may mark an address beyond the RAM unknown
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kNameColumn: return UiText(m_grid.RowName(row));
        case kFormatColumn: {
            if (!m_grid.settings.perRowFormat)
                return QString();
            static const char letters[] = "HDBC";
            return QString(QChar::fromLatin1(letters[item->GetFormat()]));
        }
        default: {
            bool changed = false;
            return UiText(grid.ValueCell(row, &changed));
        }
        }
    case Qt::ForegroundRole:
        if (index.column() == kValueColumn) {
            bool changed = false;
            grid.ValueCell(row, &changed);
            if (changed)
                return ChangedColor();
        }
        return {};
    // For painters that need both the text and the flag: asking for DisplayRole and ForegroundRole
    // would read the target twice, and the value could change in between.
    case kValueCellRole: {
        WatchValueCell cell;
        cell.text = UiText(grid.ValueCell(row, &cell.changed));
        return QVariant::fromValue(cell);
    }
    case kDepthRole: return static_cast<int>(item->depth);
    case kParentRole:
        // The open test comes first, so a kind that both tests accept counts as open.
        return IsOpenParentKind(item->GetKind()) ? 2 : IsParentKind(item->GetKind()) ? 1 : 0;
    case kLinesBelowRole: return QVariant::fromValue(LinesBelow(row));
    default: return {};
    }
}

QVariant WatchGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case kNameColumn: return QStringLiteral(" Name");
    case kFormatColumn: return QStringLiteral("  ");
    case kValueColumn: return QStringLiteral(" Value");
    default: return {};
    }
}

Qt::ItemFlags WatchGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const WatchItem* item = m_grid.Row(index.row());
    // Only typed entries (depth 0) and the empty row, which has no item, take a name; rows opened
    // under an entry do not.
    if (index.column() == kNameColumn && m_grid.settings.trailingRow && (!item || item->depth == 0))
        flags |= Qt::ItemIsEditable;
    if (index.column() == kValueColumn && item)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool WatchGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Must come before the commits below, which take no row and work on the current one.
    m_view.currentRow = index.row();
    const std::string text = UiBytes(value.toString());
    if (index.column() == kNameColumn) {
        m_grid.editState = 1;
        return CommitNameEdit(text);
    }
    // A view may hand in a value without having opened the edit through the model. Opening it here
    // sets up the target and limit that the commit relies on, and fails for a row without an
    // address.
    if (m_grid.editState != 2) {
        std::string shown;
        if (!OpenValueEdit(&shown))
            return false;
    }
    // The result true means that the commit ran, not that the text was accepted and written.
    CommitValueEdit(text);
    return true;
}

bool WatchGridModel::OpenValueEdit(std::string* text)
{
    return m_grid.OpenValueEdit(text);
}

void WatchGridModel::CommitValueEdit(const std::string& text)
{
    m_grid.CommitValueEdit(text);
    const int row = m_view.currentRow;
    // The cell is announced whether or not the text was written, so the view reads the target
    // again and shows what it holds.
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, kValueColumn), index(row, kValueColumn));
}

bool WatchGridModel::CommitNameEdit(const std::string& text)
{
    m_grid.editState = 1;
    const bool changed = m_grid.CommitNameEdit(text);
    if (changed)
        RowsChanged();
    return changed;
}

bool WatchGridModel::ToggleExpand(int x, int h)
{
    const int rows = m_grid.GetRowCount();
    const bool taken = m_grid.ToggleExpand(x, h);
    // Opening a row that adds 3 rows to a list of 5 gives 8 and a reset; a click that is taken but
    // leaves the count alone repaints just the current row.
    if (m_grid.GetRowCount() != rows)
        Reload();
    else if (taken && m_view.currentRow < m_rows)
        emit dataChanged(index(m_view.currentRow, 0), index(m_view.currentRow, kColumnCount - 1));
    return taken;
}

bool WatchGridModel::InsertEntry(const std::string& text)
{
    const bool changed = m_grid.InsertEntry(text);
    if (changed)
        RowsChanged();
    return changed;
}

bool WatchGridModel::DeleteEntry()
{
    const bool changed = m_grid.DeleteEntry();
    if (changed)
        RowsChanged();
    return changed;
}

bool WatchGridModel::CycleRowFormat()
{
    if (!m_grid.CycleRowFormat())
        return false;
    const int row = m_view.currentRow;
    // The letter and the value's text both depend on the format, while the name does not.
    emit dataChanged(index(row, kFormatColumn), index(row, kValueColumn));
    return true;
}

void WatchGridModel::SetPageFormat(int format)
{
    m_grid.pageFormat = format;
    // With no rows the last index would be row -1, so nothing is announced. The format column is
    // left out because it shows only per-row formats.
    if (m_rows > 0)
        emit dataChanged(index(0, kValueColumn), index(m_rows - 1, kValueColumn));
}
