#include "asm/front/reader.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "asm/base/messages.h"
#include "asm/front/reader_internal.h"
#include "asm/base/report.h"
#include "asm/base/scr_format.h"
#include "chip/program_image.h"

AsmReaderHooks g_ReaderHooks;

namespace rdr {

// A character the pop of a text frame owes: the one that was current at the push.
struct Resume {
    bool pending = false;
    int ch = 0;
    bool copy = false;  // it was taken out of the listing copy and goes back in when delivered
};

Resume s_resume;
bool s_numberPending = false;  // the next read takes the line number (a line start that a file push interrupted)

// Whether the next read can take the plain case as far as the reader's own state goes. The line state comes first:
// it is what rules the plain case out at every line end and line start.
void UpdatePlainRun()
{
    const bool fileFrame = g_Reader.inputFrameType == kFrameFile || g_Reader.inputFrameType == kFrameCipherFile;
    g_Reader.plainRun = !g_Reader.lineStartPending && g_Reader.lineOpen && g_Reader.pushBack.empty() &&
                        !s_resume.pending && !s_numberPending && fileFrame && s_bufferFile != nullptr &&
                        s_bufferFile == g_Reader.frameData.file;
}

bool NothingOwed()
{
    return g_Reader.pushBack.empty() && !s_resume.pending && !s_numberPending;
}

constexpr std::array<bool, 256> BuildPlainBytes()
{
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b != '\r' && b != '\n' && b != 0xFF;
    return t;
}

// ---- the line flush ----------------------------------------------------------------------------------------------
void FlushLine()
{
    g_Reader.lineStartPending = 0;
    if (g_ReaderHooks.flushListLine != nullptr)
        g_ReaderHooks.flushListLine();
    AsmLineRingRecount();
}

// ---- local names ---------------------------------------------------------------------------------------------------
void DropLocals(int list, uint32_t boundary)
{
    if (g_Reader.localLists.top[list] == boundary)
        return;
    if (g_ReaderHooks.dropLocals != nullptr)
        g_ReaderHooks.dropLocals(list, boundary);
    g_Reader.localLists.top[list] = boundary;
}

// ---- pushing -------------------------------------------------------------------------------------------------------
struct PushPlan {
    uint32_t record = 0;
    uint32_t recordSize = 0;
    uint32_t extraOffset = 0;
    uint32_t extraSize = 0;
};

uint32_t NextRecordOffset() { return std::min(g_Reader.frameRecord, kFrameAreaSize); }

// Checks that a record with `extraSize` bytes behind it and the new context's bottom word fit in the area.
// Reports `overflowId` fatally when they do not (that may not return).
bool PlanPush(uint32_t extraSize, int overflowId, PushPlan* plan)
{
    plan->record = NextRecordOffset();
    plan->recordSize = RecordSize(g_Reader.inputFrameType);
    plan->extraOffset = plan->record + plan->recordSize;
    plan->extraSize = extraSize;
    const uint64_t end = static_cast<uint64_t>(plan->extraOffset) + extraSize + 4;
    const uint32_t limit = std::min(g_Reader.frameAreaLimit, kFrameAreaSize);
    if (g_Reader.frameRecord > limit || end > limit || extraSize > 0xFFFF) {
        AsmFatal(overflowId);
        return false;
    }
    return true;
}

// The steps every push shares, once the pusher has placed its data behind the record. `charToSave` is the
// character the suspended source resumes with.
void CommitPush(const PushPlan& plan, uint8_t type, FrameData data, FrameAux aux, int charToSave,
                uint8_t lineFlags = 0)
{
    Record r;
    r.lineFlags = lineFlags;
    r.prev = g_Reader.inputFrame;
    r.extra = plan.extraSize;
    r.type = g_Reader.inputFrameType;
    r.savedChar = charToSave;
    r.data = g_Reader.frameData;
    r.aux = g_Reader.frameAux;

    // Each frame gets its own part of the LOCAL-name list.
    r.boundary = g_Reader.localLists.frameBoundary;
    g_Reader.localLists.frameBoundary = g_Reader.localLists.top[0];

    // Position of the child.
    const bool parentCounts = AsmFrameCountsLines();
    r.curLine = g_Reader.curLine;
    r.curFile = g_Reader.curFile;
    if (g_Reader.pendingOriginLine != 0) {
        g_Reader.line = g_Reader.curLine = g_Reader.pendingOriginLine;
        g_Reader.file = g_Reader.curFile = g_Reader.pendingOriginFile;
        r.originLine = g_Reader.pendingOriginLine;
        r.originFile = g_Reader.pendingOriginFile;
    } else if (parentCounts) {
        g_Reader.line = g_Reader.curLine;
        g_Reader.file = g_Reader.curFile;
    }
    g_Reader.pendingOriginLine = 0;
    g_Reader.pendingOriginFile = 0;

    WriteRecord(plan.record, r);
    Put32(plan.extraOffset + plan.extraSize, 0);  // the child's conditional-nesting bottom
    g_Reader.inputFrame = plan.record;
    g_Reader.frameRecord = plan.extraOffset + plan.extraSize + 4;
    g_Reader.curChar = ' ';

    g_Reader.inputFrameType = type;
    g_Reader.frameData = data;
    g_Reader.frameAux = aux;
}

// The character the suspended source resumes with: a character still owed by an ended text frame counts as the
// current one (the 0 that stands for the end of that text is not a character of the source).
int TakeCurrentChar(bool* wasOwed, bool* owedCopy)
{
    *wasOwed = s_resume.pending;
    *owedCopy = s_resume.pending && s_resume.copy;
    if (s_resume.pending) {
        s_resume.pending = false;
        return s_resume.ch;
    }
    return g_Reader.curChar;
}

// Listing and line state for a frame that starts its own lines (file, macro or loop body).
void StartChildLines()
{
    if (AsmListCopyRunning()) {
        if (g_Reader.charListed)
            AsmListCopyTakeBack(1);
        if (AsmLineRingUsed() > 0)
            FlushLine();
    }
    g_Reader.lineOpen = 1;
    g_Reader.column = -1;
    g_Reader.lineStartPending = 0;
}

// ---- frame ends ----------------------------------------------------------------------------------------------------
void EndTextFrame()
{
    const uint32_t ext = HeadExtraOffset();
    const uint32_t readerLine = Get32(ext + kTextReaderLine);
    const uint32_t readerFile = Get32(ext + kTextReaderFile);
    const int column = static_cast<int>(Get32(ext + kTextColumn));
    const int lineOpen = InArea(ext + kTextLineOpen, 1) ? g_Reader.frameArea[ext + kTextLineOpen] : 1;
    const int pending = InArea(ext + kTextPending, 1) ? g_Reader.frameArea[ext + kTextPending] : 0;
    const bool tookBack = InArea(ext + kTextTookBack, 1) && g_Reader.frameArea[ext + kTextTookBack] != 0;
    AsmPopInputFrame();
    // The character that followed the name comes again on the read after this one, as it stood then.
    s_resume.pending = true;
    s_resume.ch = g_Reader.curChar;
    s_resume.copy = tookBack;
    g_Reader.line = readerLine;
    g_Reader.file = readerFile;
    g_Reader.column = column;
    g_Reader.lineOpen = lineOpen;
    g_Reader.lineStartPending = pending;
}

// End of a macro or loop body: closes what it left open (unless cut short by EXITM), pops it and continues the
// resumed source behind the statement that opened the body.
void EndBodyFrame(bool checkNesting)
{
    const uint8_t type = g_Reader.inputFrameType;
    if (checkNesting)
        AsmCheckCondNesting();
    const Record below = ReadRecord(g_Reader.inputFrame);
    AsmPopInputFrame();
    if (AsmFrameCountsLines()) {
        // The invoking line's line end was counted already when the body was opened at it or behind it; when the
        // body was opened before a comment, that line end is still to be read and counts then.
        const uint32_t line = below.curLine + (type != kFrameLoop && (below.lineFlags & kRecLineEndRead) ? 1 : 0);
        g_Reader.line = line;
        g_Reader.file = below.curFile;
        g_Reader.curLine = line;
        if (type == kFrameMacro || type == kFrameLoop)
            g_Reader.curFile = below.curFile;
    }
    // The invoking line resumes with the character it stopped at; when that is its line end, the next character
    // starts a line (the body's last line may have left the line open), so that the listing keeps its lines and
    // records together.
    if (g_Reader.curChar == 10)
        g_Reader.lineOpen = 0;
    if (AsmListCopyRunning()) {
        AsmLineRingRestart();
        AsmLineRingAppend(g_Reader.curChar);
    }
}

// A new pass over a loop body; false (and the frame ended) when the body is empty, so that a huge count over
// nothing costs nothing.
bool RestartPass(const uint8_t* body)
{
    if (body == nullptr || (body[0] == 0 && (g_Reader.inputFrameType == kFrameRepeat || body[1] == 0))) {
        EndBodyFrame(true);
        return false;
    }
    DropLocals(0, g_Reader.localLists.frameBoundary);
    const Record below = ReadRecord(g_Reader.inputFrame);
    if (below.originLine != 0) {
        g_Reader.line = below.originLine;
        g_Reader.file = below.originFile;
    }
    g_Reader.frameData.cursor = body;
    return true;
}

// Argument n of the running macro frame, or null when the frame has no such argument.
const uint8_t* ArgumentText(uint32_t n)
{
    const uint32_t ext = HeadExtraOffset();
    const uint32_t size = HeadExtraSize();
    if (size < 4 || !InArea(ext, size))
        return nullptr;
    const uint32_t count = Get32(ext);
    if (n == 0 || n > count || static_cast<uint64_t>(n) * 4 + 4 > size)
        return nullptr;
    const uint32_t off = Get32(ext + n * 4);
    if (off < ext || off >= ext + size)
        return nullptr;
    if (std::memchr(g_Reader.frameArea + off, 0, ext + size - off) == nullptr)
        return nullptr;
    return g_Reader.frameArea + off;
}

// The FOR value after `value`, or null at the end of the chain.
const uint8_t* NextForValue(const uint8_t* value)
{
    if (value == nullptr || g_StringPool == nullptr)
        return nullptr;
    uint32_t link = 0;
    std::memcpy(&link, value - 4, 4);
    if (link < 4 || link >= kStringPoolSize)
        return nullptr;
    const uint8_t* next = g_StringPool + link;
    // The chain is built forward through the pool; a link that does not lead forward would loop.
    if (reinterpret_cast<uintptr_t>(next) <= reinterpret_cast<uintptr_t>(value))
        return nullptr;
    return next;
}

struct Fetched {
    int c;
    bool plain;  // a character of the running source (counted and listed); otherwise a frame transition
};

int Signed(uint8_t b) { return static_cast<int8_t>(b); }

// The next character at the running frame's cursor, when the cursor stands before neither the end of its text
// nor an argument marker (a 0 byte).
inline bool TakeCursorChar(Fetched& out)
{
    const uint8_t* p = g_Reader.frameData.cursor;
    if (p == nullptr || p[0] == 0)
        return false;
    g_Reader.frameData.cursor = p + 1;
    out = {Signed(p[0]), true};
    return true;
}

// The next character of the text being inserted into a body (a macro argument or a FOR value); at its end the
// insertion is over and the body goes on.
inline bool TakeInsertedChar(Fetched& out)
{
    if (g_Reader.frameAux.text == nullptr)
        return false;
    if (*g_Reader.frameAux.text != 0) {
        out = {Signed(*g_Reader.frameAux.text++), true};
        return true;
    }
    g_Reader.frameAux.text = nullptr;
    return false;
}

// The next character of the running file frame.
inline Fetched FetchFromFile()
{
    const int c = FileFetch(g_Reader.frameData.file, g_Reader.inputFrameType == kFrameCipherFile);
    if (c == -1) {
        // The end is listed and counted once; later reads only repeat it.
        const bool first = !s_eofSeen;
        s_eofSeen = true;
        return {-1, first};
    }
    return {c, true};
}

Fetched Fetch()
{
    Fetched taken{};
    for (;;) {
        switch (g_Reader.inputFrameType) {
        case kFrameFile:
        case kFrameCipherFile:
            return FetchFromFile();
        case kFrameText: {
            if (TakeCursorChar(taken))
                return taken;
            EndTextFrame();
            return {0, false};
        }
        case kFrameMacro:
        case kFrameLoop: {
            if (TakeInsertedChar(taken) || TakeCursorChar(taken))
                return taken;
            const uint8_t* p = g_Reader.frameData.cursor;
            if (p != nullptr && p[1] != 0) {
                g_Reader.frameData.cursor = p + 2;
                g_Reader.frameAux.text = ArgumentText(p[1]);
                continue;
            }
            EndBodyFrame(true);
            return {g_Reader.curChar, false};
        }
        case kFrameRepeat: {
            if (TakeCursorChar(taken))
                return taken;
            if (g_Reader.frameAux.count <= 1 || g_Reader.frameData.cursor == nullptr) {
                EndBodyFrame(true);
                return {g_Reader.curChar, false};
            }
            --g_Reader.frameAux.count;
            if (!RestartPass(g_Reader.frameArea + HeadExtraOffset()))
                return {g_Reader.curChar, false};
            continue;
        }
        case kFrameFor: {
            if (TakeInsertedChar(taken) || TakeCursorChar(taken))
                return taken;
            const uint32_t ext = HeadExtraOffset();
            const uint8_t* p = g_Reader.frameData.cursor;
            if (p != nullptr && p[1] != 0) {
                g_Reader.frameData.cursor = p + 2;
                g_Reader.frameAux.text = GetPtr<const uint8_t*>(ext + kForValue);
                continue;
            }
            const uint8_t* next = p != nullptr ? NextForValue(GetPtr<const uint8_t*>(ext + kForValue)) : nullptr;
            if (next == nullptr) {
                EndBodyFrame(true);
                return {g_Reader.curChar, false};
            }
            PutPtr(ext + kForValue, next);
            if (!RestartPass(GetPtr<const uint8_t*>(ext + kForBody)))
                return {g_Reader.curChar, false};
            continue;
        }
        case kFrameForc: {
            if (TakeCursorChar(taken))
                return taken;
            const uint8_t* p = g_Reader.frameData.cursor;
            if (p != nullptr && p[1] != 0 && g_Reader.frameAux.text != nullptr) {
                g_Reader.frameData.cursor = p + 2;
                return {Signed(*g_Reader.frameAux.text), true};
            }
            if (p == nullptr || g_Reader.frameAux.text == nullptr || *g_Reader.frameAux.text == 0 ||
                *++g_Reader.frameAux.text == 0) {
                EndBodyFrame(true);
                return {g_Reader.curChar, false};
            }
            if (!RestartPass(GetPtr<const uint8_t*>(HeadExtraOffset() + kForcBody)))
                return {g_Reader.curChar, false};
            continue;
        }
        default:
            // Only damage to the reader's own state gets here; the running frame is made an empty file so that
            // the error is reported once and reading ends.
            AsmErrorStop(msg::Inter_Error);
            g_Reader.inputFrameType = kFrameFile;
            g_Reader.frameData = FrameData{};
            g_Reader.frameAux = FrameAux{};
            return {-1, false};
        }
    }
}

void ResetStack()
{
    Put32(0, 0);
    g_Reader.frameRecord = 4;
    g_Reader.inputFrame = kNoFrameRecord;
    g_Reader.inputFrameType = kFrameFile;
    g_Reader.frameData = FrameData{};
    g_Reader.frameAux = FrameAux{};
    MarkBufferEmpty();
    g_Reader.cipherFile = nullptr;
    g_Reader.pushBack.clear();
    s_resume = Resume{};
    s_numberPending = false;
    g_Reader.localLists.frameBoundary = g_Reader.localLists.top[0];
}

bool PopFileFrame()
{
    // Frames that a stopped pass left above its file go first.
    while (!IsFileType(g_Reader.inputFrameType) && g_Reader.inputFrame != kNoFrameRecord)
        AsmPopInputFrame();
    if (g_Reader.inputFrame == kNoFrameRecord)
        return false;
    const uint32_t ext = HeadExtraOffset();
    const Record below = ReadRecord(g_Reader.inputFrame);
    DropLocals(1, g_Reader.localLists.boundary[1]);
    g_Reader.line = Get32(ext + kFileReaderLine);
    g_Reader.file = Get16(ext + kFileReaderFile);
    g_Reader.anonLabelState = Get16(ext + kFileAnonState);
    g_Reader.anonLabelAddress = Get32(ext + kFileAnonAddress);
    g_Reader.localLists.boundary[0] = Get32(ext + kFileBoundary0);
    g_Reader.localLists.boundary[1] = Get32(ext + kFileBoundary1);
    if (g_Reader.lineStartPending || g_Reader.curChar == -1)
        FlushLine();
    const int column = static_cast<int>(Get32(ext + kFileColumn));
    AsmPopInputFrame();
    // The rest of the including statement reports at its own position, and the including source goes on with
    // the line state it had: a line whose first character was read before the push takes its number on the next
    // read (its listing copy is already restarted below, so nothing is flushed for it).
    g_Reader.curLine = below.curLine;
    g_Reader.curFile = below.curFile;
    g_Reader.lineOpen = (below.lineFlags & 1) != 0;
    g_Reader.lineStartPending = 0;
    s_numberPending = (below.lineFlags & 2) != 0;
    g_Reader.column = column;
    if (AsmListCopyRunning()) {
        AsmLineRingRestart();
        AsmLineRingAppend(g_Reader.curChar);
    }
    return true;
}

}  // namespace rdr

