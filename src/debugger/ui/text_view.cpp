/*
 * Joins the row and column arithmetic of the view state objects to Qt widgets, and provides the
 * edit that opens over a grid cell. Keys, clicks, resizes and scroll requests first change the
 * state; the view then syncs its scroll bars and repaints from it. Text2_View adds horizontal
 * scrolling and a caret to Text_View. CInPlaceEdit lives for one edit: it hands its text to the
 * done callback once, then deletes itself.
 */
#include "debugger/ui/text_view.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "platform/ui/text_codec.h"

// ---- Text_View ----------------------------------------------------------------------------------------------------

Text_View::Text_View(QWidget* parent) : Text_View(parent, m_own)
{
    // The delegated constructor has finished here, so m_own, passed on by reference before it was
    // constructed, can now be filled.
    Init();
}

// Only the state's address may be taken here: the callers in this class and in Text2_View pass a
// member that is not constructed yet.
Text_View::Text_View(QWidget* parent, TextViewState& state) : TextScrollView(parent), m_state(&state)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll moves the caret with the rows.
    connect(this, &TextScrollView::scrolled, this, [this] { PlaceCaret(); });
}

void Text_View::Init()
{
    View().lineHeight = TextViewLineHeight();
    View().charWidth = TextViewCharWidth();
}

TextScrollView::ScrollSpan Text_View::Span(Qt::Orientation orientation) const
{
    if (orientation != Qt::Vertical)
        return {};
    return {View().topRow, View().lastTopRow, View().pageRows};
}

bool Text_View::ScrollRequest(Qt::Orientation orientation, int code, int position)
{
    if (orientation != Qt::Vertical)
        return false;
    // A page request keeps one row of the last page.
    const int target = View().VScrollTarget(code, position);
    // A negative target means that the request leads to no scroll.
    return target >= 0 && View().ScrollTo(target);
}

bool Text_View::Wheel(int delta, int lines, bool shiftOrCtrl)
{
    return View().Wheel(delta, lines, shiftOrCtrl);
}

void Text_View::UpdateVScroll()
{
    View().UpdateVScroll();
    SyncScrollBars();
}

void Text_View::EnsureCurrentRowVisible()
{
    if (View().EnsureCurrentRowVisible())
        SyncScrollBars();
}

bool Text_View::OnNavigateKey(int key, Qt::KeyboardModifiers)
{
    // The state moves first; the bars, the caret and the repaint all read the new position from
    // it.
    if (!View().NavigateKey(key))
        return false;
    SyncScrollBars();
    OnCaretMoved();
    viewport()->update();
    return true;
}

void Text_View::resizeEvent(QResizeEvent* event)
{
    TextScrollView::resizeEvent(event);
    if (View().Resize(viewport()->width(), viewport()->height()))
        SyncScrollBars();
}

void Text_View::keyPressEvent(QKeyEvent* event)
{
    const int key = NavigationKeyOf(event->key());
    if (key == 0) {
        // Ignoring the event lets Qt offer the key to the parent widget.
        event->ignore();
        return;
    }
    // A navigation key is the view's whether or not it moved anything.
    OnNavigateKey(key, event->modifiers());
    event->accept();
}

// ---- Text2_View ---------------------------------------------------------------------------------------------------

Text2_View::Text2_View(QWidget* parent) : Text_View(parent, m_view2)
{
    // The base constructor used here does not call Init, and m_view2 exists only from this point,
    // so the metrics are set here.
    m_view2.lineHeight = TextViewLineHeight();
    m_view2.charWidth = TextViewCharWidth();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The caret shows while the view has the focus.
    connect(this, &TextScrollView::focusChanged, this, [this](bool focus) {
        m_view2.hasFocus = focus ? 1 : 0;
        PlaceCaret();
    });
}

TextScrollView::ScrollSpan Text2_View::Span(Qt::Orientation orientation) const
{
    if (orientation == Qt::Vertical)
        return Text_View::Span(orientation);
    return {m_view2.firstUnit, m_view2.lastFirstUnit, m_view2.unitsPerPage};
}

bool Text2_View::ScrollRequest(Qt::Orientation orientation, int code, int position)
{
    if (orientation == Qt::Vertical)
        return Text_View::ScrollRequest(orientation, code, position);
    const int unit = m_view2.HScrollTarget(code, position);
    // Staying on the same unit counts as no scroll, so false comes back and firstUnit is left
    // alone.
    if (unit < 0 || unit == m_view2.firstUnit)
        return false;
    m_view2.firstUnit = unit;
    return true;
}

void Text2_View::UpdateHScroll()
{
    m_view2.UpdateHScroll();
    SyncScrollBars();
}

void Text2_View::EnsureCaretColumnVisible()
{
    if (m_view2.EnsureCaretColumnVisible())
        SyncScrollBars();
}

bool Text2_View::OnNavigateKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_view2.NavigateKey(key, modifiers & Qt::ControlModifier))
        return false;
    SyncScrollBars();
    OnCaretMoved();
    viewport()->update();
    return true;
}

// The caret is painted, not a separate object, so repainting the whole viewport clears the old
// place and draws the new one.
void Text2_View::PlaceCaret()
{
    viewport()->update();
}

void Text2_View::OnCaretMoved()
{
    PlaceCaret();
}

