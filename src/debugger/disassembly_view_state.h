// The Disassembly bar's view without a display: the page of listing rows it shows, its horizontal scroll in
// characters over 1024 columns, a free caret (column and row of the listing), the keys, the wheel, the scroll bars
// and the jump to a code address. The Qt view (debugger/ui/disassembly_view.h) paints from it.
#pragma once

#include <vector>

#include "debugger/disassembly_listing.h"

constexpr int kDisTotalColumns = 1024;

struct DisViewState {
    // The fixed font's cell and the margin that holds the icons, in pixels.
    int lineHeight = 1;
    int charWidth = 1;
    int marginWidth = 0;

    int clientWidth = 0;
    int clientHeight = 0;
    int firstColumn = 0;         // horizontal scroll, in characters
    int visibleColumnsUp = 0;    // ceil(width / char width)
    int visibleColumns = 1;      // floor(width / char width), at least 1
    int topRow = 0;
    int visibleRowsUp = 0;       // ceil(height / line height)
    int pageRows = 0;            // floor(height / line height), at least 1; 0 until the first size change
    int rowCount = 0;
    int hasFocus = 0;
    int caretColumn = 0;
    int caretRow = 0;
    int showCodeWords = 2;       // 2 shown, 0 hidden

    // The largest top row and first column.
    int LastTopRow() const;
    int LastFirstColumn() const;

    // A new client size, only while the listing has rows; then UpdateScroll. False when nothing changed.
    bool Resize(int width, int height);
    // The top row and the first column cut into their ranges.
    void UpdateScroll();
    // The scroll bar requests (the codes of debugger/text_view_state.h); true when the view moved.
    bool VScroll(int code, int position);
    bool HScroll(int code, int position);
    // The wheel (lines 3 when 0); false with Shift or Ctrl held (not handled).
    bool Wheel(int delta, int lines, bool shiftOrCtrl);
    // A key (kTextKey...): true when it is the view's; *scrolled tells whether the view moved.
    bool Key(int key, bool ctrl, bool* scrolled);
    // A click at (x, y) in client pixels.
    void Click(int x, int y);
    // The caret on the first instruction row at or above the address (row 0 when none), scrolled into view.
    void GoToAddress(const std::vector<ListingRow>& rows, int address);
    // Where the caret shows: false when hidden (no focus, or outside the visible rows and columns).
    bool CaretPosition(int* x, int* y) const;

private:
    // Scrolls so that the caret row and column show; true when the view moved.
    bool KeepCaretRowVisible();
    bool KeepCaretColumnVisible();
};
