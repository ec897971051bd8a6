// MemDump: the memory dump window. As a page of the Memory bar it shows a target memory space through the page's
// data callback and lets the user type hexadecimal digits over its units; as the view of a binary file's document
// it shows the file's bytes, read-only, as bytes, 16-bit or 32-bit words. It is a table view over MemDumpModel
// (debugger/ui/mem_dump_model.h): the vertical header is the address column, which stays when the units scroll
// sideways; the cells are painted and typed over by MemDumpDelegate. The model's state places the caret on one
// digit and the rows and units scrolled to; the view shows it and routes its size, keys, clicks, wheel and menu
// commands.
#pragma once

#include <QTableView>

#include "debugger/ui/mem_dump_model.h"
#include "platform/ui/command_routing.h"

class MemDumpDoc;
class MemDumpDelegate;
class QMenu;

class MemDump : public QTableView, public CommandView {
    Q_OBJECT
public:
    // A page of the Memory bar over a data callback; its size and format come with ReloadFromSource.
    explicit MemDump(DbgPageDataFn callback, QWidget* parent = nullptr);
    // The view of a binary file's document (not owned): its bytes in the byte format.
    explicit MemDump(MemDumpDoc* doc, QWidget* parent = nullptr);

    MemDumpModel& Model() { return *m_model; }
    Text2ViewState& View2() { return m_model->View(); }
    const Text2ViewState& View2() const { return m_model->View(); }
    MemDumpDoc* Document() const { return m_doc; }
    bool IsBarPage() const { return m_doc == nullptr; }

    void SetFormat(int addressDigits, int unitFormat);
    // Size and format asked of the callback again, the rows laid out anew.
    void ReloadFromSource();
    // The caret on the first digit of the unit; the view takes the focus.
    void GoToAddress(int unit);

    // The context menu of the view: its items carry their command ids and run through OnCommand.
    QMenu* CreateContextMenu(QWidget* parent);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CmdUI& ui) override;
    bool HasCommandHandler(int id) const override;
    // A binary file's window shows the program's document menu and keys (the editor template's), so that the
    // Window, View and Debug menus and the debugging keys stay within reach while it is active.
    const AccelTable* DocumentAccelerator() const override;
    int DocumentMenu() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private slots:
    // The view's commands, one slot each; the context menu, the frame's items and the keys reach them by id.
    void ToggleHorzScroll();
    void ShowAsText();

private:
    void Init();
    void InstallCommands();
    void ConnectBar(Qt::Orientation orientation);
    // The layout redone for the client area (the address column and the cells together).
    void Relayout();
    // The cell sizes, the headers' layout, the scroll bars and the headers' offsets brought to the model's state.
    void SyncView();
    // Only the scroll bars and the headers' offsets, after the rows or units scrolled or the caret moved; a repaint.
    void SyncBars();
    // After the caret moved or a unit was typed: the view follows, the caret repaints.
    void AfterCaretMove();
    // A press at a point of the client area (the address column's left edge is x 0).
    void ClickAt(QPoint at);
    // Draws the caret where the state puts it, on the cells' viewport (false) or the address column (true).
    void PaintCaret(QPainter& painter, bool inAddressColumn) const;
    int AddressColumnWidth() const;

    MemDumpModel* m_model;
    MemDumpDelegate* m_delegate;
    MemDumpDoc* m_doc = nullptr;
    CommandMap m_commands;
    bool m_syncing = false;
    int m_addressFirstUnit = 0;

    friend class MemDumpAddressHeader;
};
