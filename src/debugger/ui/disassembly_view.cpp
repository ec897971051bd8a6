/*
 * Paints the global listing g_DisListing and moves a caret through it. Widget events and commands
 * change m_state, which decides the page and the caret; the handlers then bring the scroll bars,
 * the caret pane and the picture into line with it. The state keeps its own copy of the row count,
 * so a rebuilt listing must be followed by Relayout before a jump, the order
 * DbgShowDisassemblyAtPc keeps. That function also sets g_rememberedView, the pointer through
 * which later stops and breakpoint changes reach the view.
 */
#include "debugger/ui/disassembly_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/breakpoints.h"
#include "debugger/ui/bar_view_commands.h"
#include "platform/ui/command_menu.h"
#include "debugger/ui/debug_view_hooks.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"
#include "platform/ui/breakpoint_icons.h"
#include "platform/ui/text_metrics.h"
#include "sim/sim_state.h"

namespace {

// Not owned. It is cleared when the view dies, by the callback given to the bar commands, and when
// a stop finds the view hidden.
DisView* g_rememberedView = nullptr;

const QColor kMarginColour(240, 240, 240);

// Source and instruction rows follow the palette, the other kinds have fixed colours; a kind not
// named here comes out green.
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

DisView::DisView(QWidget* parent) : TextScrollView(parent)
{
    m_state.lineHeight = TextViewLineHeight();
    m_state.charWidth = TextViewCharWidthOf(RowFont());
    // Without a configured margin the width follows the line height: a line of 16 pixels gives 20,
    // which leaves the icon 16 pixels between its 2-pixel borders.
    m_state.marginWidth = g_EditMarginWidth > 0 ? g_EditMarginWidth : m_state.lineHeight + 4;
    Relayout();
    InstallCommands();
    // The caret shows while the view has the focus, where the state puts it.
    connect(this, &TextScrollView::focusChanged, this, [this](bool focus) {
        m_state.hasFocus = focus ? 1 : 0;
        if (focus)
            ShowCaretPosition();
    });
}

DisView::~DisView()
{
    // The listing goes with its view.
    if (g_rememberedView == this)
        g_rememberedView = nullptr;
    DbgFreeListing();
}

TextScrollView::ScrollSpan DisView::Span(Qt::Orientation orientation) const
{
    // Vertical positions count listing rows, horizontal ones count characters.
    if (orientation == Qt::Vertical)
        return {m_state.topRow, m_state.LastTopRow(), m_state.pageRows};
    return {m_state.firstColumn, m_state.LastFirstColumn(), m_state.visibleColumns};
}

bool DisView::ScrollRequest(Qt::Orientation orientation, int code, int position)
{
    return orientation == Qt::Vertical ? m_state.VScroll(code, position) : m_state.HScroll(code, position);
}

bool DisView::Wheel(int delta, int lines, bool shiftOrCtrl)
{
    return m_state.Wheel(delta, lines, shiftOrCtrl);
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
    // The row count comes first, because the page and the scroll limits worked out next depend on
    // it; the scroll bars are synced once those are fresh.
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
    // With a page of no rows the state is measured against the viewport again before the scroll
    // bars are synced.
    if (m_state.pageRows == 0)
        m_state.Resize(viewport()->width(), viewport()->height());
    SyncScrollBars();
    viewport()->update();
}

void DisView::resizeEvent(QResizeEvent* event)
{
    TextScrollView::resizeEvent(event);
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
    // Without a good build only the ground and the margin are drawn, and the caret if the state
    // places one.
    if (g_LastBuildOk == 1 && !rows.empty()) {
        p.setFont(RowFont());
        const int ascent = RowAscent();
        const bool codeWords = s.showCodeWords != 0;
        const QRect textArea(s.marginWidth, 0, std::max(0, width - s.marginWidth), height);
        // While a run goes the run thread writes the PC: the arrow comes back with the stop's repaint. Outside a
        // session there is no next statement.
        const bool pcKnown = g_DebugSessionOpen.load() && !g_TargetBusy.load();
        // The 0 is only a filler: the arrow test asks pcKnown first, so an instruction at address
        // 0 gets no arrow by mistake.
        const uint32_t pc = pcKnown ? g_SimCpu.pc : 0;
        PaintRows(s.topRow, static_cast<int>(rows.size()), s.lineHeight, [&](int r, int y) {
            const ListingRow& row = rows[static_cast<size_t>(r)];
            const QRect icon(2, y + 1, std::max(1, s.marginWidth - 4), std::max(1, s.lineHeight - 2));
            // The fields of a row change meaning with its kind: a source row holds the file in a
            // and the line in b, an instruction row holds its address in b.
            if (row.kind == kListingSource) {
                const int iconId = DbgGetBreakpointIconAt(row.a, row.b);
                if (iconId)
                    EditPaintBreakpointIcon(p, icon, iconId);
            } else if (pcKnown && row.kind == kListingInstruction && static_cast<uint32_t>(row.b) == pc) {
                EditPaintExecutionArrow(p, icon);
            }
            const std::string text = ListingRowText(g_DisListing, row, codeWords);
            // Scrolling sideways cuts characters off the front: with firstColumn 10 a text of 30
            // shows its last 20, and a text of 10 or fewer draws nothing.
            if (static_cast<int>(text.size()) > s.firstColumn) {
                p.setClipRect(textArea);
                p.setPen(KindColour(row.kind, palette()));
                DrawCells(p, s.marginWidth, y + ascent, s.charWidth,
                          QString::fromLatin1(text.c_str() + s.firstColumn,
                                              static_cast<int>(text.size()) - s.firstColumn));
                // The clip must go before the next row, whose icon lies in the margin outside
                // textArea.
                p.setClipping(false);
            }
            return true;
        });
    }
    int x = 0, caretY = 0;
    // Drawn last, so that no row's text covers the caret.
    if (s.CaretPosition(&x, &caretY))
        p.fillRect(CaretRect(x, caretY, s.lineHeight), palette().color(QPalette::WindowText));
}

void DisView::keyPressEvent(QKeyEvent* event)
{
    const int key = NavigationKeyOf(event->key());
    bool scrolled = false;
    // A key that is not for navigation, or that the state declines, is left ignored so that Qt
    // offers it to the parent widget.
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

void DisView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The caret moves before the focus is taken, so the focusChanged handler already reports the
    // clicked row.
    m_state.Click(at.x(), at.y());
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    event->accept();
    ShowCaretPosition();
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
    // exec returns only once the menu has closed. The menu is a child of the view, so without the
    // delete each right click would leave one behind until the view dies.
    menu->exec(event->globalPos());
    delete menu;
}

// The handlers capture this; they live in m_commands, a member, and so go with the view.
// OnCommand, OnUpdateCommand and HasCommandHandler only pass the id on to that map.
void DisView::InstallCommands()
{
    DbgAddViewCommand(m_commands, kCmdDisGoToSource, [this] { GoToSource(); });
    DbgAddViewCommand(m_commands, kCmdDisShowNextStatement, [this] { ShowNextStatement(); });
    DbgAddViewCommand(m_commands, kCmdDisCodeWords, [this] { ToggleCodeWords(); },
                      [this] { return m_state.showCodeWords != 0; });
    // The callback forgets this view, so that later stops no longer move it; another remembered
    // view is left alone.
    DbgAddBarCommands(m_commands, this, kDisassemblyBarNumber, [this] {
        if (g_rememberedView == this)
            g_rememberedView = nullptr;
    });
    DbgAddDisabledEditCommands(m_commands);
}

bool DisView::HasCommandHandler(int id) const
{
    return m_commands.HasCommandHandler(id);
}

bool DisView::OnUpdateCommand(CmdUI& ui)
{
    return m_commands.OnUpdateCommand(ui);
}

bool DisView::OnCommand(int id)
{
    return m_commands.OnCommand(id);
}

void DisView::ShowSourceOfRow(int row)
{
    const std::vector<ListingRow>& rows = g_DisListing.rows;
    // The caret row may lie outside the listing, as when the listing is empty.
    if (row < 0 || static_cast<size_t>(row) >= rows.size())
        return;
    const ListingRow& r = rows[static_cast<size_t>(row)];
    if (r.kind == kListingSource) {
        AppShowSourcePosition(static_cast<uint32_t>(r.b), r.a);
    } else if (r.kind == kListingInstruction) {
        // An instruction row knows only its address, so file and line come from the image's source
        // record. Rows of other kinds lead nowhere.
        const AddressSourceRecord* record = ImgGetSourceRecord(static_cast<uint32_t>(r.b));
        AppShowSourcePosition(record->line, record->file);
    }
}

void DisView::GoToSource()
{
    ShowSourceOfRow(m_state.caretRow);
}

void DisView::ShowNextStatement()
{
    const AddressSourceRecord* record = ImgGetSourceRecord(g_SimCpu.pc);
    AppShowSourcePosition(record->line, record->file);
    // The listing follows the same PC, so the source position and the disassembly caret show one
    // statement.
    GoToAddress(static_cast<int>(g_SimCpu.pc));
}

void DisView::ToggleCodeWords()
{
    // Any nonzero value counts as on, and switching on stores 2. A repaint is enough, since
    // paintEvent makes the text of the rows anew and their number stays the same.
    m_state.showCodeWords = m_state.showCodeWords ? 0 : 2;
    viewport()->update();
}

// ---- the listing's one view ----------------------------------------------------------------------------------------

void DbgShowDisassemblyAtPc(DisView* view)
{
    if (g_DisListing.built)
        DbgFreeListing();
    // With no view the call ends here, with the old listing freed and none built.
    if (!view)
        return;
    DbgBuildListing();
    // Relayout hands the new row count to the state before GoToAddress searches the new rows.
    view->Relayout();
    view->GoToAddress(static_cast<int>(g_SimCpu.pc));
    g_rememberedView = view;
}

void DbgRefreshDisassemblyView()
{
    if (!g_rememberedView)
        return;
    // A hidden view is dropped here and does not follow later stops until DbgShowDisassemblyAtPc
    // remembers it again.
    if (g_rememberedView->isVisible())
        g_rememberedView->GoToAddress(static_cast<int>(g_SimCpu.pc));
    else
        g_rememberedView = nullptr;
}

void DbgInvalidateDisassemblyView()
{
    // paintEvent asks for each source row's breakpoint icon afresh, so nothing but the picture has
    // to be renewed.
    if (g_rememberedView)
        g_rememberedView->viewport()->update();
}

DisView* DbgRememberedDisassemblyView()
{
    return g_rememberedView;
}
