// The cells of the variable, watch and register grids painted as the debugger's text windows paint: the fixed
// font, the tree of opened rows (boxes with a minus or a plus, a cross past the deepest level that opens, solid
// lines joining a row to its parent), the format letter, the value (red when it changed since the last stop), a
// dotted line under every row and between the columns, and the current row inverted while the grid has the focus
// or an edit is open.
#pragma once

#include <QStyledItemDelegate>

#include <functional>

class WatchGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // lineHeight is the text row's height (the row pitch is one more); inverted says whether a row shows
    // inverted now.
    WatchGridDelegate(int lineHeight, std::function<bool(int row)> inverted, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void PaintTree(QPainter& p, const QRect& cell, const QModelIndex& index, const QColor& lineColor,
                   const QColor& boxColor) const;

    int m_h;
    std::function<bool(int row)> m_inverted;
};
