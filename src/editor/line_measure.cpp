/*
 * Walks a line's bytes once to get its display width and, in the same pass, the lexical state that
 * the next line starts with. A small state machine over strings, comments and generated blocks
 * decides what a byte means, and a lookup table lets it jump over runs of plain one-cell bytes.
 * The two list functions chain the result downwards: a record stores the state its line starts in,
 * and the end state is handed on to the line below. Lines are therefore visited from top to
 * bottom, and a stored state is right only if the line above it was measured first.
 */
#include "editor/line_measure.h"

#include <cstring>

#include "asm/front/tokenizer.h"

namespace {

bool IsLeadByte(unsigned char c)
{
    return (k_CharClass[c] & kCharDbcsLead) != 0;
}

// The bytes that a run of single cells stops at, by what they may mean: each lexical state stops at a few of them
// only, and every other byte takes one cell and changes nothing but the blank prefix.
enum : uint8_t {
    kStopTab = 1,     // a tab moves to the next stop
    kStopHigh = 2,    // 0x80 and above: a lead byte takes its trail byte with it
    kStopSlash = 4,   // "//" and "/*"
    kStopSemicolon = 8,
    kStopQuote = 16,
    kStopStar = 32,   // "*/"
};
// One mask per lexical state, ANDed with a byte's entry in kStops: a semicolon (8) stops a run in
// code but not in a string, where it is plain text. Tabs and high bytes are in all four masks
// because they affect the width in any state.
constexpr uint8_t kStopsInCode = kStopTab | kStopHigh | kStopSlash | kStopSemicolon | kStopQuote;
constexpr uint8_t kStopsInLineComment = kStopTab | kStopHigh;
constexpr uint8_t kStopsInBlockComment = kStopTab | kStopHigh | kStopStar;
constexpr uint8_t kStopsInString = kStopTab | kStopHigh | kStopQuote;

struct StopTable {
    uint8_t v[256] = {};
};
constexpr StopTable BuildStops()
{
    StopTable t;
    t.v[static_cast<uint8_t>('\t')] = kStopTab;
    for (int c = 0x80; c < 256; ++c)
        t.v[c] = kStopHigh;
    t.v[static_cast<uint8_t>('/')] = kStopSlash;
    t.v[static_cast<uint8_t>(';')] = kStopSemicolon;
    t.v[static_cast<uint8_t>('"')] = kStopQuote;
    t.v[static_cast<uint8_t>('*')] = kStopStar;
    return t;
}
constexpr StopTable kStops = BuildStops();

constexpr char kOpenMarker[] = "{{QUELT_";
constexpr char kCloseMarker[] = "}}QUELT_";
constexpr size_t kMarkerLength = 8;

}  // namespace

int EditMeasureLine(std::string_view text, uint32_t* state, int tabWidth)
{
    if (tabWidth < 1)
        tabWidth = 1;
    uint32_t st = *state;
    int column = 0;
    bool blankPrefix = true;
    bool lineComment = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // A run of bytes that the state in force passes over takes one cell each, at once.
        const uint8_t stops = lineComment                     ? kStopsInLineComment
                              : (st & kLineInBlockComment) ? kStopsInBlockComment
                              : (st & kLineInString)       ? kStopsInString
                                                           : kStopsInCode;
        size_t j = i;
        while (j < n && (kStops.v[static_cast<unsigned char>(text[j])] & stops) == 0)
            ++j;
        if (j != i) {
            column += static_cast<int>(j - i);
            // The search gives the first byte from i on that is not a space; a result at or past
            // j, npos included, means that the whole run was spaces.
            if (stops == kStopsInString)
                blankPrefix = false;
            else if (stops == kStopsInCode && blankPrefix)
                blankPrefix = text.find_first_not_of(' ', i) >= j;
            i = j;
            if (i == n)
                break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            // At column 5 with tabs of 8 this adds 8 - 5 = 3 and lands on 8; at column 8 it adds a
            // full 8.
            column += tabWidth - column % tabWidth;
            continue;
        }
        if (IsLeadByte(c)) {
            column += 2;
            if (i + 1 >= n)
                break;
            ++i;  // the trail byte belongs to the character
            blankPrefix = false;
            continue;
        }
        ++column;
        if (lineComment)
            continue;
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (st & kLineInBlockComment) {
            if (c == '*' && next == '/') {
                st &= ~kLineInBlockComment;
                ++i;
                ++column;
            }
            continue;
        }
        if (st & kLineInString) {
            if (c == '"')
                st &= ~kLineInString;
            blankPrefix = false;
            continue;
        }
        if (c == '/' && next == '/') {
            lineComment = true;
            // The flag changes the end state only, so it shows from the line below an opening
            // marker and is still set on the closing line. The subtraction cannot wrap: a second
            // slash at i + 1 means that i + 2 is at most n.
            if (blankPrefix && n - (i + 2) >= kMarkerLength) {
                const char* after = text.data() + i + 2;
                if (std::memcmp(after, kOpenMarker, kMarkerLength) == 0)
                    st |= kLineInGeneratedBlock;
                else if (std::memcmp(after, kCloseMarker, kMarkerLength) == 0)
                    st &= ~kLineInGeneratedBlock;
            }
        } else if (c == '/' && next == '*') {
            st |= kLineInBlockComment;
            ++i;
            ++column;
        } else if (c == ';') {
            lineComment = true;
        } else if (c == '"') {
            st |= kLineInString;
        }
        if (c != ' ')
            blankPrefix = false;
    }
    *state = (*state & ~kLineLexMask) | (st & kLineLexMask);
    return column;
}

int EditPropagateLexState(CLineList& lines, LinePosition current, int extraLines, int tabWidth)
{
    uint32_t carried = 0;
    if (current != lines.begin()) {
        // The record holds only the state at the line's start, so its end state is worked out
        // again, on a copy.
        const LineRecord& above = *std::prev(current);
        uint32_t s = above.state;
        EditMeasureLine(above, &s, tabWidth);
        carried = s & kLineLexMask;
    }
    int measured = 0;
    for (LinePosition it = current; it != lines.end(); ++it) {
        // With extraLines 1 this first applies after two lines. Stopping is sound because an equal
        // start state and an unchanged text give the same end state, so extraLines must cover the
        // lines that the edit touched.
        if (measured > extraLines && (it->state & kLineLexMask) == carried)
            break;
        it->state = (it->state & ~kLineLexMask) | carried;
        uint32_t s = it->state;
        it->width = EditMeasureLine(*it, &s, tabWidth);
        carried = s & kLineLexMask;
        ++measured;
    }
    return measured;
}

void EditMeasureAllLines(CLineList& lines, int tabWidth)
{
    uint32_t carried = 0;
    for (LineRecord& line : lines) {
        // Slot numbers vanish here without their g_LineMarkers entries being zeroed, so markers
        // have to be detached beforehand.
        line.state = carried;
        uint32_t s = carried;
        line.width = EditMeasureLine(line, &s, tabWidth);
        carried = s & kLineLexMask;
    }
}
