/*
 * Paints grid cells from the roles of WatchGridModel, holding nothing itself but the line height
 * and the callback that says which rows are inverted. The paint method fills the background,
 * chooses by column between the tree with the name, the format letter and the value, and ends with
 * the dotted lines. The tree's coordinates derive from the line height and the cell's corner, so
 * rows painted separately still join into continuous lines.
 */
#include "debugger/ui/watch_grid_delegate.h"

#include <QPainter>

#include <algorithm>

#include "debugger/ui/watch_grid_model.h"

WatchGridDelegate::WatchGridDelegate(int lineHeight, std::function<bool(int row)> inverted, QObject* parent)
    : QStyledItemDelegate(parent), m_h(std::max(1, lineHeight)), m_inverted(std::move(inverted))
{
}

QSize WatchGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The extra pixel holds the dotted line that paint draws at cell.top() + h, just under the
    // text.
    return {m_h, m_h + 1};
}

void WatchGridDelegate::PaintTree(QPainter& p, const QRect& cell, const QModelIndex& index, const QColor& lineColor,
                                  const QColor& boxColor) const
{
    const int h = m_h;
    // With h = 16, q is 6: the line of level 1 stands at x0 + 16 - 6 = x0 + 10, which is also the
    // centre of a depth 0 row's box, so children hang from the middle of their parent.
    const int q = 3 * h / 8;
    const int x0 = cell.left();
    const int y = cell.top();
    const int bottom = y + h + 1;
    // The box code shifts by d + 1, so 62 is the deepest level whose bit (63) still fits the
    // 64-bit mask; deeper rows are drawn at level 62.
    const int d = std::min(index.data(WatchGridModel::kDepthRole).toInt(), 62);
    const int parent = index.data(WatchGridModel::kParentRole).toInt();
    const quint64 below = index.data(WatchGridModel::kLinesBelowRole).value<quint64>();
    const int m = y + h / 2 - 1;
    p.setPen(QPen(lineColor, 1, Qt::SolidLine));
    for (int l = 1; l < d; ++l)
        if (below & (quint64{1} << l))
            p.drawLine(x0 + l * h - q, y, x0 + l * h - q, bottom);
    if (d >= 1) {
        const int x = x0 + d * h - q;
        // Without a later row at its level the line stops at the middle of the row, which makes
        // the corner of a last child.
        p.drawLine(x, y, x, (below & (quint64{1} << d)) ? bottom : m);
        // At depth 1 with h = 16 the stub ends at x0 + 21, the left edge of the box, or at x0 + 26
        // when the row has no box.
        const int stubEnd = parent ? (d + 1) * h - 2 * q + 1 : (d + 1) * h - q;
        p.drawLine(x, m, x0 + stubEnd, m);
    }
    if (!parent)
        return;
    const int left = x0 + (d + 1) * h - 2 * q + 1, right = x0 + (d + 1) * h;
    const int top = m - q + 1, boxBottom = m + q;
    const int centre = x0 + (d + 1) * h - q;
    if (parent == 2 && (below & (quint64{1} << (d + 1))))
        p.drawLine(centre, boxBottom, centre, bottom);
    p.setPen(boxColor);
    p.drawRect(left, top, right - left, boxBottom - top);
    if (d <= 4) {
        p.drawLine(left + 3, m, right - 2, m);
        if (parent == 1)
            p.drawLine(centre, top + 3, centre, boxBottom - 2);
    } else {
        p.drawLine(left + 2, top + 2, right - 2, boxBottom - 2);
        p.drawLine(left + 2, boxBottom - 2, right - 2, top + 2);
    }
}

void WatchGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    const QRect cell = option.rect;
    const QPalette& pal = option.palette;
    const int h = m_h;
    const bool inverted = m_inverted && m_inverted(index.row());
    p.fillRect(cell, pal.color(inverted ? QPalette::Text : QPalette::Base));
    const QColor text = pal.color(inverted ? QPalette::Base : QPalette::Text);
    p.setFont(option.font);  // the view's: the text windows' fixed font
    const QRect line(cell.left(), cell.top(), cell.width(), h);
    // The empty row after the entries has no depth, so it gets only its background and the dotted
    // lines.
    if (index.data(WatchGridModel::kDepthRole).isValid()) {
        switch (index.column()) {
        case WatchGridModel::kNameColumn: {
            PaintTree(p, cell, index, pal.color(QPalette::Dark), inverted ? text : pal.color(QPalette::WindowText));
            const int d = std::min(index.data(WatchGridModel::kDepthRole).toInt(), 62);
            const int nameX = cell.left() + (d + 1) * h + 3 * h / 8;
            p.setClipRect(cell);
            p.setPen(text);
            p.drawText(QRect(nameX, cell.top(), std::max(0, cell.right() + 1 - nameX), h),
                       Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
            p.setClipping(false);
            break;
        }
        case WatchGridModel::kFormatColumn:
            p.setPen(text);
            p.drawText(line.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
            break;
        default: {
            // The text and the changed flag come from one read of the target, so the colour
            // belongs to the value shown.
            const auto value = index.data(WatchGridModel::kValueCellRole).value<WatchValueCell>();
            p.setPen(value.changed && !inverted ? WatchGridModel::ChangedColor() : text);
            p.drawText(line.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, value.text);
            break;
        }
        }
    }
    const QPen dotted(pal.color(QPalette::Dark), 1, Qt::DotLine);
    p.setPen(dotted);
    p.drawLine(cell.left(), cell.top() + h, cell.right(), cell.top() + h);
    // The column lines: at the left edge of every column after the names.
    if (index.column() != WatchGridModel::kNameColumn)
        p.drawLine(cell.left(), cell.top(), cell.left(), cell.top() + h);
    p.restore();
}
