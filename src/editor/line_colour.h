// Colouring of one line for drawing: the line expanded to one byte per display cell (tabs as spaces, a
// double-byte character as its two bytes) and the colour class of every cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Colour classes (even numbers; the colour table holds a background and a text colour for each).
enum : uint8_t {
    kColourPlain = 0,
    kColourComment = 2,
    kColourSelection = 4,
    kColourGenerated = 6,
    kColourString = 8,
    kColourNumber = 10,
    kColourKeyword = 12,
    kColourEmphasis = 16,      // emphasised keyword; bookmarked line of an output pane
    kColourCurrentEntry = 18,  // current entry of an output pane
};

struct EditColourPair {
    uint32_t background;  // 0xRRGGBB
    uint32_t text;
};
// The colours of a class in a colour set (set 0 is the only one in use).
EditColourPair EditColourOf(int colourClass, int colourSet = 0);

struct ColouredLine {
    std::string cells;             // one byte per cell
    std::vector<uint8_t> classes;  // the colour class of each cell
};

// Expands and colours a line of an editor view that begins in the lexical state `state` (bits 29-31 of a line
// record's state): comments, strings, keywords of the keyword set and numbers; inside a generated-code block
// keywords and numbers stay in the block's grey.
void EditColourLine(std::string_view text, uint32_t state, int tabWidth, uint32_t keywordSet, ColouredLine* out);
