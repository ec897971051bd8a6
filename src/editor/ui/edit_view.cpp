/*
 * Shows a document's text in a scrolling window and turns keys, mouse and drops into calls on
 * m_model, which holds the caret, selection and scroll position. Handlers first make sure the
 * model is attached, then change it, then call Refresh, which repaints the damaged rows and brings
 * the scroll bars, caret pane, title and command state into line. Painting reads the model row by
 * row and lays the text on a fixed grid of cells, the same grid that CellAt uses to turn a mouse
 * point into a column and line.
 */
#include "editor/ui/edit_view.h"

#include <QApplication>
#include <QDrag>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

#include "editor/edit_columns.h"
#include "editor/line_colour.h"
#include "editor/line_reader.h"
#include "editor/line_markers.h"
#include "platform/command_ids.h"
#include "platform/edit_debug_hooks.h"
#include "platform/title_tip.h"
#include "platform/ui/accelerators.h"
#include "platform/ui/breakpoint_icons.h"
#include "editor/ui/edit_clipboard.h"
#include "platform/ui/text_metrics.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"
#include "platform/ui/text_codec.h"

namespace {

QColor Rgb(uint32_t rgb)
{
    // The colour is packed as 0xRRGGBB: 0x0080FF gives red 0, green 128, blue 255.
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

const QColor kMarginColour(240, 240, 240);
constexpr int kMaxColumn = 1024;

EditKey KeyOf(int key)
{
    // Backtab, Return and Enter have no case here and come out as Other, so keyPressEvent tests
    // the Qt key itself for them.
    switch (key) {
    case Qt::Key_Left: return EditKey::Left;
    case Qt::Key_Right: return EditKey::Right;
    case Qt::Key_Up: return EditKey::Up;
    case Qt::Key_Down: return EditKey::Down;
    case Qt::Key_PageUp: return EditKey::PageUp;
    case Qt::Key_PageDown: return EditKey::PageDown;
    case Qt::Key_Home: return EditKey::Home;
    case Qt::Key_End: return EditKey::End;
    case Qt::Key_Insert: return EditKey::Insert;
    case Qt::Key_Delete: return EditKey::Delete;
    case Qt::Key_Backspace: return EditKey::Backspace;
    case Qt::Key_Tab: return EditKey::Tab;
    case Qt::Key_F2: return EditKey::F2;
    case Qt::Key_F4: return EditKey::F4;
    case Qt::Key_F6: return EditKey::F6;
    case Qt::Key_Shift: return EditKey::Shift;
    case Qt::Key_A: return EditKey::A;
    case Qt::Key_C: return EditKey::C;
    case Qt::Key_F: return EditKey::F;
    case Qt::Key_H: return EditKey::H;
    case Qt::Key_V: return EditKey::V;
    case Qt::Key_X: return EditKey::X;
    case Qt::Key_Y: return EditKey::Y;
    case Qt::Key_Z: return EditKey::Z;
    case Qt::Key_Cancel:
    case Qt::Key_Clear:
    case Qt::Key_Alt:
    case Qt::Key_Pause:
    case Qt::Key_CapsLock:
    case Qt::Key_Escape:
    case Qt::Key_Select:
    case Qt::Key_Print:
    case Qt::Key_Execute:
    case Qt::Key_SysReq:
    case Qt::Key_Help:
    case Qt::Key_Muhenkan:
    case Qt::Key_Henkan:
    case Qt::Key_Kanji:
    case Qt::Key_Mode_switch: return EditKey::Ignored;
    default: return EditKey::Other;
    }
}

// Alt without Ctrl: the window's keys (menus, accelerators), never text for the source. Ctrl+Alt stays the view's,
// as some keyboards type characters with it.
bool WithAlt(const QKeyEvent* e)
{
    return (e->modifiers() & Qt::AltModifier) && !(e->modifiers() & Qt::ControlModifier);
}

// The keys that type into the source: Tab, Shift+Tab, Enter and any key with text, without Ctrl.
bool IsTyping(const QKeyEvent* e, bool ctrl)
{
    // These tests mirror the typing branches of keyPressEvent. A branch added there but not here
    // would put text into the source without asking TypingAllowed.
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && !ctrl))
        return true;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return true;
    return !ctrl && !e->text().isEmpty();
}

