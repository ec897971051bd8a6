// The register window: a page of the Register bar (bar option 0x01) that shows the register layout's registers as
// a flowing text of " NAME = VALUE" items, changed values in red, and takes hexadecimal digits at a clicked caret.
#pragma once

#include "debugger/register_view_state.h"
#include "platform/ui/text_scroll_view.h"

class QMenu;

// The context menu's commands.
enum : int { kCmdRegEditAlignment = 32913 };

class RegView : public TextScrollView {
    Q_OBJECT
public:
    explicit RegView(QWidget* parent = nullptr);

    // Takes the page's index and the register layout's lists.
    void SetPageIndex(int page);
    // Lays the items out again and repaints.
    void Refresh();

    RegViewState& State() { return m_state; }
    // The context menu, its items carrying their command ids ("Edit Aligment", "Docking View", "Hide").
    QMenu* ContextMenu();
    // The caret's rectangle in the viewport; empty when the caret is not shown.
    QRect CaretRect() const;

protected:
    ScrollSpan Span(Qt::Orientation orientation) const override;
    bool ScrollRequest(Qt::Orientation orientation, int code, int position) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void RunCommand(int id);

    RegViewState m_state;
    QMenu* m_menu = nullptr;
};
