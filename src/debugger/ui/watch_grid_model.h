// The rows of one variable, watch or register page as an item model, without a widget: one model row per row of
// the page's watch list (and, on pages whose list can grow, the empty row after them for typing a new entry), and
// three columns: Name, the one-letter format (shown on pages with per-row formats) and Value. Values are read from
// the target each time a view asks, so a repaint shows the target as it is now; rows opened and closed, entries
// typed, renamed, inserted and deleted go through the model, which tells its views.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <string>

#include "debugger/auto_grid.h"
#include "debugger/text_view_state.h"

// A value cell as read once: its text and whether the value changed since the last stop.
struct WatchValueCell {
    QString text;
    bool changed = false;
};
Q_DECLARE_METATYPE(WatchValueCell)

class WatchGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { kNameColumn = 0, kFormatColumn, kValueColumn, kColumnCount };
    enum Role : int {
        kDepthRole = Qt::UserRole + 1,  // int: 0 for an entry the user typed, 1 and more for rows opened under it
        kParentRole,                    // int: 0 no parent, 1 a closed parent, 2 an open one
        kValueCellRole,                 // WatchValueCell of the Value column (one read of the target)
        kLinesBelowRole,                // quint64: bit l set when the tree line of level l goes on below the row
    };
    // The colour of a value that changed since the last stop.
    static QColor ChangedColor() { return QColor(192, 0, 0); }

    explicit WatchGridModel(QObject* parent = nullptr);

    // Binds the model to a page kind (0 to 15) and counts its rows.
    void SetPageKind(int kind, int charWidth);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The value edit of the current row: false when the row has no address; else the value's text in its edit
    // format (the edit's limit and target are kept for the commit).
    bool OpenValueEdit(std::string* text);
    // A finished value edit: written when it parses and lies below the limit. A finished name edit of the current
    // row (watch pages): true when the list changed.
    void CommitValueEdit(const std::string& text);
    bool CommitNameEdit(const std::string& text);

    // A name (watch pages: renames, removes with an empty text, appends on the empty row) or a value (written to
    // the target when it parses in the row's edit format and fits the value's width). The row becomes current.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The rows counted again from the list; the views are told when the count moved.
    void Reload();
    // Whether the list's rows differ in number from what the views were told (a stop may drop opened rows).
    bool Stale() const;

    // The current row and the grid's state over it.
    int CurrentRow() const { return m_view.currentRow; }
    void SetCurrentRow(int row) { m_view.currentRow = row; }
    AutoGrid& Grid() { return m_grid; }
    const AutoGrid& Grid() const { return m_grid; }
    TextViewState& View() { return m_view; }
    const TextViewState& View() const { return m_view; }
    // Rows of the list (without the empty row).
    int EntryRows() const { return m_grid.GetRowCount(); }
    bool IsTrailingRow(int row) const { return m_grid.settings.trailingRow && row == m_grid.GetRowCount(); }

    // The current row opened or closed: x = -1 for Enter, else the click's x with the row height h. False when
    // the click is not taken.
    bool ToggleExpand(int x, int h);
    // An entry inserted at the current row, the current entry deleted with its open rows: true when the list
    // changed.
    bool InsertEntry(const std::string& text);
    bool DeleteEntry();
    // The current row's format stepped (hex, decimal, binary, character); false for rows that keep theirs.
    bool CycleRowFormat();
    // The page format of pages without per-row formats: 0 hexadecimal, 1 decimal, 3 character.
    void SetPageFormat(int format);

private:
    quint64 LinesBelow(int row) const;
    void RowsChanged();

    TextViewState m_view;
    AutoGrid m_grid{m_view};
    int m_rows = 0;  // the model rows the views know
};
