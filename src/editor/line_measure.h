// Measuring a line: its display width in cells and the lexical state (string, block comment, generated-code block)
// that it carries from its start to its end; and the downward re-scan that keeps the stored states right after
// an edit.
#pragma once

#include <cstdint>
#include <string_view>

#include "editor/line_record.h"

constexpr int kEditDefaultTabWidth = 8;

// Returns the width of the text in cells and moves bits 29-31 of *state from the state at the line's start to the
// state at its end (the other bits are left alone). Lead bytes are those of the code page in use (the
// character-class table's lead-byte flags). A tab width below 1 counts as 1.
int EditMeasureLine(std::string_view text, uint32_t* state, int tabWidth);
inline int EditMeasureLine(const LineRecord& line, uint32_t* state, int tabWidth)
{
    return EditMeasureLine(line.text, state, tabWidth);
}

// Re-measures from `current` downwards after an edit: the current line and `extraLines` lines below it always,
// then on until a line whose stored bits 29-31 already equal the carried state. The state carried into `current`
// is the end state of the line above (0 at the top). Returns the number of lines measured.
int EditPropagateLexState(CLineList& lines, LinePosition current, int extraLines, int tabWidth);

// Measures every line from the top, each starting from the state the line above left: the stored state becomes
// just that lexical state (bookmarks and marker slots are cleared), as after a load.
void EditMeasureAllLines(CLineList& lines, int tabWidth);
