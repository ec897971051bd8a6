/*
 * Passes project resets, list saves and build results on to whichever registered pages still
 * exist, and skips the others.
 */
#include "builder/ui/workspace_pages.h"

#include <QPointer>

#include "builder/ui/workspace_call_view.h"
#include "builder/ui/workspace_file_view.h"
#include "builder/ui/workspace_info_view.h"

namespace {

// QPointer turns null when its page is destroyed, so each use tests it first.
QPointer<File_View> g_filePage;
QPointer<Info_View> g_infoPage;
QPointer<Call_View> g_callPage;

}  // namespace

void WorkspaceRegisterPages(File_View* files, Info_View* info, Call_View* calls)
{
    g_filePage = files;
    g_infoPage = info;
    g_callPage = calls;
}

void WorkspaceResetViews()
{
    // The casts give the list one element type; Refresh is virtual, so each page rebuilds itself.
    for (CFileView* page : {static_cast<CFileView*>(g_filePage.data()), static_cast<CFileView*>(g_infoPage.data()),
                            static_cast<CFileView*>(g_callPage.data())})
        if (page)
            page->Refresh();
}

void WorkspaceCollectProjectFiles(bool withHeaders)
{
    if (g_filePage)
        g_filePage->StoreItemLists(withHeaders);
}

void WorkspaceRefreshViews(bool withFilePage, const std::vector<std::string>& files)
{
    // The file list is used only here; the label and call pages are rebuilt either way.
    if (withFilePage && g_filePage)
        g_filePage->CollectIncludeFiles(files);
    if (g_infoPage)
        g_infoPage->BuildSymbolTree();
    if (g_callPage)
        g_callPage->BuildCallTree();
}
