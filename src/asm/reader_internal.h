// What the reader's files share (reader.cpp, reader_buffer.cpp, reader_conditions.cpp): the words of the frame
// area, the bottom of the running context's conditional-nesting entries, and the buffer of the file frames.
#pragma once

#include <cstdint>
#include <cstdio>

namespace rdr {

// ---- the frame area ------------------------------------------------------------------------------------------------
// Little-endian words at an offset of g_Reader.frameArea (the offset is checked by the caller).
uint32_t Get32(uint32_t off);
void Put32(uint32_t off, uint32_t v);
// The bottom entry (0) of the running context's conditional-nesting entries.
uint32_t CondBottom();

// ---- the file buffer (reader_buffer.cpp) ---------------------------------------------------------------------------
// g_Reader.fileBuffer serves every file frame: it holds the bytes of s_bufferFile (null when it is empty).
extern FILE* s_bufferFile;
// The end of the buffered file has been delivered once.
extern bool s_eofSeen;
void MarkBufferEmpty();
// Moves the buffered file back by the bytes it has not delivered yet, so that another file can use the buffer.
void GiveBackBuffer();
// One character of a file frame; -1 at its end, and on every read after it. A CR LF pair reads as one line end.
int FileFetch(FILE* file, bool enciphered);

}  // namespace rdr
