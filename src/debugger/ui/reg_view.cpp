#include "debugger/ui/reg_view.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "debugger/ui/auto_view.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/ui/text_view.h"
#include "debugger/watch_lists.h"
#include "platform/run_state.h"
#include "platform/ui/text_codec.h"

namespace {

constexpr int kRegisterBar = 5;
const QColor kChangedColor(192, 0, 0);
const QColor kValueColor(8, 0, 0);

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

RegView::RegView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName("RegView");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (m_syncing)
            return;
        m_state.ScrollVertical(kScrollThumbTrack, v);
        viewport()->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (m_syncing)
            return;
        m_state.ScrollHorizontal(kScrollThumbTrack, v);
        viewport()->update();
    });
}

void RegView::SetPageIndex(int page) { m_state.SetPageIndex(page); }

void RegView::Refresh()
{
    const QSize size = viewport()->size();
    if (m_state.Layout(size.width(), size.height(), TextViewCharWidth(), TextViewLineHeight()))
        SyncScrollBars();
    viewport()->update();
}

void RegView::SyncScrollBars()
{
    m_syncing = true;
    verticalScrollBar()->setRange(0, m_state.VerticalMax());
    verticalScrollBar()->setPageStep(m_state.pageRows);
    verticalScrollBar()->setValue(m_state.topRow);
    horizontalScrollBar()->setRange(0, m_state.HorizontalMax());
    horizontalScrollBar()->setPageStep(m_state.visibleColumns);
    horizontalScrollBar()->setValue(m_state.firstColumn);
    m_syncing = false;
}

QRect RegView::CaretRect() const
{
    if (!m_state.CaretShown())
        return {};
    const int cw = TextViewCharWidth(), lh = TextViewLineHeight();
    return {(m_state.caretColumn - m_state.firstColumn) * cw, (m_state.caretRow - m_state.topRow) * lh, 2, lh};
}

void RegView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    const QColor window = palette().color(QPalette::Base);
    const int cw = TextViewCharWidth(), lh = TextViewLineHeight();
    int y = 0;
    if (g_DebugSessionOpen.load() && !m_state.items.empty()) {
        p.setFont(m_rowFont);
        int x = -m_state.firstColumn * cw;
        int row = -1;
        for (int i = 0; i < static_cast<int>(m_state.items.size()); ++i) {
            const RegisterItem& item = m_state.items[i];
            if (item.row < m_state.topRow)
                continue;
            if (item.row != row) {
                if (row >= 0)
                    y += lh;
                if (y >= area.height())
                    break;
                row = item.row;
                x = -m_state.firstColumn * cw;
                p.fillRect(0, y, area.width(), lh, window);
            }
            bool changed = false;
            const QString text = UiText(m_state.ItemText(i, &changed));
            p.setPen(changed ? kChangedColor : kValueColor);
            DbgDrawCells(p, m_rawFont, x, y + m_rowAscent, cw, text);
            x += static_cast<int>(text.size()) * cw;
        }
        if (row >= 0)
            y += lh;
    }
    if (y < area.height())
        p.fillRect(0, y, area.width(), area.height() - y, window);
    const QRect caret = CaretRect();
    if (!caret.isEmpty())
        p.fillRect(caret, palette().color(QPalette::Text));
}

void RegView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Refresh();
}

void RegView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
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
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (const int key = RegKeyOf(event->key())) {
        if (m_state.Key(key, event->modifiers() & Qt::ControlModifier))
            SyncScrollBars();
        viewport()->update();
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && m_state.TypeChar(text[0].unicode())) {
        SyncScrollBars();
        if (DbgViewHooks().redrawDebugBars)
            DbgViewHooks().redrawDebugBars();
        viewport()->update();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void RegView::focusInEvent(QFocusEvent* event)
{
    m_state.SetFocus(true);
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void RegView::focusOutEvent(QFocusEvent* event)
{
    m_state.SetFocus(false);
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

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
    ContextMenu()->popup(event->globalPos());
}
