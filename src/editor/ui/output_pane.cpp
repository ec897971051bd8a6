#include "editor/ui/output_pane.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

#include "editor/line_colour.h"
#include "platform/ui/text_codec.h"

namespace {

QColor Rgb(uint32_t rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A line as its cells: tabs expanded to the pane's tab stops.
std::string Expand(const std::string& text, int tabWidth)
{
    std::string cells;
    cells.reserve(text.size());
    for (char c : text) {
        if (c == '\t') {
            const size_t stop = (cells.size() / static_cast<size_t>(tabWidth) + 1) * static_cast<size_t>(tabWidth);
            cells.append(stop - cells.size(), ' ');
        } else {
            cells += c;
        }
    }
    return cells;
}

}  // namespace

COutputPane::COutputPane(NotifyTarget target, QWidget* parent) : QAbstractScrollArea(parent), m_target(target)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(font());
    m_charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = std::max(1, fm.height());
    m_ascent = fm.ascent();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    m_model.InitOutputPane(1);
    SetNotifyHandler(m_target, [this](const Notification& n) { return Notify(n); });
}

COutputPane::~COutputPane()
{
    SetNotifyHandler(m_target, {});
}

void COutputPane::InitOutputPane(int tabWidth, OutputGotoCallback callback, int maximumEntries)
{
    m_model.InitOutputPane(tabWidth);
    m_model.SetGotoCallback(callback);
    m_model.SetMaximumEntries(maximumEntries);
    RefreshOutput();
}

std::intptr_t COutputPane::Notify(const Notification& n)
{
    const OutputPaneModel::Effect effect = m_model.HandleNotify(n);
    Apply(effect);
    return 1;
}

void COutputPane::Apply(const OutputPaneModel::Effect& effect)
{
    if (effect.selectPage && m_selectPage)
        m_selectPage();
    if (effect.selectDebugPage) {
        // The pane is redrawn now only when its page came to the front; otherwise when it is next exposed.
        if (!m_selectDebugPage || !m_selectDebugPage())
            return;
    }
    if (effect.relayout)
        UpdateScrollBars();
    if (effect.caretToView && isVisible())
        CaretIntoView();
    viewport()->update();
}

bool COutputPane::GotoNextLocation()
{
    // The jump may open a window and move the focus; the pane is painted afterwards.
    return ShowMove(m_model.GotoNextLocation());
}

bool COutputPane::GotoPrevLocation()
{
    return ShowMove(m_model.GotoPrevLocation());
}

bool COutputPane::ShowMove(bool moved)
{
    if (moved) {
        CaretIntoView();
        viewport()->update();
    }
    return moved;
}

void COutputPane::RefreshOutput()
{
    UpdateScrollBars();
    viewport()->update();
}

QRect COutputPane::RowRect(int line) const
{
    const int row = line - verticalScrollBar()->value();
    return QRect(0, row * m_lineHeight, viewport()->width(), m_lineHeight);
}

int COutputPane::RowAt(int y) const
{
    return verticalScrollBar()->value() + y / m_lineHeight;
}

void COutputPane::UpdateScrollBars()
{
    const int fullLines = std::max(1, viewport()->height() / m_lineHeight);
    const int fullColumns = std::max(1, viewport()->width() / m_charWidth);
    verticalScrollBar()->setPageStep(fullLines);
    verticalScrollBar()->setRange(0, std::max(0, m_model.LineCount() - fullLines));
    horizontalScrollBar()->setPageStep(fullColumns);
    horizontalScrollBar()->setRange(0, std::max(0, m_model.MaxWidth() - fullColumns));
}

void COutputPane::CaretIntoView()
{
    UpdateScrollBars();
    const int fullLines = std::max(1, viewport()->height() / m_lineHeight);
    const int caret = m_model.CaretLine();
    QScrollBar* bar = verticalScrollBar();
    if (caret < bar->value())
        bar->setValue(caret);
    else if (caret >= bar->value() + fullLines)
        bar->setValue(caret - fullLines + 1);
    horizontalScrollBar()->setValue(0);
}

void COutputPane::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    p.setFont(font());
    const QRect area = e->rect();
    const int width = viewport()->width();
    const EditColourPair plain = EditColourOf(kColourPlain);
    const int first = verticalScrollBar()->value();
    const int firstColumn = horizontalScrollBar()->value();
    const int firstRow = std::max(0, area.top() / m_lineHeight);
    const int lastRow = area.bottom() / m_lineHeight;
    const int count = m_model.LineCount();
    auto it = m_model.Lines().begin();
    if (first + firstRow < count)
        std::advance(it, first + firstRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        const int index = first + row;
        const int y = row * m_lineHeight;
        if (index >= count) {
            p.fillRect(0, y, width, m_lineHeight, Rgb(plain.background));
            continue;
        }
        const LineRecord& line = *it++;
        const int cls = index == m_model.CurrentEntryLine() ? kColourCurrentEntry
                        : (line.state & kLineBookmark)      ? kColourEmphasis
                                                            : kColourPlain;
        const EditColourPair colours = EditColourOf(cls);
        p.fillRect(0, y, width, m_lineHeight, Rgb(colours.background));
        p.setPen(Rgb(colours.text));
        const std::string cells = Expand(line.text, m_model.TabWidth());
        if (static_cast<int>(cells.size()) > firstColumn) {
            const QString text = UiTextWithPaths(std::string_view(cells).substr(static_cast<size_t>(firstColumn)));
            // Cell by cell, so that the text keeps to the grid whatever the font's advances.
            const int shown = std::min<int>(static_cast<int>(text.size()), width / m_charWidth + 2);
            for (int k = 0; k < shown; ++k)
                p.drawText(k * m_charWidth, y + m_ascent, text.mid(k, 1));
        }
    }
    // The caret: at column 0 of its line while the pane has the focus.
    if (hasFocus()) {
        const int row = m_model.CaretLine() - first;
        if (row >= 0 && firstColumn == 0)
            p.fillRect(0, row * m_lineHeight, 2, m_lineHeight,
                       m_model.CaretLine() == m_model.CurrentEntryLine() ? Qt::white : Qt::black);
    }
}

void COutputPane::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
}

void COutputPane::keyPressEvent(QKeyEvent* e)
{
    const int fullLines = std::max(1, viewport()->height() / m_lineHeight);
    int caret = m_model.CaretLine();
    switch (e->key()) {
    case Qt::Key_Up: --caret; break;
    case Qt::Key_Down: ++caret; break;
    case Qt::Key_PageUp: caret -= fullLines; break;
    case Qt::Key_PageDown: caret += fullLines; break;
    case Qt::Key_Home:
        if (!(e->modifiers() & Qt::ControlModifier))
            return;
        caret = 0;
        break;
    case Qt::Key_End:
        if (!(e->modifiers() & Qt::ControlModifier))
            return;
        caret = m_model.LineCount() - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: ShowMove(m_model.ActivateLine(caret)); return;
    default: QAbstractScrollArea::keyPressEvent(e); return;
    }
    m_model.SetCaretLine(caret);
    CaretIntoView();
    viewport()->update();
}

void COutputPane::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int line = RowAt(static_cast<int>(e->position().y()));
    if (line < m_model.LineCount())
        m_model.SetCaretLine(line);
    viewport()->update();
}

void COutputPane::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    ShowMove(m_model.ActivateLine(RowAt(static_cast<int>(e->position().y()))));
}

void COutputPane::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update();
}

void COutputPane::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
}