using namespace rdr;

// ---- reading -----------------------------------------------------------------------------------------------------

namespace {

// Every read that is not the plain case of AsmReadChar: given-back characters, line starts, line ends, frame
// transitions, buffer refills and the listing copy.
void ReadCharSlow()
{
    if (!g_Reader.pushBack.empty()) {
        g_Reader.curChar = g_Reader.pushBack.back();
        g_Reader.pushBack.pop_back();
        g_Reader.charListed = false;
        return;
    }
    if (s_resume.pending) {
        s_resume.pending = false;
        g_Reader.curChar = s_resume.ch;
        g_Reader.charListed = false;
        if (s_resume.copy && AsmListCopyRunning())
            AsmLineRingAppend(g_Reader.curChar);
        return;
    }
    if (g_Reader.lineStartPending || s_numberPending) {
        if (g_Reader.lineStartPending)
            FlushLine();
        s_numberPending = false;
        g_Reader.column = 1;
        g_Reader.curLine = g_Reader.line;
        g_Reader.curFile = g_Reader.file;
    } else {
        ++g_Reader.column;
    }
    g_Reader.charListed = false;
    // A file frame, the usual case, is read here without the walk over the frame types.
    const Fetched f = IsFileType(g_Reader.inputFrameType) ? FetchFromFile() : Fetch();
    if (f.plain) {
        if (AsmListCopyRunning())
            AsmLineRingAppend(f.c);
        if (!g_Reader.lineOpen) {
            g_Reader.lineOpen = 1;
            g_Reader.lineStartPending = 1;
        }
        if (f.c == 10) {
            g_Reader.lineOpen = 0;
            if (AsmFrameCountsLines())
                ++g_Reader.line;
        }
    }
    if (g_Listing.state == 3 && (f.c == 10 || f.c == -1))
        g_Listing.state = 2;
    g_Reader.curChar = f.c;
}

}  // namespace

