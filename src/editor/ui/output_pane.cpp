/*
 * Shows an output model's lines as rows of fixed-width cells and turns keys, clicks and
 * notifications into calls on that model. The model holds the lines, the caret and the current
 * entry; the view adds only the scroll position, m_topLine and m_firstColumn. A notification goes
 * to the model first, and the effect it returns tells Apply what to select, scroll or repaint.
 * Changes to the text or the size go through UpdateScrollBars, which cuts the scroll position back
 * into range before the next painting.
 */
#include "editor/ui/output_pane.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <iterator>

#include "editor/line_colour.h"
#include "platform/ui/text_codec.h"

namespace {

// Splits 0xRRGGBB into its channels: 0xFF8000 gives red 255, green 128, blue 0.
QColor Rgb(uint32_t rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A line as its cells: tabs expanded to the pane's tab stops.
std::string Expand(std::string_view text, int tabWidth)
{
    std::string cells;
    cells.reserve(text.size());
    for (char c : text) {
        if (c == '\t') {
            // The next multiple of tabWidth after the cells so far, so a tab adds at least one
            // blank. With width 4, a tab after 5 cells fills up to 8 (three blanks), and one after
            // 4 cells also fills up to 8 (four blanks). tabWidth divides here, so it must not be
            // 0.
            const size_t stop = (cells.size() / static_cast<size_t>(tabWidth) + 1) * static_cast<size_t>(tabWidth);
            cells.append(stop - cells.size(), ' ');
        } else {
            cells += c;
        }
    }
    return cells;
}

}  // namespace

COutputPane::COutputPane(NotifyTarget target, QWidget* parent) : TextScrollView(parent), m_target(target)
{
    // The bars show only when the text is longer or wider than the pane.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    // Until InitOutputPane sets the real width, a tab takes one cell.
    m_model.InitOutputPane(1);
    SetNotifyHandler(m_target, [this](const Notification& n) { return Notify(n); });
}

COutputPane::~COutputPane()
{
    // The handler holds `this`, so it must be gone before the pane is.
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
    // The model changes its state first; Apply then brings the window into line with it.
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
    // The bars follow the new line count before the caret is scrolled to, and a hidden pane keeps
    // its scroll position.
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
    // Without a move, neither the scroll position nor the picture changes.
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
    const int lh = TextViewLineHeight();
    return QRect(0, (line - m_topLine) * lh, viewport()->width(), lh);
}

int COutputPane::RowAt(int y) const
{
    return m_topLine + y / TextViewLineHeight();
}

int COutputPane::FullLines() const
{
    return std::max(1, viewport()->height() / TextViewLineHeight());
}

int COutputPane::FullColumns() const
{
    return std::max(1, viewport()->width() / TextViewCharWidth());
}

TextScrollView::ScrollSpan COutputPane::Span(Qt::Orientation orientation) const
{
    // The last position puts the final line at the bottom: 100 lines with 30 showing whole give
    // 70. Text that fits gives 0, so it cannot scroll.
    if (orientation == Qt::Vertical)
        return {m_topLine, std::max(0, m_model.LineCount() - FullLines()), FullLines()};
    return {m_firstColumn, std::max(0, m_model.MaxWidth() - FullColumns()), FullColumns()};
}

bool COutputPane::ScrollRequest(Qt::Orientation orientation, int code, int position)
{
    const ScrollSpan span = Span(orientation);
    int target = span.position;
    if (!ScrollRequestTarget(code, position, span.position, 1, span.page, 0, span.last, &target))
        return false;
    // The target is cut into the range before it is compared, so a request past either end counts
    // as no change and returns false.
    target = std::clamp(target, 0, span.last);
    if (target == span.position)
        return false;
    (orientation == Qt::Vertical ? m_topLine : m_firstColumn) = target;
    return true;
}

void COutputPane::UpdateScrollBars()
{
    m_topLine = std::clamp(m_topLine, 0, Span(Qt::Vertical).last);
    m_firstColumn = std::clamp(m_firstColumn, 0, Span(Qt::Horizontal).last);
    SyncScrollBars();
}

void COutputPane::CaretIntoView()
{
    UpdateScrollBars();
    const int caret = m_model.CaretLine();
    if (caret < m_topLine)
        m_topLine = caret;
    else if (caret >= m_topLine + FullLines())
        m_topLine = caret - FullLines() + 1;
    // The caret stands at column 0, and paintEvent draws it only when that column shows.
    m_firstColumn = 0;
    UpdateScrollBars();
}

void COutputPane::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setFont(RowFont());
    const int width = viewport()->width();
    const int cw = TextViewCharWidth(), lh = TextViewLineHeight();
    const EditColourPair plain = EditColourOf(kColourPlain);
    const int count = m_model.LineCount();
    auto it = m_model.Lines().begin();
    // Advancing past the end of the lines would be undefined, so the iterator moves only when the
    // top line exists.
    if (m_topLine < count)
        std::advance(it, m_topLine);
    const int bottom = PaintRows(m_topLine, count, lh, [&](int index, int y) {
        // The iterator steps once per call and ignores `index`, so the rows must come in order,
        // without gaps, from m_topLine.
        const LineRecord& line = *it++;
        // The current entry's colours win over a bookmark's when a line is both.
        const int cls = index == m_model.CurrentEntryLine() ? kColourCurrentEntry
                        : (line.state & kLineBookmark)      ? kColourEmphasis
                                                            : kColourPlain;
        const EditColourPair colours = EditColourOf(cls);
        p.fillRect(0, y, width, lh, Rgb(colours.background));
        p.setPen(Rgb(colours.text));
        const std::string cells = Expand(line.text, m_model.TabWidth());
        // A line that ends left of the first shown column gets only its background; the check also
        // keeps substr within the string.
        if (static_cast<int>(cells.size()) > m_firstColumn) {
            const QString text = UiTextWithPaths(std::string_view(cells).substr(static_cast<size_t>(m_firstColumn)));
            // Only what can show is drawn: a width of 800 with cells of 8 gives 102 characters,
            // enough to cover a column cut at the right edge.
            DrawCells(p, 0, y + RowAscent(), cw, text.left(width / cw + 2));
        }
        return true;
    });
    // Clears what lies below the last row; the height is held at 0 when that row reaches past the
    // viewport.
    p.fillRect(0, bottom, width, std::max(0, viewport()->height() - bottom), Rgb(plain.background));
    // The caret: at column 0 of its line while the pane has the focus.
    if (hasFocus()) {
        const int row = m_model.CaretLine() - m_topLine;
        if (row >= 0 && m_firstColumn == 0)
            p.fillRect(CaretRect(0, row * lh, lh),
                       m_model.CaretLine() == m_model.CurrentEntryLine() ? Qt::white : Qt::black);
    }
}

