/*
 * Turns keys, mouse, clipboard, drags and menu choices into changes of the rows held by a
 * WatchGridModel, then brings the scroll bar, column widths and command states back in line. The
 * current row, top row and metrics live in the model's TextViewState, and the column widths and
 * edit state in its AutoGrid, so the table's own selection plays no part. A press selects a row or
 * arms a click, the release runs OnCellClick, and that opens, reformats or edits the row. A
 * finished edit comes back through EditDone to the virtual CommitEdit. Row changes read the top
 * row first and restore it afterwards.
 */
#include "debugger/ui/auto_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "debugger/ui/debug_view_hooks.h"
#include "debugger/ui/text_view.h"
#include "debugger/ui/watch_grid_delegate.h"
#include "debugger/ui/watch_grid_header.h"
#include "platform/archive.h"
#include "platform/run_state.h"
#include "platform/ui/painted_table.h"
#include "platform/ui/text_codec.h"
#include "platform/ui/text_scroll_view.h"

AutoView::AutoView(QWidget* parent) : QTableView(parent), m_model(new WatchGridModel(this))
{
    // The metrics go into the shared state first because RowPitch(), used for the section size
    // below, is computed from lineHeight.
    TextViewState& v = View();
    v.lineHeight = TextViewLineHeight();
    v.charWidth = TextViewCharWidth();
    const int h = v.lineHeight;

    m_header = new WatchGridHeader(this);
    m_header->setFont(TextViewFont());
    // Without this Qt's style-dependent minimum section size could widen a name column narrower
    // than it, and the header would disagree with the grid's nameWidth.
    m_header->setMinimumSectionSize(1);
    m_header->setFixedHeight(h + 1);
    setHorizontalHeader(m_header);
    setItemDelegate(new WatchGridDelegate(
        h, [this](int row) { return row == View().currentRow && (hasFocus() || Grid().editState != 0); }, this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(RowPitch());
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    // The value column has no stored width: it takes what the name and format columns leave.
    m_header->setStretchLastSection(true);
    setFont(TextViewFont());
    UiSetPaintedTable(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // With tracking on, move events arrive with no button held too, which is why mouseMoveEvent
    // tests the buttons before it starts a drag.
    viewport()->setMouseTracking(true);

    // A reset of the rows may give the header's sections their default sizes again: the grid's widths are kept.
    connect(m_model, &QAbstractItemModel::modelReset, this, &AutoView::ApplyColumnWidths);
    connect(m_header, &WatchGridHeader::pressed, this, [this] { EndOpenEdit(); });
    connect(m_header, &WatchGridHeader::nameWidthDragged, this, &AutoView::SetNameWidth);
    connect(m_header, &WatchGridHeader::nameWidthChosen, this, &AutoView::SetNameWidth);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) { View().topRow = top; });
    // A scroll by the user (the bar or the wheel) ends an open edit first: the edit stays over the cell it opened on.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { EndOpenEdit(); });

    auto make = [this](int id, const QString& text, void (AutoView::*run)()) {
        auto* action = new QAction(text, this);
        action->setData(id);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    // A widget shortcut fires only while the grid itself has the focus, so the same keys typed in
    // a focused child widget do not run the grid's commands. The action must also be added to the
    // grid for the shortcut to work at all.
    auto key = [this](QAction* action, QKeySequence sequence) {
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WidgetShortcut);
        addAction(action);
        return action;
    };
    m_copy = key(make(kIdGridCopy, QStringLiteral("&Copy"), &AutoView::Copy), QKeySequence(Qt::CTRL | Qt::Key_C));
    m_cut = key(make(kIdGridCut, QStringLiteral("Cu&t"), &AutoView::Cut), QKeySequence(Qt::CTRL | Qt::Key_X));
    m_paste = key(make(kIdGridPaste, QStringLiteral("&Paste"), &AutoView::Paste), QKeySequence(Qt::CTRL | Qt::Key_V));
    m_resetDefault = make(kIdGridResetDefault, QStringLiteral("Reset to default"), &AutoView::ResetRegisterLayout);
    m_hexDisplay = make(kIdGridHexDisplay, QStringLiteral("Hex. Display"), &AutoView::ShowHex);
    m_decDisplay = make(kIdGridDecDisplay, QStringLiteral("Dec. Display"), &AutoView::ShowDecimal);
    m_asciiDisplay = make(kIdGridAsciiDisplay, QStringLiteral("ASCLL Display"), &AutoView::ShowCharacters);
    for (QAction* format : {m_hexDisplay, m_decDisplay, m_asciiDisplay})
        format->setCheckable(true);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &AutoView::UpdateCommandRules);
}

