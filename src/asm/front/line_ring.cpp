// The line ring: the reader's copy of the current line, which the listing takes its lines from.
#include "asm/front/listing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "asm/front/reader.h"

uint32_t g_ListRingLineLength = 0;

namespace {

uint32_t RingIndex(uint32_t v) { return v % kLineRingSize; }

uint32_t RingUsed()
{
    return (RingIndex(g_Listing.ringWrite) + kLineRingSize - RingIndex(g_Listing.ringRead)) % kLineRingSize;
}

}  // namespace

void AsmLineRingRecount()
{
    AsmListSettle();
    // Counted in a local: the ring's bytes may alias the global count, which would be stored at every step.
    uint32_t length = 0;
    if (g_LineRing != nullptr) {
        // Back from the write position to the last line end, or to the read position.
        const uint32_t read = RingIndex(g_Listing.ringRead);
        uint32_t pos = RingIndex(g_Listing.ringWrite);
        while (pos != read) {
            pos = RingIndex(pos + kLineRingSize - 1);
            const uint8_t b = g_LineRing[pos];
            if (b == 10 || b == 0xFF)
                break;
            ++length;
        }
    }
    g_ListRingLineLength = length;
}

// Appends one character to the copy of the current line. The ring never overruns the text that the listing has
// not taken yet: an over-long line is drained into the listing as it grows (when the listing takes it), else it
// keeps its first kListLineMax characters; its line end always goes in.
void AsmLineRingAppendSlow(int c)
{
    AsmListSettle();
    g_Reader.charListed = false;
    if (g_LineRing == nullptr)
        return;
    g_Listing.ringRead = RingIndex(g_Listing.ringRead);
    g_Listing.ringWrite = RingIndex(g_Listing.ringWrite);
    const bool lineEnd = c == 10 || c == -1;
    if (!lineEnd && g_ListRingLineLength >= kListLineMax && g_ReaderHooks.drainListLine != nullptr) {
        g_ReaderHooks.drainListLine();
        AsmLineRingRecount();
    }
    if (RingUsed() >= kLineRingSize - 1)
        return;
    if (!lineEnd && g_ListRingLineLength >= kListLineMax)
        return;
    g_LineRing[g_Listing.ringWrite] = static_cast<uint8_t>(c);
    g_Listing.ringWrite = (g_Listing.ringWrite + 1) % kLineRingSize;
    g_ListRingLineLength = lineEnd ? 0 : g_ListRingLineLength + 1;
    g_Reader.charListed = true;
}

void AsmLineRingRestart()
{
    AsmListSettle();
    g_Listing.ringWrite = RingIndex(g_Listing.ringRead);
    g_ListRingLineLength = 0;
    g_Reader.charListed = false;
}

void AsmLineRingReset()
{
    AsmListSettle();
    g_Listing.ringRead = 0;
    g_Listing.ringWrite = 0;
    g_ListRingLineLength = 0;
}

namespace {

// The listing copy of a run of plain bytes.
[[gnu::noinline]] void ListCopyPlainRun(const uint8_t* bytes, uint32_t n)
{
    while (n > 0) {
        // As long as the line has room in the copy and the ring has room, the bytes go in as they are; the
        // rest goes one by one, through the draining of an over-long line.
        g_Listing.ringRead = RingIndex(g_Listing.ringRead);
        g_Listing.ringWrite = RingIndex(g_Listing.ringWrite);
        constexpr uint32_t kRingMax = static_cast<uint32_t>(kLineRingSize) - 1;
        const uint32_t lineRoom = g_ListRingLineLength < kListLineMax ? kListLineMax - g_ListRingLineLength : 0;
        const uint32_t ringRoom = kRingMax - std::min(RingUsed(), kRingMax);
        const uint32_t k = std::min({n, lineRoom, ringRoom});
        if (k == 0) {
            AsmLineRingAppend(static_cast<int8_t>(*bytes));
            ++bytes;
            --n;
            continue;
        }
        const uint32_t first = std::min(k, static_cast<uint32_t>(kLineRingSize) - g_Listing.ringWrite);
        std::memcpy(g_LineRing + g_Listing.ringWrite, bytes, first);
        std::memcpy(g_LineRing, bytes + first, k - first);
        g_Listing.ringWrite = (g_Listing.ringWrite + k) % kLineRingSize;
        g_ListRingLineLength += k;
        g_Reader.charListed = true;
        bytes += k;
        n -= k;
    }
}

}  // namespace

void AsmListCopyPlainSlow(const uint8_t* bytes, uint32_t n)
{
    AsmListSettle();
    g_Reader.charListed = false;
    if (!AsmListCopyRunning())
        return;
    if (n != 1 || g_ListRingLineLength >= kListLineMax) {
        ListCopyPlainRun(bytes, n);
        return;
    }
    // One byte of a line that has room: in unless the ring is full, as CopyAppend does it.
    const uint32_t read = RingIndex(g_Listing.ringRead);
    const uint32_t write = RingIndex(g_Listing.ringWrite);
    g_Listing.ringRead = read;
    if ((write + 1) % kLineRingSize == read) {
        g_Listing.ringWrite = write;
        return;
    }
    g_LineRing[write] = *bytes;
    g_Listing.ringWrite = (write + 1) % kLineRingSize;
    ++g_ListRingLineLength;
    g_Reader.charListed = true;
}

void AsmListCopyTakeBack(uint32_t n)
{
    AsmListSettle();
    g_Reader.charListed = false;
    if (g_LineRing == nullptr)
        return;
    n = std::min(n, RingUsed());
    g_Listing.ringWrite = (RingIndex(g_Listing.ringWrite) + kLineRingSize - n) % kLineRingSize;
    AsmLineRingRecount();
}
