#include "editor/document_list.h"

#include <optional>
#include <string>

#include "platform/ide_settings.h"
#include "platform/paths.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "editor/document_host.h"
#include "editor/edit_keywords.h"
#include "editor/edit_document.h"
#include "editor/find_in_files.h"
#include "editor/location_lists.h"
#include "platform/ascii.h"
#include "platform/editor_services.h"

std::atomic<int> g_FileCheckRequests{0};

namespace {

std::vector<CMEditDoc*> g_documents;

std::function<void(std::function<void()>)> g_uiPoster;
std::thread::id g_uiThread;

// Runs reload passes until one ends without a new request. The counter is at least 1 on entry.
void RunFileCheckPasses()
{
    for (;;) {
        int seen = g_FileCheckRequests.load();
        EditForEachDoc(nullptr, [](CMEditDoc& doc) {
            doc.ReloadIfChanged();
            return 0;
        });
        if (g_FileCheckRequests.compare_exchange_strong(seen, 0))
            return;
        // Requests came in during the pass: one more pass serves them all.
        g_FileCheckRequests = 1;
    }
}

class EditorServices : public IdeEditorServices {
public:
    void CheckFilesChanged() override { EditRequestFileCheck(); }
    void RefreshProjectIndexes() override { EditRefreshProjectIndexesOfDocs(); }
    void ResetBuildLocations(int clearList) override { OutResetBuildList(clearList); }
    // A message entry becomes a location of the Build pane's list, in the entry's order: its marker is attached
    // to the open documents with the list's others, and the navigator's position is the location's number.
    int MarkErrorLine(const std::string& file, int line) override { return OutAddBuildLocation(file, line); }
    void WaitFindInFiles() override { EditFindInFilesWait(); }
    // Source views come with the editor's windows; until then no view has the focus and the target stays.
    void TakeSourcePathFromActiveView(std::string& targetPath) override
    {
        HeadlessEditorServices().TakeSourcePathFromActiveView(targetPath);
    }
};

}  // namespace

void EditRegisterDocument(CMEditDoc* doc)
{
    g_documents.push_back(doc);
}

void EditUnregisterDocument(CMEditDoc* doc)
{
    std::erase(g_documents, doc);
}

int EditForEachDoc(const char* path, const std::function<int(CMEditDoc&)>& callback)
{
    // A copy: a callback may close or open documents.
    const std::vector<CMEditDoc*> docs = g_documents;
    for (CMEditDoc* doc : docs) {
        if (std::find(g_documents.begin(), g_documents.end(), doc) == g_documents.end())
            continue;
        if (path == nullptr)
            callback(*doc);
        else if (AsciiEqualNoCase(doc->path(), path))
            return callback(*doc);
    }
    return 0;
}

void AppForEachDocument(const std::function<void(CMEditDoc&)>& routine)
{
    EditForEachDoc(nullptr, [&](CMEditDoc& doc) {
        routine(doc);
        return 0;
    });
}

void AppSaveDocumentWithBackup(CMEditDoc& doc)
{
    if (!doc.IsModified())
        return;
    if (g_Cfg.backup && !g_BackupFolder.empty() && !doc.path().empty()) {
        // The old backup is replaced only by a whole copy: a copy cut short must not leave half a backup.
        if (const std::optional<std::string> bytes = ReadWholeFile(doc.path()))
            WriteFileAtomic(g_BackupFolder + AppPathFileName(doc.path()), *bytes);
    }
    doc.DoSave(doc.path());
}

void EditRefreshProjectIndexesOfDocs()
{
    EditForEachDoc(nullptr, [](CMEditDoc& doc) {
        doc.SetProjectIndex(DocHost().ProjectIndexOfPath(doc.path()));
        return 0;
    });
}

void EditRepaintAllDocs()
{
    EditForEachDoc(nullptr, [](CMEditDoc& doc) {
        doc.InvalidateViews();
        return 0;
    });
}

void EditSetUiThreadPoster(std::function<void(std::function<void()>)> poster)
{
    g_uiPoster = std::move(poster);
    g_uiThread = std::this_thread::get_id();
}

void EditRequestFileCheck()
{
    if (g_FileCheckRequests.fetch_add(1) != 0)
        return;  // a pass is running or queued; it repeats for this request
    if (g_uiPoster && std::this_thread::get_id() != g_uiThread) {
        g_uiPoster(RunFileCheckPasses);
        return;
    }
    RunFileCheckPasses();
}

void EditorInstall()
{
    static EditorServices services;
    SetIdeEditorServices(&services);
    // The location lists follow their lines in the open documents.
    OutInstallMarkerClients();
    // The colouring's keywords come from the assembler's tables, which are built by now.
    EditBuildKeywordHash();
}
