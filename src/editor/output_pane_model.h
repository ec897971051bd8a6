// The part of an Output pane that needs no display: its own lines (plain and numbered), the numbered entries with
// their limit, the current entry line, the caret line, the pane codes of WM_IDE_NOTIFY, and the moves to the next,
// previous or clicked numbered line, each of which hands its entry number to the pane's goto callback.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/line_record.h"
#include "platform/notify.h"

// The pane codes (wParam of WM_IDE_NOTIFY to a pane); any code above 0 appends a numbered line.
enum : int {
    kPanePlainLine = 0,
    kPaneAppendLine = -3,
    kPaneNextLocation = -4,
    kPaneClear = -5,
    kPaneSelectPage = -6,
    kPaneAppendText = -7,
    kPaneBuildLocation = -8,
    kPaneSetText = -9,
};

// Where a numbered line leads: the entry number (1-based) of the line.
using OutputGotoCallback = void (*)(int entry);

class OutputPaneModel {
public:
    // Lines a pane keeps when text is appended: at 1000 the oldest goes (-3); -7 keeps at most 999.
    static constexpr int kLineCap = 1000;

    // What the window has to do after a change.
    struct Effect {
        bool relayout = false;       // the line count or the widths changed: scroll range and repaint
        bool caretToView = false;    // scroll the caret into view (the pane is visible)
        bool selectPage = false;     // code -6: select the pane's page and show its bar
        bool selectDebugPage = false;  // code -9: the Debug page is to be selected
    };

    // Output mode with the tab width: one empty (placeholder) line, no entries, no current entry.
    void InitOutputPane(int tabWidth);
    void SetGotoCallback(OutputGotoCallback callback) { m_goto = callback; }
    void SetMaximumEntries(int maximum) { m_maximum = maximum; }

    // ---- the pane codes ----
    // Runs a code with its argument (its text, the build location of text, file and line, or nothing, as the
    // code says). Codes -10 and -11 belong to editor views and do nothing here.
    Effect HandleNotify(const Notification& n);

    // Code 0: a plain line; no repaint.
    void AppendPlainLine(std::string_view text);
    // Code n > 0: a numbered line (entry count + 1) while the count is below the maximum; no repaint.
    void AppendNumberedLine(std::string_view text);
    // Code -3: one line; at the cap the oldest line goes first.
    Effect AppendOutputLine(std::string_view text);
    // Code -7: text split into lines, the first piece continuing the last line.
    Effect AppendOutputText(std::string_view text);
    // Code -8: with a file, "%s(%d): %s" as the next numbered line and its build location (nothing at all once the
    // maximum is reached); without one, the message as a plain line.
    Effect AddBuildLocationLine(std::string_view text, std::string_view file, int line);
    // The same line without a location and without moving the caret.
    void AddLocationLine(std::string_view text, std::string_view file, int line);
    // Code -9: every line replaced by the text's lines.
    Effect SetOutputText(std::string_view text);
    // Code -5.
    void ClearOutput();

    // ---- navigation (panes with a goto callback only) ----
    // The first numbered line after the current entry line (from the top when none): callback, caret, current.
    bool GotoNextLocation();
    // Nothing when the current entry line is 0 or -1; otherwise the same backwards.
    bool GotoPrevLocation();
    // A double click (or Enter) on a line: the same for a numbered line; nothing for a plain line or below the end.
    bool ActivateLine(int line);
    // Forgets the current entry (another page was selected).
    void ClearCurrentEntry() { m_currentEntryLine = -1; }

    // ---- state ----
    const CLineList& Lines() const { return m_lines; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    const LineRecord& Line(int index) const;
    int EntryCount() const { return m_entryCount; }
    int MaximumEntries() const { return m_maximum; }
    int CurrentEntryLine() const { return m_currentEntryLine; }
    int CaretLine() const { return m_caretLine; }
    void SetCaretLine(int line);
    int TabWidth() const { return m_tabWidth; }
    bool HasGotoCallback() const { return m_goto != nullptr; }
    // The longest line's width in cells (for the horizontal scroll range).
    int MaxWidth() const;

private:
    void DropPlaceholder();
    LineRecord& Append(std::string_view text, int number, bool measure);
    void RemoveOldest(int count);
    void Activate(int index, const LineRecord& line);

    CLineList m_lines;
    int m_tabWidth = 1;
    bool m_placeholder = false;
    bool m_continueLastLine = true;  // the last line is still open: the next -7 text continues it
    OutputGotoCallback m_goto = nullptr;
    int m_maximum = 0;
    int m_entryCount = 0;
    int m_currentEntryLine = -1;
    int m_caretLine = 0;
};