constinit const std::array<bool, 256> k_ReaderPlainByte = BuildPlainBytes();

void AsmListSettleSlow()
{
    const uint32_t from = g_Reader.listFrom;
    g_Reader.listFrom = kNoListPending;
    const uint32_t to = g_Reader.fileBufferPos;
    if (from >= to || to > kFileBufferSize)
        return;
    // The bytes were read while the copy ran; a directive on the line may have switched the listing since. The
    // listing's state comes back however the copy ends.
    struct RunningCopy {
        int state = g_Listing.state;
        RunningCopy() { g_Listing.state = 2; }
        ~RunningCopy() { g_Listing.state = state; }
    } running;
    AsmListCopyPlain(g_Reader.fileBuffer + from, to - from);
}

namespace {

// The last read was a line end that ReadFileLineEdge took in the plain case: the next read may be the start of a
// line that it takes too. Likewise, the last read was the first byte of a line that it took: the next read may be
// the second. The edge reads follow one another only from a line end read in the plain case, so that a reader
// kept out of the plain case reads every byte through ReadCharSlow.
bool s_plainLineEnd = false;
bool s_lineStartRead = false;

// The steps of the edge reads. A line's start, made at its second read: the flush of the line before and the new
// line's position.
[[gnu::always_inline]] inline void StartBufferedLine()
{
    FlushLine();
    g_Reader.column = 1;
    g_Reader.curLine = g_Reader.line;
    g_Reader.curFile = g_Reader.file;
}
// Takes the byte at the read position as character c, with its listing copy.
[[gnu::always_inline]] inline void TakeBufferedByte(int c)
{
    g_Reader.charListed = false;
    ++g_Reader.fileBufferPos;
    if (AsmListCopyRunning())
        AsmLineRingAppend(c);
}
// After the LF of a line was taken: the line is counted and the LF is current.
[[gnu::always_inline]] inline void EndBufferedLine()
{
    if (AsmFrameCountsLines())
        ++g_Reader.line;
    if (g_Listing.state == 3)
        g_Listing.state = 2;
    g_Reader.curChar = 10;
    s_plainLineEnd = true;
}

// The reads around each line end of a buffered source file, which the plain case leaves to the slow read: the LF
// that ends an open line, the plain byte that starts the next line, and the LF of an empty line. Each does what
// ReadCharSlow does for it, without the steps that cannot apply (nothing given back or owed, a file frame reading
// its own buffer, a byte known to be neither CR nor 0xFF). False, with nothing read, for any other read.
bool ReadFileLineEdge()
{
    const bool afterPlainLineEnd = s_plainLineEnd;
    const bool afterLineStart = s_lineStartRead;
    if (g_Reader.fileBufferPos >= kFileBufferSize)
        return false;  // the buffer's refill, a read for ReadCharSlow; the edge reads go on behind it
    s_plainLineEnd = false;
    s_lineStartRead = false;
    const uint8_t b = g_Reader.fileBuffer[g_Reader.fileBufferPos];
    if (g_Reader.plainRun) {
        // Inside an open line, with all that the plain case asks: only the line end is left to here.
        if (b != '\n')
            return false;
        ++g_Reader.column;
        TakeBufferedByte(10);
        g_Reader.lineOpen = 0;
        g_Reader.plainRun = false;
        EndBufferedLine();
        return true;
    }
    if (!NothingOwed() || !IsFileType(g_Reader.inputFrameType) || s_bufferFile == nullptr ||
        s_bufferFile != g_Reader.frameData.file)
        return false;
    if (g_Reader.lineOpen) {
        // The second byte of a line, a plain one: the line's start (the flush of the line before) comes first, then
        // the byte is read as in the plain case. The flush takes text out of the listing and leaves the reader as it
        // is, so the reads after this one take the plain case, as AsmPlainRunAtLineStart has them do.
        if (!afterLineStart || !g_Reader.lineStartPending || !k_ReaderPlainByte[b])
            return false;
        StartBufferedLine();
        TakeBufferedByte(static_cast<int8_t>(b));
        g_Reader.curChar = static_cast<int8_t>(b);
        g_Reader.plainRun = true;
        return true;
    }
    if (!afterPlainLineEnd || (b != '\n' && !k_ReaderPlainByte[b]))
        return false;
    // A line's first byte, an LF or a plain byte. The start of the line before, when it is still owed (that line
    // was empty), is made first, as for any line start.
    if (g_Reader.lineStartPending)
        StartBufferedLine();
    else
        ++g_Reader.column;
    if (b == '\n') {
        // An empty line: it opens and ends on this one byte; the line after it owes the flush of this one.
        TakeBufferedByte(10);
        g_Reader.lineStartPending = 1;
        EndBufferedLine();
        return true;
    }
    // Any other line: the line opens, and its start (the flush of the line before) is made on the read after this
    // one, once the statement that this byte ends has been carried out.
    TakeBufferedByte(static_cast<int8_t>(b));
    g_Reader.lineOpen = 1;
    g_Reader.lineStartPending = 1;
    g_Reader.curChar = static_cast<int8_t>(b);
    s_lineStartRead = true;
    return true;
}

// The LF that ends a line whose plain bytes were read with their listing copy owed, the usual end of a source line
// while the listing runs. The owed bytes and the LF go into the copy in one step when together they fit in the
// line's room and in the ring without wrapping: then the copy of the owed bytes and the LF's own copy, one after
// the other, would have put the same bytes at the same place, with the line's count back at 0. False, with
// nothing read or copied, otherwise.
bool ReadLineEndWithOwedCopy()
{
    constexpr uint32_t kRing = static_cast<uint32_t>(kLineRingSize);
    const uint32_t from = g_Reader.listFrom;
    const uint32_t pos = g_Reader.fileBufferPos;
    if (!g_Reader.plainRun || from >= pos || pos >= kFileBufferSize || g_Reader.fileBuffer[pos] != '\n' ||
        !AsmListCopyRunning())
        return false;
    const uint32_t n = pos + 1 - from;
    const uint32_t read = g_Listing.ringRead % kRing;
    const uint32_t write = g_Listing.ringWrite % kRing;
    const uint32_t used = (write + kRing - read) % kRing;
    if (g_ListRingLineLength + n > kListLineMax || used + n >= kRing || write + n > kRing)
        return false;
    // A line of up to 64 bytes, the usual source line, goes as two overlapping halves instead of a call.
    uint8_t* to = g_LineRing + write;
    const uint8_t* bytes = g_Reader.fileBuffer + from;
    if (n > 32 && n <= 64) {
        AsmCopyFewBytes(to, bytes, 32);
        AsmCopyFewBytes(to + n - 32, bytes + n - 32, 32);
    } else {
        AsmCopyFewBytes(to, bytes, n);
    }
    g_Listing.ringWrite = (write + n) % kRing;
    g_ListRingLineLength = 0;
    g_Reader.listFrom = kNoListPending;
    g_Reader.charListed = true;
    // The rest is the plain line end of ReadFileLineEdge.
    g_Reader.fileBufferPos = pos + 1;
    ++g_Reader.column;
    g_Reader.lineOpen = 0;
    g_Reader.plainRun = false;
    s_lineStartRead = false;
    EndBufferedLine();
    return true;
}

}  // namespace

