#include "shell/child_frames.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>

#include "shell/shell_globals.h"

ChildShow ChildFrameShowRule(bool hasActive, bool activeMaximized, bool selfMaximized, bool selfMinimized)
{
    if (!hasActive || activeMaximized || selfMaximized)
        return ChildShow::Maximized;
    if (selfMinimized)
        return ChildShow::Minimized;
    return ChildShow::Normal;
}

bool HasOtherChildFrame(const QMdiArea& area, const QMdiSubWindow* except)
{
    for (QMdiSubWindow* sub : area.subWindowList())
        if (sub != except && !sub->isHidden())
            return true;
    return false;
}

void ActivateChildFrame(QMdiArea& area, QMdiSubWindow& frame)
{
    // The active window is asked before this one joins the area: a window being added becomes active itself. It
    // is the current one, which stays while the main window is in the background or a dialog is over it.
    QMdiSubWindow* active = area.currentSubWindow();
    if (active == &frame)
        active = nullptr;
    const ChildShow show = ChildFrameShowRule(active != nullptr, active && active->isMaximized(), frame.isMaximized(),
                                              frame.isMinimized());
    if (frame.mdiArea() != &area) {
        area.addSubWindow(&frame);
        // Ctrl+F4 is the main frame's key for the active window wherever the focus is; the window's own menu keeps
        // its item without the key, so that the two never compete for it.
        if (QMenu* menu = frame.systemMenu())
            for (QAction* action : menu->actions()) {
                QList<QKeySequence> keys = action->shortcuts();
                if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_F4)) > 0)
                    action->setShortcuts(keys);
            }
    }
    switch (show) {
    case ChildShow::Maximized: frame.showMaximized(); break;
    case ChildShow::Minimized: frame.showMinimized(); break;
    case ChildShow::Normal: frame.showNormal(); break;
    }
    area.setActiveSubWindow(&frame);
}

void ChildFrameClosed(QMdiSubWindow& frame)
{
    // The last document window gone: no assembly view is active any more.
    if (frame.mdiArea() && !HasOtherChildFrame(*frame.mdiArea(), &frame))
        g_AsmViewActive = 0;
}