// Typing reaches the text only while no run is going and the typing guard lets it through: keys pressed during a
// run (by the time the window system gave them) are not applied to the source afterwards.
// The status bar's caret pane shows the caret of the view.
void ShowCaretPosition(const EditViewModel& model)
{
    if (EditViewFrame().showCaretPosition)
        EditViewFrame().showCaretPosition(model.Caret().column, model.Caret().line);
}

// A key that the editing keys leave goes to the simulator's pin stimulus first; true when it took the key.
bool OfferToStimulus(const QKeyEvent* e, bool release)
{
    return g_EditDebuggerHooks.offerStimulusKey(e->key(), (e->modifiers() & Qt::ShiftModifier) != 0,
                                                (e->modifiers() & Qt::ControlModifier) != 0, e->isAutoRepeat(),
                                                release);
}

bool TypingAllowed(const QKeyEvent* e)
{
    if (g_TargetBusy.load() != 0)
        return false;
    // The event's own time is converted to the guard's clock, using what event() observed, so a
    // key that waited in the queue is judged by when it was pressed and not by when it is handled.
    return EditTypingGuardLetsThrough(g_InputEventClock.Map(e->timestamp(), g_TypingGuardClock()));
}

}  // namespace

EditViewFrameCalls& EditViewFrame()
{
    // One shared set of calls, created on first use, so it can be filled in before any view
    // exists. A call may be unset, and the users here test it before calling.
    static EditViewFrameCalls calls;
    return calls;
}

CMEditView::CMEditView(CMEditDoc* doc, QWidget* parent) : QAbstractScrollArea(parent), m_doc(doc)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    viewport()->setFont(font);
    const QFontMetrics metrics(font);
    // A positive setting overrides the font's own measure. The lower limit of 1 matters because
    // Layout and CellAt divide by the cell's width and height.
    m_charWidth = g_EditCharWidth > 0 ? g_EditCharWidth : std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_lineHeight = g_EditLineHeight > 0 ? g_EditLineHeight : std::max(1, metrics.height() + metrics.leading());
    // The default margin is 2.8 cells, rounded down: a cell 8 pixels wide gives 8 * 14 / 5 = 22.
    m_marginWidth = g_EditMarginWidth > 0 ? g_EditMarginWidth : m_charWidth * 14 / 5;
    m_charAscent = metrics.ascent();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAcceptDrops(true);
    // Qt no longer clears the viewport before a paint, so paintEvent has to fill every pixel of
    // the area it is given, including the rows below the text.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only with a button down, and the data tips and the
    // cursor's change over the margin would not work.
    viewport()->setMouseTracking(true);
    m_autoScroll.setSingleShot(false);
    connect(&m_autoScroll, &QTimer::timeout, this, [this] { AutoScrollTick(); });
    if (m_doc)
        m_doc->AddView(this);
    // This has to come after the cell sizes are set, since attaching runs Layout.
    EnsureAttached();
    InstallViewCommands();
    InstallDocumentCommands();
}

CMEditView::~CMEditView()
{
    // Pairs with AddView in the constructor, so that the document does not go on calling a view
    // that is gone.
    if (m_doc)
        m_doc->RemoveView(this);
}

bool CMEditView::EnsureAttached()
{
    // Called at the start of most handlers: it costs one test once attached, and otherwise tries
    // again, so a view whose first attempt failed can still come to life later.
    if (m_model.Attached())
        return true;
    if (!m_model.Attach(m_doc))
        return false;
    // Layout follows the attach because UpdateScrollBars does nothing for a model that is not
    // attached.
    Layout();
    NoteCommandState();
    return true;
}

// ---- geometry ---------------------------------------------------------------------------------------------------

QPoint CMEditView::CellAt(QPoint p) const
{
    const int x = p.x() - m_marginWidth;
    // Column -1 marks the margin, which the mouse handlers test for. With a margin of 22, cells 8
    // wide and first column 5, x = 100 gives 78 / 8 + 5 = 14.
    const int column = (x < 0 ? -1 : x / m_charWidth + m_model.FirstColumn());
    const int row = p.y() < 0 ? (p.y() - m_lineHeight + 1) / m_lineHeight : p.y() / m_lineHeight;
    return {column, std::max(0, row + m_model.FirstLine())};
}

