// CMEditView: the source editor's window. It paints its own lines (margin icons, coloured text, selection and
// caret), scrolls, selects with the mouse, drags text out and takes dropped text, and turns keys and typed
// characters into the calls of its display-free logic (EditViewModel), whose damage says which rows to repaint.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>

#include "editor/data_tips.h"
#include "editor/edit_document.h"
#include "editor/edit_find.h"
#include "editor/edit_view_model.h"
#include "editor/find_in_files.h"
#include "platform/ui/command_routing.h"

// What a view asks of the main frame that holds it: to run a command that neither the view nor its document takes,
// to show the caret's position in the status bar's pane, and for Find in Files the build's target (whose folder the
// dialog offers) and the Output bar's pane that the search writes into. The shell fills them when it starts and
// empties them when it ends; a view without a main frame has nobody to ask.
struct EditViewFrameCalls {
    std::function<void(int command)> runCommand;
    std::function<void(int column, int line)> showCaretPosition;
    std::function<std::string()> buildTarget;
    FindInFilesPane* findInFilesPane = nullptr;
};
EditViewFrameCalls& EditViewFrame();

class CMEditView : public QAbstractScrollArea, public CommandView, public EditDocumentView {
    Q_OBJECT
public:
    // The view of a document; it attaches once the document has been created or loaded.
    explicit CMEditView(CMEditDoc* doc, QWidget* parent = nullptr);
    ~CMEditView() override;

    EditViewModel& Model() { return m_model; }
    CMEditDoc* Document() const { return m_doc; }
    // The cell size in pixels.
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    int MarginWidth() const { return m_marginWidth; }
    // The cell under a point of the viewport (column may be negative over the margin).
    QPoint CellAt(QPoint viewportPoint) const;
    // The viewport rectangle of a cell.
    QRect CellRect(int column, int line) const;

    // CommandView
    // The document's commands: Save, Save As and Close.
    CommandTarget* DocumentTarget() override { return &m_documentCommands; }
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CmdUI& ui) override;
    bool HasCommandHandler(int id) const override;
    const AccelTable* DocumentAccelerator() const override;
    int DocumentMenu() const override;

    // EditDocumentView
    void OnDocumentReloaded() override;
    void Invalidate() override;

    // Called after every change: repaints the damaged rows, updates the scroll bars, the status bar's caret
    // pane and the window's title.
    void Refresh();
    // Repaints the icon margin (the execution point or a breakpoint moved).
    void RepaintMargin();
    // Whether a data tip shows for a word under the mouse.
    bool DataTipShowing() const { return m_dataTip.Showing(); }

signals:
    // What the view's edit commands depend on changed: whether it shows its document, whether the document takes
    // typing, the selection's presence, the undo and redo history, or typing over. Comes once per change, so that
    // buttons follow the view without asking it at every idle moment.
    void commandStateChanged();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dragLeaveEvent(QDragLeaveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool focusNextPrevChild(bool next) override { return false; }
    // F9 (edit_view_breakpoints.cpp): sets or removes the breakpoint of the caret line.
    void ToggleBreakpoint();

private:
    bool EnsureAttached();
    void Layout();
    void UpdateScrollBars();
    void UpdateTitle();
    // Emits commandStateChanged when the state its edit commands read differs from the state last seen.
    void NoteCommandState();
    void PaintMargin(class QPainter& p, int row, const LineRecord& line);
    void ExtendTo(QPoint viewportPoint);
    void AutoScrollTick();
    void StartDrag();
    // The data tip of the word under a point of the viewport (no button held).
    void UpdateDataTip(QPoint viewportPoint);
    // The view's own commands and the document's (edit_view_commands.cpp).
    void InstallViewCommands();
    void InstallDocumentCommands();
    // Find and Replace (edit_view_find.cpp): the commands, one request of a dialog, the dialog's cells.
    void OnEditFind();
    void OnEditReplace();
    void OnEditFindInFiles();
    int RunFindRequest(QWidget* dialog, const std::string& findText, const std::string& replaceText, int flags);
    EditCellRect DialogCells(const QWidget* dialog) const;

    CMEditDoc* m_doc;
    EditViewModel m_model;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    int m_marginWidth = 22;
    int m_charAscent = 12;
    bool m_updatingBars = false;
    bool m_mouseSelecting = false;
    bool m_marginSelecting = false;
    bool m_dragPending = false;  // a press inside the selection: a drag starts when the mouse moves
    bool m_draggingOut = false;
    bool m_dropActive = false;
    EditPos m_dropCaret;
    QPoint m_pressPoint;
    QPoint m_lastMouse;
    QTimer m_autoScroll;
    DataTipState m_dataTip;
    CommandMap m_viewCommands;
    CommandMap m_documentCommands;
    EditFindState m_find;
    // The edit commands' state last seen: attached, editable, selection, undo, redo, overwrite (one bit each).
    int m_commandState = -1;
};
