// COutputPane: the window of an Output pane (Build, Debug, Log, Find in Files 1 and 2). It draws the pane's lines
// in the fixed font without colouring (the current entry line in its own colours), takes the pane codes of
// WM_IDE_NOTIFY for its target, and leads from a numbered line to its source line on a double click or Enter.
#pragma once

#include <functional>

#include "editor/output_pane_model.h"
#include "platform/notify.h"
#include "platform/ui/text_scroll_view.h"

class COutputPane : public TextScrollView {
    Q_OBJECT
public:
    // A pane that answers the notifications sent to `target` while it exists.
    explicit COutputPane(NotifyTarget target, QWidget* parent = nullptr);
    ~COutputPane() override;

    // The output-pane settings: tab width, goto callback (none for Debug and Log), numbered-line limit.
    void InitOutputPane(int tabWidth, OutputGotoCallback callback, int maximumEntries);

    OutputPaneModel& Model() { return m_model; }
    NotifyTarget Target() const { return m_target; }
    // Code -6 asks for the pane's page (and its bar); -9 for the Debug page, whose answer says whether the pane
    // then shows (true: scroll and repaint now).
    void SetPageSelector(std::function<void()> selectPage) { m_selectPage = std::move(selectPage); }
    void SetDebugPageSelector(std::function<bool()> selectDebugPage) { m_selectDebugPage = std::move(selectDebugPage); }

    // Runs a pane code (the notification handler's body); returns 1.
    std::intptr_t Notify(const Notification& n);
    // Next Error and Previous Error; each returns whether it moved.
    bool GotoNextLocation();
    bool GotoPrevLocation();
    // Relayout and repaint.
    void RefreshOutput();
    // The rectangle of a row of the viewport (for tests: where to click).
    QRect RowRect(int line) const;
    int LineHeight() const { return TextViewLineHeight(); }

protected:
    // The pane scrolls by lines and characters; a page is the lines that show whole.
    ScrollSpan Span(Qt::Orientation orientation) const override;
    bool ScrollRequest(Qt::Orientation orientation, int code, int position) override;

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void Apply(const OutputPaneModel::Effect& effect);
    // The scroll positions cut into the lines and columns there are, and the bars brought to them.
    void UpdateScrollBars();
    void CaretIntoView();
    // After a move to a numbered line: the caret scrolled into view and the pane repainted. Returns `moved`.
    bool ShowMove(bool moved);
    int RowAt(int y) const;
    // The lines and characters that show whole, at least 1.
    int FullLines() const;
    int FullColumns() const;

    NotifyTarget m_target;
    OutputPaneModel m_model;
    std::function<void()> m_selectPage;
    std::function<bool()> m_selectDebugPage;
    int m_topLine = 0;      // the first line shown
    int m_firstColumn = 0;  // the first character shown of every line
};