void AsmReadCharSlow()
{
    if (ReadLineEndWithOwedCopy())
        return;
    AsmListSettle();
    if (ReadFileLineEdge())
        return;
    ReadCharSlow();
    UpdatePlainRun();
}

const uint8_t* AsmPlainRunAtLineStart(const uint8_t** end)
{
    // The slow read's line start as it would make it: the owed listing copy, the flush, the position of the new
    // line. The column is that of the line's first character: the plain read that follows counts its second.
    if (!g_Reader.lineStartPending || !g_Reader.lineOpen || !NothingOwed() || !IsFileType(g_Reader.inputFrameType) ||
        s_bufferFile == nullptr || s_bufferFile != g_Reader.frameData.file || g_Reader.fileBufferPos >= kFileBufferSize)
        return nullptr;
    AsmListSettle();
    FlushLine();
    g_Reader.column = 0;
    g_Reader.curLine = g_Reader.line;
    g_Reader.curFile = g_Reader.file;
    // What the plain case asks of the reader's state was checked above, the line state aside, which is now that of
    // an open line; the flush takes text out of the listing and leaves the reader as it is.
    g_Reader.plainRun = true;
    *end = g_Reader.fileBuffer + kFileBufferSize;
    return g_Reader.fileBuffer + g_Reader.fileBufferPos;
}

