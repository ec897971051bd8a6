// DisView: the view of the Disassembly bar, a mixed listing of the whole program image (debugger/
// disassembly_listing.h) in which each stretch of code follows its source lines. It marks the breakpoints of the
// source lines and the next statement at the PC, keeps a free caret, and jumps from a row to its source line. The
// view state (debugger/disassembly_view_state.h) holds the page, the caret and the key rules.
#pragma once

#include "debugger/disassembly_view_state.h"
#include "platform/ui/command_routing.h"
#include "platform/ui/text_scroll_view.h"

class QMenu;

// The Disassembly bar's number among the docking bars (command 380 + 8).
constexpr int kDisassemblyBarNumber = 8;

class DisView : public TextScrollView, public CommandTarget {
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
    ScrollSpan Span(Qt::Orientation orientation) const override;
    bool ScrollRequest(Qt::Orientation orientation, int code, int position) override;
    bool Wheel(int delta, int lines, bool shiftOrCtrl) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private slots:
    // The view's commands, one slot each; the context menu, the frame's items and the keys reach them by id.
    void GoToSource();
    void ShowNextStatement();
    void ToggleCodeWords();

private:
    void InstallCommands();
    void ShowCaretPosition();
    void ShowSourceOfRow(int row);

    DisViewState m_state;
    CommandMap m_commands;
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
