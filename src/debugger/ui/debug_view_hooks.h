// What the debugger's docked views ask of the main frame's bars and windows. The shell fills these when it creates
// its docking bars; each is empty (does nothing) until then, so that the views also work alone in tests.
#pragma once

#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;

struct DebugViewHooks {
    std::function<bool(QWidget* view)> isDocked;        // the view's bar is docked ("Docking View" checked)
    std::function<void(QWidget* view)> toggleDocking;   // "Docking View"
    std::function<void(int bar)> hideBar;               // "Hide": the bar of command 380 + bar toggled off
    std::function<void()> redrawDebugBars;              // every debugger window shows the target's values again
    std::function<void(int column, int line)> showCaretPosition;  // the status bar's caret pane
    // Reopens the document of a view with the template of an extension (".ASM" the editor, ".BIN" the dump).
    std::function<void(QWidget* view, const std::string& extension)> reopenViewAs;
};
DebugViewHooks& DbgViewHooks();

// The "Docking View" and "Hide" items that end a docked view's context menu, with the bar commands' ids: the first
// is checked while the view's bar is docked and toggles its docking, the second hides bar `bar`. Returns the
// "Docking View" item, for a menu kept between showings to check again.
QAction* DbgAddBarItems(QMenu& menu, QWidget* view, int bar);
