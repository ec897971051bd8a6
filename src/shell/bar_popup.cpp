// The frame's bar popup, offered by a right click on a toolbar or on a bar's title.
#include <QMenu>

#include "platform/command_ids.h"
#include "platform/run_state.h"
#include "shell/dock_bars.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"

// Builds a fresh menu for the present state: the debug items are added only during a session. The
// menu belongs to the parent, or to the caller when that is null.
QMenu* UiCreateBarsPopup(QWidget* parent)
{
    const bool session = g_DebugSessionOpen.load() != 0;
    auto* menu = new QMenu(session ? "&Bars-Simu" : "&Bars-Edit", parent);
    auto add = [menu](const char* text, int id) {
        QAction* action = menu->addAction(text);
        action->setData(id);
        CMainFrame* frame = AppMainFrame();
        if (frame) {
            // The state is asked once, while the menu is built, so a menu kept for later would
            // show old check marks.
            const CmdUI ui = frame->UpdateCommand(id);
            action->setEnabled(ui.enabled);
            action->setCheckable(true);
            action->setChecked(ui.checked);
        }
        // The frame is looked up again on the click, since it may be gone by then; the connection
        // ends with the menu.
        QObject::connect(action, &QAction::triggered, menu, [id] {
            if (CMainFrame* f = AppMainFrame())
                f->ExecuteCommand(id);
        });
    };
    add("&Workspace", kCmdViewWorkspace);
    add("&Output", kCmdViewOutput);
    if (session) {
        add("&Watch", kCmdViewWatch);
        add("&Variables", kCmdViewVariables);
        add("&Registers", kCmdViewRegisters);
        add("&Memory", kCmdViewMemory);
        add("&Disassembly", kCmdViewDisassembly);
    }
    menu->addSeparator();
    add("Standard", kCmdToolBarStandard);
    add("Edit", kCmdToolBarEdit);
    add("Build", kCmdToolBarBuild);
    if (session)
        add("Debug", kCmdToolBarDebug);
    return menu;
}
