/*
 * Leads from a file name or a build's file index to an editor window and a line in it.
 * AppGetFileView finds or opens the view, AppActivateEditView brings its window forward, and the
 * two Show functions then place the caret and refresh. A step that finds nothing ends the jump
 * quietly. Repainting the margins is separate and may be asked for from another thread.
 */
#include "editor/ui/source_jumps.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "asm/base/report.h"
#include "editor/edit_document.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/editor_windows.h"
#include "platform/paths.h"
#include "platform/ui/bar_host.h"
#include "platform/ui/ui_thread.h"

CMEditView* AppGetFileView(const std::string& file)
{
    std::string path = AppNormalizePath(file);
    if (CMEditView* view = EditFindDocumentView(path))
        return view;
    // Takes the spelling the disk uses; when no such file is found, the normalised path goes to
    // the open call as it is.
    if (std::optional<std::string> onDisk = AppFindFileNoCase(path))
        path = *onDisk;
    if (!EditOpenDocumentWindow(path))
        return nullptr;
    // Looked up again because opening reports only success, not the view.
    return EditFindDocumentView(path);
}

CMEditView* AppActivateEditView(const std::string& path)
{
    CMEditView* view = AppGetFileView(path);
    if (!view)
        return nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) {
        // Only a minimised window is restored, so a maximised one keeps its state.
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea* area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    view->setFocus(Qt::OtherFocusReason);
    return view;
}

void EditShowFileLine(const std::string& path, int line)
{
    if (CMEditView* view = AppActivateEditView(path)) {
        view->Model().GotoLine(line);
        view->Refresh();
    }
}

void EditShowSourcePosition(uint32_t line, int fileIndex)
{
    // Checked before the cast, which would turn -1 into 4294967295.
    if (fileIndex < 0)
        return;
    const std::string path = AsmSourcePath(static_cast<uint32_t>(fileIndex));
    if (path.empty())
        return;
    if (CMEditView* view = AppActivateEditView(path)) {
        view->Model().GotoSourceLine(static_cast<int>(line));
        view->Refresh();
    }
}

void EditRepaintAllMargins()
{
    // A worker thread's request is carried out on the user-interface thread, which owns the windows.
    if (QCoreApplication* app = QCoreApplication::instance(); app && !OnUiThread()) {
        // Queued, so the caller goes on without waiting for the repaint. The second call runs on
        // the application object's thread and passes the check above.
        QMetaObject::invokeMethod(app, [] { EditRepaintAllMargins(); }, Qt::QueuedConnection);
        return;
    }
    QMdiArea* area = UiBarHost().DocumentArea();
    if (!area)
        return;
    // Windows that hold something other than an editor view fail the cast and are skipped.
    for (QMdiSubWindow* sub : area->subWindowList())
        if (auto* view = qobject_cast<CMEditView*>(sub->widget()))
            view->RepaintMargin();
}
