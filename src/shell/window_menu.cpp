/*
 * Rebuilds the window list of a menu in place. Entries from an earlier fill are known by a
 * property and deleted first, so repeated calls do not pile up; the dialog's own item is taken out
 * and put back last.
 */
#include "shell/window_menu.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include "platform/command_ids.h"
#include "platform/ui/command_routing.h"
#include "shell/windows_dialog.h"

namespace {

constexpr char kListItem[] = "k7WindowListItem";

}  // namespace

void UiFillWindowMenu(QMenu& menu, QMdiArea& area)
{
    QAction* windows = nullptr;
    // actions() returns a copy of the list, so deleting an action inside the loop does not disturb
    // it.
    for (QAction* action : menu.actions()) {
        if (action->property(kListItem).toBool())
            delete action;
        else if (!action->menu() && action->data().isValid() && action->data().toInt() == kCmdWindowsDialog)
            windows = action;
    }
    if (!windows)
        return;
    // "Windows .." ends the menu, whatever came before it.
    menu.removeAction(windows);
    // Read after the dialog's item is removed, so that a menu holding nothing else gets no leading
    // separator.
    const bool itemsBefore = !menu.actions().isEmpty();
    const QList<QMdiSubWindow*> subs = area.subWindowList(QMdiArea::CreationOrder);
    QMdiSubWindow* active = area.currentSubWindow();
    int number = 0;
    for (QMdiSubWindow* sub : subs) {
        if (sub->isHidden())
            continue;
        if (number == 0 && itemsBefore)
            menu.addSeparator()->setProperty(kListItem, true);
        // Stopping at nine keeps each mnemonic to a single digit. Hidden windows were skipped
        // above and use up no number.
        if (++number > kWindowMenuMaxItems)
            break;
        QAction* item = menu.addAction(QString("&%1 %2").arg(number).arg(sub->windowTitle()));
        item->setProperty(kListItem, true);
        item->setCheckable(true);
        item->setChecked(sub == active);
        // The window may be closed before its item is chosen; the guarded pointer is then null.
        QPointer<QMdiSubWindow> target(sub);
        QObject::connect(item, &QAction::triggered, &area, [&area, target] {
            if (!target)
                return;
            if (target->isMinimized())
                target->showNormal();
            area.setActiveSubWindow(target);
        });
    }
    menu.addAction(windows);
}

void AppInstallWindowCommands(CommandMap& map, QMdiArea& area, QWidget* owner)
{
    map.On(kCmdWindowsDialog, [&area, owner](int) {
        CWindowsDlg dialog(area, owner);
        dialog.exec();
    });
}
