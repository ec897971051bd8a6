// The four toolbars of the main frame (Standard, Edit, Debug, Build): their button lists by toolbar kind, their
// creation in one row at the top, the toggles of the View menu (commands 1510 + offset) and the buttons' state from
// the frame's command routing, as its menu items take theirs, whenever the state that the rules read changes (the
// session, the run, the build, the view that has the commands, the editor's selection, undo and clipboard).
#pragma once

#include <string>
#include <vector>

class QMainWindow;
class QToolBar;

struct ToolBarDef {
    const char* caption;
    int id;                    // the control id, also the View command that shows it
    std::vector<int> buttons;  // command ids; 0 is a separator
};

// The toolbars of a kind (0, 1 or 2), in creation order: Standard, Edit, Debug (not with kind 0), Build.
std::vector<ToolBarDef> ToolBarDefs(int kind);
// The text a button's tooltip shows.
std::string ToolButtonTip(int command);

extern int g_ToolBarKind;

// Creates the toolbars on the frame; 1 when they were all made. Standard shows; Edit, Debug and Build are hidden
// with kind 2 and 0 (the bar mode shows them), shown with kind 1.
int UiCreateToolBars(QMainWindow& frame, int standardResource, int kind);
// The toolbar that command 1510 + offset toggles: 1 Edit, 2 Standard, 3 and 4 Debug, 6 Build; null otherwise or
// when it was not made.
QToolBar* UiToolBarForCommand(int offset);
// Every toolbar made, in creation order.
std::vector<QToolBar*> UiToolBars();
// Each button's enable state from the frame's routing (the update rules of its command), on every toolbar, shown or
// not: a bar that shows later shows its buttons as they are.
void UiUpdateToolBarButtons();
