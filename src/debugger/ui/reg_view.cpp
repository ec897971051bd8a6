/*
 * Shows register items as rows of fixed-width character cells and turns keys, clicks and scroll
 * requests into calls on one state object, m_state. That state holds the items, the scroll
 * position and the caret, and painting reads them back from it. Refresh fits the state to the
 * viewport and asks for a repaint; a resize and an accepted layout edit both go through it. Input
 * handlers change the state first, then bring the scroll bars in line where needed, then ask for a
 * repaint.
 */
#include "debugger/ui/reg_view.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "debugger/ui/auto_view.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/watch_lists.h"
#include "platform/run_state.h"
#include "platform/ui/text_codec.h"

namespace {

constexpr int kRegisterBar = 5;
const QColor kChangedColor(192, 0, 0);
const QColor kValueColor(8, 0, 0);

// Zero means "not a navigation key": keyPressEvent then tries the key as typed text.
int RegKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_End: return kRegKeyEnd;
    case Qt::Key_Home: return kRegKeyHome;
    case Qt::Key_Left: return kRegKeyLeft;
    case Qt::Key_Up: return kRegKeyUp;
    case Qt::Key_Right: return kRegKeyRight;
    case Qt::Key_Down: return kRegKeyDown;
    default: return 0;
    }
}

}  // namespace

RegView::RegView(QWidget* parent) : TextScrollView(parent)
{
    setObjectName("RegView");
    // The state keeps its own copy of the focus, which keyPressEvent tests before it takes a key.
    connect(this, &TextScrollView::focusChanged, this, [this](bool focus) { m_state.SetFocus(focus); });
}

void RegView::SetPageIndex(int page) { m_state.SetPageIndex(page); }

void RegView::Refresh()
{
    const QSize size = viewport()->size();
    if (m_state.Layout(size.width(), size.height(), TextViewCharWidth(), TextViewLineHeight()))
        SyncScrollBars();
    // Repainted whatever Layout answered, since values can change while the rows and columns stay
    // as they were.
    viewport()->update();
}

TextScrollView::ScrollSpan RegView::Span(Qt::Orientation orientation) const
{
    // Position, maximum and page are counted in rows or columns, not pixels.
    if (orientation == Qt::Vertical)
        return {m_state.topRow, m_state.VerticalMax(), m_state.pageRows};
    return {m_state.firstColumn, m_state.HorizontalMax(), m_state.visibleColumns};
}

// The answer comes from comparing the position before and after, so a request that moves nothing
// gives false.
bool RegView::ScrollRequest(Qt::Orientation orientation, int code, int position)
{
    const int topRow = m_state.topRow, firstColumn = m_state.firstColumn;
    if (orientation == Qt::Vertical)
        m_state.ScrollVertical(code, position);
    else
        m_state.ScrollHorizontal(code, position);
    return m_state.topRow != topRow || m_state.firstColumn != firstColumn;
}

QRect RegView::CaretRect() const
{
    // An empty rectangle stands for no caret; paintEvent tests for it.
    if (!m_state.CaretShown())
        return {};
    const int cw = TextViewCharWidth(), lh = TextViewLineHeight();
    return TextScrollView::CaretRect((m_state.caretColumn - m_state.firstColumn) * cw,
                                     (m_state.caretRow - m_state.topRow) * lh, lh);
}

void RegView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    const QColor window = palette().color(QPalette::Base);
    const int cw = TextViewCharWidth(), lh = TextViewLineHeight();
    int y = 0;
    // With no open session or no items y stays 0, and the fill further down clears the whole
    // viewport.
    if (g_DebugSessionOpen.load() && !m_state.items.empty()) {
        p.setFont(RowFont());
        // The items stand in layout order, row by row: each row takes its run of them.
        size_t next = 0;
        // Skips the items scrolled off above. The row callback goes on from the same index, so it
        // relies on rows coming in ascending order.
        while (next < m_state.items.size() && m_state.items[next].row < m_state.topRow)
            ++next;
        y = PaintRows(m_state.topRow, m_state.rowCount, lh, [&](int row, int rowY) {
            if (next >= m_state.items.size())
                return false;
            p.fillRect(0, rowY, area.width(), lh, window);
            // Scrolled sideways, the row starts left of the viewport: first column 3 with 8-pixel
            // cells gives x = -24, which hides three characters.
            int x = -m_state.firstColumn * cw;
            for (; next < m_state.items.size() && m_state.items[next].row == row; ++next) {
                bool changed = false;
                const QString text = UiText(m_state.ItemText(static_cast<int>(next), &changed));
                p.setPen(changed ? kChangedColor : kValueColor);
                DrawCells(p, x, rowY + RowAscent(), cw, text);
                // Items abut, so any blank between two of them has to be part of their text.
                x += static_cast<int>(text.size()) * cw;
            }
            return true;
        });
    }
    if (y < area.height())
        p.fillRect(0, y, area.width(), area.height() - y, window);
    // Drawn last, or the row fills would cover it.
    const QRect caret = CaretRect();
    if (!caret.isEmpty())
        p.fillRect(caret, palette().color(QPalette::Text));
}

void RegView::resizeEvent(QResizeEvent* event)
{
    TextScrollView::resizeEvent(event);
    Refresh();
}

void RegView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TextScrollView::mousePressEvent(event);
        return;
    }
    m_state.Click(event->position().toPoint().x(), event->position().toPoint().y(), TextViewCharWidth(),
                  TextViewLineHeight());
    setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

void RegView::keyPressEvent(QKeyEvent* event)
{
    if (!m_state.hasFocus || !m_state.caretPlaced) {
        TextScrollView::keyPressEvent(event);
        return;
    }
    // A navigation key is used up here even when it moves nothing.
    if (const int key = RegKeyOf(event->key())) {
        if (m_state.Key(key, event->modifiers() & Qt::ControlModifier))
            SyncScrollBars();
        viewport()->update();
        return;
    }
    const QString text = event->text();
    // A character the state refuses falls through to the base class.
    if (text.size() == 1 && m_state.TypeChar(text[0].unicode())) {
        SyncScrollBars();
        if (DbgViewHooks().redrawDebugBars)
            DbgViewHooks().redrawDebugBars();
        viewport()->update();
        return;
    }
    TextScrollView::keyPressEvent(event);
}

// Built on first use and owned by the view, so callers must not delete it.
QMenu* RegView::ContextMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        const auto add = [this](const char* text, int id) {
            QAction* a = m_menu->addAction(text);
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
            return a;
        };
        add("Edit Aligment", kCmdRegEditAlignment);
        m_menu->addSeparator();
        QAction* docking = DbgAddBarItems(*m_menu, this, kRegisterBar);
        // The menu is kept: the docking state is read again each time it shows.
        connect(m_menu, &QMenu::aboutToShow, this, [this, docking] {
            // Without the hook the item shows unchecked.
            docking->setChecked(DbgViewHooks().isDocked && DbgViewHooks().isDocked(this));
        });
    }
    return m_menu;
}

void RegView::RunCommand(int id)
{
    if (id == kCmdRegEditAlignment && DbgEditRegisterLayout(m_state.PageIndex()))
        Refresh();
}

void RegView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, so the menu has to outlive this call.
    ContextMenu()->popup(event->globalPos());
}
