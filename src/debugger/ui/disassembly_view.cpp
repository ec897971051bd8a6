#include "debugger/ui/disassembly_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/breakpoints.h"
#include "debugger/text_view_state.h"
#include "platform/ui/command_menu.h"
#include "debugger/ui/debug_view_hooks.h"
#include "debugger/ui/text_view.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"
#include "platform/ui/breakpoint_icons.h"
#include "platform/ui/text_metrics.h"
#include "sim/sim_state.h"

namespace {

DisView* g_rememberedView = nullptr;

const QColor kMarginColour(240, 240, 240);

QColor KindColour(int kind, const QPalette& palette)
{
    switch (kind) {
    case kListingSource: return palette.color(QPalette::WindowText);
    case kListingInstruction: return palette.color(QPalette::Disabled, QPalette::WindowText);
    case kListingData: return QColor(255, 0, 0);
    case kListingEmpty:
    case kListingOutside: return QColor(0, 0, 128);
    default: return QColor(0, 128, 0);
    }
}

}  // namespace

DisView::DisView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    setFont(TextViewFont());
    m_state.lineHeight = TextViewLineHeight();
    m_state.charWidth = TextViewCharWidthOf(m_rowFont);
    m_state.marginWidth = g_EditMarginWidth > 0 ? g_EditMarginWidth : m_state.lineHeight + 4;
    // The bars' arrows and page areas move by the view's own rules.
    auto connectBar = [this](QScrollBar* bar, bool vertical) {
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar, vertical](int action) {
            const int code = ScrollCodeOf(action);
            if (code < 0)
                return;
            DisViewState s = m_state;
            vertical ? s.VScroll(code, 0) : s.HScroll(code, 0);
            bar->setSliderPosition(vertical ? s.topRow : s.firstColumn);
        });
        connect(bar, &QScrollBar::valueChanged, this, [this, vertical](int value) {
            if (m_syncing)
                return;
            if (vertical ? m_state.VScroll(kScrollThumbPosition, value) : m_state.HScroll(kScrollThumbPosition, value))
                viewport()->update();
        });
    };
    connectBar(verticalScrollBar(), true);
    connectBar(horizontalScrollBar(), false);
    Relayout();
}

DisView::~DisView()
{
    // The listing goes with its view.
    if (g_rememberedView == this)
        g_rememberedView = nullptr;
    DbgFreeListing();
}

void DisView::SyncScrollBars()
{
    m_syncing = true;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, m_state.LastTopRow());
    v->setPageStep(std::max(1, m_state.pageRows));
    v->setValue(m_state.topRow);
    v->setEnabled(m_state.LastTopRow() > 0);
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, m_state.LastFirstColumn());
    h->setPageStep(std::max(1, m_state.visibleColumns));
    h->setValue(m_state.firstColumn);
    m_syncing = false;
}

void DisView::ShowCaretPosition()
{
    // The caret pane belongs to the view with the focus: a resize of the bar (its layout changing as a session
    // ends) must not put this view's caret over the editor's.
    if (!hasFocus())
        return;
    if (DbgViewHooks().showCaretPosition)
        DbgViewHooks().showCaretPosition(m_state.caretColumn, m_state.caretRow);
}

void DisView::Relayout()
{
    m_state.rowCount = static_cast<int>(g_DisListing.rows.size());
    m_state.Resize(viewport()->width(), viewport()->height());
    m_state.UpdateScroll();
    SyncScrollBars();
    ShowCaretPosition();
    viewport()->update();
}

void DisView::GoToAddress(int address)
{
    m_state.GoToAddress(g_DisListing.rows, address);
    if (m_state.pageRows == 0)
        m_state.Resize(viewport()->width(), viewport()->height());
    SyncScrollBars();
    viewport()->update();
}

void DisView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void DisView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    const DisViewState& s = m_state;
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    p.fillRect(0, 0, s.marginWidth, height, kMarginColour);
    const std::vector<ListingRow>& rows = g_DisListing.rows;
    int y = 0;
    if (g_LastBuildOk == 1 && !rows.empty()) {
        p.setFont(m_rowFont);
        const int ascent = m_rowAscent;
        const bool codeWords = s.showCodeWords != 0;
        const QRect textArea(s.marginWidth, 0, std::max(0, width - s.marginWidth), height);
        // While a run goes the run thread writes the PC: the arrow comes back with the stop's repaint. Outside a
        // session there is no next statement.
        const bool pcKnown = g_DebugSessionOpen.load() && !g_TargetBusy.load();
        const uint32_t pc = pcKnown ? g_SimCpu.pc : 0;
        for (int r = s.topRow; r < static_cast<int>(rows.size()) && y < height; ++r, y += s.lineHeight) {
            const ListingRow& row = rows[static_cast<size_t>(r)];
            const QRect icon(2, y + 1, std::max(1, s.marginWidth - 4), std::max(1, s.lineHeight - 2));
            if (row.kind == kListingSource) {
                const int iconId = DbgGetBreakpointIconAt(row.a, row.b);
                if (iconId)
                    EditPaintBreakpointIcon(p, icon, iconId);
            } else if (pcKnown && row.kind == kListingInstruction && static_cast<uint32_t>(row.b) == pc) {
                EditPaintExecutionArrow(p, icon);
            }
            const std::string text = ListingRowText(g_DisListing, row, codeWords);
            if (static_cast<int>(text.size()) > s.firstColumn) {
                p.setClipRect(textArea);
                p.setPen(KindColour(row.kind, palette()));
                DbgDrawCells(p, m_rawFont, s.marginWidth, y + ascent, s.charWidth,
                             QString::fromLatin1(text.c_str() + s.firstColumn,
                                                 static_cast<int>(text.size()) - s.firstColumn));
                p.setClipping(false);
            }
        }
    }
    int x = 0, caretY = 0;
    if (s.CaretPosition(&x, &caretY))
        p.fillRect(x, caretY, 2, s.lineHeight, palette().color(QPalette::WindowText));
}

