/*
 * Draws the header row itself and turns mouse drags on the splitter band into width signals. A
 * press on the band stores the distance from the name column's edge, moves emit nameWidthDragged,
 * and the release emits nameWidthChosen. The header does not resize its sections here: whoever
 * receives the signals must do that. The mouse handlers do not call the base class, so
 * QHeaderView's own resizing and clicking stay out of play.
 */
#include "debugger/ui/watch_grid_header.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "platform/run_state.h"

namespace {

// The splitter's grab band beyond the column line (the width of a window edge).
constexpr int kEdge = 2;

}  // namespace

WatchGridHeader::WatchGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setMouseTracking(true);
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool WatchGridHeader::OnSplitter(int x) const
{
    const int name = sectionSize(0);
    const int format = isSectionHidden(1) ? 0 : sectionSize(1);
    // Both ends belong to the band: with a name width of 100 and a format width of 20 it runs from
    // 100 to 122, and with the format column hidden from 100 to 102.
    return x >= name && x <= name + format + kEdge;
}

void WatchGridHeader::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QPalette& pal = palette();
    const int width = viewport()->width();
    if (!g_DebugSessionOpen.load()) {
        p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
        return;
    }
    // One row of button face with the texts, a line under it and a line at each column's edge.
    const int h = std::max(1, viewport()->height() - 1);
    const int name = sectionSize(0);
    const int format = isSectionHidden(1) ? 0 : sectionSize(1);
    const int valueX = name + format;
    p.fillRect(0, 0, width, h, pal.color(QPalette::Button));
    p.setFont(font());
    p.setPen(pal.color(QPalette::ButtonText));
    const auto text = [&](int section, int x, int w) {
        p.drawText(QRect(x, 0, std::max(0, w), h), Qt::AlignLeft | Qt::AlignVCenter,
                   model() ? model()->headerData(section, Qt::Horizontal).toString() : QString());
    };
    text(0, 0, name);
    // The value text gets all the width that is left, not its section's size.
    text(2, valueX, width - valueX);
    if (format)
        text(1, name, format);
    p.setPen(pal.color(QPalette::WindowText));
    p.drawLine(0, h, width, h);
    p.drawLine(name, 0, name, h);
    if (format)
        p.drawLine(valueX, 0, valueX, h);
}

void WatchGridHeader::mousePressEvent(QMouseEvent* event)
{
    emit pressed();
    const int x = event->position().toPoint().x();
    // A press during a drag still emits pressed, but leaves the first grab offset in force.
    if (event->button() == Qt::LeftButton && !m_dragging && OnSplitter(x)) {
        m_dragging = true;
        // Keeps the column from jumping to the pointer: grabbed at 110 with a width of 100 the
        // offset is 10, so a move to 150 asks for 140.
        m_grabOffset = x - sectionSize(0);
        viewport()->setCursor(Qt::SizeHorCursor);
    }
    event->accept();
}

void WatchGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_dragging) {
        emit nameWidthDragged(x - m_grabOffset);
    } else {
        viewport()->setCursor(OnSplitter(x) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    }
    event->accept();
}

void WatchGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        viewport()->setCursor(Qt::ArrowCursor);
        emit nameWidthChosen(event->position().toPoint().x() - m_grabOffset);
    }
    event->accept();
}

void WatchGridHeader::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two presses of the splitter, never a section's own resize to its contents.
    mousePressEvent(event);
}
