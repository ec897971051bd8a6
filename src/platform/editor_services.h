// The services that the tool chain asks of the source editor and its output panes: the reload of files changed
// on disk, the project indexes of open documents, the build markers, and the edit counters that the out-of-date
// check of a build reads. The editor installs its implementation at start-up; until then (and for `/a`, the
// tests and the benchmarks) the headless one serves.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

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

    // ---- the debugger's way into the editor ----
    // Shows source file number fileIndex of the last build in its editor window (opened when it is not) and
    // moves to the line that had this number when the file was loaded. The line is a real line (never 0, -1 or
    // -2: AppShowSourcePosition filters those).
    virtual void ShowSourcePosition(uint32_t line, int fileIndex) {}
    // Shows the file in its editor window (opened when it is not) and moves to the 1-based line.
    virtual void ShowFileLine(const std::string& path, int line) {}
    // Opens or finds the file's editor window, restores it when it is minimised and gives its view the focus.
    // Returns 1 when there is such a view, else 0.
    virtual int ActivateFileView(const std::string& path) { return 0; }
    // Repaints the icon margins of every editor window (the execution point or a breakpoint moved).
    virtual void RepaintMargins() {}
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

    // What the debugger asked to be shown, in order.
    struct SourcePosition {
        uint32_t line;
        int fileIndex;
    };
    struct FileLine {
        std::string path;
        int line;
    };
    void ShowSourcePosition(uint32_t line, int fileIndex) override { shownPositions.push_back({line, fileIndex}); }
    void ShowFileLine(const std::string& path, int line) override { shownFileLines.push_back({path, line}); }
    // No document can be shown: recorded, and no view.
    int ActivateFileView(const std::string& path) override
    {
        activatedPaths.push_back(path);
        return 0;
    }
    void RepaintMargins() override { ++repaintMarginsCalls; }

    std::vector<SourcePosition> shownPositions;
    std::vector<FileLine> shownFileLines;
    std::vector<std::string> activatedPaths;
    int repaintMarginsCalls = 0;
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

// ---- the debugger's calls ---------------------------------------------------------------------------------------
// Shows a source position (a program image's source record: its line and file index) in the editor. Lines 0,
// 0xFFFFFFFF and 0xFFFFFFFE (-1 and -2: no line) show nothing.
void AppShowSourcePosition(uint32_t line, int fileIndex);
// Shows a 1-based line of a file in the editor; nothing for line -1 or while g_NoSourceJump is set.
void AppShowFileLine(const std::string& path, int line);
// The file's editor window activated (restored when minimised) with the focus in its view; 1 when there is one.
int AppActivateFileView(const std::string& path);
// Repaints the icon margins of the editor windows.
void EditRepaintMargins();

// While set, AppShowFileLine does nothing. The end of a build copies its own flag into it.
extern int g_NoSourceJump;

// ---- the typing guard -------------------------------------------------------------------------------------------
// Keys typed ahead while a run was going are dropped: the debugger's worker threads arm the guard when a run ends,
// storing the clock then; while it is armed a typed character whose key was pressed before that moment is dropped,
// and the first one pressed after it disarms the guard and goes through. Typing that begins just after the run is
// never lost, however quickly it follows. Atomics: armed on a worker thread, read on the user-interface thread.
struct TypingGuard {
    std::atomic<std::int64_t> armedMs{0};
    std::atomic<int> armed{0};
};
extern TypingGuard g_TypingGuard;
// The guard's clock in milliseconds (MilliCounter); tests put their own in its place.
extern std::int64_t (*g_TypingGuardClock)();

// Stores the clock and arms the guard (worker threads, at the end of a run).
void EditArmTypingGuard();
// A typed character's check (user-interface thread), with the time on the guard's clock at which its key was
// pressed: true lets it through.
bool EditTypingGuardLetsThrough(std::int64_t keyPressedMs);

// Input events carry the time at which they were made on the window system's own clock. This maps such a time
// onto the guard's clock: the smallest lag seen between an event's time and the guard's clock at its arrival is
// taken as the offset between the clocks, so that an event that waited in the queue (typed during a run) maps to
// the moment it was made, not to the moment it arrived. An event without a time (0) counts as made on arrival.
class InputEventClock {
public:
    // Takes in an event's time as it arrives (every input event helps to find the offset).
    void Observe(std::uint64_t eventMs, std::int64_t nowMs);
    // The event's time on the guard's clock (observed first).
    std::int64_t Map(std::uint64_t eventMs, std::int64_t nowMs);

private:
    bool m_known = false;
    std::int64_t m_offset = 0;
};
extern InputEventClock g_InputEventClock;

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
