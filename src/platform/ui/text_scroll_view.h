// TextScrollView: the base of the windows that paint their own rows of fixed-pitch text (the debugger's text
// windows, the Disassembly and register views, the Output panes). It keeps the scroll bars on the view's own
// positions and passes their arrows, page areas, ends and thumb to the view's rules; takes the wheel and the
// navigation keys for the view; repaints on a change of focus; and draws the rows' text one character a cell. The
// view keeps its positions in its state object and answers through the virtual functions below; a view that follows
// its moves or its focus connects to the signals.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRawFont>
#include <QRect>

#include <functional>

#include "platform/scroll_request.h"

class QPainter;

// The fixed font of the text windows and its cell: row height (height + leading) and character width (the advance
// of a digit, which is what places the glyphs, rather than an average over the font). The cell is measured once
// per font: again only after the font changed.
QFont TextViewFont();
int TextViewLineHeight();
int TextViewCharWidth();
// The character width of a font as the text windows count it.
int TextViewCharWidthOf(const QFont& font);
// The font the rows are drawn in: the fixed font asked for without shaping (one glyph a character), which keeps a
// page's repaint short.
QFont TextRowFont();

// The scroll request (kScrollLineDown...) of a scroll bar's arrows, page areas and ends; -1 for the thumb's moves,
// which the value brings.
int ScrollCodeOf(int action);

class TextScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The navigation key (kTextKey...) of a Qt key, 0 for the others.
    static int NavigationKeyOf(int qtKey);
    // The caret: 2 pixels wide, one row high, its top-left at (x, y).
    static QRect CaretRect(int x, int y, int rowHeight) { return {x, y, 2, rowHeight}; }

    // The scroll bars brought to the view's positions, without feeding back into the view.
    void SyncScrollBars();

signals:
    // A bar or the wheel moved the view; the repaint follows.
    void scrolled();
    // The focus came (true) or went; the repaint follows.
    void focusChanged(bool focus);

protected:
    // A view with both bars shown; a view that does not scroll sideways turns its horizontal bar off.
    explicit TextScrollView(QWidget* parent);

    // Where a bar stands over the view: position, last position and page.
    struct ScrollSpan {
        int position = 0;
        int last = 0;
        int page = 1;
    };
    virtual ScrollSpan Span(Qt::Orientation orientation) const = 0;
    // A bar's request (kScroll...; the thumb's codes with its position) applied to the view by the view's own
    // rules: true when the view moved.
    virtual bool ScrollRequest(Qt::Orientation orientation, int code, int position) = 0;
    // The wheel, `lines` rows a notch (3 when 0), down for a negative delta and up for a positive one. False with
    // Shift or Ctrl held: the wheel is not the view's then, and goes on to its parent.
    virtual bool Wheel(int delta, int lines, bool shiftOrCtrl);
    // Paints the rows from `first` (of `count`) that show on the viewport, `pitch` pixels apart from the top:
    // paintRow(row, y) for each, which stops the paint by returning false. Returns the y below the last row painted.
    int PaintRows(int first, int count, int pitch, const std::function<bool(int row, int y)>& paintRow) const;
    // Draws a text one character a cell in the rows' font: character i at x + i * cellWidth on the baseline,
    // whatever the font's own advance. A character the font lacks is drawn with a font that has it, in its cell.
    void DrawCells(QPainter& painter, int x, int baseline, int cellWidth, const QString& text) const;
    const QFont& RowFont() const { return m_rowFont; }
    int RowAscent() const { return m_rowAscent; }

    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    void ConnectBar(Qt::Orientation orientation);
    void AfterMove();

    bool m_syncing = false;
    // The rows' font, taken once: fixed pitch, so its text needs no shaping.
    QFont m_rowFont;
    int m_rowAscent = 0;
    QRawFont m_rawFont;
};
