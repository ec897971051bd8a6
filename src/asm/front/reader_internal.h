// What the reader's files share (reader.cpp, reader_frame_area.cpp, reader_buffer.cpp, reader_conditions.cpp):
// the layout of the frame records and their access in the frame area, the bottom of the running context's
// conditional-nesting entries, and the buffer of the file frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/front/reader.h"

namespace rdr {

// ---- record layout -----------------------------------------------------------------------------------------------
// Records live in g_Reader.frameArea and are read and written field by field, so nothing depends on alignment.
//   0  u16 previous suspended record (kNoFrameRecord: none)
//   2  u16 bytes placed behind the record (arguments, body copy, saved file or text state)
//   4  u8  type of the suspended frame
//   5  u8  line state of a source suspended by a file push (bit 0 line open, bit 1 line start pending); by a body
//          push, bit 2: the invoking line's end was read
//   6  i16 its current character
//   8  ptr its data pointer (FILE* or cursor)
//  16  u32 origin line of the child (0: the child does not count lines)
//  20  u32 g_Reader.curLine at the push (the position of the statement that opened the child)
//  24  u16 origin file of the child
//  26  u16 g_Reader.curFile at the push
//  28  u32 where the suspended frame's LOCAL names begin
//  32  ptr/u64 auxiliary word, only when the suspended frame is a macro or loop body
constexpr uint32_t kRecPrev = 0;
constexpr uint32_t kRecExtra = 2;
constexpr uint32_t kRecType = 4;
constexpr uint32_t kRecLineFlags = 5;
constexpr uint8_t kRecLineEndRead = 4;
constexpr uint32_t kRecChar = 6;
constexpr uint32_t kRecData = 8;
constexpr uint32_t kRecOriginLine = 16;
constexpr uint32_t kRecCurLine = 20;
constexpr uint32_t kRecOriginFile = 24;
constexpr uint32_t kRecCurFile = 26;
constexpr uint32_t kRecBoundary = 28;
constexpr uint32_t kRecAux = 32;
static_assert(kRecAux == kFrameRecordSize);

// Saved state of the suspended file, behind the record of a file push.
constexpr uint32_t kFileReaderLine = 0;
constexpr uint32_t kFileReaderFile = 4;
constexpr uint32_t kFileAnonState = 6;
constexpr uint32_t kFileAnonAddress = 8;
constexpr uint32_t kFileBoundary0 = 12;
constexpr uint32_t kFileBoundary1 = 16;
constexpr uint32_t kFileColumn = 20;
constexpr uint32_t kFileLevelSize = 24;

// Line state of the suspended source, behind the record of a text push: a text continues the line it stands in.
constexpr uint32_t kTextReaderLine = 0;
constexpr uint32_t kTextReaderFile = 4;
constexpr uint32_t kTextColumn = 8;
constexpr uint32_t kTextLineOpen = 12;
constexpr uint32_t kTextPending = 13;
constexpr uint32_t kTextTookBack = 14;
constexpr uint32_t kTextStateSize = 16;

// FOR: the current value and the body start; FORC: the body start.
constexpr uint32_t kForValue = 0;
constexpr uint32_t kForBody = 8;
constexpr uint32_t kForStateSize = 16;
constexpr uint32_t kForcBody = 0;
constexpr uint32_t kForcStateSize = 8;

struct Record {
    uint32_t prev = kNoFrameRecord;
    uint32_t extra = 0;
    uint8_t type = 0;
    uint8_t lineFlags = 0;
    int savedChar = 0;
    FrameData data;
    uint32_t originLine = 0;
    uint32_t originFile = 0;
    uint32_t curLine = 0;
    uint32_t curFile = 0;
    uint32_t boundary = 0;
    FrameAux aux;
};

inline bool IsFileType(uint8_t type) { return type == kFrameFile || type == kFrameCipherFile; }
inline bool IsBodyType(uint8_t type) { return type >= kFrameMacro && type <= kFrameForc; }

// ---- the frame area (reader_frame_area.cpp) ------------------------------------------------------------------------
// Whether `size` bytes at `offset` lie inside g_Reader.frameArea.
bool InArea(uint32_t offset, uint32_t size);
// Native-endian words and pointers at an offset of g_Reader.frameArea; outside the area a read gives 0 and a
// write does nothing.
uint16_t Get16(uint32_t off);
uint32_t Get32(uint32_t off);
void Put16(uint32_t off, uint16_t v);
void Put32(uint32_t off, uint32_t v);
template <class T>
T GetPtr(uint32_t off)
{
    T v = nullptr;
    if (InArea(off, sizeof v))
        std::memcpy(&v, g_Reader.frameArea + off, sizeof v);
    return v;
}
template <class T>
void PutPtr(uint32_t off, T v)
{
    if (InArea(off, sizeof v))
        std::memcpy(g_Reader.frameArea + off, &v, sizeof v);
}
// The size of the record that suspends a frame of type `suspendedType` (body frames keep their auxiliary word).
uint32_t RecordSize(uint8_t suspendedType);
// The record at `off`; an empty record for kNoFrameRecord or an offset outside the area.
Record ReadRecord(uint32_t off);
void WriteRecord(uint32_t off, const Record& r);
// Offset and size of what the running frame's push placed behind the record below it.
uint32_t HeadExtraOffset();
uint32_t HeadExtraSize();
// The bottom entry (0) of the running context's conditional-nesting entries.
uint32_t CondBottom();

// ---- reading (reader.cpp) ------------------------------------------------------------------------------------------
// Nothing is given back and no character or line number is owed: the next read takes the running frame's input.
bool NothingOwed();
// The flush of the finished line at a line start: the listing takes it, and the copy of the new line is counted.
void FlushLine();

// ---- the file buffer (reader_buffer.cpp) ---------------------------------------------------------------------------
// g_Reader.fileBuffer serves every file frame: it holds the bytes of s_bufferFile (null when it is empty).
extern FILE* s_bufferFile;
// The end of the buffered file has been delivered once.
extern bool s_eofSeen;
void MarkBufferEmpty();
// Moves the buffered file back by the bytes it has not delivered yet, so that another file can use the buffer.
void GiveBackBuffer();
// FileFetch's general case: a refill, a file change, 0xFF (a blank, or the end) or a CR.
int FileFetchSlow(FILE* file, bool enciphered);
// One character of a file frame; -1 at its end, and on every read after it. A CR LF pair reads as one line end.
// The byte of the loaded buffer that is neither 0xFF nor a CR is taken here: every line end and line start of a
// file comes this way.
inline int FileFetch(FILE* file, bool enciphered)
{
    if (file != nullptr && s_bufferFile == file && g_Reader.fileBufferPos < kFileBufferSize) {
        const uint8_t b = g_Reader.fileBuffer[g_Reader.fileBufferPos];
        if (b != 0xFF && b != '\r') {
            ++g_Reader.fileBufferPos;
            return b == '\n' ? 10 : static_cast<int8_t>(b);
        }
    }
    return FileFetchSlow(file, enciphered);
}

}  // namespace rdr
