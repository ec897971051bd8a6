// MemDumpModel: the memory dump as a table of units, for the dump window's table view. Row r holds the units from
// r * units per row on, one column a unit; the vertical header is the address column (the index of the row's first
// visible unit). A cell's text is the unit's blank and digits (or the unreadable mark), its foreground red while the
// unit changed since the last stop; the group mark role gives the colour of the bar in the cell's blank. The model
// also keeps the window's caret and scroll state (Text2ViewState) and its layout (debugger/mem_dump_layout.h), so
// that the size handling, the caret's rules and the typed digits are driven and tested without a display; the
// rows and columns change (a model reset) only when a new size, format or source changes their numbers.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>

#include "debugger/mem_dump_layout.h"

class MemDumpModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The colour (QColor) of the group mark in the cell's blank; none for a unit without one.
    static constexpr int kGroupMarkRole = Qt::UserRole + 1;

    explicit MemDumpModel(QObject* parent = nullptr);

    Text2ViewState& View() { return m_view; }
    const Text2ViewState& View() const { return m_view; }
    const MemDumpLayout& Layout() const { return m_layout; }

    // The source: a page callback (bar page) or a file's bytes (file window).
    void SetCallback(DbgPageDataFn callback) { m_layout.SetCallback(callback); }
    void SetData(const uint8_t* data, size_t size);
    // The layout's operations, with the model's rows and columns following them.
    void SetFormat(int addressDigits, int unitFormat);
    void ReloadFromSource();
    void Resize(int width, int height);
    void SetUseHorzScroll(bool on);
    void GoToAddress(int unit) { m_layout.GoToAddress(unit); }
    // A typed character over the caret's digit; the unit's cell changes when it lands (true).
    bool TypeChar(char c);
    // Before a paint: the page is told which units the visible rows read.
    void BeginPaint() { m_layout.BeginPaint(); }
    // The addresses follow the horizontal scroll: the view tells the model after the first unit moved, and the
    // rows of the page have their header data changed.
    void FirstUnitMoved();

    int UnitCount() const { return m_layout.UnitCount(); }
    int UnitDigits() const { return m_layout.UnitDigits(); }
    int UnitsPerRow() const { return m_layout.UnitsPerRow(); }
    bool UseHorzScroll() const { return m_layout.UseHorzScroll(); }
    // The saved layout's word for the horizontal-scroll choice, read and written in place.
    std::int32_t& HorzScrollWord() { return m_layout.HorzScrollWord(); }
    int CaretUnit(int* digit = nullptr) const { return m_layout.CaretUnit(digit); }
    // What a cell shows: its text (empty past the space), whether the unit changed since the last stop, and the
    // colour (RGB) of its group mark (0: none). The data roles and the delegate's paint both come from it.
    struct Cell {
        QString text;
        bool changed = false;
        uint32_t mark = 0;
    };
    Cell CellAt(const QModelIndex& index) const;
    // The unit of a cell, -1 for a cell past the space; the cell of a unit.
    int UnitOf(const QModelIndex& index) const;
    QModelIndex IndexOfUnit(int unit) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A change of the layout that may change the rows and columns: a reset around it.
    template <typename Change>
    void Reshape(Change change);
    void TakeShape();
    bool RowShows(int row) const;

    Text2ViewState m_view;
    MemDumpLayout m_layout{m_view};
    int m_rows = 0;
    int m_columns = 0;
};
