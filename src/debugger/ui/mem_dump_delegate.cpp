#include "debugger/ui/mem_dump_delegate.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "debugger/ui/mem_dump_model.h"

MemDumpDelegate::MemDumpDelegate(MemDumpModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

void MemDumpDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int charWidth = std::max(1, m_model.View().charWidth);
    const QRect& cell = option.rect;
    painter->fillRect(cell, Qt::white);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        // Every character in its cell, so that the group marks and the caret stand where the geometry says.
        painter->setFont(option.font);
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        const int baseline = cell.top() + QFontMetrics(option.font).ascent();
        for (qsizetype i = 0; i < text.size(); ++i)
            painter->drawText(QPoint(cell.left() + static_cast<int>(i) * charWidth, baseline), QString(text.at(i)));
    }
    // A thin bar in the unit's blank, from 3/8 to 5/8 of a character.
    const QVariant mark = index.data(MemDumpModel::kGroupMarkRole);
    if (mark.isValid()) {
        const int left = charWidth * 3 / 8;
        const int width = std::max(1, charWidth * 5 / 8 - left);
        painter->fillRect(cell.left() + left, cell.top(), width, cell.height(), mark.value<QColor>());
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
