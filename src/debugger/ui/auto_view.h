// The two-column Name/Value grid of the Variable, Watch and Register bars (AutoGrid drawn and driven): a header
// with a splitter, the rows as a tree with boxes to open and close, a format column on the register pages, values
// read at every paint (changed ones in red), in-place name and value edits, Insert and Delete, the clipboard,
// drag and drop of names between grids, and the context menu.
#pragma once

#include <QAction>

#include <functional>

#include "debugger/auto_grid.h"
#include "debugger/ui/text_view.h"

class Archive;

// Command ids of the grid's commands and menu.
enum : int {
    kIdGridCopy = 57634,
    kIdGridCut = 57635,
    kIdGridPaste = 57637,
    kIdGridHexDisplay = 32910,
    kIdGridDecDisplay = 32911,
    kIdGridAsciiDisplay = 32912,
    kIdGridResetDefault = 32918,
};

class AutoView : public Text_View {
    Q_OBJECT
public:
    explicit AutoView(QWidget* parent = nullptr);

    void SetPageKind(int kind);
    void RefreshRows();
    // The editor's "Add to Watch": the name appended on the trailing row.
    void AppendVariable(const char* name);
    void InsertEntry(const std::string& text);
    void DeleteEntry();

    AutoGrid& Grid() { return m_grid; }
    const AutoGrid& Grid() const { return m_grid; }
    int EditState() const { return m_grid.editState; }

    // The cell click: x = -1 for Enter.
    virtual void OnCellClick(int x, int y) {}
    // A finished in-place edit: the value edit's commit (names on Watch pages).
    virtual void CommitEdit(const std::string& text);

    // The commands (their ids in data()), with their keys and enable rules.
    QAction* CopyAction() const { return m_copy; }
    QAction* CutAction() const { return m_cut; }
    QAction* PasteAction() const { return m_paste; }
    void UpdateCommandRules();
    QMenu* CreateContextMenu(QWidget* parent);
    void RunMenuCommand(int id);

    // The row pitch in pixels.
    int RowPitch() const { return View().lineHeight + 1; }
    // The rectangle of a row's cells in the viewport (the row relative to the top row).
    QRect RowRect(int row) const;

protected:
    void OpenNameEdit(const std::string& text);
    void OpenValueEdit();
    bool ToggleExpand(int x);
    // Ends an open edit; true when one was open.
    bool EndOpenEdit();

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

    AutoGrid m_grid;

private:
    int DrawRows(QPainter& painter);
    void DrawHeader(QPainter& painter);
    int DropRow(const QPoint& at, bool sameGrid) const;
    void StartDrag();
    void Copy();
    void Paste();
    void Cut();
    void EditDone(const std::string& text);

    int m_hasFocus = 0;
    int m_painted = 0;
    int m_clickPending = 0;
    int m_rowClicked = 0;
    int m_dragSource = 0;
    int m_dropRow = -1;
    bool m_splitting = false;
    int m_grabOffset = 0;
    int m_trackerX = -1;
    QAction* m_copy = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_paste = nullptr;
};

// The Variable bar's "Auto" page and the Register bar's "All" and "DS" pages.
class LocalVarView : public AutoView {
    Q_OBJECT
public:
    using AutoView::AutoView;
    void OnCellClick(int x, int y) override;
};

// The Watch bar's pages and the Register bar's "Reg" page.
class WatchVarView : public AutoView {
    Q_OBJECT
public:
    using AutoView::AutoView;
    void OnCellClick(int x, int y) override;
    void CommitEdit(const std::string& text) override;
};

// The grid of a page kind: WatchVarView for Watch and "Reg", LocalVarView for the others.
AutoView* DbgCreateGridPage(int kind, QWidget* parent = nullptr);
// The grid's state in the debugging layout (bar mode 4): the name width and, without per-row formats, the page
// format (a stored format above 3 refuses the layout: 0). Other modes: 1 at once.
int DbgSerializeAutoViewState(QWidget* grid, Archive& ar, int barMode);
