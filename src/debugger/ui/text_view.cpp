#include "debugger/ui/text_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "platform/ui/text_codec.h"

QFont TextViewFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

namespace {

struct TextViewCell {
    QFont font;
    int lineHeight = 1;
    int charWidth = 1;
};

// The cell of the current fixed font; measured again when the font differs from the one measured.
const TextViewCell& CurrentCell()
{
    static TextViewCell cell;
    static bool measured = false;
    const QFont font = TextViewFont();
    if (!measured || font != cell.font) {
        const QFontMetrics fixed(font);
        cell.font = font;
        cell.lineHeight = std::max(1, fixed.height() + fixed.leading());
        cell.charWidth = TextViewCharWidthOf(font);
        measured = true;
    }
    return cell;
}

}  // namespace

int TextViewCharWidthOf(const QFont& font)
{
    return std::max(1, QFontMetrics(font).horizontalAdvance(QLatin1Char('0')));
}

int TextViewLineHeight()
{
    return CurrentCell().lineHeight;
}

int TextViewCharWidth()
{
    return CurrentCell().charWidth;
}

int ScrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return kScrollLineDown;
    case QAbstractSlider::SliderSingleStepSub: return kScrollLineUp;
    case QAbstractSlider::SliderPageStepAdd: return kScrollPageDown;
    case QAbstractSlider::SliderPageStepSub: return kScrollPageUp;
    case QAbstractSlider::SliderToMinimum: return kScrollTop;
    case QAbstractSlider::SliderToMaximum: return kScrollBottom;
    default: return -1;
    }
}

// ---- Text_View ----------------------------------------------------------------------------------------------------

Text_View::Text_View(QWidget* parent) : Text_View(parent, m_own)
{
    Init();
}

Text_View::Text_View(QWidget* parent, TextViewState& state) : QAbstractScrollArea(parent), m_state(&state)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setFont(TextViewFont());
    viewport()->setAutoFillBackground(false);
    setFont(TextViewFont());
    // The bar's arrows, page areas and ends follow the view's own steps (a page keeps one row of the last one).
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        const int code = ScrollCodeOf(action);
        if (code < 0)
            return;
        const int target = View().VScrollTarget(code, 0);
        if (target >= 0)
            verticalScrollBar()->setSliderPosition(target);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncing)
            ScrolledTo(value);
    });
}

void Text_View::Init()
{
    View().lineHeight = TextViewLineHeight();
    View().charWidth = TextViewCharWidth();
}

void Text_View::SyncScrollBars()
{
    const TextViewState& s = View();
    m_syncing = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, s.lastTopRow);
    bar->setPageStep(std::max(1, s.pageRows));
    bar->setSingleStep(1);
    bar->setValue(s.topRow);
    bar->setEnabled(s.lastTopRow > 0);
    m_syncing = false;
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

void Text_View::ScrolledTo(int row)
{
    if (!View().ScrollTo(row))
        return;
    SyncScrollBars();
    PlaceCaret();
    viewport()->update();
}

int Text_View::NavigationKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp: return kTextKeyPageUp;
    case Qt::Key_PageDown: return kTextKeyPageDown;
    case Qt::Key_End: return kTextKeyEnd;
    case Qt::Key_Home: return kTextKeyHome;
    case Qt::Key_Left: return kTextKeyLeft;
    case Qt::Key_Up: return kTextKeyUp;
    case Qt::Key_Right: return kTextKeyRight;
    case Qt::Key_Down: return kTextKeyDown;
    default: return 0;
    }
}

bool Text_View::OnNavigateKey(int key, Qt::KeyboardModifiers)
{
    if (!View().NavigateKey(key))
        return false;
    SyncScrollBars();
    OnCaretMoved();
    viewport()->update();
    return true;
}

void Text_View::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (View().Resize(viewport()->width(), viewport()->height()))
        SyncScrollBars();
}

