#include "debugger/ui/bar_view_commands.h"

#include "debugger/ui/debug_view_hooks.h"
#include "platform/command_ids.h"

void DbgAddViewCommand(CommandMap& map, int id, std::function<void()> slot, std::function<bool()> checked)
{
    // Every command of the view has an update handler, so that the view, not a target after it in the chain,
    // decides the item's state while the view has the focus.
    map.On(
        id, [slot = std::move(slot)](int) { slot(); },
        [checked = std::move(checked)](CmdUI& ui) {
            ui.enabled = true;
            ui.checked = checked && checked();
        });
}

void DbgAddDisabledEditCommands(CommandMap& map)
{
    map.OnRange(kCmdEditRangeFirst, kCmdEditRangeLast, [](int) {}, [](CmdUI& ui) { ui.enabled = false; });
}

void DbgAddBarCommands(CommandMap& map, QWidget* view, int barNumber, std::function<void()> afterHide)
{
    DbgAddViewCommand(
        map, kCmdBarDockingView,
        [view] {
            if (DbgViewHooks().toggleDocking)
                DbgViewHooks().toggleDocking(view);
        },
        [view] { return DbgViewHooks().isDocked && DbgViewHooks().isDocked(view); });
    DbgAddViewCommand(map, kCmdBarHide, [barNumber, afterHide = std::move(afterHide)] {
        if (DbgViewHooks().hideBar)
            DbgViewHooks().hideBar(barNumber);
        if (afterHide)
            afterHide();
    });
}
