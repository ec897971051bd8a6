// The build's list of message entries and the navigator that walks it. The build clears the list when a target
// starts, hands its entries to the editor's margin markers and recounts it when the target ends. Nothing in the
// program appends an entry (the Build pane's own location list carries the build's messages), so in practice the
// list stays empty; the operations are kept exact all the same, because the build calls them.
//
// The list lives here, below both the build and the editor, because both reach it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum ErrorEntryKind : int {
    kErrorEntryWarning = 1,
    kErrorEntryError = 2,
};

struct ErrorEntry {
    std::string file;
    std::string message;
    int line = 0;  // 0: no location
    int kind = 0;  // ErrorEntryKind, or 0 for neither
};

// Owns its entries: removing them, or destroying the list, deletes them.
class CErrorList {
public:
    void AddTail(ErrorEntry entry);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // The entry at a 0-based index; nullptr for an index outside the list.
    ErrorEntry* GetAt(int index);
    const ErrorEntry* GetAt(int index) const;

private:
    std::vector<std::unique_ptr<ErrorEntry>> m_entries;
};

// A window that shows a navigator's entries and repaints when asked.
class ErrorListWindow {
public:
    virtual ~ErrorListWindow() = default;
    virtual void Invalidate(bool erase) = 0;
};

// Where the navigators show an entry: the Build pane's location, the main window's status-bar text. The shell
// installs its windows; headless nothing is shown.
class ErrorNavigatorHost {
public:
    virtual ~ErrorNavigatorHost() = default;
    virtual void GotoBuildLocation(int entry) {}
    virtual void SetStatusText(const std::string& text) {}
};
// Installs the host (nullptr: the headless one) and returns the one before.
ErrorNavigatorHost* SetErrorNavigatorHost(ErrorNavigatorHost* host);
ErrorNavigatorHost& ErrorNavHost();

// The routine that ForEachEntry calls with each entry's file name and line.
using ErrorEntryRoutine = std::function<int(const std::string& file, int line)>;

class CErrorNavigator {
public:
    CErrorNavigator() { Recount(); }
    virtual ~CErrorNavigator() = default;
    CErrorNavigator(const CErrorNavigator&) = delete;
    CErrorNavigator& operator=(const CErrorNavigator&) = delete;

    // Scrolls a view's text to the line; the base shows nothing.
    virtual void ShowLine(int line) {}
    // Shows the entry at the current position: 0 when the list has no entries, else 1. An entry with a line makes
    // that line current, shows it and puts the entry's message into the status bar; a current position that names
    // no entry (none chosen yet) shows nothing.
    virtual int GotoCurrent();

    // Counts, current entry and current line to 0; the entry count is the list's size (0 without a list); each
    // entry of kind 1 counts as a warning and of kind 2 as an error.
    void Recount();
    // Removes and deletes every entry of the list, then Recount.
    void ClearAll();
    // Calls the routine with each entry's file name and line, in list order: the routine's last result, 0 when
    // there is no entry.
    int ForEachEntry(const ErrorEntryRoutine& routine) const;
    // Recount; then the window to repaint, when there is one, is invalidated without erasing.
    void Refresh();
    // The entry count of the last recount.
    int GetCount() const { return m_entryCount; }

    CErrorList* List() const { return m_list; }
    int ErrorCount() const { return m_errorCount; }
    int WarningCount() const { return m_warningCount; }
    int CurrentEntry() const { return m_currentEntry; }
    int CurrentLine() const { return m_currentLine; }
    // The 1-based position of the entry to show next (0: none).
    void SetCurrentEntry(int position) { m_currentEntry = position; }

protected:
    // The window that a refresh repaints: none in the base.
    virtual ErrorListWindow* Window() const { return nullptr; }
    // The entry at the current position, or nullptr.
    const ErrorEntry* CurrentEntryRecord() const;

    CErrorList* m_list = nullptr;
    int m_errorCount = 0;
    int m_warningCount = 0;
    int m_entryCount = 0;
    int m_currentEntry = 0;  // 1-based; 0 none
    int m_currentLine = 0;   // 0 none
};

// The build's navigator: an entry shown also moves the Build pane to the location of its position.
class CBuildErrorNavigator : public CErrorNavigator {
public:
    explicit CBuildErrorNavigator(CErrorList& list);

    int GotoCurrent() override;

    void SetWindow(ErrorListWindow* window) { m_window = window; }
    const std::string& CurrentFile() const { return m_currentFile; }

protected:
    ErrorListWindow* Window() const override { return m_window; }

private:
    ErrorListWindow* m_window = nullptr;
    std::string m_currentFile;
};

extern CErrorList g_ErrorList;
extern CBuildErrorNavigator g_ErrorNavigator;
