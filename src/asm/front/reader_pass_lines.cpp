#include "asm/front/listing.h"
#include "asm/front/reader.h"
#include "asm/front/reader_internal.h"

using namespace rdr;

namespace {

// The longest line passed here: its copy never reaches the listing's limit for one line, so it is never drained
// into the listing early, and it always has room in the line ring.
constexpr uint32_t kMaxPassedLine = 256;

// Where a line taken from the buffer ends.
struct LineSpan {
    uint32_t rest;  // the bytes behind its first character up to its LF (none for an empty line)
    uint32_t next;  // the position of the next line's first byte
};

// The line whose first character is current, if it can be passed here: its LF and the next line's first byte lie
// in the buffer, and nothing on it is read other than byte for byte (a CR, a byte 0xFF).
bool TakeSpan(LineSpan* span)
{
    const uint32_t pos = g_Reader.fileBufferPos;
    const uint32_t count = g_Reader.fileBufferCount;
    if (pos > count || count > kFileBufferSize)
        return false;
    const uint8_t* buffer = g_Reader.fileBuffer;
    span->rest = 0;
    span->next = pos;
    if (g_Reader.curChar != 10) {
        // The first character is read already; its line end is still to come, an LF within the longest line
        // passed here, with no CR or 0xFF before it.
        const uint32_t room = count - pos < kMaxPassedLine ? count - pos : kMaxPassedLine;
        span->rest = AsmPlainRunLength(buffer + pos, buffer + pos + room);
        if (span->rest == room || buffer[pos + span->rest] != '\n')
            return false;
        span->next = pos + span->rest + 1;
    }
    if (span->next >= count)
        return false;
    const uint8_t first = buffer[span->next];
    return first != '\r' && first != 0xFF;
}

}  // namespace

uint32_t AsmPassLines(bool (*lineIsInert)())
{
    AsmListSettle();
    // The state of a line start that is read from the buffered file: its first character read, the flush of the
    // line before it pending.
    if (lineIsInert == nullptr || !NothingOwed() || g_Reader.inputFrameType != kFrameFile ||
        s_bufferFile == nullptr || s_bufferFile != g_Reader.frameData.file || !g_Reader.lineStartPending ||
        g_Reader.curChar == -1 || (g_Reader.curChar == 10) == (g_Reader.lineOpen != 0) ||
        !AsmListDropsPassedLines())
        return 0;
    const bool countsLines = AsmFrameCountsLines();
    uint32_t passed = 0;
    uint32_t afterEnd = 0;  // in the line ring: the position behind the last passed line's end
    for (;;) {
        LineSpan span;
        if (!TakeSpan(&span) ||
            (AsmListCopyRunning() && (g_ListRingLineLength + span.rest + 2 >= kListLineMax ||
                                      AsmLineRingUsed() + span.rest + 2 >= kLineRingSize - 1)))
            break;
        // The flush that the line's second read makes: the line before the first is flushed as it always is;
        // a line passed here is one the listing drops, which only moves the ring past its end.
        if (passed == 0) {
            FlushLine();
        } else {
            g_Reader.lineStartPending = 0;
            if (AsmListCopyRunning())
                g_Listing.ringRead = afterEnd;
            AsmLineRingRecount();
        }
        g_Reader.curLine = g_Reader.line;
        g_Reader.curFile = g_Reader.file;
        const uint8_t* rest = g_Reader.fileBuffer + g_Reader.fileBufferPos;
        if (g_Reader.curChar != 10) {
            // The rest of the line and its end.
            if (AsmListCopyRunning()) {
                if (span.rest != 0)
                    AsmListCopyPlain(rest, span.rest);
                AsmLineRingAppend(10);
            }
            g_Reader.lineOpen = 0;
            if (countsLines)
                ++g_Reader.line;
            g_Reader.column = static_cast<int>(span.rest) + 1;
        } else {
            g_Reader.column = 0;
        }
        afterEnd = g_Listing.ringWrite;
        // The next line's first character.
        const uint8_t b = g_Reader.fileBuffer[span.next];
        const int c = b == '\n' ? 10 : static_cast<int8_t>(b);
        g_Reader.fileBufferPos = span.next + 1;
        ++g_Reader.column;
        g_Reader.charListed = false;
        if (AsmListCopyRunning())
            AsmLineRingAppend(c);
        g_Reader.lineOpen = 1;
        g_Reader.lineStartPending = 1;
        if (c == 10) {
            g_Reader.lineOpen = 0;
            if (countsLines)
                ++g_Reader.line;
        }
        g_Reader.curChar = c;
        g_Reader.plainRun = false;
        ++passed;
        if (!lineIsInert())
            break;
    }
    return passed;
}
