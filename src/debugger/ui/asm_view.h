// CAsmView: the editor window of an assembly source. Beside the editing of CMEditView it carries the debugger's
// source commands (breakpoint, Run to Cursor, PC to Cursor), Assemble of the shown source, the switch to the
// file's binary dump, the document's path in the idle popup, the link to the code generator, and a right-button
// menu that offers the symbol of the data tip (its definition, and in a debug session a watch of it).
#pragma once

#include <QPoint>

#include <functional>

#include "editor/ui/edit_view.h"
#include "platform/ui/command_routing.h"

class QMenu;
class QAction;

class CAsmView : public CMEditView {
    Q_OBJECT
public:
    explicit CAsmView(CMEditDoc* doc, QWidget* parent = nullptr);
    ~CAsmView() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CmdUI& ui) override;
    bool HasCommandHandler(int id) const override;

    // The right-button menu at a global point: popup 1 of menu 206 in a debug session, else popup 0, with the
    // data tip's symbol offered. The chosen item runs through the main frame's routing (the frame's bar host).
    void ShowContextMenu(QPoint globalPos);

    // Shows a prepared menu and returns the chosen action (null: none); QMenu::exec unless a test puts its own.
    static std::function<QAction*(QMenu& menu, QPoint globalPos)> s_execMenu;

    // The last context menu found a symbol under the mouse, and the symbol's definition position (file index
    // << 20 | line; 0: none to go to).
    int m_symbolOffered = 0;
    int m_symbolPosition = 0;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private slots:
    // The source commands, one slot each.
    void RunToCursor();
    void PcToCursor();
    void GenerateCode();
    void GoToDefinition();
    void AddToWatch();
    void Assemble();
    void ShowAsBinary();
    void ShowProperties();

private:
    // Each source command bound to its slot and its enable rule.
    void InstallSourceCommands();
    // The caret cell's point below its line, where a menu opened from the keyboard shows.
    QPoint CaretMenuPoint() const;

    CommandMap m_sourceCommands;
};
