// Location lists: the source positions behind the numbered lines of the Build and Find in Files panes. Each list
// holds up to 255 locations (file, line) with their file names interned once; the line-marker table pins them to
// the lines of open documents so that they follow edits, and a jump highlights the location's line in the
// editor margin.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/line_markers.h"

class EditViewModel;

// One location: the file as an index into its list's names (-1 none) and a word whose bits 0-19 hold the line
// (1-based; 0 = erased; read back sign-extended) and bits 20-31 the entry whose marker it shows (its own index
// when added; another entry's when both fall on one line).
struct LocationItem {
    int file = -1;
    uint32_t word = 0;

    int Line() const;
    int MarkerEntry() const { return static_cast<int>(word >> 20); }
};

class CLocationList {
public:
    static constexpr int kMaximum = 255;

    explicit CLocationList(int kind);

    // 0 when the list is full; otherwise appends {file, line, own index} and returns 1. An empty file stores none.
    int Add(const std::string& file, int line);
    // names non-zero: the names emptied and the count set to 0; zero: the kind's markers cleared in every slot
    // (and with them the current locations).
    void Clear(int names);
    // The enumerator of an attach pass. With a file: the next location of that file with a line (cursor 0 starts;
    // the cursor moves past it), its index in *entry; 0 ends. Without a file: the cursor's value becomes the
    // marker entry (bits 20-31) of the item whose index is in *entry.
    int NextForFile(const char* file, int* cursor, int* entry);
    // mode 1 sets the entry's line, mode 2 erases it; other modes do nothing.
    void SetItemLine(int line, int entry, int mode);
    // Erases the line of every location of that file.
    void ClearFileLines(const std::string& file);
    // Jumps to entry (1-based): nothing when it is beyond the count or its line was erased.
    void Goto(int entry);

    int count() const { return m_count; }
    int maximum() const { return kMaximum; }
    int kind() const { return m_kind; }
    MarkerByte markerByte() const { return EditMarkerByteOf(m_kind); }
    const LocationItem& Item(int index) const { return m_items[static_cast<size_t>(index)]; }
    // The file of an item ("" when none) and the number of names held.
    const std::string& FileOf(int index) const;
    size_t NameCount() const { return m_names.size(); }

private:
    int FindName(const std::string& file) const;

    std::vector<std::string> m_names;
    std::array<LocationItem, kMaximum> m_items{};
    int m_count = 0;
    int m_kind;
    int m_enumName = -1;  // the name the running enumeration follows
};

extern CLocationList g_BuildLocations;   // kind 0
extern CLocationList g_FindLocations1;   // kind 1
extern CLocationList g_FindLocations2;   // kind 2
// The list that the running or last Find in Files search fills: 1 or 2.
extern int g_CurrentFindList;

// The list of a kind (0-2); null for any other.
CLocationList* OutLocationList(int kind);

// A null or empty file adds nothing and returns 1; else CLocationList::Add on the build list.
int OutAddBuildLocation(const std::string& file, int line);
// The editor's side of OutResetBuildLocations. clearList non-zero: the build list emptied; zero: every build
// marker and the current locations cleared, then the build list's markers attached again to every open document.
void OutResetBuildList(int clearList);
// OutAddBuildLocation on the list g_CurrentFindList selects.
int OutAddFindLocation(const std::string& file, int line);
// which 1 or 2: that list emptied and made current; 0: the current list's markers cleared and attached again.
void OutResetFindLocations(int which);
void OutGotoBuildLocation(int entry);
void OutGotoFindLocation1(int entry);
void OutGotoFindLocation2(int entry);
// Erases the file's lines in all three lists.
void OutClearFileLines(const std::string& file);

// In a view: the caret to the first line whose marker of the kind is the current location, else (no line carries
// it) to the stored 1-based line.
void EditGotoMarkedLine(EditViewModel& view, int line, int kind);

// Where a jump shows its location: the file opened in an editor window (or its window activated) and, in its
// view, EditGotoMarkedLine. The shell installs its windows; headless nothing is shown.
class LocationJumpHost {
public:
    virtual ~LocationJumpHost() = default;
    virtual void ShowLocation(const std::string& file, int line, int kind) {}
};
// Installs the host (nullptr: the headless one) and returns the one before.
LocationJumpHost* SetLocationJumpHost(LocationJumpHost* host);

// The location lists as the line markers' passes see them (kinds 0-2); the breakpoints stay with the clients
// installed before (none for the object alone). Installed by the editor's start-up.
void OutInstallMarkerClients();
LineMarkerClients* OutLocationMarkerClients();
