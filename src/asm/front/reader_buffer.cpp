#include "asm/front/reader.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include "asm/front/reader_internal.h"
#include "asm/base/scr_format.h"

namespace rdr {

FILE* s_bufferFile = nullptr;
bool s_eofSeen = false;

namespace {

constexpr uint32_t kProtectedBodyOffset = static_cast<uint32_t>(kScrHeaderSize);

}  // namespace

void MarkBufferEmpty()
{
    AsmEndPlainRun();
    g_Reader.fileBufferPos = kFileBufferSize;
    g_Reader.fileBufferCount = kFileBufferSize;
    s_bufferFile = nullptr;
    s_eofSeen = false;
}

// Moves the buffered file back by the bytes it has not delivered yet, so that another file can use the buffer.
void GiveBackBuffer()
{
    if (s_bufferFile != nullptr && g_Reader.fileBufferPos < g_Reader.fileBufferCount)
        fseeko(s_bufferFile, -static_cast<off_t>(g_Reader.fileBufferCount - g_Reader.fileBufferPos), SEEK_CUR);
    MarkBufferEmpty();
}

namespace {

uint32_t LoadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Fills the buffer from a protected file, deciphered by file offset. A file whose key words cannot be read gives
// nothing, which reads as its end.
size_t FillProtected(FILE* file)
{
    if (file != g_Reader.cipherFile) {
        const off_t here = ftello(file);
        if (here < 0)
            return 0;
        uint8_t words[8 + kScrKeySize];
        const bool ok = fseeko(file, kScrWordsOffset, SEEK_SET) == 0 &&
                        fread(words, 1, sizeof words, file) == sizeof words;
        fseeko(file, here, SEEK_SET);
        if (!ok)
            return 0;
        const ScrKey key = ScrKeyFromWords(words + 8, LoadLe32(words), LoadLe32(words + 4));
        std::memcpy(g_Reader.cipherKey, key.bytes, sizeof g_Reader.cipherKey);
        g_Reader.cipherFile = file;
    }
    off_t p = ftello(file);
    if (p < 0)
        return 0;
    // The body starts behind the header; a file positioned inside the header is read from the body's start.
    if (p < static_cast<off_t>(kProtectedBodyOffset)) {
        if (fseeko(file, kProtectedBodyOffset, SEEK_SET) != 0)
            return 0;
        p = kProtectedBodyOffset;
    }
    const size_t n = fread(g_Reader.fileBuffer, 1, kFileBufferSize, file);
    ScrKey key;
    std::memcpy(key.bytes, g_Reader.cipherKey, sizeof key.bytes);
    ScrApplyKeystream(key, static_cast<uint64_t>(p), g_Reader.fileBuffer, n);
    return n;
}

void Fill(FILE* file, bool enciphered)
{
    AsmListSettle();
    const size_t n = enciphered ? FillProtected(file) : fread(g_Reader.fileBuffer, 1, kFileBufferSize, file);
    g_Reader.fileBufferCount = static_cast<uint32_t>(n);
    g_Reader.fileBufferPos = 0;
    if (n < kFileBufferSize)
        g_Reader.fileBuffer[n] = 0xFF;
    s_bufferFile = file;
    s_eofSeen = false;
}

}  // namespace

int FileFetchSlow(FILE* file, bool enciphered)
{
    if (file == nullptr)
        return -1;
    if (s_bufferFile != file && s_bufferFile != nullptr)
        GiveBackBuffer();
    if (g_Reader.fileBufferPos >= kFileBufferSize)
        Fill(file, enciphered);
    const uint8_t b = g_Reader.fileBuffer[g_Reader.fileBufferPos];
    if (b == 0xFF) {
        const bool atEnd =
            g_Reader.fileBufferCount < kFileBufferSize && g_Reader.fileBufferPos == g_Reader.fileBufferCount;
        if (enciphered || atEnd)
            return -1;
        ++g_Reader.fileBufferPos;
        return ' ';
    }
    ++g_Reader.fileBufferPos;
    if (b == '\r') {
        if (g_Reader.fileBufferPos >= kFileBufferSize)
            Fill(file, enciphered);
        // The sentinel behind a short fill is 0xFF, so this never steps over the end.
        if (g_Reader.fileBuffer[g_Reader.fileBufferPos] == '\n')
            ++g_Reader.fileBufferPos;
        return 10;
    }
    if (b == '\n')
        return 10;
    return static_cast<int8_t>(b);
}

}  // namespace rdr
