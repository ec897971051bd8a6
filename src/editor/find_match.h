// The matching rules of the editor's searches (Find, Replace, Mark All and Find in Files): where a text occurs in
// one line under the options Match case and Match whole word only.
#pragma once

#include <string_view>

// The bytes that make up a word for Match whole word only: letters, digits, '_', '@', '#', '`', '$', '.' and
// the two quotes.
bool EditIsSearchWordChar(unsigned char c);

struct EditMatchOptions {
    bool matchCase = false;
    bool wholeWord = false;
};

// The first match of `text` in `line` that starts at or after byte `from`; -1 when none. Without match case the
// letters A-Z and a-z match either case and every other byte only itself. With whole word a match neither starts
// inside a word (the byte before it is not a word byte) nor runs on into one (the byte after it is not a word
// byte); a candidate that runs on does not end the search, later ones of the line are still tried. An empty text
// never matches. Double-byte characters get no special treatment.
int EditFindInLine(std::string_view line, std::string_view text, int from, EditMatchOptions options);

// The last match that ends at or before byte `endLimit` (the search towards the start of the line); -1 when none.
int EditFindInLineBackward(std::string_view line, std::string_view text, int endLimit, EditMatchOptions options);

// True when the line holds a match anywhere (Mark All and Find in Files).
inline bool EditLineHasMatch(std::string_view line, std::string_view text, EditMatchOptions options)
{
    return EditFindInLine(line, text, 0, options) >= 0;
}