void Text2_View::PaintCaret(QPainter& painter) const
{
    int x = 0, y = 0;
    if (m_view2.CaretPosition(&x, &y))
        painter.fillRect(CaretRect(x, y, m_view2.lineHeight), palette().color(QPalette::WindowText));
}

void Text2_View::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The click is applied before the focus changes, so the focus handler already finds the caret
    // at its new place.
    m_view2.Click(at.x(), at.y());
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    event->accept();
    OnCaretMoved();
}

// ---- CInPlaceEdit -------------------------------------------------------------------------------------------------

CInPlaceEdit::CInPlaceEdit(QWidget* parent, const QRect& cell, const std::string& text, int initialKey, int options,
                           CellEditDone done)
    : QLineEdit(parent), m_startedByKey(initialKey != 1), m_initialText(text), m_options(options),
      m_done(std::move(done))
{
    // The grid's one edit: DbgEndInPlaceEdit finds it by this name.
    setObjectName("1");
    setFrame(false);
    setGeometry(cell);
    if (options & kEditFixedFont)
        setFont(TextViewFont());
    setText(UiText(text));
    // With everything selected, the first character replaces the old text: opening "1F" with key
    // 65 leaves "A".
    selectAll();
    show();
    setFocus(Qt::OtherFocusReason);
    // Key codes 1, 9, 13 and 32 to 40 only open the edit and leave the old text selected; other
    // codes below 256 are inserted as its first character.
    const bool passed = !(initialKey == 1 || initialKey == 9 || initialKey == 13 || (initialKey >= 32 && initialKey <= 40));
    if (passed && initialKey > 0 && initialKey < 256)
        insert(UiText(std::string(1, static_cast<char>(initialKey))));
}

// Can be reached twice for one edit, from EndEdit and from the focus loss that EndEdit causes.
// m_done is emptied before the call, so the callback runs once even if it moves the focus itself.
void CInPlaceEdit::Finish()
{
    if (m_done) {
        CellEditDone done = std::move(m_done);
        m_done = nullptr;
        QWidget* owner = parentWidget();
        done(owner, UiBytes(text()));
    }
    // Deletion waits for the event loop because the edit's own event handlers are still on the
    // call stack.
    deleteLater();
}

void CInPlaceEdit::EndEdit()
{
    // Giving the parent the focus normally finishes the edit through focusOutEvent. The call to
    // Finish below covers an edit that did not have the focus.
    if (QWidget* parent = parentWidget())
        parent->setFocus(Qt::OtherFocusReason);
    Finish();
}

bool CInPlaceEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // While the edit is open Alt+letter reaches no menu, and the edit keeps every key it ends on.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::AltModifier) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget would use Tab to move the focus before keyPressEvent saw it, so the key is
        // handed over directly.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::AltModifier) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        // The old text goes back first because EndEdit always delivers the current text, after
        // Escape too.
        setText(UiText(m_initialText));
        EndEdit();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter: EndEdit(); return;
    default: break;
    }
    bool ends = false;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: ends = true; break;
    case Qt::Key_Up:
    case Qt::Key_Down: ends = m_options & kEditUpDownEnds; break;
    case Qt::Key_Left:
    case Qt::Key_Right: ends = m_options & kEditLeftRightEnds; break;
    default: break;
    }
    // In an edit not opened by a key (initialKey 1) these keys keep their normal use unless Ctrl
    // is held. With kEditLeftRightEnds, Left then moves the cursor while Ctrl+Left ends the edit.
    if (ends && (m_startedByKey || (event->modifiers() & Qt::ControlModifier))) {
        EndEdit();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the edit's own context menu) takes the focus for a moment; the edit stays open under it.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // Any other loss of focus, such as a switch to another window, ends the edit and delivers its
    // text.
    Finish();
}

// The parent owns the edit, and the edit deletes itself when it ends, so the returned pointer must
// not be kept beyond that.
CInPlaceEdit* DbgCreateInPlaceEdit(QWidget* parent, const QRect& cell, const std::string& text, int initialKey,
                                   int options, CellEditDone done)
{
    return new CInPlaceEdit(parent, cell, text, initialKey, options, std::move(done));
}

CInPlaceEdit* DbgCreateCellEdit(QWidget* parent, const QRect& cell, const std::string& text, CellEditDone done)
{
    // Code 13 counts as opened by a key but inserts nothing, so the old text stays selected.
    return DbgCreateInPlaceEdit(parent, cell, text, 13, kEditFixedFont | 0x04, std::move(done));
}

CInPlaceEdit* DbgOpenInPlaceEdit(QWidget* parent)
{
    if (!parent)
        return nullptr;
    // A finished edit remains a child until the event loop deletes it, so it is passed over here
    // and a newer one can be found.
    for (CInPlaceEdit* edit : parent->findChildren<CInPlaceEdit*>("1", Qt::FindDirectChildrenOnly))
        if (!edit->Finished())
            return edit;
    return nullptr;
}

// Ends the open edit and delivers its text; with no open edit, or a null parent, it does nothing.
void DbgEndInPlaceEdit(QWidget* parent)
{
    if (CInPlaceEdit* edit = DbgOpenInPlaceEdit(parent))
        edit->EndEdit();
}
