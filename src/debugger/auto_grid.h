// The variable and watch grid without a display: a page bound to its list of watch rows by its page kind, the
// rows opened and closed under their entries, the formats, the values as the cells show them, the value edit's
// limit and commit, and the entries inserted, renamed and deleted. The Qt grid (debugger/ui/auto_view.h) draws
// and drives it.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/text_view_state.h"
#include "debugger/watch_lists.h"

// The settings of a page kind (0 Auto, 1-3 Local, 4-7 Watch, 8-11 Register, 12 All, 13-15 DS).
struct AutoPageKind {
    int pageIndex = 0;       // the page's index within its kind, 0 to 3
    int barNumber = 4;       // 3 Watch, 4 Variable, 5 Register
    int trailingRow = 0;     // one empty row for typing a new entry
    int perRowFormat = 0;    // each row has its own format, shown in the format column
    int resetPageFormat = 1; // the page format goes back to hexadecimal
    std::string section;     // "AUTO%d", "WATCH%d", "REGISTER%d" or "IO%d"
};
AutoPageKind DbgAutoPageKind(int kind);

// Whether a kind is a parent (closed 9-16, open 17-24).
inline bool IsParentKind(int kind) { return kind >= 9 && kind <= 24; }
inline bool IsOpenParentKind(int kind) { return kind >= 17 && kind <= 24; }

class AutoGrid {
public:
    explicit AutoGrid(TextViewState& view) : m_view(view) {}

    // Binds the grid to the page kind's list and settings; charWidth sizes the format column.
    void SetPageKind(int kind, int charWidth);
    // Row count from the list; a current row at or past it goes to 0; the scroll range follows when the page
    // size is known.
    void RefreshRows();
    int GetRowCount() const;

    const WatchItem* Row(int row) const;
    // The name a row shows: the entry's own for a row that has one and did not resolve, else the value layer's.
    std::string RowName(int row) const;
    // The format a row's value shows in.
    int DisplayFormat(const WatchItem& item) const;
    // The value cell of a row: " Error: symbol \"NAME\" not found" for kind 3, else " " and the value (" 'AB'" in
    // character format); changed when the value changed since the last stop. A row whose RAM address lies beyond
    // the RAM becomes kind 3.
    std::string ValueCell(int row, bool* changed);

    // Opens or closes the current row: x = -1 for Enter, else the click's x with the row height h. False when the
    // click is not taken (right of the name's start).
    bool ToggleExpand(int x, int h);
    // The current row's format steps hex, decimal, binary, character; false for rows that keep theirs.
    bool CycleRowFormat();

    // The value edit of the current row: false when the row has no address; else its text in the edit format.
    bool OpenValueEdit(std::string* text);
    // The value edit's text written when it parses and lies below the limit.
    void CommitValueEdit(const std::string& text);
    // The name edit's text: the current row's entry renamed, removed (empty) or appended (trailing row). True
    // when something changed.
    bool CommitNameEdit(const std::string& text);
    // An entry inserted at the current row; the changed flag set.
    bool InsertEntry(const std::string& text);
    // Whether the current row holds a top-level entry of a page with a trailing row (the rows that can be
    // deleted, cut and moved).
    bool CurrentIsTopLevelEntry() const;
    // Whether an entry can be inserted at the current row (the trailing row or a top-level entry).
    bool CanInsertHere() const;
    // The current row's entry removed with its open rows; the changed flag set.
    bool DeleteEntry();
    // The current row's name text for the clipboard ("" on the trailing row and past the end).
    std::string CurrentNameText() const;
    void MarkChanged();

    int pageKind = -1;
    AutoPageKind settings;
    WatchRowList list;
    int nameWidth = 80;
    int formatWidth = 0;
    int pageFormat = 0;       // 0 hexadecimal, 1 decimal, 3 character
    int editState = 0;        // 0 none, 1 name edit, 2 value edit
    uint64_t editLimit = 0;   // 1 << the width in bits of the value being edited
    int editFormat = 0;
    uint32_t editTarget = 0;

private:
    TextViewState& m_view;
};
