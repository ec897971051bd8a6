/*
 * Creates each workspace page, wires its signals to the editor, the build and the bar, and then
 * hands it to the bar under a title with a function that stores its layout. Pages never call the
 * editor directly: they emit signals, and the lambdas here turn the arguments into calls. Each
 * connection has a page or the dock as its context object, so Qt drops it when that object is
 * destroyed. Registration comes last, once the page set is known.
 */
#include "builder/ui/workspace_bar_pages.h"

#include <QDockWidget>

#include "builder/build_commands.h"
#include "builder/ui/workspace_call_view.h"
#include "builder/ui/workspace_file_view.h"
#include "builder/ui/workspace_info_view.h"
#include "builder/ui/workspace_pages.h"
#include "chip/program_image.h"
#include "platform/archive.h"
#include "platform/editor_services.h"
#include "platform/ui/bar_host.h"
#include "platform/ui/text_codec.h"

QWidget* g_FileViewWnd = nullptr;
QWidget* g_InfoViewWnd = nullptr;
QWidget* g_CallTreeWnd = nullptr;
int g_CallTreePageIndex = -1;

namespace {

// The pages keep their folders' expand flags only in the layout kept across runs (bar mode 0).
PageStateFn TreePageState()
{
    return [](QWidget* view, Archive& ar) {
        // In other bar modes the archive is left untouched.
        if (UiBarHost().BarMode() != 0)
            return 1;
        if (auto* page = qobject_cast<CFileView*>(view))
            PrjSerializeTreePageFlags(*page, ar);
        return 1;
    };
}

// Every page's "Docking View" and "Hide" act on the Workspace bar.
void ConnectBarCommands(CFileView* page, QDockWidget* workspace)
{
    QObject::connect(page, &CFileView::dockingToggled, workspace,
                     [workspace] { UiBarHost().ToggleViewBarDocking(workspace); });
    QObject::connect(page, &CFileView::hideRequested, workspace, [workspace] { workspace->hide(); });
}

}  // namespace

void UiAddWorkspacePages(TabbedPages& workspace, int options, WorkspaceLabelFiller codeLabels,
                         WorkspaceLabelFiller dataLabels)
{
    auto* files = static_cast<File_View*>(CreateFileViewPage(nullptr));
    auto* info = static_cast<Info_View*>(CreateInfoViewPage(codeLabels, dataLabels, nullptr));
    Call_View* calls = nullptr;

    // A file opens in the editor; a label or a routine shows its source line.
    QObject::connect(files, &File_View::openFileRequested, files,
                     [](const QString& path) { AppActivateFileView(UiPathBytes(path)); });
    QObject::connect(files, &File_View::buildRequested, files,
                     [](const QString& item) { BuildStartProjectBuild(0, 1, 0, UiPathBytes(item)); });
    QObject::connect(info, &Info_View::showSourceRequested, info, [](uint32_t position) {
        if (position != 0)
            AppShowSourcePosition(position & 0xFFFFF, static_cast<int>(position >> 20));
    });
    ConnectBarCommands(files, workspace.Dock());
    ConnectBarCommands(info, workspace.Dock());

    g_FileViewWnd = workspace.AddPage("FileView", files, TreePageState());
    g_InfoViewWnd = workspace.AddPage("InfoView", info, TreePageState());
    // Cleared first, so a call without the option leaves no stale page behind.
    g_CallTreeWnd = nullptr;
    g_CallTreePageIndex = -1;
    if (options & kBarOptionCallTree) {
        calls = static_cast<Call_View*>(CreateCallViewPage(nullptr));
        QObject::connect(calls, &Call_View::showAddressRequested, calls, [](uint32_t address) {
            const AddressSourceRecord* record = ImgGetSourceRecord(address);
            if (record)
                AppShowSourcePosition(record->line, record->file);
        });
        ConnectBarCommands(calls, workspace.Dock());
        // Counts on FileView and InfoView having taken positions 0 and 1.
        g_CallTreePageIndex = 2;
        g_CallTreeWnd = workspace.AddPage("CallTree", calls, TreePageState());
    }
    WorkspaceRegisterPages(files, info, calls);
}
