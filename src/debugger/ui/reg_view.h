// The register window: a page of the Register bar (bar option 0x01) that shows the register layout's registers as
// a flowing text of " NAME = VALUE" items, changed values in red, and takes hexadecimal digits at a clicked caret.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRawFont>

#include "debugger/register_view_state.h"
#include "debugger/ui/row_font.h"

class QMenu;

// The context menu's commands.
enum : int { kCmdRegEditAlignment = 32913 };

class RegView : public QAbstractScrollArea {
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
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    void SyncScrollBars();
    void RunCommand(int id);

    RegViewState m_state;
    QMenu* m_menu = nullptr;
    bool m_syncing = false;
    // The items' font, taken once: fixed pitch, so its text needs no shaping.
    QFont m_rowFont = DbgRowFont();
    int m_rowAscent = QFontMetrics(m_rowFont).ascent();
    QRawFont m_rawFont = QRawFont::fromFont(m_rowFont);
};