void Text_View::keyPressEvent(QKeyEvent* event)
{
    const int key = NavigationKeyOf(event->key());
    if (key == 0) {
        event->ignore();
        return;
    }
    // A navigation key is the view's whether or not it moved anything.
    OnNavigateKey(key, event->modifiers());
    event->accept();
}

void Text_View::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const bool modified = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int old = View().topRow;
    if (delta == 0 || !View().Wheel(delta, QApplication::wheelScrollLines(), modified)) {
        event->ignore();
        return;
    }
    event->accept();
    if (View().topRow != old) {
        SyncScrollBars();
        PlaceCaret();
        viewport()->update();
    }
}

// ---- Text2_View ---------------------------------------------------------------------------------------------------

Text2_View::Text2_View(QWidget* parent) : Text_View(parent, m_view2)
{
    m_view2.lineHeight = TextViewLineHeight();
    m_view2.charWidth = TextViewCharWidth();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        const int code = ScrollCodeOf(action);
        if (code < 0)
            return;
        const int target = m_view2.HScrollTarget(code, 0);
        if (target >= 0)
            horizontalScrollBar()->setSliderPosition(target);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncing)
            return;
        const int unit = std::clamp(value, 0, m_view2.lastFirstUnit);
        if (unit == m_view2.firstUnit)
            return;
        m_view2.firstUnit = unit;
        SyncScrollBars();
        PlaceCaret();
        viewport()->update();
    });
}

void Text2_View::SyncScrollBars()
{
    Text_View::SyncScrollBars();
    m_syncing = true;
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, m_view2.lastFirstUnit);
    bar->setPageStep(std::max(1, m_view2.unitsPerPage));
    bar->setValue(m_view2.firstUnit);
    bar->setEnabled(m_view2.lastFirstUnit > 0);
    m_syncing = false;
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
        painter.fillRect(x, y, 2, m_view2.lineHeight, palette().color(QPalette::WindowText));
}

void Text2_View::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_view2.Click(at.x(), at.y());
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    event->accept();
    OnCaretMoved();
}

void Text2_View::focusInEvent(QFocusEvent* event)
{
    Text_View::focusInEvent(event);
    m_view2.hasFocus = 1;
    PlaceCaret();
}

void Text2_View::focusOutEvent(QFocusEvent* event)
{
    Text_View::focusOutEvent(event);
    m_view2.hasFocus = 0;
    PlaceCaret();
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
    selectAll();
    show();
    setFocus(Qt::OtherFocusReason);
    const bool passed = !(initialKey == 1 || initialKey == 9 || initialKey == 13 || (initialKey >= 32 && initialKey <= 40));
    if (passed && initialKey > 0 && initialKey < 256)
        insert(UiText(std::string(1, static_cast<char>(initialKey))));
}

void CInPlaceEdit::Finish()
{
    if (m_done) {
        CellEditDone done = std::move(m_done);
        m_done = nullptr;
        QWidget* owner = parentWidget();
        done(owner, UiBytes(text()));
    }
    deleteLater();
}

void CInPlaceEdit::EndEdit()
{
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
    Finish();
}

CInPlaceEdit* DbgCreateInPlaceEdit(QWidget* parent, const QRect& cell, const std::string& text, int initialKey,
                                   int options, CellEditDone done)
{
    return new CInPlaceEdit(parent, cell, text, initialKey, options, std::move(done));
}

CInPlaceEdit* DbgCreateCellEdit(QWidget* parent, const QRect& cell, const std::string& text, CellEditDone done)
{
    return DbgCreateInPlaceEdit(parent, cell, text, 13, kEditFixedFont | 0x04, std::move(done));
}

CInPlaceEdit* DbgOpenInPlaceEdit(QWidget* parent)
{
    if (!parent)
        return nullptr;
    for (CInPlaceEdit* edit : parent->findChildren<CInPlaceEdit*>("1", Qt::FindDirectChildrenOnly))
        if (!edit->Finished())
            return edit;
    return nullptr;
}

void DbgEndInPlaceEdit(QWidget* parent)
{
    if (CInPlaceEdit* edit = DbgOpenInPlaceEdit(parent))
        edit->EndEdit();
}