QRect CMEditView::CellRect(int column, int line) const
{
    // The inverse of CellAt, in viewport pixels; a cell that is scrolled out of view gives a
    // rectangle outside the viewport.
    return {m_marginWidth + (column - m_model.FirstColumn()) * m_charWidth,
            (line - m_model.FirstLine()) * m_lineHeight, m_charWidth, m_lineHeight};
}

void CMEditView::Layout()
{
    const QSize size = viewport()->size();
    const int textWidth = std::max(0, size.width() - m_marginWidth);
    // Only whole cells count towards the page. At least one line is reported even in a tiny
    // window, while the number of columns may be 0.
    m_model.SetPageSize(textWidth / m_charWidth, std::max(1, size.height() / m_lineHeight));
    UpdateScrollBars();
}

void CMEditView::UpdateScrollBars()
{
    if (!m_model.Attached())
        return;
    // Setting a bar's range or value calls scrollContentsBy at once. The flag makes it return, as
    // it would otherwise scroll the model from half-updated bars and come back here through
    // Refresh.
    m_updatingBars = true;
    const int scale = m_model.ScrollScale();
    const int last = m_model.LineCount() - 1;
    // The last position shows the final full page: 1000 lines with 40 in view give 999 - 40 + 1 =
    // 960. With a scale of 4 the bar ends at 240, each unit standing for four lines.
    verticalScrollBar()->setRange(0, std::max(0, (last - m_model.FullLines() + 1) / scale));
    verticalScrollBar()->setPageStep(std::max(1, m_model.FullLines() - 1));
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setValue(m_model.FirstLine() / scale);
    horizontalScrollBar()->setRange(0, kMaxColumn);
    horizontalScrollBar()->setPageStep(std::max(1, m_model.FullColumns() * 3 / 4));
    horizontalScrollBar()->setValue(m_model.FirstColumn());
    m_updatingBars = false;
}

void CMEditView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (EnsureAttached())
        Layout();
}

void CMEditView::scrollContentsBy(int, int)
{
    if (m_updatingBars || !EnsureAttached())
        return;
    const int scale = m_model.ScrollScale();
    const int wanted = verticalScrollBar()->value() * scale;
    // A scaled bar cannot show every line: keep the first line while it lies inside the bar's unit.
    if (wanted / scale != m_model.FirstLine() / scale)
        m_model.ScrollToLine(wanted);
    m_model.ScrollToColumn(horizontalScrollBar()->value());
    Refresh();
}

void CMEditView::wheelEvent(QWheelEvent* e)
{
    // Ignoring the event passes it on to the parent widget.
    if (e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier) || !EnsureAttached()) {
        e->ignore();
        return;
    }
    // One wheel notch is 120, positive when turned away from the user. Two notches towards the
    // user at 3 lines each give -2 steps and move the first line down by 6.
    const int steps = e->angleDelta().y() / 120;
    m_model.ScrollToLine(m_model.FirstLine() - steps * QApplication::wheelScrollLines());
    Refresh();
    e->accept();
}

// ---- drawing ----------------------------------------------------------------------------------------------------

