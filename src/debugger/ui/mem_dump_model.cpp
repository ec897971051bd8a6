#include "debugger/ui/mem_dump_model.h"

#include <QColor>

#include <algorithm>

#include "platform/ui/text_codec.h"

MemDumpModel::MemDumpModel(QObject* parent) : QAbstractTableModel(parent) {}

template <typename Change>
void MemDumpModel::Reshape(Change change)
{
    beginResetModel();
    change();
    TakeShape();
    endResetModel();
}

void MemDumpModel::TakeShape()
{
    // Rows count once the size handling laid them out.
    m_columns = m_layout.UnitCount() > 0 && m_view.rowCount > 0 ? m_layout.UnitsPerRow() : 0;
    m_rows = m_columns > 0 ? m_view.rowCount : 0;
}

void MemDumpModel::SetData(const uint8_t* data, size_t size)
{
    Reshape([&] { m_layout.SetData(data, size); });
}

void MemDumpModel::SetFormat(int addressDigits, int unitFormat)
{
    Reshape([&] {
        m_layout.SetFormat(addressDigits, unitFormat);
        m_layout.Relayout();
    });
}

void MemDumpModel::ReloadFromSource()
{
    Reshape([&] { m_layout.ReloadFromSource(); });
}

void MemDumpModel::SetUseHorzScroll(bool on)
{
    Reshape([&] {
        m_layout.SetUseHorzScroll(on);
        m_layout.Relayout();
    });
}

void MemDumpModel::Resize(int width, int height)
{
    const int units = m_layout.UnitCount();
    if (units == 0 || width <= 0 || height <= 0)
        return;
    const int perRow = m_layout.UnitsPerRowFor(m_layout.FittingUnits(width / std::max(1, m_view.charWidth)));
    if (perRow == m_columns && (units + perRow - 1) / perRow == m_rows) {
        const int first = m_view.firstUnit;
        m_layout.Resize(width, height);
        if (m_view.firstUnit != first)
            FirstUnitMoved();
        return;
    }
    Reshape([&] { m_layout.Resize(width, height); });
}

bool MemDumpModel::TypeChar(char c)
{
    const int unit = m_layout.CaretUnit();
    if (!m_layout.TypeChar(c))
        return false;
    const QModelIndex cell = IndexOfUnit(unit);
    if (cell.isValid())
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ForegroundRole});
    return true;
}

void MemDumpModel::FirstUnitMoved()
{
    if (m_rows == 0)
        return;
    // The rows of the page: a header keeps no texts, and asks for the others' when they scroll into sight. A
    // change over every row would cost a pass over all of them (hundreds of thousands for a large file).
    const int first = std::clamp(m_view.topRow, 0, m_rows - 1);
    const int last = std::clamp(m_view.topRow + std::max(1, m_view.visibleRowsRounded) - 1, first, m_rows - 1);
    emit headerDataChanged(Qt::Vertical, first, last);
    // The last row's marks show only while some of its units do.
    emit dataChanged(index(m_rows - 1, 0), index(m_rows - 1, m_columns - 1), {kGroupMarkRole});
}

bool MemDumpModel::RowShows(int row) const
{
    // A row scrolled sideways past its last unit shows nothing, not even its address.
    return static_cast<int64_t>(row) * m_columns + m_view.firstUnit < m_layout.UnitCount();
}

int MemDumpModel::UnitOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return -1;
    const int64_t unit = static_cast<int64_t>(index.row()) * m_columns + index.column();
    return unit < m_layout.UnitCount() ? static_cast<int>(unit) : -1;
}

QModelIndex MemDumpModel::IndexOfUnit(int unit) const
{
    if (unit < 0 || unit >= m_layout.UnitCount() || m_columns == 0)
        return {};
    return index(unit / m_columns, unit % m_columns);
}

int MemDumpModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int MemDumpModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

MemDumpModel::Cell MemDumpModel::CellAt(const QModelIndex& index) const
{
    Cell cell;
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return cell;
    // Every fourth unit of a row that shows has its mark, past the end of the space as well.
    if (RowShows(index.row()))
        cell.mark = MemDumpLayout::GroupMarkColour(index.column());
    const int unit = UnitOf(index);
    if (unit >= 0)
        cell.text = UiText(m_layout.UnitText(unit, &cell.changed));
    return cell;
}

QVariant MemDumpModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != kGroupMarkRole)
        return {};
    const Cell cell = CellAt(index);
    if (role == kGroupMarkRole)
        return cell.mark ? QVariant(QColor::fromRgb(cell.mark)) : QVariant();
    if (cell.text.isEmpty())
        return {};
    if (role == Qt::ForegroundRole)
        return cell.changed ? QColor(255, 0, 0) : QColor(0, 0, 0);
    return cell.text;
}

QVariant MemDumpModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Vertical || role != Qt::DisplayRole || section < 0 || section >= m_rows ||
        !RowShows(section))
        return {};
    return UiText(m_layout.AddressText(section));
}

Qt::ItemFlags MemDumpModel::flags(const QModelIndex& index) const
{
    if (UnitOf(index) < 0)
        return Qt::NoItemFlags;
    // A page's units are typed over in place; a file's are read-only.
    return Qt::ItemIsEnabled | (m_layout.Callback() ? Qt::ItemIsEditable : Qt::NoItemFlags);
}
