// The line records of every text the editor shows (a source document or an output pane) and the list that owns
// them.
#pragma once

#include <cstdint>
#include <list>
#include <string>

// Bits of LineRecord::state.
enum : uint32_t {
    kLineMarkerSlotMask = 0x3FFu,       // bits 0-9: slot in g_LineMarkers (1..1020), 0 = none
    kLineBookmark = 1u << 24,           // bookmark
    kLineInString = 1u << 29,           // the line begins inside a double-quoted string
    kLineInBlockComment = 1u << 30,     // the line begins inside a /* */ comment
    kLineInGeneratedBlock = 1u << 31,   // the line begins inside a generated-code block
    kLineLexMask = kLineInString | kLineInBlockComment | kLineInGeneratedBlock,
    // What survives when a line gives up its marker slot.
    kLineKeepOnSlotClear = kLineBookmark | kLineLexMask,
};

struct LineRecord {
    std::string text;   // the line's bytes without any line end
    int width = 0;      // display width in cells
    uint32_t state = 0;
    // In a document: the line's number in the file as last loaded or saved (1..n), 0 for a line made by edits
    // since. In an output pane: the entry number of a location line, 0 for a plain line.
    int number = 0;

    int MarkerSlot() const { return static_cast<int>(state & kLineMarkerSlotMask); }
};

// A list node stays where it is while others are inserted or removed, so a view may keep a position into it and
// walk to the neighbours in both directions.
using CLineList = std::list<LineRecord>;
using LinePosition = CLineList::iterator;
