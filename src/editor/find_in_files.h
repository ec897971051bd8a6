// Find in Files: a text searched in every file of a folder (optionally with its subfolders) and of a list of
// additional folders, on a worker thread, each matching line listed in a Find in Files pane as a numbered location.
// The search itself needs no display: it writes through a FindInFilesPane that the shell connects to its panes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/threads.h"

// The request's flags (what the dialog returns).
enum : int {
    kFindFlagStart = 0x1,
    kFindFlagWholeWord = 0x4,
    kFindFlagMatchCase = 0x8,
    kFindFlagSubfolders = 0x40,
    kFindFlagPane2 = 0x800,
};

// Where a search writes its lines. Every call comes from the search's thread; the shell's implementation sends to
// its pane and returns once the pane has taken the line.
class FindInFilesPane {
public:
    virtual ~FindInFilesPane() = default;
    // Pane 2 (which == 1) or pane 1 made the search's pane, emptied and shown (on the starting thread).
    virtual void Select(int which) {}
    // A line of the pane: code 0 plain, code n > 0 a numbered line.
    virtual void Send(int code, const std::string& text) {}
    // The pane moves to its first numbered line.
    virtual void GotoFirst() {}
    // The location list: which 1 or 2 emptied and made current, 0 its markers attached to the open documents
    // (OutResetFindLocations); and one location added, 0 when the list is full (OutAddFindLocation).
    virtual void ResetLocations(int which);
    virtual int AddLocation(const std::string& file, int line);
};

// The request of the running or last search.
extern int g_FindFlags;
extern std::string g_FindText;
extern int g_FindOccurrences;
// Set while a search runs; clearing it asks the search to stop.
extern SharedFlag g_FindRunning;
// The dialog's options kept for the run (match case and whole word are the Find dialog's).
extern int g_FindSubfolders;
extern int g_FindOutputPane2;

// A file name against one pattern of the type list: '*' any run, '?' any one byte, ASCII letters of either case;
// "*.*" matches every name and a trailing ".*" also a name without a dot.
bool EditMatchFilePattern(std::string_view name, std::string_view pattern);

// The folders a search visits, in order, from the main folder (first of the folder history) and the additional
// folders; only the first 32 additional folders count. A folder is "inside" another when it equals it or starts
// with it followed by '/', both ignoring ASCII case. An empty main folder is not searched.
std::vector<std::string> EditSearchFolders(const std::string& mainFolder, const std::vector<std::string>& additional,
                                           bool subfolders);

// One walk through the chosen folders: the next folder into `folder` and true, false when none is left. The first
// call of a walk (first true) chooses the folders from the histories.
bool EditNextSearchFolder(bool first, std::string& folder);

// The search's body (the worker thread runs it): the pane and location list emptied, "Searching for ..." written,
// every folder searched while g_FindRunning is set, the closing line written, the running flag cleared and then
// the done event (when there is one) set.
void EditFindInFilesThreadProc(FindInFilesPane& pane, std::vector<std::string> folders, std::string types);

// Starts a search: the request stored, the pane selected, the modified documents saved (the saver, when given),
// the running flag set, the done event reset and the worker thread started. A search still running is stopped
// and waited for first.
void EditStartFindInFiles(int flags, const std::string& text, FindInFilesPane& pane, void (*saveAll)() = nullptr);

// When a search runs: asks it to stop and waits without limit until it is done. While waiting it calls the pump
// (when installed) between short waits, so that a search that is sending a line to a pane on this thread can
// finish the send.
void EditFindInFilesWait();
extern void (*g_FindWaitPump)();