const uint8_t* AsmPeekBuffered(const uint8_t** end)
{
    if (!g_Reader.pushBack.empty() || s_resume.pending || g_Reader.inputFrameType != kFrameFile ||
        s_bufferFile == nullptr || s_bufferFile != g_Reader.frameData.file || g_Reader.fileBufferPos >= kFileBufferSize)
        return nullptr;
    *end = g_Reader.fileBuffer + kFileBufferSize;
    return g_Reader.fileBuffer + g_Reader.fileBufferPos;
}

void AsmPushBackText(const char* text, int terminator)
{
    AsmEndPlainRun();
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    g_Reader.pushBack.reserve(g_Reader.pushBack.size() + n + 2);
    g_Reader.pushBack.push_back(g_Reader.curChar);
    g_Reader.pushBack.push_back(terminator != 0 ? static_cast<int8_t>(terminator) : ' ');
    for (size_t i = n; i-- > 0;)
        g_Reader.pushBack.push_back(static_cast<int8_t>(text[i]));
    g_Reader.curChar = ' ';
}

void AsmPushBackChar(int c)
{
    AsmPushBackText("", c);
}

// ---- frames ----------------------------------------------------------------------------------------------------

bool AsmPushOrPopFileFrame(int enciphered, FILE* file)
{
    AsmEndPlainRun();
    if (file == nullptr)
        return PopFileFrame();
    PushPlan plan;
    if (!PlanPush(kFileLevelSize, msg::Over_Stack, &plan))
        return false;
    const uint32_t ext = plan.extraOffset;
    Put32(ext + kFileReaderLine, g_Reader.line);
    Put16(ext + kFileReaderFile, static_cast<uint16_t>(g_Reader.file));
    Put16(ext + kFileAnonState, g_Reader.anonLabelState);
    Put32(ext + kFileAnonAddress, g_Reader.anonLabelAddress);
    Put32(ext + kFileBoundary0, g_Reader.localLists.boundary[0]);
    Put32(ext + kFileBoundary1, g_Reader.localLists.boundary[1]);
    Put32(ext + kFileColumn, static_cast<uint32_t>(g_Reader.column));
    const uint8_t lineFlags = static_cast<uint8_t>((g_Reader.lineOpen ? 1 : 0) | (g_Reader.lineStartPending ? 2 : 0));
    g_Reader.anonLabelState = 0;
    g_Reader.anonLabelAddress = 0;
    g_Reader.localLists.boundary[0] = g_Reader.localLists.top[0];
    g_Reader.localLists.boundary[1] = g_Reader.localLists.top[1];

    bool owed = false, owedCopy = false;
    const int cur = TakeCurrentChar(&owed, &owedCopy);
    StartChildLines();
    FrameData data;
    data.file = file;
    CommitPush(plan, enciphered ? kFrameCipherFile : kFrameFile, data, FrameAux{}, cur, lineFlags);
    s_numberPending = false;
    // Both files share the one buffer: the suspended one gives back what it has not delivered yet.
    GiveBackBuffer();
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
    return true;
}

