// The two-column Name/Value grid of the Variable, Watch and Register bars: a table view over the page's rows
// (WatchGridModel), painted as the text windows paint (WatchGridDelegate), under a header whose splitter sets the
// name column's width (WatchGridHeader). The rows form a tree with boxes to open and close, register pages have a
// format column, values are read at every paint (changed ones in red); names and values are edited in place,
// Insert and Delete add and remove entries, the clipboard commands copy, cut and paste names, names are dragged
// and dropped between grids, and the context menu sets the page format. Only the rows on screen are painted, so
// an array of 64K elements scrolls as fast as a short list.
#pragma once

#include <QAction>
#include <QTableView>

#include <string>

#include "debugger/auto_grid.h"
#include "debugger/ui/watch_grid_model.h"

class Archive;
class WatchGridHeader;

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

class AutoView : public QTableView {
    Q_OBJECT
public:
    explicit AutoView(QWidget* parent = nullptr);

    void SetPageKind(int kind);
    void RefreshRows();
    // The editor's "Add to Watch": the name appended on the trailing row.
    void AppendVariable(const char* name);
    void InsertEntry(const std::string& text);
    void DeleteEntry();

    WatchGridModel& Model() { return *m_model; }
    AutoGrid& Grid() { return m_model->Grid(); }
    const AutoGrid& Grid() const { return m_model->Grid(); }
    // The current row, the top row and the page's rows.
    TextViewState& View() { return m_model->View(); }
    const TextViewState& View() const { return m_model->View(); }
    int EditState() const { return Grid().editState; }

    // The cell click: x = -1 for Enter.
    virtual void OnCellClick(int x, int y) {}
    // A finished in-place edit: the value edit's commit (names on Watch pages).
    virtual void CommitEdit(const std::string& text);

    // The commands (their ids in data()), with their keys and enable rules.
    QAction* CopyAction() const { return m_copy; }
    QAction* CutAction() const { return m_cut; }
    QAction* PasteAction() const { return m_paste; }
    // The context menu's commands: the page formats and the register layout's reset.
    QAction* HexDisplayAction() const { return m_hexDisplay; }
    QAction* DecDisplayAction() const { return m_decDisplay; }
    QAction* AsciiDisplayAction() const { return m_asciiDisplay; }
    QAction* ResetDefaultAction() const { return m_resetDefault; }
    void UpdateCommandRules();
    QMenu* CreateContextMenu(QWidget* parent);

    // The row pitch in pixels.
    int RowPitch() const { return View().lineHeight + 1; }
    // The rectangle of a row's cells in the viewport.
    QRect RowRect(int row) const;
    // The first row shown.
    int TopRow() const;
    // Scrolls so that row is the first shown (as far as the rows go).
    void ScrollToRow(int row);
    // The name column takes the grid's name width (after the layout set it).
    void ApplyColumnWidths();

public slots:
    void Copy();
    void Cut();
    void Paste();
    void ShowHex();
    void ShowDecimal();
    void ShowCharacters();
    void ResetRegisterLayout();

protected:
    void OpenNameEdit(const std::string& text);
    void OpenValueEdit();
    bool ToggleExpand(int x);
    // Ends an open edit; true when one was open.
    bool EndOpenEdit();

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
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

    WatchGridModel* m_model = nullptr;

private:
    // The view takes its model when it is first shown: a page that is never shown (most of the debugger's pages
    // until a session opens) does not pay for the table's headers and selection at start-up.
    void AttachModel();
    int DropRow(const QPoint& at, bool sameGrid) const;
    void StartDrag();
    void EditDone(const std::string& text);
    void SetPageFormat(int format);
    void SetNameWidth(int width);
    void PageGeometry();

    WatchGridHeader* m_header = nullptr;
    int m_clickPending = 0;
    int m_rowClicked = 0;
    int m_dragSource = 0;
    QAction* m_copy = nullptr;
    QAction* m_cut = nullptr;
    QAction* m_paste = nullptr;
    QAction* m_hexDisplay = nullptr;
    QAction* m_decDisplay = nullptr;
    QAction* m_asciiDisplay = nullptr;
    QAction* m_resetDefault = nullptr;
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