// Does its work once and returns at once on later shows. The top row is saved before setModel
// because attaching can move the scroll bar, whose valueChanged handler overwrites View().topRow.
void AutoView::AttachModel()
{
    if (model() == m_model)
        return;
    const int top = View().topRow;
    setModel(m_model);
    ApplyColumnWidths();
    ScrollToRow(top);
}

void AutoView::showEvent(QShowEvent* event)
{
    AttachModel();
    QTableView::showEvent(event);
}

void AutoView::SetPageKind(int kind)
{
    m_model->SetPageKind(kind, View().charWidth);
    ApplyColumnWidths();
    RefreshRows();
}

// The grid's widths are the master copy and the header follows them. A format width of 0 means the
// page has no format column, so that section is hidden.
void AutoView::ApplyColumnWidths()
{
    const AutoGrid& g = Grid();
    m_header->resizeSection(WatchGridModel::kNameColumn, g.nameWidth);
    m_header->resizeSection(WatchGridModel::kFormatColumn, g.formatWidth);
    m_header->setSectionHidden(WatchGridModel::kFormatColumn, g.formatWidth == 0);
}

// With a character width of 8 and a viewport of 300, a request for 2 gives 8 and one for 400 gives
// 295. The lower bound is applied last, so it wins in a viewport too narrow for both limits.
void AutoView::SetNameWidth(int width)
{
    // The names keep at least one character, and the values the width of a window edge and a few pixels.
    Grid().nameWidth = std::max(View().charWidth, std::min(width, viewport()->width() - 5));
    ApplyColumnWidths();
    viewport()->update();
}

void AutoView::RefreshRows()
{
    const int top = TopRow();
    m_model->Reload();
    ScrollToRow(top);
    UpdateCommandRules();
    viewport()->update();
}

// Making the row count the current row puts the insertion after the last row. A null name adds an
// empty entry.
void AutoView::AppendVariable(const char* name)
{
    View().currentRow = Grid().GetRowCount();
    InsertEntry(name ? name : "");
}

void AutoView::InsertEntry(const std::string& text)
{
    const int top = TopRow();
    if (m_model->InsertEntry(text))
        ScrollToRow(top);
    UpdateCommandRules();
    viewport()->update();
}

void AutoView::DeleteEntry()
{
    const int top = TopRow();
    if (m_model->DeleteEntry())
        ScrollToRow(top);
    UpdateCommandRules();
    viewport()->update();
}

// The bar's value is used directly as a row index, so the table has to scroll by rows and not by
// pixels.
int AutoView::TopRow() const
{
    return verticalScrollBar()->value();
}

void AutoView::ScrollToRow(int row)
{
    // The scroll bar's range follows the rows at once, not at the next pass of the event loop.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(row);
    // The bar limits the value to its range, so the row actually reached is read back: asking for
    // 25 when the maximum is 10 stores 10. The valueChanged handler cannot be relied on here, as
    // it is not called when the value stays the same.
    View().topRow = verticalScrollBar()->value();
}

// With a line height of 16 the pitch is 17, so row 5 under top row 3 starts at y = 34 and is 16
// high. Rows above the top one get a negative y.
QRect AutoView::RowRect(int row) const
{
    return QRect(0, (row - TopRow()) * RowPitch(), viewport()->width(), View().lineHeight);
}

void AutoView::PageGeometry()
{
    TextViewState& v = View();
    v.clientWidth = viewport()->width();
    v.clientHeight = viewport()->height();
    // Only whole rows count: a viewport of 100 with a pitch of 17 gives 5. At least one is kept so
    // that a tiny window still has a page to move by.
    v.pageRows = std::max(1, viewport()->height() / RowPitch());
    v.topRow = TopRow();
    v.UpdateVScroll();
}

void AutoView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    PageGeometry();
}

// ---- edits ------------------------------------------------------------------------------------------------------

void AutoView::EditDone(const std::string& text)
{
    // The call is virtual, so a Watch grid can take the text as a name while other grids take it
    // as a value.
    CommitEdit(text);
    if (DbgViewHooks().redrawDebugBars)
        DbgViewHooks().redrawDebugBars();
    viewport()->update();
}

void AutoView::CommitEdit(const std::string& text)
{
    m_model->CommitValueEdit(text);
    viewport()->update();
}

