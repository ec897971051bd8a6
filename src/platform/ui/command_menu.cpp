/*
 * Adds a menu item whose state is asked of the target once, on adding; triggering it calls the
 * target, which must outlive the menu.
 */
#include "platform/ui/command_menu.h"

#include <QMenu>

QAction* DbgAddCommandItem(QMenu& menu, CommandTarget& target, const char* text, int id)
{
    QAction* action = menu.addAction(text);
    action->setData(id);
    CmdUI ui;
    ui.id = id;
    target.OnUpdateCommand(ui);
    action->setCheckable(ui.checked);
    action->setChecked(ui.checked);
    action->setEnabled(ui.enabled);
    QObject::connect(action, &QAction::triggered, &menu, [&target, id] { target.OnCommand(id); });
    return action;
}
