/*
 * Converts between byte offsets and display columns of one line, and steps through it by character
 * or token. The conversions and the backward step share one walk from the line's start, because
 * where a double-byte character begins depends on the bytes before it. Token movement combines the
 * character steps with a classification of each character's first byte.
 */
#include "editor/edit_columns.h"

#include "asm/front/tokenizer.h"

bool EditIsLeadByte(unsigned char c)
{
    return (k_CharClass[c] & kCharDbcsLead) != 0;
}

bool EditIsWordChar(unsigned char c)
{
    // Tested first, so that a lead byte is no word character whatever other class bits it carries.
    if (EditIsLeadByte(c))
        return false;
    return (k_CharClass[c] & (kCharLetter | kCharDigit | kCharQuote)) != 0 || c == '#' || c == '`' || c == '$' ||
           c == '.';
}

namespace {

// Walks the characters of a line: offset and column of each character's start.
template <typename Visit>
void WalkChars(std::string_view text, int tabWidth, Visit visit)
{
    // A width of 0 would make the remainder below divide by zero.
    if (tabWidth < 1)
        tabWidth = 1;
    int column = 0;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int width = 1, bytes = 1;
        if (c == '\t') {
            // With a tab width of 4, a tab at column 5 is 4 - 1 = 3 cells wide and the next
            // character starts at column 8.
            width = tabWidth - column % tabWidth;
        } else if (EditIsLeadByte(c)) {
            width = 2;
            // A lead byte at the very end still takes two cells but advances one byte, so the walk
            // ends exactly at n.
            bytes = i + 1 < n ? 2 : 1;
        }
        if (!visit(i, column, width))
            return;
        i += bytes;
        column += width;
    }
    // Width 0 marks the line's end: the column conversion uses this call, while the search for a
    // covering character passes over it.
    visit(n, column, 0);
}

enum class TokenKind { Blank, Word, Other, Double };

TokenKind KindAt(std::string_view text, int offset)
{
    const unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(offset)]);
    if (c == ' ' || c == '\t')
        return TokenKind::Blank;
    if (EditIsLeadByte(c))
        return TokenKind::Double;
    return EditIsWordChar(c) ? TokenKind::Word : TokenKind::Other;
}

}  // namespace

int EditOffsetToColumn(std::string_view text, int offset, int tabWidth)
{
    int result = 0;
    WalkChars(text, tabWidth, [&](int i, int column, int) {
        result = column;
        return i < offset;
    });
    return result;
}

int EditColumnToOffset(std::string_view text, int column, int tabWidth)
{
    int result = static_cast<int>(text.size());
    WalkChars(text, tabWidth, [&](int i, int col, int width) {
        if (width > 0 && column < col + width) {
            result = i;
            return false;
        }
        return true;
    });
    return result;
}

int EditSnapColumn(std::string_view text, int column, int tabWidth)
{
    return EditOffsetToColumn(text, EditColumnToOffset(text, column, tabWidth), tabWidth);
}

int EditPreviousCharOffset(std::string_view text, int offset)
{
    int previous = 0;
    // The columns are ignored here, so the tab width does not matter.
    WalkChars(text, 1, [&](int i, int, int) {
        if (i >= offset)
            return false;
        previous = i;
        return true;
    });
    return previous;
}

int EditNextCharOffset(std::string_view text, int offset)
{
    const int n = static_cast<int>(text.size());
    if (offset >= n)
        return n;
    const unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(offset)]);
    return (EditIsLeadByte(c) && offset + 1 < n) ? offset + 2 : offset + 1;
}

int EditPreviousTokenStart(std::string_view text, int offset)
{
    int i = offset;
    while (i > 0) {
        const int p = EditPreviousCharOffset(text, i);
        if (KindAt(text, p) != TokenKind::Blank)
            break;
        i = p;
    }
    if (i == 0)
        return 0;
    // From offset 4 of "ab  cd" the blanks have taken i back to 2; the run of this kind then takes
    // it to 0.
    const TokenKind kind = KindAt(text, EditPreviousCharOffset(text, i));
    while (i > 0) {
        const int p = EditPreviousCharOffset(text, i);
        if (KindAt(text, p) != kind)
            break;
        i = p;
    }
    return i;
}

int EditNextTokenStart(std::string_view text, int offset)
{
    const int n = static_cast<int>(text.size());
    int i = offset;
    if (i < n) {
        const TokenKind kind = KindAt(text, i);
        // From offset 0 of "ab  cd" the run ends at 2 and the blanks at 4; a start on a blank
        // skips just the blanks.
        if (kind != TokenKind::Blank)
            while (i < n && KindAt(text, i) == kind)
                i = EditNextCharOffset(text, i);
    }
    while (i < n && KindAt(text, i) == TokenKind::Blank)
        i = EditNextCharOffset(text, i);
    return i;
}

int EditFirstNonBlank(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return static_cast<int>(i);
}