void WatchVarView::CommitEdit(const std::string& text)
{
    // State 1 is set by OpenNameEdit alone in this code and marks the text as a name. A committed
    // name can change the rows, so the top row is kept across it.
    if (Grid().editState == 1) {
        const int top = TopRow();
        if (m_model->CommitNameEdit(text))
            ScrollToRow(top);
        UpdateCommandRules();
        viewport()->update();
        return;
    }
    AutoView::CommitEdit(text);
}

void AutoView::OpenNameEdit(const std::string& text)
{
    Grid().editState = 1;
    const QRect row = RowRect(View().currentRow);
    const QRect cell(2, row.y(), std::max(1, Grid().nameWidth - 2), View().lineHeight);
    DbgCreateCellEdit(viewport(), cell, text, [this](QWidget*, const std::string& t) { EditDone(t); });
}

void AutoView::OpenValueEdit()
{
    std::string text;
    // The model decides whether the current row's value can be edited and supplies the starting
    // text; when it refuses, no edit is opened.
    if (!m_model->OpenValueEdit(&text))
        return;
    const QRect row = RowRect(View().currentRow);
    const int x = Grid().nameWidth + Grid().formatWidth + 1;
    const QRect cell(x, row.y(), std::max(1, viewport()->width() - x), View().lineHeight);
    DbgCreateCellEdit(viewport(), cell, text, [this](QWidget*, const std::string& t) { EditDone(t); });
}

// The result tells mousePressEvent whether the click was spent on closing an edit. Either sign of
// an open edit, the grid's state or the widget itself, is enough.
bool AutoView::EndOpenEdit()
{
    if (Grid().editState == 0 && !DbgOpenInPlaceEdit(viewport()))
        return false;
    DbgEndInPlaceEdit(viewport());
    return true;
}

bool AutoView::ToggleExpand(int x)
{
    const int top = TopRow();
    const int rows = Grid().GetRowCount();
    const bool taken = m_model->ToggleExpand(x, View().lineHeight);
    // Only a changed row count needs the scroll position restored. The result says whether the
    // model used the click, and the Watch grid opens a name edit when it did not.
    if (Grid().GetRowCount() != rows)
        ScrollToRow(top);
    viewport()->update();
    return taken;
}

// ---- cell clicks ------------------------------------------------------------------------------------------------

void LocalVarView::OnCellClick(int x, int y)
{
    const AutoGrid& g = Grid();
    if (!g_DebugSessionOpen.load() || g.GetRowCount() == 0 || View().currentRow >= g.GetRowCount())
        return;
    // With a name width of 100 and a format width of 20, x up to 99 is the name, 100 to 120 the
    // format and 121 onwards the value, which is where OpenValueEdit places its cell.
    if (x == -1 || x < g.nameWidth) {
        ToggleExpand(x);
    } else if (x <= g.nameWidth + g.formatWidth) {
        if (g.settings.perRowFormat)
            m_model->CycleRowFormat();
    } else {
        OpenValueEdit();
    }
}

void WatchVarView::OnCellClick(int x, int y)
{
    AutoGrid& g = Grid();
    const int current = View().currentRow;
    const int rows = g.GetRowCount();
    // The name part comes before the session test, so entries can be added and renamed with no
    // session open. Only rows of depth 0 can be renamed; the row just past the last one opens an
    // empty edit that makes a new entry.
    if (x == -1 || x < g.nameWidth) {
        if (current < rows) {
            if (ToggleExpand(x))
                return;
            if (const WatchItem* item = g.Row(current); item && item->depth == 0) {
                const std::string* name = DbgWatchRowName(g.list, current);
                OpenNameEdit(name ? *name : g.RowName(current));
            }
        } else if (current == rows && g.settings.trailingRow) {
            OpenNameEdit("");
        }
        return;
    }
    if (!g_DebugSessionOpen.load() || rows == 0 || current >= rows)
        return;
    if (x <= g.nameWidth + g.formatWidth) {
        if (g.settings.perRowFormat && m_model->CycleRowFormat())
            g.MarkChanged();
    } else {
        OpenValueEdit();
    }
}

// ---- commands -----------------------------------------------------------------------------------------------------

void AutoView::UpdateCommandRules()
{
    const AutoGrid& g = Grid();
    m_copy->setEnabled(!g.CurrentNameText().empty());
    m_cut->setEnabled(g.CurrentIsTopLevelEntry());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    m_paste->setEnabled(data && data->hasText() && g.CanInsertHere());
}

