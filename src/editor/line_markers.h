// Line markers: build messages, breakpoints and Find in Files results pinned to the lines of open documents, so
// that they follow insertions and deletions and go back into their lists with the new line numbers on a save.
//
// A line that carries any marker holds a slot number (1..1020) in its state bits 0-9; the slot's four bytes name
// the entry of each kind pinned to that line (entry number + 1; 0 none).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/line_record.h"

constexpr int kLineMarkerSlotCount = 1020;

enum LocationKind : int {
    kLocationBuild = 0,       // byte 0: entry in the Build pane's list
    kLocationFind1 = 1,       // byte 2: entry in the first Find in Files list
    kLocationFind2 = 2,       // byte 3: entry in the second Find in Files list
    kLocationBreakpoint = 3,  // byte 1: breakpoint table row
};

// The byte of a slot that holds a kind, as a mask and a shift.
struct MarkerByte {
    uint32_t mask;
    int shift;
};
MarkerByte EditMarkerByteOf(int kind);

extern uint32_t g_LineMarkers[kLineMarkerSlotCount];  // slot n is g_LineMarkers[n - 1]
extern int g_LineMarkerCursor;                          // where the search for a free slot starts
extern int g_CurrentLocation[3];                        // kinds 0-2: entry + 1 last jumped to, -1 none

// Empties the table and the current locations (at start-up, and for tests).
void EditResetLineMarkers();

// The line's slot, allocated when it has none; null when all 1020 are in use.
uint32_t* EditGetMarkerSlot(LineRecord& line);
// value non-zero: stores it (only its low 8 bits fit) into the kind's byte of the line's slot; value 0: clears
// that byte and gives up the line's slot number when all bytes became 0. Nothing when no slot can be had.
void EditSetMarkerByte(LineRecord& line, uint32_t value, uint32_t mask, int shift);
// Kinds 0-2: 1 when the line's byte of the kind is the kind's current location; kind 3: the breakpoint byte; any
// other kind: the margin mask (bit 0 current build location, bit 1 and 2 current Find in Files 1 and 2
// locations, bits 3-10 the breakpoint byte). 0 for a line without a slot.
int EditQueryMarker(const LineRecord& line, int kind);
void EditClearCurrentLocations();
// Clears a kind's byte in every slot (kinds other than the breakpoints also clear the current locations); a value
// above 3 is an AND mask applied to every slot.
void EditClearMarkerKind(uint32_t kind);

// Where a kind's locations come from, for one attach pass.
class MarkerLocationSource {
public:
    virtual ~MarkerLocationSource() = default;
    // The next location in the file: its line (1-based; 0 = no more; -1 = skip this one) and its entry number.
    virtual int Next(int* entry) = 0;
    // The location just returned lies on a line that already holds an entry of this kind: it shares that marker.
    virtual void ShareMarker(int existingEntry) = 0;
    // The location just returned lies beyond the last line (only called when the pass was asked to report those).
    virtual void Missing(int entry) {}
};

// Pins one kind's locations to the lines. With `reattach` the kind's byte is first cleared in every line
// (lines whose slots become empty give them up); after a load or save the lines are fresh and nothing is cleared.
// Entries beyond 254 do not fit a byte and get no marker.
void EditAttachMarkers(CLineList& lines, MarkerLocationSource& source, int kind, bool reattach, bool reportMissing);

// What the markers' passes ask of the location lists (Build pane, Find in Files 1 and 2) and of the breakpoint
// table. The output panes and the debugger install theirs; the headless one has no locations and no breakpoints.
class LineMarkerClients {
public:
    virtual ~LineMarkerClients() = default;
    // The locations of a kind in a file, for an attach pass.
    virtual std::unique_ptr<MarkerLocationSource> Locations(int kind, const std::string& path);
    // Kinds 0-2: erases the file's lines from the list; kind 3: frees the file's breakpoint rows.
    virtual void ClearFileLines(int kind, const std::string& path) {}
    // Kinds 0-2: sets the entry's line; kind 3: updates the breakpoint row in `mode` (0 line only, 1 line and
    // original line, 3 revive at its original line).
    virtual void SetItemLine(int kind, int entry, int line, int mode) {}
    // Hands the old-to-new line map of a saved project file to the debug information.
    virtual void RemapSourceLines(int projectIndex, const std::vector<int>& oldToNew) {}
};

// Clients that serve some kinds themselves and hand every other call on to the clients installed before them
// (`before`; none: the headless ones).
class ChainedMarkerClients : public LineMarkerClients {
public:
    LineMarkerClients* before = nullptr;

    // Makes these the installed clients, handing on to the ones installed before them. Only the first call
    // installs: clients already in the chain, whether installed by an earlier call or put in place directly, are
    // never chained again, since that would hand calls round in a circle for ever.
    void Install();

    std::unique_ptr<MarkerLocationSource> Locations(int kind, const std::string& path) override
    {
        return Before().Locations(kind, path);
    }
    void ClearFileLines(int kind, const std::string& path) override { Before().ClearFileLines(kind, path); }
    void SetItemLine(int kind, int entry, int line, int mode) override
    {
        Before().SetItemLine(kind, entry, line, mode);
    }
    void RemapSourceLines(int projectIndex, const std::vector<int>& oldToNew) override
    {
        Before().RemapSourceLines(projectIndex, oldToNew);
    }

protected:
    LineMarkerClients& Before()
    {
        static LineMarkerClients none;
        return before ? *before : none;
    }

private:
    bool installed_ = false;
};

// Installs the clients (nullptr: the headless ones) and returns the ones before.
LineMarkerClients* SetLineMarkerClients(LineMarkerClients* clients);
LineMarkerClients& MarkerClients();

// The document's passes: after a load (breakpoints, build messages, Find in Files 1 and 2, in that order; lines
// beyond the end drop their locations), after a save (before renumbering: the lines' new numbers go back into the
// lists and the breakpoint table, and the line map to the debug information when the file is in the project),
// and before closing or reloading (breakpoints go back to their last saved lines; the lines give up their slots).
void EditAttachAllMarkers(CLineList& lines, const std::string& path);
void EditSyncLocationsAfterSave(CLineList& lines, const std::string& path, int projectIndex, int nextLineNumber);
void EditDetachMarkers(CLineList& lines, const std::string& path);
// The breakpoint rows of the file take the current numbers of the lines that carry them (line only), as an unsaved
// edit left them: the file's rows are freed, then each line's marker sets its row again.
void EditSyncBreakpointLines(CLineList& lines, const std::string& path);
