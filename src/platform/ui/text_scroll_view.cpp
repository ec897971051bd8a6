/*
 * Gives row-painting text windows their scrolling, wheel, focus and drawing. Positions live in the
 * derived view: Span reports them, ScrollRequest changes them, and the bars only mirror them. A
 * bar action or a wheel turn becomes a request; when the view has moved, AfterMove syncs the bars,
 * emits scrolled and schedules a repaint. PaintRows walks the rows that show, and DrawCells puts a
 * row's text on the cell grid in the font taken once by the constructor.
 */
#include "platform/ui/text_scroll_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

QFont TextViewFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QFont TextRowFont()
{
    QFont font = TextViewFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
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
    // The flag is needed besides the comparison: a default-constructed QFont could equal the fixed
    // font, and the initial 1 by 1 cell would then pass as measured.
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
    // A thumb drag (SliderMove) lands in the default case; the valueChanged handler of ConnectBar
    // brings it to the view instead.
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

int TextScrollView::NavigationKeyOf(int qtKey)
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

// The ascent and the raw font are both computed from m_rowFont, so m_rowFont must stay declared
// before them in the class.
TextScrollView::TextScrollView(QWidget* parent)
    : QAbstractScrollArea(parent), m_rowFont(TextRowFont()), m_rowAscent(QFontMetrics(m_rowFont).ascent()),
      m_rawFont(QRawFont::fromFont(m_rowFont))
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setFont(TextViewFont());
    // Without the automatic fill Qt does not paint the viewport's base colour first; the
    // background is left to the view's own painting.
    viewport()->setAutoFillBackground(false);
    setFont(TextViewFont());
    ConnectBar(Qt::Vertical);
    ConnectBar(Qt::Horizontal);
}

void TextScrollView::ConnectBar(Qt::Orientation orientation)
{
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // The bar's arrows, page areas and ends move the view by its own steps; the bar then shows where it went.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar, orientation](int action) {
        // Qt emits actionTriggered after it has moved the slider position but before it changes
        // the value, so the view can still decide where the bar ends up.
        const int code = ScrollCodeOf(action);
        if (code < 0)
            return;
        if (ScrollRequest(orientation, code, 0))
            AfterMove();
        // Done even when the view did not move: Qt next takes the slider position as the bar's
        // value. If the bar proposes 30 and the view stops at 28, setting 28 here keeps 30 from
        // arriving as a thumb move.
        bar->setSliderPosition(Span(orientation).position);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, orientation](int value) {
        // While SyncScrollBars runs, setRange and setValue can emit this signal too; without the
        // flag a value clamped halfway through would be sent to the view as a request.
        if (!m_syncing && ScrollRequest(orientation, kScrollThumbPosition, value))
            AfterMove();
    });
}

void TextScrollView::SyncScrollBars()
{
    m_syncing = true;
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        const ScrollSpan span = Span(orientation);
        QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        // The range comes before the value because setValue clamps to it: with an old range of
        // 0..50 and a new position of 80 out of 100, the reverse order would leave the bar at 50.
        // A last position below 0 counts as 0.
        bar->setRange(0, std::max(0, span.last));
        bar->setPageStep(std::max(1, span.page));
        bar->setSingleStep(1);
        bar->setValue(span.position);
        // A bar with nothing to scroll takes no clicks.
        bar->setEnabled(span.last > 0);
    }
    m_syncing = false;
}

void TextScrollView::AfterMove()
{
    // The bars are synced first, so a listener of scrolled finds them at the new position.
    SyncScrollBars();
    emit scrolled();
    viewport()->update();
}

bool TextScrollView::Wheel(int delta, int lines, bool shiftOrCtrl)
{
    if (shiftOrCtrl)
        return false;
    if (lines <= 0)
        lines = 3;
    const int top = Span(Qt::Vertical).position;
    // Only the sign of delta counts, not its size. The target is not clamped here: from top row 1,
    // three lines up ask for -2, and ScrollRequest has to bound it. True is returned even when
    // nothing moved, so a wheel turn at the end of the text is not passed to the parent.
    ScrollRequest(Qt::Vertical, kScrollThumbPosition, delta < 0 ? top + lines : top - lines);
    return true;
}

void TextScrollView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    const bool modified = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Wheel's result says whether the event was taken, not whether the view moved, so the position
    // is compared before and after to decide on a repaint.
    const int old = Span(Qt::Vertical).position;
    if (delta == 0 || !Wheel(delta, QApplication::wheelScrollLines(), modified)) {
        event->ignore();
        return;
    }
    event->accept();
    if (Span(Qt::Vertical).position != old)
        AfterMove();
}

bool TextScrollView::event(QEvent* event)
{
    // The navigation keys are the view's while it has the focus, before any shortcut of the frame.
    if (event->type() == QEvent::ShortcutOverride && NavigationKeyOf(static_cast<QKeyEvent*>(event)->key()) != 0) {
        // Accepting the override makes Qt deliver the key as a normal key press instead of trying
        // it as a shortcut.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TextScrollView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    emit focusChanged(true);
    viewport()->update();
}

void TextScrollView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    emit focusChanged(false);
    viewport()->update();
}

int TextScrollView::PaintRows(int first, int count, int pitch,
                              const std::function<bool(int row, int y)>& paintRow) const
{
    const int height = viewport()->height();
    int y = 0;
    // With height 50, pitch 20 and enough rows, rows are painted at 0, 20 and 40 and the result is
    // 60. If the third one returns false, y is not advanced and the result is 40, the top of the
    // refused row.
    for (int row = std::max(0, first); row < count && y < height; ++row, y += pitch)
        if (!paintRow(row, y))
            break;
    return y;
}

void TextScrollView::DrawCells(QPainter& painter, int x, int baseline, int cellWidth, const QString& text) const
{
    if (text.isEmpty())
        return;
    // One glyph run for the characters the rows' font has; the others (a name's CJK, half a surrogate pair) go
    // through the painter's font, which finds a font that has them.
    QList<quint32> glyphs = m_rawFont.glyphIndexesForString(text);
    QList<QPointF> positions;
    positions.reserve(text.size());
    // Glyph 0 stands for a missing character, and a surrogate pair can give one glyph for two
    // QChars. Either case rules out the direct pairing of glyph i with character i, and the loop
    // then builds the list anew.
    const bool allInFont = glyphs.size() == text.size() && !glyphs.contains(0u);
    if (!allInFont)
        glyphs.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const int cellX = x + static_cast<int>(i) * cellWidth;
        if (allInFont) {
            positions.append(QPointF(cellX, baseline));
        } else if (!c.isSurrogate() && m_rawFont.supportsCharacter(c)) {
            // Glyph and position are appended together, so that both lists keep the same length
            // and order. Characters drawn by the painter enter neither, but i still counts their
            // cell.
            glyphs.append(m_rawFont.glyphIndexesForString(QString(c)).value(0));
            positions.append(QPointF(cellX, baseline));
        } else {
            painter.drawText(cellX, baseline, QString(c));
        }
    }
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    // The positions already hold painter coordinates, hence the zero origin.
    painter.drawGlyphRun(QPointF(0, 0), run);
}
