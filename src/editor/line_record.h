// The line records of every text the editor shows (a source document or an output pane) and the list that owns
// them.
#pragma once

#include <cstdint>
#include <list>

#include "editor/line_arena.h"
#include "editor/line_text.h"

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
    LineText text;      // the line's bytes without any line end
    int width = 0;      // display width in cells
    uint32_t state = 0;
    // In a document: the line's number in the file as last loaded or saved (1..n), 0 for a line made by edits
    // since. In an output pane: the entry number of a location line, 0 for a plain line.
    int number = 0;

    int MarkerSlot() const { return static_cast<int>(state & kLineMarkerSlotMask); }
};
static_assert(sizeof(LineRecord) == 24, "a line's record is kept small: a large file has a great many");

// A list node stays where it is while others are inserted or removed, so a view may keep a position into it and
// walk to the neighbours in both directions. The nodes, and the text of lines as they were loaded, live in the
// list's own arena: a large file costs a few large blocks made present at once instead of two small heap blocks
// per line.
using CLineList = std::list<LineRecord, LineArenaAllocator<LineRecord>>;
using LinePosition = CLineList::iterator;

// The arena of a list, for text that lives as long as the list (see LineText::Borrow).
inline LineArena& LineArenaOf(CLineList& lines)
{
    return lines.get_allocator().arena();
}
