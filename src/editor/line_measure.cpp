#include "editor/line_measure.h"

#include <cstring>

#include "asm/front/tokenizer.h"

namespace {

bool IsLeadByte(unsigned char c)
{
    return (k_CharClass[c] & kCharDbcsLead) != 0;
}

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
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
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
        const LineRecord& above = *std::prev(current);
        uint32_t s = above.state;
        EditMeasureLine(above, &s, tabWidth);
        carried = s & kLineLexMask;
    }
    int measured = 0;
    for (LinePosition it = current; it != lines.end(); ++it) {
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
        line.state = carried;
        uint32_t s = carried;
        line.width = EditMeasureLine(line, &s, tabWidth);
        carried = s & kLineLexMask;
    }
}
