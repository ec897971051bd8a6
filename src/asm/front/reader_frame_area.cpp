// The frame area's words and records: every access to g_Reader.frameArea is checked against the area's end.
#include <cstring>

#include "asm/front/reader_internal.h"

namespace rdr {

bool InArea(uint32_t offset, uint32_t size)
{
    return offset <= kFrameAreaSize && size <= kFrameAreaSize - offset;
}

uint16_t Get16(uint32_t off)
{
    uint16_t v = 0;
    if (InArea(off, 2))
        std::memcpy(&v, g_Reader.frameArea + off, 2);
    return v;
}
uint32_t Get32(uint32_t off)
{
    uint32_t v = 0;
    if (InArea(off, 4))
        std::memcpy(&v, g_Reader.frameArea + off, 4);
    return v;
}
void Put16(uint32_t off, uint16_t v)
{
    if (InArea(off, 2))
        std::memcpy(g_Reader.frameArea + off, &v, 2);
}
void Put32(uint32_t off, uint32_t v)
{
    if (InArea(off, 4))
        std::memcpy(g_Reader.frameArea + off, &v, 4);
}

uint32_t RecordSize(uint8_t suspendedType)
{
    return kFrameRecordSize + (IsBodyType(suspendedType) ? kFrameAuxSize : 0);
}

Record ReadRecord(uint32_t off)
{
    Record r;
    if (off == kNoFrameRecord || !InArea(off, kFrameRecordSize))
        return r;
    r.prev = Get16(off + kRecPrev);
    r.extra = Get16(off + kRecExtra);
    r.type = g_Reader.frameArea[off + kRecType];
    r.lineFlags = g_Reader.frameArea[off + kRecLineFlags];
    r.savedChar = static_cast<int16_t>(Get16(off + kRecChar));
    if (IsFileType(r.type))
        r.data.file = GetPtr<FILE*>(off + kRecData);
    else
        r.data.cursor = GetPtr<const uint8_t*>(off + kRecData);
    r.originLine = Get32(off + kRecOriginLine);
    r.originFile = Get16(off + kRecOriginFile);
    r.curLine = Get32(off + kRecCurLine);
    r.curFile = Get16(off + kRecCurFile);
    r.boundary = Get32(off + kRecBoundary);
    if (IsBodyType(r.type)) {
        if (r.type == kFrameRepeat) {
            uint64_t count = 0;
            if (InArea(off + kRecAux, 8))
                std::memcpy(&count, g_Reader.frameArea + off + kRecAux, 8);
            r.aux.count = static_cast<uint32_t>(count);
        } else {
            r.aux.text = GetPtr<const uint8_t*>(off + kRecAux);
        }
    }
    return r;
}

void WriteRecord(uint32_t off, const Record& r)
{
    // Pushes check the room first; a record that would not fit is never written past the area.
    if (!InArea(off, kFrameRecordSize))
        return;
    Put16(off + kRecPrev, static_cast<uint16_t>(r.prev));
    Put16(off + kRecExtra, static_cast<uint16_t>(r.extra));
    g_Reader.frameArea[off + kRecType] = r.type;
    g_Reader.frameArea[off + kRecLineFlags] = r.lineFlags;
    Put16(off + kRecChar, static_cast<uint16_t>(static_cast<int16_t>(r.savedChar)));
    if (IsFileType(r.type))
        PutPtr(off + kRecData, r.data.file);
    else
        PutPtr(off + kRecData, r.data.cursor);
    Put32(off + kRecOriginLine, r.originLine);
    Put16(off + kRecOriginFile, static_cast<uint16_t>(r.originFile));
    Put32(off + kRecCurLine, r.curLine);
    Put16(off + kRecCurFile, static_cast<uint16_t>(r.curFile));
    Put32(off + kRecBoundary, r.boundary);
    if (IsBodyType(r.type)) {
        if (r.type == kFrameRepeat) {
            const uint64_t count = r.aux.count;
            std::memcpy(g_Reader.frameArea + off + kRecAux, &count, 8);
        } else {
            PutPtr(off + kRecAux, r.aux.text);
        }
    }
}

// Offset of what the running frame's push placed behind the record below it.
uint32_t HeadExtraOffset()
{
    if (g_Reader.inputFrame == kNoFrameRecord || !InArea(g_Reader.inputFrame, kFrameRecordSize))
        return kFrameAreaSize;
    return g_Reader.inputFrame + RecordSize(g_Reader.frameArea[g_Reader.inputFrame + kRecType]);
}
uint32_t HeadExtraSize()
{
    if (g_Reader.inputFrame == kNoFrameRecord)
        return 0;
    return Get16(g_Reader.inputFrame + kRecExtra);
}

// The bottom entry (0) of the running context's conditional-nesting entries.
uint32_t CondBottom()
{
    if (g_Reader.inputFrame == kNoFrameRecord)
        return 0;
    return HeadExtraOffset() + HeadExtraSize();
}

}  // namespace rdr
