/*
 * Colours a line in two passes. ClassifyBytes goes through the bytes from left to right, starting
 * inside a comment or string when the line's state says so, and gives each byte a colour class.
 * EditColourLine then expands the bytes into display cells and hands each cell the class of the
 * byte it came from. EditColourOf stands apart and looks up the pair of colours for a class.
 */
#include "editor/line_colour.h"

#include "editor/edit_columns.h"
#include "editor/edit_keywords.h"
#include "editor/line_record.h"

namespace {

// Indexed by class / 2, so the rows must follow the class values; the row for 14 keeps 16 and 18
// in their places.
constexpr EditColourPair kColourTable[] = {
    {0xFFFFFF, 0x000000},  // 0 plain text
    {0xFFFFFF, 0x008000},  // 2 comment
    {0x000000, 0xFFFFFF},  // 4 selection
    {0xFFFFFF, 0x808080},  // 6 generated-code block
    {0xFFFFFF, 0xFF0000},  // 8 string
    {0xFFFFFF, 0xC08000},  // 10 number
    {0xFFFFFF, 0x0000FF},  // 12 keyword
    {0xFFFFFF, 0x000000},  // 14 (no use)
    {0x80FFFF, 0x000000},  // 16 emphasised keyword, bookmarked output line
    {0x000080, 0xFFFFFF},  // 18 current output entry
};

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHex(unsigned char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool IsWordStart(unsigned char c)
{
    return IsLetter(c) || c == '_' || c == '@' || c == '#' || c == '`' || c == '$' || c == '.';
}
// Narrower than IsWordStart for punctuation: '#', '`', '$' and '.' can begin a word but not
// continue one, so "a.b" is read as "a" and ".b".
bool IsWordPart(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '@'; }

// The end of a number starting at i (a digit), or -1 when the run there is not a number.
int NumberEnd(std::string_view t, int i)
{
    const int n = static_cast<int>(t.size());
    // Gives 0 past the end, which is neither letter nor digit, so the scans below stop there
    // without a bounds test of their own.
    auto at = [&](int k) { return k < n ? static_cast<unsigned char>(t[static_cast<size_t>(k)]) : 0; };
    // Only a letter or digit directly behind spoils a number; in "12_a" the 12 is a number and
    // "_a" a word.
    auto closed = [&](int k) { return !(IsLetter(at(k)) || IsDigit(at(k))); };
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && IsHex(at(i + 2))) {
        int k = i + 2;
        while (IsHex(at(k)))
            ++k;
        return closed(k) ? k : -1;
    }
    int k = i;
    while (IsDigit(at(k)))
        ++k;
    if (closed(k))
        return k;
    if ((at(k) == 'H' || at(k) == 'h') && closed(k + 1))
        return k + 1;
    // Hex digits behind decimal ones count only with a closing H: "1Fh" ends at 3, while "1F"
    // gives -1.
    while (IsHex(at(k)))
        ++k;
    if ((at(k) == 'H' || at(k) == 'h') && closed(k + 1))
        return k + 1;
    return -1;
}

// The colour class of every byte of the line.
void ClassifyBytes(std::string_view t, uint32_t state, uint32_t keywordSet, std::vector<uint8_t>& cls)
{
    const int n = static_cast<int>(t.size());
    cls.assign(static_cast<size_t>(n), 0);
    const uint8_t base = (state & kLineInGeneratedBlock) ? kColourGenerated : kColourPlain;
    auto at = [&](int k) { return k < n ? static_cast<unsigned char>(t[static_cast<size_t>(k)]) : 0; };
    auto fill = [&](int from, int to, uint8_t c) {
        for (int k = from; k < to && k < n; ++k)
            cls[static_cast<size_t>(k)] = c;
    };
    // The end of a block comment from i (after its "*/", or the line's end).
    auto commentEnd = [&](int i) {
        for (int k = i; k < n; ++k) {
            // The byte after a lead byte is skipped with it, so that a second byte with the value
            // of '*' cannot end the comment.
            if (EditIsLeadByte(at(k))) {
                ++k;
                continue;
            }
            if (at(k) == '*' && at(k + 1) == '/')
                return k + 2;
        }
        return n;
    };
    auto stringEnd = [&](int i) {
        for (int k = i; k < n; ++k) {
            if (EditIsLeadByte(at(k))) {
                ++k;
                continue;
            }
            if (at(k) == '"')
                return k + 1;
        }
        return n;
    };
    int i = 0;
    if (state & kLineInBlockComment) {
        // When the comment does not end on this line, i becomes n and the loop below has nothing
        // left to do.
        i = commentEnd(0);
        fill(0, i, kColourComment);
    } else if (state & kLineInString) {
        i = stringEnd(0);
        fill(0, i, kColourString);
    }
    while (i < n) {
        const unsigned char c = at(i);
        if (EditIsLeadByte(c)) {
            // fill stops at n, so a lead byte at the line's end is coloured without writing past
            // the vector, even though i then becomes n + 1.
            fill(i, i + 2, base);
            i += 2;
        } else if ((c == '/' && at(i + 1) == '/') || c == ';') {
            fill(i, n, kColourComment);
            i = n;
        } else if (c == '/' && at(i + 1) == '*') {
            const int e = commentEnd(i + 2);
            fill(i, e, kColourComment);
            i = e;
        } else if (c == '"') {
            const int e = stringEnd(i + 1);
            fill(i, e, kColourString);
            i = e;
        } else if (IsWordStart(c)) {
            int e = i + 1;
            while (IsWordPart(at(e)))
                ++e;
            uint8_t cl = base;
            if (base == kColourPlain)
                if (const EditKeywordNode* node = EditFindKeyword(t.substr(static_cast<size_t>(i), static_cast<size_t>(e - i)), keywordSet))
                    cl = (node->flags & kEditKeywordEmphasis) ? kColourEmphasis : kColourKeyword;
            fill(i, e, cl);
            i = e;
        } else if (IsDigit(c)) {
            const int e = NumberEnd(t, i);
            if (e > 0) {
                fill(i, e, base == kColourPlain ? static_cast<uint8_t>(kColourNumber) : base);
                i = e;
            } else {
                // A digit run followed by letters is drawn plain, as one piece.
                int k = i;
                // The digit at i is itself a word part, so k moves on by at least one and the loop
                // cannot stall. For "12ab" all four bytes are taken.
                while (IsWordPart(at(k)))
                    ++k;
                fill(i, k, base);
                i = k;
            }
        } else {
            fill(i, i + 1, base);
            ++i;
        }
    }
}

}  // namespace

