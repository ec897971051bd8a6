// DisView: the view of the Disassembly bar, a mixed listing of the whole program image (debugger/
// disassembly_listing.h) in which each stretch of code follows its source lines. It marks the breakpoints of the
// source lines and the next statement at the PC, keeps a free caret, and jumps from a row to its source line. The
// view state (debugger/disassembly_view_state.h) holds the page, the caret and the key rules.
#pragma once

#include <QFontMetrics>

#include <QAbstractScrollArea>

#include "debugger/disassembly_view_state.h"
#include "debugger/ui/row_font.h"
#include "platform/ui/command_routing.h"

class QMenu;

// The Disassembly bar's number among the docking bars (command 380 + 8).
constexpr int kDisassemblyBarNumber = 8;

class DisView : public QAbstractScrollArea, public CommandTarget {
    Q_OBJECT
public:
    explicit DisView(QWidget* parent = nullptr);
    ~DisView() override;

    DisViewState& State() { return m_state; }
    const DisViewState& State() const { return m_state; }

    // The caret on the first instruction at or above the code address, scrolled into view.
    void GoToAddress(int address);
    // The row count taken from the listing again and the page laid out.
    void Relayout();

    // The context menu: its items carry their command ids and run through OnCommand.
    QMenu* CreateContextMenu(QWidget* parent);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CmdUI& ui) override;
    bool HasCommandHandler(int id) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    void SyncScrollBars();
    void ShowCaretPosition();
    void ShowSourceOfRow(int row);

    DisViewState m_state;
    bool m_syncing = false;
    // The rows' font, taken once: fixed pitch, so its text needs no shaping.
    QFont m_rowFont = DbgRowFont();
    int m_rowAscent = QFontMetrics(m_rowFont).ascent();
    QRawFont m_rawFont = QRawFont::fromFont(m_rowFont);
};

// The listing built (freed first, so that the sources are read again); with a view, the view goes to the PC and
// becomes the remembered one.
void DbgShowDisassemblyAtPc(DisView* view);
// After every stop: a remembered view that shows goes to the PC; one that does not is forgotten.
void DbgRefreshDisassemblyView();
// The remembered view repainted (the breakpoints changed).
void DbgInvalidateDisassemblyView();
// The remembered view, null when none.
DisView* DbgRememberedDisassemblyView();
