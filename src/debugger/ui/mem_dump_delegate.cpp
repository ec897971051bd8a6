#include "debugger/ui/mem_dump_delegate.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "debugger/ui/mem_dump_model.h"

MemDumpDelegate::MemDumpDelegate(MemDumpModel& model, const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_font(font), m_rawFont(QRawFont::fromFont(font)),
      m_ascent(QFontMetrics(font).ascent())
{
}

void MemDumpDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int charWidth = std::max(1, m_model.View().charWidth);
    const QRect& rect = option.rect;
    const MemDumpModel::Cell cell = m_model.CellAt(index);
    painter->fillRect(rect, Qt::white);
    if (!cell.text.isEmpty()) {
        // Every character in its cell, so that the group marks and the caret stand where the geometry says.
        painter->setPen(cell.changed ? QColor(255, 0, 0) : QColor(0, 0, 0));
        const int baseline = rect.top() + m_ascent;
        const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(cell.text);
        if (glyphs.size() == cell.text.size() && !glyphs.contains(0u)) {
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            for (qsizetype i = 0; i < glyphs.size(); ++i)
                positions.append(QPointF(rect.left() + static_cast<int>(i) * charWidth, baseline));
            QGlyphRun run;
            run.setRawFont(m_rawFont);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            painter->drawGlyphRun(QPointF(0, 0), run);
        } else {
            // A font without the digits' glyphs: the painter finds one that has them.
            painter->setFont(m_font);
            for (qsizetype i = 0; i < cell.text.size(); ++i)
                painter->drawText(QPoint(rect.left() + static_cast<int>(i) * charWidth, baseline),
                                  QString(cell.text.at(i)));
        }
    }
    // A thin bar in the unit's blank, from 3/8 to 5/8 of a character.
    if (cell.mark) {
        const int left = charWidth * 3 / 8;
        const int width = std::max(1, charWidth * 5 / 8 - left);
        painter->fillRect(rect.left() + left, rect.top(), width, rect.height(), QColor::fromRgb(cell.mark));
    }
}

bool MemDumpDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.size() != 1 || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // The caret, not the cell the event came with, says which digit is typed over; characters that are no
    // hexadecimal digits, and digits that cannot land, are ignored without a message.
    return m_model.TypeChar(text.at(0).toLatin1());
}
