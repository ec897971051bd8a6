#include "debugger/ui/mem_dump_delegate.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <string_view>

#include "debugger/ui/mem_dump_model.h"

MemDumpDelegate::MemDumpDelegate(MemDumpModel& model, const QFont& font, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_font(font), m_rawFont(QRawFont::fromFont(font)),
      m_ascent(QFontMetrics(font).ascent())
{
    for (const char c : std::string_view(" -0123456789ABCDEF"))
        m_glyphs[static_cast<unsigned char>(c)] = m_rawFont.glyphIndexesForString(QString(QLatin1Char(c))).value(0);
}

void MemDumpDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    PaintCells(painter, index.row(), index.column(), index.column(), option.rect);
}

void MemDumpDelegate::PaintCells(QPainter* painter, int row, int firstColumn, int lastColumn, const QRect& first) const
{
    const Text2ViewState& v = m_model.View();
    const int charWidth = std::max(1, v.charWidth);
    const int cellWidth = v.unitWidth * charWidth;
    const int baseline = first.top() + m_ascent;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    bool changed = false;
    // Every character in its cell, so that the group marks and the caret stand where the geometry says.
    auto flush = [&] {
        if (glyphs.isEmpty())
            return;
        painter->setPen(changed ? QColor(255, 0, 0) : QColor(0, 0, 0));
        QGlyphRun run;
        run.setRawFont(m_rawFont);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter->drawGlyphRun(QPointF(0, 0), run);
        glyphs.clear();
        positions.clear();
    };
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const MemDumpModel::Cell cell = m_model.CellAt(m_model.index(row, column));
        const int x = first.left() + (column - firstColumn) * cellWidth;
        if (cell.changed != changed)
            flush();
        changed = cell.changed;
        for (qsizetype i = 0; i < cell.text.size(); ++i) {
            const char16_t c = cell.text.at(i).unicode();
            const quint32 glyph = c < 128 ? m_glyphs[c] : 0u;
            const int cx = x + static_cast<int>(i) * charWidth;
            if (glyph != 0) {
                glyphs.append(glyph);
                positions.append(QPointF(cx, baseline));
                continue;
            }
            // A font without the character's glyph: the painter finds one that has it.
            flush();
            painter->setPen(changed ? QColor(255, 0, 0) : QColor(0, 0, 0));
            painter->setFont(m_font);
            painter->drawText(QPoint(cx, baseline), QString(cell.text.at(i)));
        }
        // A thin bar in the unit's blank, from 3/8 to 5/8 of a character.
        if (cell.mark) {
            const int left = charWidth * 3 / 8;
            const int width = std::max(1, charWidth * 5 / 8 - left);
            painter->fillRect(x + left, first.top(), width, first.height(), QColor::fromRgb(cell.mark));
        }
    }
    flush();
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
