#include "shell/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A chip on a blue tile: a white body with four pins on each side and a notch, on a 64-unit grid (the installed
// SVG uses the same grid and colours).
QPixmap Draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    p.setBrush(QColor(0xf2, 0xf2, 0xf2));
    for (int i = 0; i < 4; ++i) {
        const double y = 17 + i * 9;
        p.drawRect(QRectF(9, y, 8, 4));
        p.drawRect(QRectF(47, y, 8, 4));
    }
    p.drawRoundedRect(QRectF(17, 12, 30, 40), 3, 3);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawEllipse(QPointF(32, 12), 4, 4);
    // "K7" on the body: strokes, so that no font is needed.
    QPen pen(QColor(0x1f, 0x4e, 0x8c), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(23, 24), QPointF(23, 42));
    p.drawLine(QPointF(30, 24), QPointF(23.5, 33));
    p.drawLine(QPointF(25, 31.5), QPointF(30, 42));
    QPainterPath seven;
    seven.moveTo(33, 24);
    seven.lineTo(41, 24);
    seven.lineTo(35, 42);
    p.drawPath(seven);
    return pixmap;
}

}  // namespace

QIcon AppIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            i.addPixmap(Draw(size));
        return i;
    }();
    return icon;
}
