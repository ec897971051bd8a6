/*
 * Holds the one shared hook table and builds the bar items of a view's context menu. The items
 * look the hooks up when triggered, so hooks filled later still work.
 */
#include "debugger/ui/debug_view_hooks.h"

#include <QMenu>

#include "platform/command_ids.h"

DebugViewHooks& DbgViewHooks()
{
    static DebugViewHooks hooks;
    return hooks;
}

QAction* DbgAddBarItems(QMenu& menu, QWidget* view, int bar)
{
    QAction* docking = menu.addAction(QStringLiteral("Docking View"));
    docking->setData(kCmdBarDockingView);
    docking->setCheckable(true);
    docking->setChecked(DbgViewHooks().isDocked && DbgViewHooks().isDocked(view));
    // With the view as context, the connection ends when the view is destroyed.
    QObject::connect(docking, &QAction::triggered, view, [view] {
        if (DbgViewHooks().toggleDocking)
            DbgViewHooks().toggleDocking(view);
    });
    QAction* hide = menu.addAction(QStringLiteral("Hide"));
    hide->setData(kCmdBarHide);
    QObject::connect(hide, &QAction::triggered, view, [bar] {
        if (DbgViewHooks().hideBar)
            DbgViewHooks().hideBar(bar);
    });
    return docking;
}