void CMEditView::PaintMargin(QPainter& p, int row, const LineRecord& line)
{
    const int y = row * m_lineHeight;
    const int size = std::min(m_lineHeight, m_marginWidth) - 4;
    const QRect icon(2, y + (m_lineHeight - size) / 2, size, size);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (line.state & kLineBookmark) {  // icon 360
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(0, 160, 224));
        p.drawRoundedRect(icon, 2, 2);
    }
    // A marker of 0 means no breakpoint on the line; any other value is the entry whose icon the
    // debugger is asked for.
    if (const int entry = EditQueryMarker(line, kLocationBreakpoint))
        EditPaintBreakpointIcon(p, icon, g_EditDebuggerHooks.breakpointIconId(entry));
    if (EditQueryMarker(line, 4) & 0x7) {  // icon 363: the current location of a list
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(0, 128, 255));
        const QPoint points[3] = {{icon.left(), icon.top()}, {icon.right(), icon.center().y()}, {icon.left(), icon.bottom()}};
        p.drawPolygon(points, 3);
    }
    // A view without a document asks the debugger with project index -1.
    const int projectIndex = m_doc ? m_doc->projectIndex() : -1;
    const unsigned execution = g_EditDebuggerHooks.executionPointIcons(line.number, projectIndex);
    if (execution & kExecIconRegisterBreak) {  // icon 372: a register breakpoint stopped the run
        p.setPen(QColor(96, 0, 96));
        p.setBrush(QColor(200, 80, 200));
        p.drawRect(icon.adjusted(0, 0, -1, -1));
    }
    if (execution & kExecIconHardStop) {  // icon 361: the run stopped on a hardware stop cause
        p.setPen(QPen(QColor(192, 0, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawLine(icon.topLeft(), icon.bottomRight());
        p.drawLine(icon.topRight(), icon.bottomLeft());
    }
    if (execution & kExecIconPc)  // icon 370: the execution point, an arrow
        EditPaintExecutionArrow(p, icon);
    if (g_EditDebuggerHooks.isCallStackLine(line.number, projectIndex))  // icon 371
        EditPaintCallStackArrow(p, icon);
    // The same painter goes on to draw text and fills, which are meant to stay on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
}

void CMEditView::RepaintMargin()
{
    // Only the margin strip is repainted, for changes of markers that leave the text alone.
    viewport()->update(0, 0, m_marginWidth, viewport()->height());
}

void CMEditView::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const QRect area = e->rect();
    const int width = viewport()->width();
    if (!EnsureAttached()) {
        // Even with nothing to show, the area must be filled, because Qt does not clear it.
        p.fillRect(area, Qt::white);
        return;
    }
    p.setFont(font());
    const int firstRow = std::max(0, area.top() / m_lineHeight);
    // One row beyond the whole ones covers the partly visible row at the bottom; the damaged area
    // narrows the range further.
    const int lastRow = std::min(viewport()->height() / m_lineHeight + 1, area.bottom() / m_lineHeight);
    const int count = m_model.LineCount();
    const uint32_t plainBg = EditColourOf(kColourPlain).background;
    ColouredLine coloured;
    for (int row = firstRow; row <= lastRow; ++row) {
        const int index = m_model.FirstLine() + row;
        const int y = row * m_lineHeight;
        p.fillRect(0, y, m_marginWidth, m_lineHeight, kMarginColour);
        if (index >= count) {
            p.fillRect(m_marginWidth, y, width - m_marginWidth, m_lineHeight, Rgb(plainBg));
            continue;
        }
        const LineRecord& line = m_model.Line(index);
        PaintMargin(p, row, line);
        p.save();
        // The clip keeps text and backgrounds out of the margin. It is undone by the restore at
        // the row's end, without which the next row's margin could not be painted.
        p.setClipRect(m_marginWidth, y, width - m_marginWidth, m_lineHeight);
        EditColourLine(line.text, line.state, m_model.TabWidth(), 0, &coloured);
        int selFrom = 0, selTo = 0;
        // The selection replaces the colour classes of its cells before the runs are formed, so it
        // is drawn like any other class. selTo can be INT_MAX and is therefore cut to the line's
        // own cells.
        if (m_model.SelectedCells(index, &selFrom, &selTo)) {
            const int upTo = std::min<int>(selTo, static_cast<int>(coloured.classes.size()));
            for (int c = std::max(0, selFrom); c < upTo; ++c)
                coloured.classes[static_cast<size_t>(c)] = kColourSelection;
        }
        const int firstColumn = m_model.FirstColumn();
        // The extra cells cover the partly visible column at the right edge; the clip cuts what
        // goes beyond.
        const int lastColumn = firstColumn + m_model.FullColumns() + 2;
        const int cells = static_cast<int>(coloured.cells.size());
        // Runs of one class over the visible cells.
        int c = std::min(firstColumn, cells);
        // Classes 1, 1, 1, 0, 0 give two runs, cells 0 to 2 and 3 to 4. A line that ends left of
        // the first visible column starts with c equal to cells and draws nothing here.
        while (c < cells && c < lastColumn) {
            const uint8_t cls = coloured.classes[static_cast<size_t>(c)];
            int r = c;
            while (r < cells && r < lastColumn && coloured.classes[static_cast<size_t>(r)] == cls)
                ++r;
            const EditColourPair colours = EditColourOf(cls);
            const int x = m_marginWidth + (c - firstColumn) * m_charWidth;
            p.fillRect(x, y, (r - c) * m_charWidth, m_lineHeight, Rgb(colours.background));
            p.setPen(Rgb(colours.text));
            const std::string_view run(coloured.cells.data() + c, static_cast<size_t>(r - c));
            const QString text = UiText(run);
            // Cell by cell, so that the text keeps to the grid whatever the font's advances.
            for (int k = 0, col = 0; k < text.size(); ++k, ++col)
                p.drawText(x + col * m_charWidth, y + m_charAscent, text.mid(k, 1));
            c = r;
        }
        // The rest of the row: blanks, selected in line-selection mode or past a selection's line end.
        const int restX = m_marginWidth + std::max(0, cells - firstColumn) * m_charWidth;
        // Both conditions are needed: a selection reported up to INT_MAX colours the rest of the
        // row only in line-selection mode, and otherwise the rest stays plain.
        const bool restSelected = m_model.SelectedCells(index, &selFrom, &selTo) && selTo == INT_MAX &&
                                  m_model.LineSelection();
        p.fillRect(restX, y, width - restX, m_lineHeight,
                   Rgb(restSelected ? EditColourOf(kColourSelection).background : plainBg));
        p.restore();
    }
    // The caret: a quarter cell wide, a whole cell in overwrite mode; grey at the drop point of a drag.
    auto drawCaret = [&](EditPos pos, bool grey) {
        // A caret above, below or left of the visible cells is skipped. The extra line allows for
        // the partly visible bottom row, and on the right the clip does the cutting.
        if (pos.line < m_model.FirstLine() || pos.line >= m_model.FirstLine() + m_model.FullLines() + 1 ||
            pos.column < m_model.FirstColumn())
            return;
        QRect r = CellRect(pos.column, pos.line);
        if (grey || !g_EditOverwriteMode)
            r.setWidth(std::max(2, m_charWidth / 4));
        p.setClipRect(m_marginWidth, 0, width - m_marginWidth, viewport()->height());
        if (grey) {
            p.fillRect(r, QColor(128, 128, 128));
        } else {
            // Xor with white inverts what is beneath, so a character stays readable under the
            // whole-cell caret of overwrite mode. The mode is set back afterwards for any later
            // drawing.
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(r, Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    };
    // During a drag over the view only the drop point is shown, not the normal caret, which also
    // needs the focus.
    if (m_dropActive)
        drawCaret(m_dropCaret, true);
    else if (hasFocus())
        drawCaret(m_model.Caret(), false);
}

void CMEditView::Refresh()
{
    if (!m_model.Attached())
        return;
    // Model changes reach the screen through this call, so a handler that changes the model has to
    // end in Refresh.
    const EditViewModel::Damage damage = m_model.TakeDamage();
    if (damage.all) {
        viewport()->update();
    } else if (damage.first <= damage.last) {
        const int top = std::max(0, damage.first - m_model.FirstLine());
        const int bottom = damage.last == INT_MAX ? m_model.FullLines() + 1
                                                  : std::min(damage.last - m_model.FirstLine(), m_model.FullLines() + 1);
        if (bottom >= top)
            viewport()->update(0, top * m_lineHeight, viewport()->width(), (bottom - top + 1) * m_lineHeight);
    }
    UpdateScrollBars();
    // The caret pane follows the view that has the focus in its window, also while another window (a dialog, or
    // the main window inactive for a moment) is the active one.
    if (m_model.TakeCaretMoved() && (hasFocus() || (window() && window()->focusWidget() == this)))
        ShowCaretPosition(m_model);
    UpdateTitle();
    NoteCommandState();
}

void CMEditView::NoteCommandState()
{
    const bool attached = m_model.Attached();
    // Each fact that commands depend on has its own bit: an attached, editable view with something
    // to undo gives 1 + 2 + 8 = 11. The signal goes out only when the sum changes, not at every
    // key.
    const int state = (attached ? 1 : 0) | (attached && m_model.Editable() ? 2 : 0) |
                      (attached && m_model.HasSelection() ? 4 : 0) | (m_model.CanUndo() ? 8 : 0) |
                      (m_model.CanRedo() ? 16 : 0) | (g_EditOverwriteMode ? 32 : 0);
    if (state == m_commandState)
        return;
    m_commandState = state;
    emit commandStateChanged();
}

void CMEditView::UpdateTitle()
{
    // Only a view placed directly in an MDI subwindow carries a title; with any other parent the
    // cast gives null.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !m_doc)
        return;
    const QString title = UiPathText(m_doc->shownTitle());
    if (sub->windowTitle() != title)
        sub->setWindowTitle(title);
}

void CMEditView::OnDocumentReloaded()
{
    // The reset comes before the repaint, as the old caret and scroll position may lie past the
    // end of the new text.
    m_model.ResetPosition();
    Refresh();
}

void CMEditView::Invalidate()
{
    // Repaints everything without asking the model for damage, for changes that the model does not
    // record, such as colours or markers.
    viewport()->update();
    UpdateTitle();
}

// ---- keys -------------------------------------------------------------------------------------------------------

bool CMEditView::event(QEvent* e)
{
    // Every input event tells the typing guard how the window system's clock stands to its own.
    if (e->isInputEvent())
        g_InputEventClock.Observe(static_cast<QInputEvent*>(e)->timestamp(), g_TypingGuardClock());
    // The view's keys come before the frame's accelerators.
    // A key with Alt belongs to the window: Alt+letter opens a menu, Alt+digit is an accelerator.
    if (e->type() == QEvent::ShortcutOverride && !WithAlt(static_cast<QKeyEvent*>(e))) {
        auto* key = static_cast<QKeyEvent*>(e);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        // Accepting the override makes Qt send the key as an ordinary key press instead of trying
        // it as a shortcut. The test uses the same translation as keyPressEvent, so a Ctrl
        // combination that the editor does not know stays free for the frame's accelerators.
        const EditKeyAction action = EditTranslateKey(KeyOf(key->key()), ctrl, shift);
        if (action.kind != EditKeyAction::NotHandled || (!ctrl && !key->text().isEmpty())) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void CMEditView::UpdateDataTip(QPoint viewportPoint)
{
    if (!EnsureAttached())
        return;
    const QPoint cell = CellAt(viewportPoint);
    int endColumn = 0;
    // Over the margin the word is empty and endColumn stays 0.
    const std::string word = viewportPoint.x() < m_marginWidth ? std::string()
                                                               : m_model.WordAtCell(cell.x(), cell.y(), &endColumn);
    const long long key = (static_cast<long long>(cell.y()) << 20) | endColumn;
    const DataTipState::Step step = m_dataTip.MouseOver(word, key, m_doc ? m_doc->path() : std::string(), cell.y() + 1);
    if (step.action == DataTipState::Action::Hide) {
        UiHideTitleTip();
    } else if (step.action == DataTipState::Action::Show) {
        // Half a line below the word's line, from the column where the word ends.
        const QRect wordCell = CellRect(endColumn, cell.y());
        const QPoint at = viewport()->mapToGlobal(QPoint(wordCell.left(), wordCell.bottom() + 1 + m_lineHeight / 2));
        // The tip's rectangle is a single point in screen coordinates.
        const TipRect rect{at.x(), at.y(), at.x(), at.y()};
        UiShowTitleTip(step.text, &rect);
    }
}

void CMEditView::keyPressEvent(QKeyEvent* e)
{
    if (m_dataTip.KeyPressed().action == DataTipState::Action::Hide)
        UiHideTitleTip();
    // An ignored key goes on to the parent, which is how Alt combinations get to the window.
    if (!EnsureAttached() || WithAlt(e)) {
        e->ignore();
        return;
    }
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const EditKey key = KeyOf(e->key());
    const EditKeyAction action = EditTranslateKey(key, ctrl, shift);
    switch (action.kind) {
    case EditKeyAction::Command:
        // The view tries a command first; what it does not take goes to the frame, if the frame
        // has set a handler.
        if (!OnCommand(action.command) && EditViewFrame().runCommand)
            EditViewFrame().runCommand(action.command);
        break;
    case EditKeyAction::CloseWindow:
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        // Returns without the Refresh below, since the window is closing.
        return;
    case EditKeyAction::Handled: m_model.Key(key, ctrl, shift); break;
    case EditKeyAction::NotHandled:
        // A key that the editing keys leave goes to the simulator's pin stimulus first; what it takes is dropped.
        if (OfferToStimulus(e, false)) {
            e->accept();
            return;
        }
        // A refused key is accepted all the same, so that it ends here and is not offered to the
        // parent widgets. The stimulus was asked before this, so it gets its keys during a run as
        // well.
        if (IsTyping(e, ctrl) && !TypingAllowed(e)) {
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && !ctrl)) {
            m_model.TypeChar('\t', e->key() == Qt::Key_Backtab || shift);
        } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            m_model.TypeChar('\r');
        } else if (!ctrl && !e->text().isEmpty()) {
            // One key may yield several bytes in the code page. The cast keeps bytes above 127
            // positive: 0xE9 arrives as 233, where a signed char would give -23.
            for (char c : UiBytes(e->text()))
                m_model.TypeChar(static_cast<unsigned char>(c));
        } else {
            QAbstractScrollArea::keyPressEvent(e);
            return;
        }
        break;
    }
    Refresh();
}

void CMEditView::keyReleaseEvent(QKeyEvent* e)
{
    // There is no Alt test here, unlike in keyPressEvent, so a key let go while Alt is down still
    // reaches the stimulus.
    if (OfferToStimulus(e, true)) {
        e->accept();
        return;
    }
    QAbstractScrollArea::keyReleaseEvent(e);
}

// ---- mouse ------------------------------------------------------------------------------------------------------

void CMEditView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !EnsureAttached()) {
        QAbstractScrollArea::mousePressEvent(e);
        return;
    }
    const bool hadFocus = hasFocus();
    setFocus(Qt::MouseFocusReason);
    if (!hadFocus)
        return;  // the first click only gives the focus
    const QPoint cell = CellAt(e->position().toPoint());
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    m_lastMouse = e->position().toPoint();
    // A press in the margin selects whole lines, and m_marginSelecting makes the following moves
    // extend by lines too.
    if (cell.x() < 0) {
        m_model.SelectLines(cell.y(), shift);
        m_marginSelecting = true;
        m_mouseSelecting = true;
    } else if (!shift && m_model.InSelection(cell.x(), cell.y())) {
        // The press may start a drag, so the selection has to survive it. The caret moves only if
        // the button comes up without one.
        m_dragPending = true;
        m_pressPoint = e->position().toPoint();
    } else {
        m_model.ClickAt(cell.x(), cell.y(), shift);
        m_mouseSelecting = true;
        m_marginSelecting = false;
    }
    Refresh();
}

void CMEditView::ExtendTo(QPoint point)
{
    // Extends from where the press began. While selecting text the pointer may stray into the
    // margin, where the column is -1, so it is raised to 0.
    const QPoint cell = CellAt(point);
    if (m_marginSelecting)
        m_model.SelectLines(cell.y(), true);
    else
        m_model.ClickAt(std::max(0, cell.x()), cell.y(), true);
}

void CMEditView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint point = e->position().toPoint();
    viewport()->setCursor(point.x() < m_marginWidth ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (e->buttons() == Qt::NoButton)
        UpdateDataTip(point);
    if (m_dragPending && (e->buttons() & Qt::LeftButton)) {
        if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before StartDrag, which does not return until the drop and handles other
            // events meanwhile.
            m_dragPending = false;
            StartDrag();
        }
        return;
    }
    if (!m_mouseSelecting || !(e->buttons() & Qt::LeftButton))
        return;
    m_lastMouse = point;
    ExtendTo(point);
    // Near or beyond the top or bottom edge the view scrolls on its own: slowly within half a line of the edge
    // (inside or outside), fast farther out.
    const int half = m_lineHeight / 2;
    const int h = viewport()->height();
    const int y = point.y();
    if (y < half || y > h - half) {
        const bool far = y < -half || y > h + half;
        const int interval = far ? 30 : 150;
        // The timer is restarted only when the pace changes. Starting it at each move would reset
        // its countdown, and a steadily moving mouse would hold the scrolling off.
        if (!m_autoScroll.isActive() || m_autoScroll.interval() != interval)
            m_autoScroll.start(interval);
    } else {
        m_autoScroll.stop();
    }
    Refresh();
}

