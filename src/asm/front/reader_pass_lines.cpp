#include "asm/front/listing.h"
#include "asm/front/reader.h"
#include "asm/front/reader_internal.h"

using namespace rdr;

namespace {

// The longest line passed here: its copy never reaches the listing's limit for one line, so it is never drained
// into the listing early, and it always has room in the line ring.
constexpr uint32_t kMaxPassedLine = 256;
// A passed line with the first character of the next one (and, before the flush has taken it, the line before)
// fits the line ring and the copy's limit for one line: past the first line, room needs no look.
static_assert(2 * kMaxPassedLine + 4 < kLineRingSize - 1 && kMaxPassedLine + 3 < kListLineMax);

// Where a line taken from the buffer ends.
struct LineSpan {
    uint32_t rest;  // the bytes behind its first character up to its LF (none for an empty line)
    uint32_t next;  // the position of the next line's first byte
};

// The line whose first character `first` has been read, with the bytes behind it from `pos` on, if it can be
// passed here: its LF and the next line's first byte lie in the buffer, and nothing on it is read other than byte
// for byte (a CR, a byte 0xFF).
bool TakeSpan(int first, uint32_t pos, uint32_t count, LineSpan* span)
{
    const uint8_t* buffer = g_Reader.fileBuffer;
    span->rest = 0;
    span->next = pos;
    if (first != 10) {
        // The line end is still to come, an LF within the longest line passed here, with no CR or 0xFF before it.
        const uint32_t room = count - pos < kMaxPassedLine ? count - pos : kMaxPassedLine;
        span->rest = AsmPlainRunLength(buffer + pos, buffer + pos + room);
        if (span->rest == room || buffer[pos + span->rest] != '\n')
            return false;
        span->next = pos + span->rest + 1;
    }
    if (span->next >= count)
        return false;
    const uint8_t b = buffer[span->next];
    return b != '\r' && b != 0xFF;
}

}  // namespace

uint32_t AsmPassLines(bool (*lineIsInert)(const uint8_t* line, const uint8_t* end))
{
    AsmListSettle();
    // The state of a line start that is read from the buffered file: its first character read, the flush of the
    // line before it pending.
    if (lineIsInert == nullptr || !NothingOwed() || g_Reader.inputFrameType != kFrameFile ||
        s_bufferFile == nullptr || s_bufferFile != g_Reader.frameData.file || !g_Reader.lineStartPending ||
        g_Reader.curChar == -1 || (g_Reader.curChar == 10) == (g_Reader.lineOpen != 0) ||
        !AsmListDropsPassedLines())
        return 0;
    const uint32_t count = g_Reader.fileBufferCount;
    if (g_Reader.fileBufferPos > count || count > kFileBufferSize)
        return 0;
    const uint8_t* buffer = g_Reader.fileBuffer;

    // The run is found first, and its effect made once: reading the lines one after the other would flush each
    // into the listing, which drops it (only moves the line ring past it), count its line end and move the
    // column, so that only the last line taken and the first character of the one after it leave a trace.
    uint32_t passed = 0;
    int first = g_Reader.curChar;  // the first character of the line in hand
    uint32_t pos = g_Reader.fileBufferPos;
    uint32_t lineEnds = 0;      // the line ends read so far
    uint32_t lastLineEnds = 0;  // those read before the last line taken
    int lastFirst = 0;
    uint32_t lastStart = 0;     // where the bytes behind the last line's first character begin
    LineSpan span{};
    for (;;) {
        LineSpan next;
        if (!TakeSpan(first, pos, count, &next))
            break;
        if (passed == 0 && AsmListCopyRunning() &&
            (g_ListRingLineLength + next.rest + 2 >= kListLineMax ||
             AsmLineRingUsed() + next.rest + 2 >= kLineRingSize - 1))
            break;
        span = next;
        lastLineEnds = lineEnds;
        lastFirst = first;
        lastStart = pos;
        if (first != 10)
            ++lineEnds;
        const uint8_t b = buffer[span.next];
        first = b == '\n' ? 10 : static_cast<int8_t>(b);
        if (first == 10)
            ++lineEnds;
        pos = span.next + 1;
        ++passed;
        if (!lineIsInert(buffer + span.next, buffer + count))
            break;
    }
    if (passed == 0)
        return 0;

    // The flush that the first line's second read makes: the line before it goes to the listing as it always does.
    FlushLine();
    const bool countsLines = AsmFrameCountsLines();
    const uint32_t line = g_Reader.line;
    g_Reader.curLine = countsLines ? line + lastLineEnds : line;
    g_Reader.curFile = g_Reader.file;
    if (countsLines)
        g_Reader.line = line + lineEnds;
    g_Reader.column = lastFirst != 10 ? static_cast<int>(span.rest) + 2 : 1;
    g_Reader.charListed = false;
    if (AsmListCopyRunning()) {
        // The copy holds the last line taken and the next line's first character; the lines before it were
        // dropped at their flushes.
        if (passed > 1) {
            g_Listing.ringRead = g_Listing.ringWrite;
            g_ListRingLineLength = 0;
            AsmLineRingAppend(lastFirst);
        }
        if (lastFirst != 10) {
            if (span.rest != 0)
                AsmListCopyPlain(buffer + lastStart, span.rest);
            AsmLineRingAppend(10);
        }
        g_Reader.charListed = false;
        AsmLineRingAppend(first);
    }
    g_Reader.fileBufferPos = pos;
    g_Reader.lineOpen = first == 10 ? 0 : 1;
    g_Reader.lineStartPending = 1;
    g_Reader.curChar = first;
    g_Reader.plainRun = false;
    return passed;
}
