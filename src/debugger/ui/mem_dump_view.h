// MemDump: the memory dump window. As a page of the Memory bar it shows a target memory space through the page's
// data callback and lets the user type hexadecimal digits over its units; as the view of a binary file's document
// it shows the file's bytes, read-only, as bytes, 16-bit or 32-bit words. The model (debugger/mem_dump_model.h)
// holds the geometry and the texts; this view paints its visible rows and routes its keys and menu commands.
#pragma once

#include "debugger/mem_dump_model.h"
#include "debugger/ui/text_view.h"
#include "platform/ui/command_routing.h"

class MemDumpDoc;
class QMenu;

class MemDump : public Text2_View, public CommandView {
    Q_OBJECT
public:
    // A page of the Memory bar over a data callback; its size and format come with ReloadFromSource.
    explicit MemDump(DbgPageDataFn callback, QWidget* parent = nullptr);
    // The view of a binary file's document (not owned): its bytes in the byte format.
    explicit MemDump(MemDumpDoc* doc, QWidget* parent = nullptr);

    MemDumpModel& Model() { return m_model; }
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
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Relayout();

    MemDumpModel m_model;
    MemDumpDoc* m_doc = nullptr;
};