void CMEditView::AutoScrollTick()
{
    if (!m_mouseSelecting) {
        m_autoScroll.stop();
        return;
    }
    // The timer runs only near or beyond an edge, so comparing with the middle is enough to tell
    // which edge it is.
    const int step = m_lastMouse.y() < viewport()->height() / 2 ? -1 : 1;
    m_model.ScrollToLine(m_model.FirstLine() + step);
    // After the scroll the same mouse point lies over another line, so the selection keeps growing
    // while the mouse stands still.
    ExtendTo(m_lastMouse);
    Refresh();
}

void CMEditView::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_dragPending) {
        // A click inside the selection without a drag: the caret goes there.
        m_dragPending = false;
        const QPoint cell = CellAt(e->position().toPoint());
        m_model.ClickAt(cell.x(), cell.y(), false);
    }
    // Whatever the press began ends here, including the timer, which would otherwise go on
    // scrolling after the button is up.
    m_mouseSelecting = false;
    m_marginSelecting = false;
    m_autoScroll.stop();
    Refresh();
}

void CMEditView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !EnsureAttached())
        return;
    const QPoint cell = CellAt(e->position().toPoint());
    if (cell.x() < 0)
        return;
    // The click puts the caret into the word first, because the word is looked up at the caret.
    // m_mouseSelecting stays off, so moving with the button still down does not extend the word.
    m_model.ClickAt(cell.x(), cell.y(), false);
    m_model.SelectWordAtCaret();
    Refresh();
}