bool AsmPushTextFrame(int n, const char* text)
{
    AsmEndPlainRun();
    if (text == nullptr)
        return false;
    PushPlan plan;
    if (!PlanPush(kTextStateSize, msg::Over_TextEqu, &plan))
        return false;
    bool owed = false, owedCopy = false;
    const int cur = TakeCurrentChar(&owed, &owedCopy);
    // The copy loses the name and the character after it; the text goes in as it is read and the character
    // after the name goes back in when it comes again. A text that replaces no name (n = -1) leaves the copy as it
    // is.
    bool tookBack = owedCopy;
    if (AsmListCopyRunning() && n != -1) {
        const uint32_t name = n > 0 ? static_cast<uint32_t>(n) : 0;
        const uint32_t current = (!owed && g_Reader.charListed) ? 1 : 0;
        if (name + current > 0)
            AsmListCopyTakeBack(name + current);
        tookBack = tookBack || current != 0;
    }
    const uint32_t ext = plan.extraOffset;
    Put32(ext + kTextReaderLine, g_Reader.line);
    Put32(ext + kTextReaderFile, g_Reader.file);
    Put32(ext + kTextColumn, static_cast<uint32_t>(g_Reader.column));
    g_Reader.frameArea[ext + kTextLineOpen] = static_cast<uint8_t>(g_Reader.lineOpen != 0);
    g_Reader.frameArea[ext + kTextPending] = static_cast<uint8_t>(g_Reader.lineStartPending != 0);
    g_Reader.frameArea[ext + kTextTookBack] = static_cast<uint8_t>(tookBack);
    g_Reader.frameArea[ext + kTextTookBack + 1] = 0;
    // A text continues the line it stands in.
    g_Reader.lineOpen = 1;
    g_Reader.lineStartPending = 0;
    FrameData data;
    data.cursor = reinterpret_cast<const uint8_t*>(text);
    CommitPush(plan, kFrameText, data, FrameAux{}, cur);
    return true;
}