void AutoView::Copy()
{
    const std::string text = Grid().CurrentNameText();
    if (!text.empty())
        QApplication::clipboard()->setText(UiText(text));
}

void AutoView::Cut()
{
    if (!Grid().CurrentIsTopLevelEntry())
        return;
    // The copy has to come first, since it reads the name of the entry that is then deleted.
    Copy();
    DeleteEntry();
}

void AutoView::Paste()
{
    if (!Grid().CanInsertHere())
        return;
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertEntry(UiBytes(text));
}

void AutoView::SetPageFormat(int format)
{
    m_model->SetPageFormat(format);
    viewport()->update();
}

// These numbers are the ones CreateContextMenu compares to set the ticks, so both places must
// agree. A loaded layout may also hold format 2, and then none of the three is ticked.
void AutoView::ShowHex() { SetPageFormat(0); }
void AutoView::ShowDecimal() { SetPageFormat(1); }
void AutoView::ShowCharacters() { SetPageFormat(3); }

void AutoView::ResetRegisterLayout()
{
    DbgResetRegisterLayout();
    RefreshRows();
}

QMenu* AutoView::CreateContextMenu(QWidget* parent)
{
    // The actions belong to the view and are only shown by the menu, so they outlive it. Setting a
    // tick here does not run the command, because setChecked does not emit triggered.
    auto* menu = new QMenu(parent);
    const AutoGrid& g = Grid();
    if (g.settings.barNumber == kBarRegister && g.pageKind >= 8 && g.pageKind <= 11)
        menu->addAction(m_resetDefault);
    if (!g.settings.perRowFormat) {
        m_hexDisplay->setChecked(g.pageFormat == 0);
        m_decDisplay->setChecked(g.pageFormat == 1);
        m_asciiDisplay->setChecked(g.pageFormat == 3);
        menu->addActions({m_hexDisplay, m_decDisplay, m_asciiDisplay});
        menu->addSeparator();
    }
    DbgAddBarItems(*menu, this, g.settings.barNumber);
    return menu;
}

void AutoView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// ---- keys ---------------------------------------------------------------------------------------------------------

bool AutoView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The enable rules are brought up to date before a key can reach the commands' shortcuts; the navigation
        // keys are the grid's while it has the focus, before any shortcut of the frame.
        UpdateCommandRules();
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent then handles.
        if (TextScrollView::NavigationKeyOf(static_cast<QKeyEvent*>(event)->key()) != 0) {
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void AutoView::keyPressEvent(QKeyEvent* event)
{
    AutoGrid& g = Grid();
    if (g.editState != 0) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: OnCellClick(-1, 0); break;
    case Qt::Key_Insert:
        if (g.CanInsertHere()) {
            InsertEntry("");
            OpenNameEdit("");
        }
        break;
    case Qt::Key_Delete: DeleteEntry(); break;
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
        // Without Ctrl, or with Shift, the letter does nothing in a grid.
        if (ctrl && !shift) {
            UpdateCommandRules();
            QAction* action = event->key() == Qt::Key_C ? m_copy : event->key() == Qt::Key_V ? m_paste : m_cut;
            if (action->isEnabled())
                action->trigger();
        }
        break;
    default: {
        const int key = TextScrollView::NavigationKeyOf(event->key());
        if (key == 0) {
            event->ignore();
            return;
        }
        // A navigation key is the grid's whether or not it moved anything.
        PageGeometry();
        if (View().NavigateKey(key)) {
            ScrollToRow(View().topRow);
            UpdateCommandRules();
            viewport()->update();
        }
        break;
    }
    }
    event->accept();
}

// ---- mouse --------------------------------------------------------------------------------------------------------

void AutoView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    TextViewState& v = View();
    AutoGrid& g = Grid();
    const QPoint at = event->position().toPoint();
    const int rows = g.GetRowCount();
    // With a pitch of 17 and top row 3, a press at y = 40 gives row 5. Below the last row, a grid
    // with a trailing row selects that row, and one without keeps its current row.
    int row = TopRow() + std::max(0, at.y()) / RowPitch();
    m_rowClicked = row < rows;
    if (g.settings.trailingRow)
        row = std::min(row, rows);
    else if (row >= rows || row < 0)
        row = v.currentRow;
    // A first press only selects. A press on the row that is already current arms the click, which
    // runs on release unless the mouse moves, and it is not armed if the press closed an edit.
    if (row == v.currentRow) {
        if (!EndOpenEdit())
            m_clickPending = 1;
        viewport()->update();
        return;
    }
    const int before = rows;
    if (!EndOpenEdit())
        viewport()->update();
    // Closing the edit may have removed rows. If one row went while row 2 was current, a press on
    // row 5 now means row 4; a press above the current row needs no correction.
    const int removed = before - g.GetRowCount();
    if (removed > 0 && row > v.currentRow)
        row -= removed;
    v.currentRow = std::clamp(row, 0, std::max(0, g.GetRowCount() + (g.settings.trailingRow ? 0 : -1)));
    UpdateCommandRules();
    viewport()->update();
}

