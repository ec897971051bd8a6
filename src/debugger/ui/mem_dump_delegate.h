// The memory dump's cells: MemDumpDelegate paints a unit as the window always showed it (one character a cell of
// the fixed font, red while the unit changed, the group mark in the blank before every fourth unit of a row) and
// edits it in place: a hexadecimal digit typed while the caret stands on one of the unit's digits overwrites that
// digit at once, with no editor opened over the cell.
#pragma once

#include <QRawFont>
#include <QStyledItemDelegate>

class MemDumpModel;

class MemDumpDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The model gives the cells and the character width and takes the typed digits; the cells are drawn in the
    // font given.
    MemDumpDelegate(MemDumpModel& model, const QFont& font, QObject* parent);

    // One cell, on the ground the view cleared.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cells of a row from the first column to the last, the first in `first` (the others beside it): the
    // view's paint draws a row at once, the digits of each run of one colour as one glyph run.
    void PaintCells(QPainter* painter, int row, int firstColumn, int lastColumn, const QRect& first) const;
    // A key press with one character, without Ctrl or Alt, is typed over the caret's digit: true when it landed.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    MemDumpModel& m_model;
    QFont m_font;
    // The font's glyphs drawn straight at their cells: a page repaints hundreds of cells, and hex digits need no
    // shaping.
    QRawFont m_rawFont;
    // The glyphs of the characters a cell can hold (blank, dash, hexadecimal digits) by character; 0: none.
    quint32 m_glyphs[128] = {};
    int m_ascent = 0;
};
