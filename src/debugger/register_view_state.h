// The register window's state without a display: the registers of a page laid out as a flowing text of items
// (" NAME = VALUE", as many per row as the width holds), the scroll positions, and the text caret with which the
// user overwrites a value digit by digit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One item of the layout. Columns and rows are plain ints: an item may end past column 255.
struct RegisterItem {
    int lastColumn = 0;  // the item's last column in its row
    int digits = 0;      // hexadecimal digits of the value
    int row = 0;
    bool firstInRow = false;
};

// The keys the window handles.
enum RegViewKey : int { kRegKeyEnd = 1, kRegKeyHome, kRegKeyLeft, kRegKeyUp, kRegKeyRight, kRegKeyDown };

class RegViewState {
public:
    // The page's index (0 to 3), its section name and the lists of the register layout.
    void SetPageIndex(int page);
    int PageIndex() const { return pageIndex; }
    const std::string& SectionName() const { return sectionName; }

    // The layout for a client area (pixels) in cells of charWidth x lineHeight; nothing outside a debug session,
    // without names, or for an empty client area. True when it ran.
    bool Layout(int width, int height, int charWidth, int lineHeight);
    // The text of item i (" %s = %0nX") with its value read now, and whether that value changed since the stop.
    std::string ItemText(int i, bool* changed) const;

    // A click at a pixel: the caret goes there.
    void Click(int x, int y, int charWidth, int lineHeight);
    void SetFocus(bool focus);
    // A navigation key (RegViewKey) with or without Ctrl; true when the state changed.
    bool Key(int key, bool ctrl);
    // A typed character: a hexadecimal digit on a value's digit replaces that digit of the target value. True when
    // a value was written.
    bool TypeChar(int c);
    bool CaretShown() const;

    // The scroll bars: the largest positions and the pages, and the notification codes (SB_*) applied.
    int VerticalMax() const;
    int HorizontalMax() const;
    void ScrollVertical(int code, int position);
    void ScrollHorizontal(int code, int position);

    // The members of the window, in its order.
    int firstColumn = 0;
    int visibleColumnsUp = 0;
    int visibleColumns = 1;
    int widestLine = 0;
    int topRow = 0;
    int visibleRowsUp = 0;
    int pageRows = 1;
    int rowCount = 0;
    int hasFocus = 0;
    int caretPlaced = 0;
    int caretColumn = 0;
    int caretRow = 0;
    const std::vector<std::string>* names = nullptr;
    const std::vector<uint32_t>* addresses = nullptr;
    std::vector<RegisterItem> items;
    int pageIndex = 0;
    std::string sectionName;

private:
    void KeepCaretVisible();
};