void AutoView::mouseMoveEvent(QMouseEvent* event)
{
    // Any movement turns a pending click into a possible drag. m_rowClicked is cleared on the
    // first move, so each press tries a drag at most once.
    m_clickPending = 0;
    if (!m_rowClicked)
        return;
    m_rowClicked = 0;
    const WatchItem* item = Grid().Row(View().currentRow);
    if ((event->buttons() & Qt::LeftButton) && item && item->depth == 0)
        StartDrag();
}

void AutoView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_clickPending) {
        m_clickPending = 0;
        m_rowClicked = 0;
        OnCellClick(at.x(), at.y());
    }
}

void AutoView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Qt sends a double click in place of the second press, so the cell acts here directly. If the
    // first click already opened an edit, nothing more is done.
    if (Grid().editState == 0 && !DbgOpenInPlaceEdit(viewport()))
        OnCellClick(at.x(), at.y());
}

void AutoView::focusInEvent(QFocusEvent* event)
{
    // The frame's own focus handling: the item view's would move its current index and scroll to it.
    QFrame::focusInEvent(event);
    // The delegate's test for the current row depends on the focus, so gaining or losing it needs
    // a repaint.
    viewport()->update();
}

void AutoView::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    viewport()->update();
}

// ---- painting -----------------------------------------------------------------------------------------------------

void AutoView::paintEvent(QPaintEvent* event)
{
    if (!g_DebugSessionOpen.load()) {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
        return;
    }
    // A stop may have removed rows opened under an entry that now stands for something else.
    if (m_model->Stale())
        RefreshRows();
    if (m_header->sectionSize(WatchGridModel::kNameColumn) != Grid().nameWidth)
        ApplyColumnWidths();
    QTableView::paintEvent(event);
}

// ---- drag and drop ------------------------------------------------------------------------------------------------

namespace {
// The grid a drag started in and where its drop landed (within the same grid), for the move's deletion.
struct DropRecord {
    AutoView* target = nullptr;
    int row = -1;
};
// Filled by dropEvent while StartDrag is still inside QDrag::exec, and read once exec returns.
// StartDrag clears it first so that an earlier drop is not taken for this one.
DropRecord g_lastDrop;
}  // namespace

void AutoView::StartDrag()
{
    const std::string text = Grid().CurrentNameText();
    if (text.empty())
        return;
    const int source = View().currentRow;
    auto* data = new QMimeData;
    data->setText(UiText(text));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // A grid without a trailing row offers copies only, so its rows cannot be moved out.
    const Qt::DropActions actions =
        Grid().settings.trailingRow ? (Qt::CopyAction | Qt::MoveAction) : Qt::DropActions(Qt::CopyAction);
    m_dragSource = 1;
    g_lastDrop = {};
    const Qt::DropAction done = drag->exec(actions, Qt::CopyAction);
    m_dragSource = 0;
    if (done != Qt::MoveAction || !Grid().settings.trailingRow)
        return;
    std::vector<WatchItem>& items = *Grid().list.items;
    int from = source;
    int landed = View().currentRow;
    const bool here = g_lastDrop.target == this;
    if (here && g_lastDrop.row <= source)
        ++from;  // the new entry went in above the source
    if (from < 0 || from >= static_cast<int>(items.size()))
        return;
    // Counts the entry and the rows opened under it: an entry with two opened rows gives 3. If the
    // new entry landed at row 6 and the source is at 1, the current row becomes 3 once the source
    // is gone.
    int taken = 1;
    while (from + taken < static_cast<int>(items.size()) && items[static_cast<std::size_t>(from + taken)].depth > 0)
        ++taken;
    const int top = TopRow();
    // The grid deletes at its current row, so the source is made current for the deletion and the
    // landing row is restored afterwards.
    View().currentRow = from;
    Grid().DeleteEntry();
    if (here)
        View().currentRow = landed > from ? landed - taken : landed;
    RefreshRows();
    ScrollToRow(top);
}