void COutputPane::resizeEvent(QResizeEvent* e)
{
    TextScrollView::resizeEvent(e);
    // A new size changes how many lines and columns fit, and with them the last scroll positions.
    UpdateScrollBars();
}

void COutputPane::keyPressEvent(QKeyEvent* e)
{
    const int fullLines = FullLines();
    int caret = m_model.CaretLine();
    switch (e->key()) {
    case Qt::Key_Up: --caret; break;
    case Qt::Key_Down: ++caret; break;
    case Qt::Key_PageUp: caret -= fullLines; break;
    case Qt::Key_PageDown: caret += fullLines; break;
    case Qt::Key_Home:
        // Home and End without Ctrl do nothing, and they are not passed on to the base class
        // either.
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
    // Returns early because ShowMove already scrolls and repaints after a successful jump.
    case Qt::Key_Enter: ShowMove(m_model.ActivateLine(caret)); return;
    default: TextScrollView::keyPressEvent(e); return;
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
    // A click below the last line leaves the caret where it is.
    if (line < m_model.LineCount())
        m_model.SetCaretLine(line);
    viewport()->update();
}

void COutputPane::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The row is not compared with the line count here; ActivateLine's answer decides whether the
    // view moves.
    ShowMove(m_model.ActivateLine(RowAt(static_cast<int>(e->position().y()))));
}