bool DisView::event(QEvent* event)
{
    // The navigation keys are the view's while it has the focus, before any shortcut of the frame.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = Text_View::NavigationKeyOf(static_cast<QKeyEvent*>(event)->key());
        if (key != 0) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void DisView::keyPressEvent(QKeyEvent* event)
{
    const int key = Text_View::NavigationKeyOf(event->key());
    bool scrolled = false;
    if (key == 0 || !m_state.Key(key, event->modifiers() & Qt::ControlModifier, &scrolled)) {
        event->ignore();
        return;
    }
    event->accept();
    if (scrolled)
        SyncScrollBars();
    ShowCaretPosition();
    viewport()->update();
}

void DisView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const bool modified = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (delta == 0 || !m_state.Wheel(delta, QApplication::wheelScrollLines(), modified)) {
        event->ignore();
        return;
    }
    event->accept();
    SyncScrollBars();
    viewport()->update();
}

void DisView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_state.Click(at.x(), at.y());
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    event->accept();
    ShowCaretPosition();
    viewport()->update();
}

void DisView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_state.hasFocus = 1;
    ShowCaretPosition();
    viewport()->update();
}

void DisView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_state.hasFocus = 0;
    viewport()->update();
}

QMenu* DisView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto add = [&](const char* text, int id) { DbgAddCommandItem(*menu, *this, text, id); };
    add("Go To Source", kCmdDisGoToSource);
    add("Show Next Statement", kCmdDisShowNextStatement);
    menu->addSeparator();
    add("Code Words", kCmdDisCodeWords);
    menu->addSeparator();
    add("Docking View", kCmdBarDockingView);
    add("Hide", kCmdBarHide);
    return menu;
}

void DisView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    menu->exec(event->globalPos());
    delete menu;
}

bool DisView::HasCommandHandler(int id) const
{
    return id == kCmdDisGoToSource || id == kCmdDisShowNextStatement || id == kCmdDisCodeWords ||
           id == kCmdBarDockingView || id == kCmdBarHide || (id >= kCmdEditRangeFirst && id <= kCmdEditRangeLast);
}

bool DisView::OnUpdateCommand(CmdUI& ui)
{
    if (!HasCommandHandler(ui.id))
        return false;
    ui.enabled = !(ui.id >= kCmdEditRangeFirst && ui.id <= kCmdEditRangeLast);
    if (ui.id == kCmdDisCodeWords)
        ui.checked = m_state.showCodeWords != 0;
    else if (ui.id == kCmdBarDockingView)
        ui.checked = DbgViewHooks().isDocked && DbgViewHooks().isDocked(this);
    return true;
}

void DisView::ShowSourceOfRow(int row)
{
    const std::vector<ListingRow>& rows = g_DisListing.rows;
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return;
    const ListingRow& r = rows[static_cast<size_t>(row)];
    if (r.kind == kListingSource) {
        AppShowSourcePosition(static_cast<uint32_t>(r.b), r.a);
    } else if (r.kind == kListingInstruction) {
        const AddressSourceRecord* record = ImgGetSourceRecord(static_cast<uint32_t>(r.b));
        AppShowSourcePosition(record->line, record->file);
    }
}

bool DisView::OnCommand(int id)
{
    if (!HasCommandHandler(id))
        return false;
    switch (id) {
    case kCmdDisGoToSource: ShowSourceOfRow(m_state.caretRow); break;
    case kCmdDisShowNextStatement: {
        const AddressSourceRecord* record = ImgGetSourceRecord(g_SimCpu.pc);
        AppShowSourcePosition(record->line, record->file);
        GoToAddress(static_cast<int>(g_SimCpu.pc));
        break;
    }
    case kCmdDisCodeWords:
        m_state.showCodeWords = m_state.showCodeWords ? 0 : 2;
        viewport()->update();
        break;
    case kCmdBarDockingView:
        if (DbgViewHooks().toggleDocking)
            DbgViewHooks().toggleDocking(this);
        break;
    case kCmdBarHide:
        if (DbgViewHooks().hideBar)
            DbgViewHooks().hideBar(kDisassemblyBarNumber);
        if (g_rememberedView == this)
            g_rememberedView = nullptr;
        break;
    default: break;
    }
    return true;
}

// ---- the listing's one view ----------------------------------------------------------------------------------------

void DbgShowDisassemblyAtPc(DisView* view)
{
    if (g_DisListing.built)
        DbgFreeListing();
    if (!view)
        return;
    DbgBuildListing();
    view->Relayout();
    view->GoToAddress(static_cast<int>(g_SimCpu.pc));
    g_rememberedView = view;
}

void DbgRefreshDisassemblyView()
{
    if (!g_rememberedView)
        return;
    if (g_rememberedView->isVisible())
        g_rememberedView->GoToAddress(static_cast<int>(g_SimCpu.pc));
    else
        g_rememberedView = nullptr;
}

void DbgInvalidateDisassemblyView()
{
    if (g_rememberedView)
        g_rememberedView->viewport()->update();
}

DisView* DbgRememberedDisassemblyView()
{
    return g_rememberedView;
}
