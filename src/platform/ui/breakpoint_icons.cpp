/*
 * Draws the margin icons from QPainter shapes scaled to the given rectangle, so no bitmap is
 * needed. The two arrow functions share one polygon helper and differ only in fill. The pen and
 * brush set here stay on the painter afterwards.
 */
#include "platform/ui/breakpoint_icons.h"

#include <QPainter>

#include <algorithm>

#include "platform/edit_debug_hooks.h"

void EditPaintBreakpointIcon(QPainter& p, const QRect& icon, int iconId)
{
    switch (iconId) {
    case kIconBreakEnabled:
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(icon);
        break;
    case kIconBreakDisabled:
        p.setPen(QPen(QColor(220, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is two pixels wide and straddles the outline, so the ellipse shrinks by one
        // pixel per side to stay inside the rectangle.
        p.drawEllipse(icon.adjusted(1, 1, -1, -1));
        break;
    case kIconBreakHardware: {
        p.setPen(QColor(128, 0, 0));
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(icon);
        // A 12 by 12 icon gives an inset of 4 and a 4 by 4 square.
        const int inset = icon.width() / 3;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(64, 0, 0));
        p.drawRect(icon.adjusted(inset, inset, -inset, -inset));
        break;
    }
    default: break;
    }
}

namespace {

void PaintArrow(QPainter& p, const QRect& icon, const QColor& fill)
{
    const int midY = icon.center().y();
    // Half the shaft's thickness: 4 for a height of 16. The minimum of 1 keeps the shaft from
    // collapsing to a line below a height of 4.
    const int shaft = std::max(1, icon.height() / 4);
    const int headX = icon.left() + icon.width() / 2;
    const QPoint arrow[7] = {{icon.left(), midY - shaft}, {headX, midY - shaft}, {headX, icon.top()},
                             {icon.right(), midY},        {headX, icon.bottom()}, {headX, midY + shaft},
                             {icon.left(), midY + shaft}};
    p.setPen(QColor(0, 0, 0));
    p.setBrush(fill);
    p.drawPolygon(arrow, 7);
}

}  // namespace

void EditPaintExecutionArrow(QPainter& p, const QRect& icon)
{
    PaintArrow(p, icon, QColor(255, 255, 0));
}

void EditPaintCallStackArrow(QPainter& p, const QRect& icon)
{
    PaintArrow(p, icon, QColor(0, 176, 0));
}