bool AsmPushInputFrame(int type, const uint8_t* data, FrameAux aux, uint32_t extraSize)
{
    AsmEndPlainRun();
    if (type == kFrameText)
        return AsmPushTextFrame(-1, reinterpret_cast<const char*>(data));
    if (type < kFrameMacro || type > kFrameForc) {
        AsmErrorStop(msg::Inter_Error);
        return false;
    }
    if (data == nullptr)
        return false;
    // Nothing to repeat: no frame.
    if ((type == kFrameRepeat && aux.count == 0) || (type == kFrameFor && aux.text == nullptr) ||
        (type == kFrameForc && (aux.text == nullptr || aux.text[0] == 0)))
        return true;

    uint32_t size = 0;
    switch (type) {
    case kFrameMacro:
    case kFrameLoop:
        size = extraSize;
        break;
    case kFrameRepeat: {
        // The body is copied behind the record, up to and including the zero that ends a pass.
        const uint32_t start = NextRecordOffset() + RecordSize(g_Reader.inputFrameType);
        const uint32_t limit = std::min(g_Reader.frameAreaLimit, kFrameAreaSize);
        const uint32_t room = limit > start + 4 ? limit - start - 4 : 0;
        const void* end = std::memchr(data, 0, room);
        if (end == nullptr) {
            AsmFatal(msg::Over_Buf2);
            return false;
        }
        size = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - data) + 1;
        break;
    }
    case kFrameFor:
        size = kForStateSize;
        break;
    case kFrameForc:
        size = kForcStateSize;
        break;
    }
    PushPlan plan;
    if (!PlanPush(size, msg::Over_Buf2, &plan))
        return false;

    FrameData frameData;
    FrameAux frameAux = aux;
    const uint32_t ext = plan.extraOffset;
    switch (type) {
    case kFrameMacro:
    case kFrameLoop:
        frameData.cursor = data;
        frameAux = FrameAux{};
        break;
    case kFrameRepeat:
        std::memcpy(g_Reader.frameArea + ext, data, size);
        frameData.cursor = g_Reader.frameArea + ext;
        frameAux.text = nullptr;
        break;
    case kFrameFor:
        PutPtr(ext + kForValue, aux.text);
        PutPtr(ext + kForBody, data);
        frameData.cursor = data;
        frameAux = FrameAux{};
        break;
    case kFrameForc:
        PutPtr(ext + kForcBody, data);
        frameData.cursor = data;
        frameAux.count = 0;
        break;
    }
    bool owed = false, owedCopy = false;
    const int cur = TakeCurrentChar(&owed, &owedCopy);
    // Whether the invoking line's end was read already: the body can be opened right at it, behind it, or before a
    // comment that still stands on the line.
    const uint8_t lineFlags = g_Reader.line != g_Reader.curLine ? kRecLineEndRead : 0;
    StartChildLines();
    CommitPush(plan, static_cast<uint8_t>(type), frameData, frameAux, cur, lineFlags);
    return true;
}

