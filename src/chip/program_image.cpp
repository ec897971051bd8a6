#include "chip/program_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/memory_pages.h"

namespace {
CCommitArena* g_arenaList = nullptr;
CCommitArena* g_imageArena = nullptr;
AddressSourceRecord g_outOfRangeRecord;
uint16_t g_outOfRangeWord;
}  // namespace

AddressSourceRecord* g_SourceRecords = nullptr;
uint16_t* g_CodeWords = nullptr;
uint32_t* g_PageBitmap = nullptr;
uint16_t* g_WordTags = nullptr;
ListRecord* g_ListRecords = nullptr;
uint8_t* g_StringPool = nullptr;
uint32_t* g_SimRam = nullptr;
uint32_t* g_SymbolHash[2] = {nullptr, nullptr};
uint8_t* g_LineRing = nullptr;
uint8_t* g_LineRingEnd = nullptr;

CCommitArena::CCommitArena(int kind, size_t size, size_t largePageBoundaryAt) : kind_(kind)
{
    next_ = g_arenaList;
    g_arenaList = this;
    if (void* p = AppMapPagesWithBoundary(size, largePageBoundaryAt)) {
        base_ = static_cast<uint8_t*>(p);
        size_ = size;
    }
}

CCommitArena::~CCommitArena()
{
    if (base_)
        munmap(base_, size_);
    for (CCommitArena** link = &g_arenaList; *link; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
}

CCommitArena* CCommitArena::ListHead()
{
    return g_arenaList;
}

// Where the listing records begin in the arena (the parts before them in the order they are carved) and how the
// large-page boundary falls into them and, one record array further on, into the string pool.
constexpr size_t kListRecordsAt =
    kCodeAddressCount * (sizeof(AddressSourceRecord) + 2 * sizeof(uint16_t)) + 8 * sizeof(uint32_t);
static_assert(kImageLargePageBoundary > kListRecordsAt + (size_t{64} << 10) &&
                  kImageLargePageBoundary - kListRecordsAt < kAppLargePageBytes,
              "the boundary lies past the records' first 64 KB, within their first large page");
static_assert(kListRecordCount * sizeof(ListRecord) % kAppLargePageBytes == 0,
              "the string pool meets the same boundary as the records");

bool ImgAllocateImage()
{
    if (g_imageArena)
        return true;
    // A large build fills the listing records and the string pool by megabytes; a small one uses a few pages of
    // each. The two parts lie 4 MB apart, so one placement of the arena puts a large-page boundary a little way
    // into both: what a small build touches stays in small pages, and the whole large pages beyond, in those two
    // parts only, come a large page at a time as the fill reaches them.
    auto* arena = new CCommitArena(1, kProgramImageSize, kImageLargePageBoundary);
    if (!arena->IsValid()) {
        delete arena;
        return false;
    }
    g_imageArena = arena;
    uint8_t* p = arena->GetBase();
    auto carve = [&p](size_t bytes) {
        uint8_t* part = p;
        p += bytes;
        return part;
    };
    g_SourceRecords = reinterpret_cast<AddressSourceRecord*>(carve(kCodeAddressCount * sizeof(AddressSourceRecord)));
    g_CodeWords = reinterpret_cast<uint16_t*>(carve(kCodeAddressCount * sizeof(uint16_t)));
    g_PageBitmap = reinterpret_cast<uint32_t*>(carve(32));
    g_WordTags = reinterpret_cast<uint16_t*>(carve(kCodeAddressCount * sizeof(uint16_t)));
    g_ListRecords = reinterpret_cast<ListRecord*>(carve(kListRecordCount * sizeof(ListRecord)));
    g_StringPool = carve(kStringPoolSize);
    g_SimRam = reinterpret_cast<uint32_t*>(carve(kSimRamCells * sizeof(uint32_t)));
    g_SymbolHash[1] = reinterpret_cast<uint32_t*>(carve(kNameHashBuckets * sizeof(uint32_t)));
    g_SymbolHash[0] = reinterpret_cast<uint32_t*>(carve(kNameHashBuckets * sizeof(uint32_t)));
    g_LineRing = carve(kLineRingSize);
    g_LineRingEnd = p - 1;
    AppAdviseLargePages(g_ListRecords, kListRecordCount * sizeof(ListRecord));
    AppAdviseLargePages(g_StringPool, kStringPoolSize);
    return true;
}

bool ImgImageReady()
{
    return g_imageArena != nullptr;
}

void ImgReleaseImage()
{
    delete g_imageArena;
    g_imageArena = nullptr;
    g_SourceRecords = nullptr;
    g_CodeWords = nullptr;
    g_PageBitmap = nullptr;
    g_WordTags = nullptr;
    g_ListRecords = nullptr;
    g_StringPool = nullptr;
    g_SimRam = nullptr;
    g_SymbolHash[0] = g_SymbolHash[1] = nullptr;
    g_LineRing = g_LineRingEnd = nullptr;
}

AddressSourceRecord* ImgGetSourceRecord(uint32_t address)
{
    if (address >= kCodeAddressCount) {
        g_outOfRangeRecord.Clear();
        return &g_outOfRangeRecord;
    }
    return &g_SourceRecords[address];
}

uint16_t* ImgGetCodeWordPtr(uint32_t address)
{
    if (address >= kCodeAddressCount) {
        g_outOfRangeWord = 0;
        return &g_outOfRangeWord;
    }
    return &g_CodeWords[address];
}

uint32_t ImgGetCodeWord(uint32_t address)
{
    return address < kCodeAddressCount ? g_CodeWords[address] : 0;
}

bool ImgRecordIsEmpty(const AddressSourceRecord* record)
{
    return record->line == 0 && record->file == 0 && record->state == 0 && record->scope == 0;
}

void ImgMarkRecordAssembled(AddressSourceRecord* record)
{
    record->state = 1;
}

void ImgMarkPageUsed(uint32_t address)
{
    address &= 0xFFFF;
    g_PageBitmap[address >> 13] |= 1u << ((address >> 8) & 31);
}

bool ImgIsPageUsed(uint32_t address)
{
    address &= 0xFFFF;
    return (g_PageBitmap[address >> 13] >> ((address >> 8) & 31)) & 1u;
}


void ImgZeroArena(void* p, size_t n)
{
    auto* bytes = static_cast<uint8_t*>(p);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t first = page == 0 ? 0 : (start + page - 1) / page * page;
    const uintptr_t last = page == 0 ? 0 : (start + n) / page * page;
    if (first >= last) {
        std::memset(bytes, 0, n);
        return;
    }
    std::memset(bytes, 0, first - start);
    std::memset(reinterpret_cast<uint8_t*>(last), 0, start + n - last);
    // A whole page that the system holds is cleared by writing it: a few hundred nanoseconds, where giving it back
    // would make the next build that uses it meet a page fault (tens of microseconds here). The pages it does not
    // hold are given back all the same (one that went out to swap still has its contents), which costs next to
    // nothing for pages that were never touched. The pages are asked about a stretch at a time.
    constexpr size_t kAskPages = 256;
    unsigned char held[kAskPages];
    for (uintptr_t at = first; at < last;) {
        const size_t pages = std::min<size_t>(kAskPages, (last - at) / page);
        const bool known = mincore(reinterpret_cast<void*>(at), pages * page, held) == 0;
        for (size_t i = 0; i < pages;) {
            const bool inMemory = known && (held[i] & 1) != 0;
            size_t run = 1;
            while (i + run < pages && (known && (held[i + run] & 1) != 0) == inMemory)
                ++run;
            void* from = reinterpret_cast<void*>(at + i * page);
            if (inMemory || madvise(from, run * page, MADV_DONTNEED) != 0)
                std::memset(from, 0, run * page);
            i += run;
        }
        at += pages * page;
    }
}

void ImgClearImage(unsigned codeSize)
{
    // A cleared source record is all zeros.
    static_assert(sizeof(AddressSourceRecord) == 8);
    if (g_SourceRecords) {
        ImgZeroArena(g_SourceRecords, kCodeAddressCount * sizeof(AddressSourceRecord));
        // The records of the low addresses, where a program's code begins, are made present in one step rather
        // than met a page fault at a time as the code fills them; no more than a small program's worth, so that
        // a small build on a large chip does not pay for pages it never uses.
        constexpr uint32_t kPresentRecords = 4096;
        AppPrefaultPages(g_SourceRecords,
                         std::min<uint32_t>(codeSize, kPresentRecords) * sizeof(AddressSourceRecord));
    }
    if (g_WordTags) {
        const uint32_t n = std::min<uint32_t>(codeSize, kCodeAddressCount);
        AppPrefaultPages(g_WordTags, n * sizeof(uint16_t));  // all about to be written (and the bitmap's page)
        for (uint32_t a = 0; a < n; ++a)
            g_WordTags[a] = 0xFFFF;
    }
    if (g_PageBitmap)
        std::memset(g_PageBitmap, 0, 8 * sizeof(uint32_t));
}
