// The open editor documents, the operations over all of them, and the reload check of files changed on disk.
#pragma once

#include <atomic>
#include <functional>
#include <string>

class CMEditDoc;

// Documents join and leave the list as they are made and destroyed.
void EditRegisterDocument(CMEditDoc* doc);
void EditUnregisterDocument(CMEditDoc* doc);

// Calls the callback for every open document and returns 0; with a path, only for the document whose path equals
// it ignoring case, returning that call's result (0 when there is none).
int EditForEachDoc(const char* path, const std::function<int(CMEditDoc&)>& callback);

// Calls the routine for every open document, in the order they were opened.
void AppForEachDocument(const std::function<void(CMEditDoc&)>& routine);
// Saves a modified document under its path; under the BACKUP setting its file on disk is first copied into
// g_BackupFolder under the same name (replacing an older copy). A failed copy does not stop the save.
void AppSaveDocumentWithBackup(CMEditDoc& doc);
// Stores each document's index in the project.
void EditRefreshProjectIndexesOfDocs();
// Repaints every view of every document.
void EditRepaintAllDocs();

// Counts requests for the reload check while one runs; only the user-interface thread runs a pass.
extern std::atomic<int> g_FileCheckRequests;

// Requests the reload check of every document. On the user-interface thread (or headless, without a poster) the
// passes run at once unless one is running, which then runs once more for all requests made meanwhile. Other
// threads only record the request and, when no pass is running, post the passes to the user-interface thread.
void EditRequestFileCheck();

// How a worker thread gets the passes onto the user-interface thread. The shell installs it from that thread,
// which becomes the user-interface thread; an empty poster makes every thread run the passes itself.
void EditSetUiThreadPoster(std::function<void(std::function<void()>)> poster);

// Installs the editor's answers to the tool chain's editor services (the reload check and the project indexes)
// and fills the keyword hash that colours the views.
void EditorInstall();