bool AsmPushLoopFrame(const uint8_t* text)
{
    return AsmPushInputFrame(kFrameLoop, text, FrameAux{}, 0);
}

void AsmPopInputFrame()
{
    AsmEndPlainRun();
    if (g_Reader.inputFrame == kNoFrameRecord)
        return;
    const uint8_t type = g_Reader.inputFrameType;
    if (IsFileType(type)) {
        MarkBufferEmpty();
        g_Reader.cipherFile = nullptr;
    }
    if (IsFileType(type) || IsBodyType(type))
        DropLocals(0, g_Reader.localLists.frameBoundary);
    const Record r = ReadRecord(g_Reader.inputFrame);
    g_Reader.localLists.frameBoundary = r.boundary;
    g_Reader.inputFrameType = r.type;
    g_Reader.frameData = r.data;
    g_Reader.frameAux = IsBodyType(r.type) ? r.aux : FrameAux{};
    g_Reader.curChar = r.savedChar;
    g_Reader.frameRecord = g_Reader.inputFrame;
    g_Reader.inputFrame = r.prev;
}

bool AsmPopMacroFrame()
{
    AsmEndPlainRun();
    if (!IsBodyType(g_Reader.inputFrameType) || g_Reader.inputFrame == kNoFrameRecord)
        return false;
    if (AsmListCopyRunning())
        FlushLine();
    EndBodyFrame(false);
    return true;
}

bool AsmBeginTextSource(FILE* file, uint32_t line)
{
    AsmEndPlainRun();
    if (file == nullptr)
        return false;
    ResetStack();
    g_Listing.state = 0;
    g_Reader.pendingOriginLine = line;
    g_Reader.pendingOriginFile = g_Reader.curFile;
    const bool pushed = AsmPushOrPopFileFrame(0, file);
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
    g_Reader.curChar = ' ';
    return pushed;
}

uint32_t AsmFrameExtraOffset()
{
    return NextRecordOffset() + RecordSize(g_Reader.inputFrameType);
}

uint32_t AsmFrameExtraRoom()
{
    const uint32_t start = AsmFrameExtraOffset();
    const uint32_t limit = std::min(g_Reader.frameAreaLimit, kFrameAreaSize);
    return limit > start + 4 ? limit - start - 4 : 0;
}

bool AsmStoreFrameArguments(const char* const* args, uint32_t count, uint32_t* extraSize)
{
    const uint32_t base = AsmFrameExtraOffset();
    const uint32_t room = AsmFrameExtraRoom();
    uint64_t need = 4 + static_cast<uint64_t>(count) * 4;
    for (uint32_t i = 0; i < count; ++i)
        need += (args != nullptr && args[i] != nullptr ? std::strlen(args[i]) : 0) + 1;
    if (need > room || need > 0xFFFF) {
        AsmFatal(msg::Over_Buf2);
        return false;
    }
    Put32(base, count);
    uint32_t text = base + 4 + count * 4;
    for (uint32_t i = 0; i < count; ++i) {
        const char* a = args != nullptr && args[i] != nullptr ? args[i] : "";
        const size_t len = std::strlen(a);
        Put32(base + 4 + i * 4, text);
        std::memcpy(g_Reader.frameArea + text, a, len + 1);
        text += static_cast<uint32_t>(len + 1);
    }
    if (extraSize != nullptr)
        *extraSize = static_cast<uint32_t>(need);
    return true;
}

bool AsmFrameCountsLines()
{
    // Asked at every line end. No record (kNoFrameRecord) lies beyond the area as well, so one check covers both.
    static_assert(static_cast<uint64_t>(kNoFrameRecord) + kRecOriginLine + 4 > kFrameAreaSize);
    const uint64_t off = static_cast<uint64_t>(g_Reader.inputFrame) + kRecOriginLine;
    if (off + 4 > kFrameAreaSize)
        return false;
    uint32_t origin = 0;
    std::memcpy(&origin, g_Reader.frameArea + off, sizeof origin);
    return origin != 0;
}

// ---- lifecycle -------------------------------------------------------------------------------------------------

void AsmFreeLocalSymbolLists()
{
    g_Reader.localLists = LocalLists{};
}

void AsmResetInputState()
{
    AsmEndPlainRun();
    g_Listing.recordCount = 0;
    g_Reader.frameAreaLimit = kFrameAreaSize;
    ResetStack();
    g_Reader.lineStartPending = 0;
    g_Reader.lineOpen = 0;
    g_Reader.column = 0;
    g_Reader.line = 0;
    g_Reader.file = 0;
    g_Reader.pendingOriginLine = 0;
    g_Reader.pendingOriginFile = 0;
    g_Reader.anonLabelState = 0;
    g_Reader.anonLabelAddress = 0;
    AsmLineRingReset();
    g_Reader.charListed = false;
    if (g_ReaderHooks.resetLists != nullptr)
        g_ReaderHooks.resetLists();
    AsmFreeLocalSymbolLists();
}
