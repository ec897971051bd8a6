// Columns and byte offsets inside one line: a tab reaches the next tab stop, a double-byte character takes two
// cells, every other byte one. The caret and the selection live in columns; edits work on byte offsets.
#pragma once

#include <string_view>

// True for a lead byte of the code page in use.
bool EditIsLeadByte(unsigned char c);
// Letters, digits, quotes, '#', '`', '$' and '.': what typing groups into one undo step and what Ctrl+Left and
// Ctrl+Right take as one token.
bool EditIsWordChar(unsigned char c);

// The column at which the byte at `offset` starts (offset clamped to the text).
int EditOffsetToColumn(std::string_view text, int offset, int tabWidth);
// The offset of the character that covers `column` (so a column inside a tab or a double-byte character snaps to
// its start); the text's length when the column is at or beyond the line's end.
int EditColumnToOffset(std::string_view text, int column, int tabWidth);
// The column snapped to the start of its character, or to the line's end when beyond it.
int EditSnapColumn(std::string_view text, int column, int tabWidth);
// The offset of the character before the one at `offset` (0 stays 0); double-byte aware.
int EditPreviousCharOffset(std::string_view text, int offset);
// The offset after the character at `offset` (the text's length stays there).
int EditNextCharOffset(std::string_view text, int offset);
// Token starts for Ctrl+Left and Ctrl+Right: tokens are runs of word characters, runs of other non-blank
// characters and runs of double-byte characters; blanks separate them.
int EditPreviousTokenStart(std::string_view text, int offset);
int EditNextTokenStart(std::string_view text, int offset);
// The offset of the first character that is neither a space nor a tab.
int EditFirstNonBlank(std::string_view text);