int AutoView::DropRow(const QPoint& at, bool sameGrid) const
{
    // Integer division rounds toward zero, so a y of -3 would otherwise count as the top row.
    if (at.y() < 0)
        return -1;
    const int row = at.y() / RowPitch() + TopRow();
    const int rows = Grid().GetRowCount();
    if (row < 0 || row > rows)
        return -1;
    if (sameGrid && row == View().currentRow)
        return -1;
    // Rows opened under an entry cannot take a drop, as a new entry there would split the tree. A
    // row equal to the count is allowed and means the end of the list.
    if (row < rows && Grid().Row(row)->depth != 0)
        return -1;
    return row;
}

void AutoView::dragEnterEvent(QDragEnterEvent* event)
{
    if (Grid().settings.trailingRow && event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void AutoView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool same = event->source() == this;
    const int row = DropRow(event->position().toPoint(), same);
    if (!Grid().settings.trailingRow || !event->mimeData()->hasText() || row < 0) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const Qt::DropAction action = ctrl ? Qt::CopyAction : Qt::MoveAction;
    // Without Ctrl a move is wanted, so a drag from a source that offers copies only is accepted
    // just while Ctrl is held.
    if (!(event->possibleActions() & action)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void AutoView::dropEvent(QDropEvent* event)
{
    const bool same = event->source() == this;
    int row = DropRow(event->position().toPoint(), same);
    if (!Grid().settings.trailingRow || !event->mimeData()->hasText() || row < 0) {
        event->ignore();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const Qt::DropAction action = ctrl ? Qt::CopyAction : Qt::MoveAction;
    // An entry dragged from another grid or this one keeps its display format; text from elsewhere
    // starts as hexadecimal.
    int format = kWfHex;
    if (auto* source = qobject_cast<AutoView*>(event->source()))
        if (const WatchItem* dragged = source->Grid().Row(source->View().currentRow))
            format = dragged->GetFormat();
    const int rows = Grid().GetRowCount();
    // Dropping entry 0 on entry 1 must insert at row 2: inserting at 1 would put it back where it
    // was once the source is deleted.
    if (same && action == Qt::MoveAction && row > View().currentRow && row < rows) {
        // Downwards within the grid: past the target entry and the rows opened under it.
        ++row;
        while (row < rows && Grid().Row(row)->depth > 0)
            ++row;
    }
    g_lastDrop = {this, row};
    View().currentRow = row;
    const int before = Grid().GetRowCount();
    InsertEntry(UiBytes(event->mimeData()->text()));
    // The format is set only if a row was really added, and an entry the insertion made binary
    // keeps that format.
    if (Grid().GetRowCount() > before)
        if (WatchItem* inserted = const_cast<WatchItem*>(Grid().Row(row)); inserted && inserted->GetFormat() != kWfBinary)
            inserted->SetFormat(format);
    Grid().MarkChanged();
    event->setDropAction(action);
    event->accept();
}

// ---- pages and layout state ---------------------------------------------------------------------------------------

AutoView* DbgCreateGridPage(int kind, QWidget* parent)
{
    AutoView* view = nullptr;
    if ((kind >= 4 && kind <= 11))
        view = new WatchVarView(parent);
    else
        view = new LocalVarView(parent);
    view->SetPageKind(kind);
    return view;
}

int DbgSerializeAutoViewState(QWidget* grid, Archive& ar, int barMode)
{
    auto* view = qobject_cast<AutoView*>(grid);
    // Other modes and other widgets neither read nor write the archive, so the stream position
    // stays unchanged.
    if (barMode != 4 || !view)
        return 1;
    AutoGrid& g = view->Grid();
    if (ar.IsStoring()) {
        // Loading must read in this same order. The page format is present only without per-row
        // formats, so a page has to be loaded with the same setting it was stored with.
        ar << static_cast<std::int32_t>(g.nameWidth);
        if (!g.settings.perRowFormat)
            ar << static_cast<std::int32_t>(g.pageFormat);
        return 1;
    }
    std::int32_t width = 0, format = 0;
    ar >> width;
    if (!g.settings.perRowFormat) {
        ar >> format;
        // Both values are read before the grid is touched, so a refused format leaves its width
        // and format as they were.
        if (format < 0 || format > 3)
            return 0;
    }
    // A width from the file is kept inside what a window can show.
    g.nameWidth = std::clamp<std::int32_t>(width, view->View().charWidth, 4096);
    if (!g.settings.perRowFormat)
        g.pageFormat = format;
    view->ApplyColumnWidths();
    view->viewport()->update();
    return 1;
}
