// The bases of the debugger's text windows: Text_View (rows of fixed-pitch text with a current row, vertical
// scrolling, the navigation keys and the wheel), Text2_View (a caret column and horizontal scrolling by units of
// several characters) and CInPlaceEdit (the edit that opens over one cell of a grid and hands its text back when
// it closes). The state and its rules live in debugger/text_view_state.h; the scroll bars, the wheel and the paint
// of the rows are the text windows' shared base (platform/ui/text_scroll_view.h).
#pragma once

#include <QLineEdit>

#include <functional>
#include <string>

#include "debugger/text_view_state.h"
#include "platform/ui/text_scroll_view.h"

class Text_View : public TextScrollView {
    Q_OBJECT
public:
    explicit Text_View(QWidget* parent = nullptr);

    TextViewState& View() { return *m_state; }
    const TextViewState& View() const { return *m_state; }

    // After a change of row count or page size: the state's range and the scroll bar.
    void UpdateVScroll();
    // The top row moved so that the current row shows, and the scroll bar with it.
    void EnsureCurrentRowVisible();

    // A navigation key (kTextKey...); false when it did nothing (the key goes on as unhandled).
    virtual bool OnNavigateKey(int key, Qt::KeyboardModifiers modifiers);
    // Shows the caret where the state says; nothing in Text_View.
    virtual void PlaceCaret() {}
    // After every move of the current row or the caret column; nothing in Text_View.
    virtual void OnCaretMoved() {}

protected:
    Text_View(QWidget* parent, TextViewState& state);

    ScrollSpan Span(Qt::Orientation orientation) const override;
    bool ScrollRequest(Qt::Orientation orientation, int code, int position) override;
    bool Wheel(int delta, int lines, bool shiftOrCtrl) override;

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Init();
    TextViewState m_own;
    TextViewState* m_state;
};

class Text2_View : public Text_View {
    Q_OBJECT
public:
    explicit Text2_View(QWidget* parent = nullptr);

    Text2ViewState& View2() { return m_view2; }
    const Text2ViewState& View2() const { return m_view2; }

    // UpdateVScroll, then the horizontal range.
    void UpdateHScroll();
    void EnsureCaretColumnVisible();

    bool OnNavigateKey(int key, Qt::KeyboardModifiers modifiers) override;
    // Both show the caret at the current cell: the view repaints, and PaintCaret draws it.
    void PlaceCaret() override;
    void OnCaretMoved() override;

protected:
    // Draws the caret (2 pixels wide, one row high) when the state shows it; the subclasses' paint calls it last.
    void PaintCaret(QPainter& painter) const;
    ScrollSpan Span(Qt::Orientation orientation) const override;
    bool ScrollRequest(Qt::Orientation orientation, int code, int position) override;

    void mousePressEvent(QMouseEvent* event) override;

private:
    Text2ViewState m_view2;
};

// Called once with the edit's owner and its final text (the initial text after Esc).
using CellEditDone = std::function<void(QWidget* owner, const std::string& text)>;

// Option bits of an in-place edit.
enum : int {
    kEditFixedFont = 0x01,      // the fixed font of the text windows
    kEditUpDownEnds = 0x08,     // Up and Down end the edit
    kEditLeftRightEnds = 0x10,  // Left and Right end the edit
};

class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    CInPlaceEdit(QWidget* parent, const QRect& cell, const std::string& text, int initialKey, int options,
                 CellEditDone done);

    // Ends the edit: the focus goes to the parent and the done callback runs with the current text.
    void EndEdit();
    int Options() const { return m_options; }
    bool Finished() const { return !m_done; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Finish();

    bool m_startedByKey;
    std::string m_initialText;
    int m_options;
    CellEditDone m_done;
};

// The edit every grid opens over a cell: fixed font, initial key 13 (the old text wholly selected).
CInPlaceEdit* DbgCreateCellEdit(QWidget* parent, const QRect& cell, const std::string& text, CellEditDone done);
// The general form with every setting given. An initial key other than 1, 9, 13 and 32 to 40 is typed into the
// edit, replacing the selected text.
CInPlaceEdit* DbgCreateInPlaceEdit(QWidget* parent, const QRect& cell, const std::string& text, int initialKey,
                                   int options, CellEditDone done);
// Ends the parent's open edit as if it had lost the focus; nothing when none is open.
void DbgEndInPlaceEdit(QWidget* parent);
// The parent's open edit, or null.
CInPlaceEdit* DbgOpenInPlaceEdit(QWidget* parent);