void CMEditView::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    if (m_model.Attached())
        ShowCaretPosition(m_model);
    // The caret is painted only while the view has the focus, so gaining or losing it needs a
    // repaint.
    viewport()->update();
}

void CMEditView::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // The button's release may go to another window, so a selection in progress ends with the
    // focus.
    m_mouseSelecting = false;
    m_autoScroll.stop();
    viewport()->update();
}

// ---- drag and drop ----------------------------------------------------------------------------------------------

void CMEditView::StartDrag()
{
    const std::string text = m_model.SelectionText();
    if (text.empty())
        return;
    auto* data = new QMimeData;
    data->setText(UiText(EditTextWithLf(text)));
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, and the drag itself is a child of the view.
    drag->setMimeData(data);
    // dropEvent of this same view reads the flag to tell its own text from text that comes from
    // elsewhere.
    m_draggingOut = true;
    // Blocks until the drop. A move within this view comes back with the flag cleared and nothing
    // left to delete; a move to another target leaves it set, and the text is cut here. After a
    // copy the selection stays as it is.
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    const bool movedHere = !m_draggingOut;  // a move into this view did its own deletion
    m_draggingOut = false;
    if (result == Qt::IgnoreAction)
        m_model.ClearSelection();
    else if (result == Qt::MoveAction && !movedHere)
        m_model.Cut();
    Refresh();
}