EditColourPair EditColourOf(int colourClass, int colourSet)
{
    // Class 12 in set 0 gives row 6; a result outside the table falls back to plain text.
    const int index = (colourClass + colourSet) / 2;
    if (index < 0 || index >= static_cast<int>(std::size(kColourTable)))
        return kColourTable[0];
    return kColourTable[index];
}

void EditColourLine(std::string_view text, uint32_t state, int tabWidth, uint32_t keywordSet, ColouredLine* out)
{
    // The width is a divisor below, so 0 must not get there.
    if (tabWidth < 1)
        tabWidth = 1;
    // Keeps its storage from call to call on each thread; ClassifyBytes sizes and clears it anew
    // for every line.
    thread_local std::vector<uint8_t> byteClasses;
    ClassifyBytes(text, state, keywordSet, byteClasses);
    out->cells.clear();
    out->classes.clear();
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        const uint8_t cl = byteClasses[static_cast<size_t>(i)];
        if (c == '\t') {
            // Fills up to the next tab stop: at width 4 a tab after 6 cells takes 2, and one after
            // 8 cells takes the full 4. Cells are counted, not bytes, so earlier tabs are
            // included.
            const int width = tabWidth - static_cast<int>(out->cells.size()) % tabWidth;
            out->cells.append(static_cast<size_t>(width), ' ');
            out->classes.insert(out->classes.end(), static_cast<size_t>(width), cl);
            ++i;
        } else if (EditIsLeadByte(c)) {
            out->cells.push_back(static_cast<char>(c));
            // A lead byte at the line's end still takes its two cells.
            out->cells.push_back(i + 1 < n ? text[static_cast<size_t>(i + 1)] : ' ');
            out->classes.insert(out->classes.end(), 2, cl);
            i += 2;
        } else {
            out->cells.push_back(static_cast<char>(c));
            out->classes.push_back(cl);
            ++i;
        }
    }
}
