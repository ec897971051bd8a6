// The services that the tool chain asks of the source editor and its output panes: the reload of files changed
// on disk, the project indexes of open documents, the build markers, and the edit counters that the out-of-date
// check of a build reads. The editor installs its implementation at start-up; until then (and for `/a`, the
// tests and the benchmarks) the headless one serves.
#pragma once

#include <string>

#include "platform/threads.h"

class IdeEditorServices {
public:
    virtual ~IdeEditorServices() = default;
    // Reloads the documents whose files changed on disk (asking when a document is modified).
    virtual void CheckFilesChanged() = 0;
    // Stores in every open document the index of its file in the project (-1 when it is not part of it).
    virtual void RefreshProjectIndexes() = 0;
    // clearList non-zero: empties the Build pane's list of locations; zero: takes the build markers out of the
    // editors and puts back the markers of the list's locations.
    virtual void ResetBuildLocations(int clearList) = 0;
    // When the window with the focus is an assembler source view, puts its document's path into targetPath (an
    // untitled document is saved first, under the name the user chooses); any other window leaves it unchanged.
    virtual void TakeSourcePathFromActiveView(std::string& targetPath) = 0;
    // When a Find in Files search runs: asks it to stop and waits without limit until it has signalled
    // g_FindDoneEvent. Without a search facility there is nothing to wait for.
    virtual void WaitFindInFiles() {}
    // Gives a build message entry (g_ErrorList) its margin marker in the open document of the file; the result
    // is the editor's (1 when the entry was taken). Headless there is no document to mark.
    virtual int MarkErrorLine(const std::string& file, int line) { return 0; }
};

// The headless editor has no documents; it remembers what it was asked.
class HeadlessEditor : public IdeEditorServices {
public:
    void CheckFilesChanged() override { ++checkFilesChangedCalls; }
    void RefreshProjectIndexes() override { ++refreshProjectIndexesCalls; }
    void ResetBuildLocations(int clearList) override
    {
        ++resetBuildLocationsCalls;
        lastResetClearList = clearList;
    }
    // No window has the focus: the target stays as it is.
    void TakeSourcePathFromActiveView(std::string&) override { ++takeSourcePathCalls; }

    int checkFilesChangedCalls = 0;
    int refreshProjectIndexesCalls = 0;
    int resetBuildLocationsCalls = 0;
    int lastResetClearList = -1;
    int takeSourcePathCalls = 0;
};

// Installs the implementation (nullptr: back to the process's headless one) and returns the one before.
IdeEditorServices* SetIdeEditorServices(IdeEditorServices* services);
IdeEditorServices& IdeEditor();
HeadlessEditor& HeadlessEditorServices();

// The tool chain's calls, by the names it uses.
void EditCheckFilesChanged();
void EditRefreshProjectIndexes();
void OutResetBuildLocations(int clearList);
void EditTakeSourcePathFromActiveView(std::string& targetPath);
void EditWaitFindInFiles();
int EditMarkErrorLine(const std::string& file, int line);

// Signalled (manual reset) when a Find in Files search has ended. The simulator's thread start-up creates it
// before any search can start, and its shutdown closes it after EditWaitFindInFiles.
extern Event* g_FindDoneEvent;

// ---- edit counters ------------------------------------------------------------------------------------------------
// Plain ints: the editor and the build both run on the user-interface thread.
extern int g_SavedEditCount;   // saves of project documents since the last build
extern int g_SourcesEdited;    // a project source was edited or saved since the last build (initially 1)
// While set, saving a project document hands its old-to-new line map to the project (initially 1); the
// out-of-date check clears it while it saves documents.
extern int g_TrackLineEdits;
// Set by the editor views and cleared only when the settings are loaded at start-up. While it is set, a build
// shows the Code Option dialog whatever the batch and suppression flags say, and the debugger's check before a
// run takes the program for not built.
extern int g_RebuildRequest;
