// The scrolling and navigation state of the debugger's text windows, without a display: rows of fixed-pitch text
// under a few header rows, a current row, vertical scrolling and the navigation keys (TextViewState), and for the
// windows with a caret a caret column with horizontal scrolling by units of several characters (Text2ViewState).
// The Qt views (debugger/ui/text_view.h) paint from it and forward their keys, scroll bars and wheel to it.
#pragma once

#include "platform/scroll_request.h"

struct TextViewState {
    // The fixed font's cell: row height and character width in pixels.
    int lineHeight = 1;
    int charWidth = 1;

    int clientWidth = 0;
    int clientHeight = 0;
    int visibleColumns = 0;      // ceil(client width / char width)
    int visibleRowsRounded = 0;  // rows that show at least in part
    int pageRows = 0;            // whole rows below the header rows, at least 1; 0 until the first size change
    int rowCount = 0;            // rows of content
    int topRow = 0;              // first row shown below the header
    int lastTopRow = 0;          // largest allowed top row
    int currentRow = 0;
    int trailingRow = 0;         // one empty row after the content counts as a row
    int rowGap = 0;              // pixels below each row
    int headerRows = 0;          // rows at the top that do not scroll

    // What the vertical scroll bar shows after UpdateVScroll: range 0 to rangeMax, page pageRows.
    int rangeMax = 0;

    int RowPitch() const { return lineHeight + rowGap; }

    // A new client size: the geometry recomputed and UpdateVScroll. An empty size changes nothing (false).
    bool Resize(int width, int height);
    // Range, last top row and the top row clamped into it, after a change of row count or page size.
    void UpdateVScroll();
    // The top row moved so that the current row shows; true when the top row changed.
    bool EnsureCurrentRowVisible();
    // The top row that a scroll bar request gives (clamped); position is the thumb's for the thumb codes. -1 for
    // an ignored code.
    int VScrollTarget(int code, int position) const;
    // Moves the top row to row (clamped); true when it changed.
    bool ScrollTo(int row);
    // The wheel: the top row moves by lines (3 when 0) down for a negative delta, up for a positive one. False and
    // nothing done with Shift or Ctrl held (the wheel is not handled).
    bool Wheel(int delta, int lines, bool shiftOrCtrl);
    // A navigation key: false when there was nothing to do (the key goes on to the default handling). After a move
    // the current row is kept visible.
    bool NavigateKey(int key);
};

struct Text2ViewState : TextViewState {
    int visibleDataColumns = 0;  // characters of row data that fit right of the fixed columns
    int unitsPerPage = 0;
    int unitCount = 0;
    int firstUnit = 0;           // horizontal scroll position, in units
    int lastFirstUnit = 0;
    int caretColumn = 0;         // character column of the caret, fixed columns included
    int fixedColumns = 0;        // characters at the left of every row that never scroll horizontally
    int unitWidth = 1;           // characters per horizontal unit
    int hasFocus = 0;

    Text2ViewState() { trailingRow = 0; }

    int EndColumn() const { return fixedColumns + unitWidth * unitCount; }
    // UpdateVScroll, then the horizontal range and the first unit clamped.
    void UpdateHScroll();
    // Scrolls horizontally so that the caret column's unit shows; true when the first unit changed.
    bool EnsureCaretColumnVisible();
    // The first unit that a horizontal scroll bar request gives (clamped); -1 for an ignored code.
    int HScrollTarget(int code, int position) const;
    // A navigation key with the caret; ctrl for End and Home. False when it goes on to the default handling.
    bool NavigateKey(int key, bool ctrl);
    // A click at (x, y) in client pixels: caret column and current row (not clamped to the rows).
    void Click(int x, int y);
    // Where the caret shows: false when it is hidden (no focus, row off the page, column scrolled away); else the
    // caret's top-left pixel.
    bool CaretPosition(int* x, int* y) const;
};