void CMEditView::dragEnterEvent(QDragEnterEvent* e)
{
    if (!EnsureAttached() || !m_model.Editable() || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    if (QWidget* w = window())
        w->activateWindow();
    // Set before the call below, as dragMoveEvent turns the drag away without it. The call places
    // the drop caret and chooses the action at once, not only at the next move.
    m_dropActive = true;
    dragMoveEvent(e);
}

void CMEditView::dragMoveEvent(QDragMoveEvent* e)
{
    if (!m_dropActive) {
        e->ignore();
        return;
    }
    QPoint cell = CellAt(e->position().toPoint());
    // A point below the text counts as the last line. The clamp relies on the model having at
    // least one line.
    const int line = std::clamp(cell.y(), 0, m_model.LineCount() - 1);
    m_dropCaret = {EditSnapColumn(m_model.Line(line).text, std::max(0, cell.x()), m_model.TabWidth()), line};
    // Moving is the default and Ctrl makes it a copy, the same rule that dropEvent applies.
    e->setDropAction((e->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    e->accept();
    viewport()->update();
}

void CMEditView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropActive = false;
    viewport()->update();
}

void CMEditView::dropEvent(QDropEvent* e)
{
    m_dropActive = false;
    // Tested again at the drop, as the text may have become read-only since the drag entered.
    if (!EnsureAttached() || !m_model.Editable() || !e->mimeData()->hasText()) {
        e->ignore();
        return;
    }
    const bool move = !(e->modifiers() & Qt::ControlModifier);
    // A move within the view is done by the model in one step. A Ctrl copy of the view's own text
    // goes to the other branch and reports CopyAction, so StartDrag deletes nothing.
    if (m_draggingOut && move) {
        m_model.MoveSelectionTo(m_dropCaret.column, m_dropCaret.line);
        m_draggingOut = false;  // the source is already gone: no second deletion
        e->setDropAction(Qt::MoveAction);
    } else {
        m_model.DropText(m_dropCaret.column, m_dropCaret.line, UiBytes(e->mimeData()->text()));
        // Reporting MoveAction tells the program or view the text came from to delete its copy.
        e->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    }
    e->accept();
    setFocus(Qt::OtherFocusReason);
    Refresh();
}
