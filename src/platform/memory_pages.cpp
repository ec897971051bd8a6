#include "platform/memory_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The bounds of the program's code and data, as the linker marks them in every executable.
extern "C" char __executable_start[], etext[], __data_start[], _end[];

namespace {

// [start, end) widened to whole pages.
bool PageRange(const void* start, const void* end, std::uintptr_t* from, std::uintptr_t* to)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page == 0)
        return false;
    *from = reinterpret_cast<std::uintptr_t>(start) / page * page;
    *to = (reinterpret_cast<std::uintptr_t>(end) + page - 1) / page * page;
    return *from < *to;
}

// The stack below the caller's frame, as far as the system has mapped it at the start (a little under 128 KB for
// a new process): a build's deepest calls reach well into it, a fault a page. Below the mapping nothing is made
// present (the system grows the stack only as it is touched), so a shorter stretch is tried when the first does
// not fit.
void PrefaultStack()
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page == 0)
        return;
    const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) / page * page;
    for (const std::uintptr_t span : {std::uintptr_t{112} << 10, std::uintptr_t{56} << 10}) {
        if (top > span && madvise(reinterpret_cast<void*>(top - span), span, MADV_POPULATE_WRITE) == 0)
            return;
    }
#endif
}

}  // namespace

bool AppLargePagesAvailable()
{
    // The system's setting names its choice in brackets: "always [madvise] never". No file (no large pages in this
    // kernel) or "[never]": none.
    static const bool available = [] {
        std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
        if (f == nullptr)
            return false;
        char text[128] = {};
        const bool read = std::fgets(text, sizeof text, f) != nullptr;
        std::fclose(f);
        return read && std::strstr(text, "[never]") == nullptr;
    }();
    return available;
}

void* AppMapPages(std::size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void* AppMapPresentPages(std::size_t bytes)
{
    void* pages = AppMapPages(bytes);
    if (pages != nullptr)
        AppPrefaultPages(pages, bytes);
    return pages;
}

void AppUnmapPages(void* pages, std::size_t bytes)
{
    if (pages != nullptr)
        munmap(pages, bytes);
}

void* AppMapLargePages(std::size_t bytes, std::size_t* mapped)
{
    constexpr std::size_t kAlign = kAppLargePageBytes;
    const std::size_t size = (bytes + kAlign - 1) / kAlign * kAlign;
    char* block = static_cast<char*>(AppMapPagesWithBoundary(size, 0));
    if (block == nullptr)
        return nullptr;
#ifdef MADV_HUGEPAGE
    (void)madvise(block, size, MADV_HUGEPAGE);
#endif
    // Whole large pages are cheap to make present. Without them the block would be 512 small pages for every large
    // one, most of which a job that asked for a large block may never reach: they are left to be met as touched.
    if (AppLargePagesAvailable())
        AppPrefaultPages(block, size);
    *mapped = size;
    return block;
}

void* AppMapPagesWithBoundary(std::size_t bytes, std::size_t boundaryAt)
{
    constexpr std::size_t kAlign = kAppLargePageBytes;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (bytes == 0 || page == 0 || bytes > static_cast<std::size_t>(-1) - kAlign - page)
        return nullptr;
    // Map one alignment more and give back what lies before and after the block (from the end of its last page).
    const std::size_t length = (bytes + page - 1) / page * page;
    void* p = mmap(nullptr, length + kAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                   0);
    if (p == MAP_FAILED)
        return nullptr;
    char* raw = static_cast<char*>(p);
    // On the page that holds it: what lies before the block is given back a whole number of pages.
    const auto boundary = reinterpret_cast<std::uintptr_t>(raw) + boundaryAt % kAlign / page * page;
    char* block = raw + ((boundary + kAlign - 1) / kAlign * kAlign - boundary);
    if (block != raw)
        AppUnmapPages(raw, static_cast<std::size_t>(block - raw));
    if (const std::size_t tail = static_cast<std::size_t>(raw + length + kAlign - (block + length)); tail != 0)
        AppUnmapPages(block + length, tail);
    return block;
}

void AppAdviseLargePages(void* start, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kAlign = kAppLargePageBytes;
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t from = (at + kAlign - 1) / kAlign * kAlign;
    const std::uintptr_t to = (at + bytes) / kAlign * kAlign;
    if (from < to)
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

void AppPrefaultPages(void* start, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    if (PageRange(start, static_cast<char*>(start) + bytes, &from, &to))
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
#endif
}

void AppPrefaultProgram(std::size_t maxDataBytes)
{
    // The data is written (the zero-filled part is where most of the program's tables live): present and
    // writable. The code is only read: its pages are mapped from the file as they are.
    const auto dataBytes = static_cast<std::size_t>(_end - __data_start);
    if (dataBytes <= maxDataBytes)
        AppPrefaultPages(__data_start, dataBytes);
#ifdef MADV_POPULATE_READ
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    if (PageRange(__executable_start, etext, &from, &to))
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
#endif
    PrefaultStack();
}

namespace {

#if defined(__GLIBC__) && defined(M_TOP_PAD) && defined(M_TRIM_THRESHOLD)
// Where the heap began when AppPrefaultHeap set it up (null: it has not), and how far it has been made present.
std::atomic<char*> g_heapStart{nullptr};
std::atomic<char*> g_heapPresentEnd{nullptr};

// Grows the heap when little is free at its top and makes present what it gained since the last call.
void KeepHeapPresent()
{
    // A block one size larger than the free top makes the heap grow now (by the pad AppPrefaultHeap set); freed,
    // it joins the top again. A block of the allocator's mapping threshold (128 KB, fixed by the settings below)
    // and more would come from pages of its own instead.
    constexpr std::size_t kMappingThreshold = 128u << 10;
    if (const std::size_t top = mallinfo2().keepcost; top + 64 < kMappingThreshold) {
        void* volatile block = malloc(top + 64);  // volatile: the pair must not be optimised away
        free(block);
    }
    // From where the last call left off (from the start again after the top was given back). Two threads may both
    // make a stretch present: only a little time lost.
    auto* end = static_cast<char*>(sbrk(0));
    char* from = g_heapStart.load(std::memory_order_relaxed);
    if (end == reinterpret_cast<char*>(-1) || from == nullptr)
        return;
    if (char* last = g_heapPresentEnd.load(std::memory_order_relaxed); last != nullptr && last > from && last <= end)
        from = last;
    if (from < end)
        AppPrefaultPages(from, static_cast<std::size_t>(end - from));
    g_heapPresentEnd.store(end, std::memory_order_relaxed);
}
#endif

}  // namespace

void AppPrefaultHeap(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(M_TOP_PAD) && defined(M_TRIM_THRESHOLD)
    if (g_heapStart.load(std::memory_order_relaxed) == nullptr) {
        // Each growth of the heap takes `bytes` more than asked for, and the top is given back only once twice
        // that is free there: a build that frees and allocates again does not see its pages go and come back.
        if (mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0 ||
            mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes)) == 0)
            return;
        // Called at the start, before any thread: the ordinary heap is the only one, and it ends at the break.
        auto* end = static_cast<char*>(sbrk(0));
        if (end == reinterpret_cast<char*>(-1))
            return;
        g_heapStart.store(end - mallinfo2().arena, std::memory_order_relaxed);
    }
    KeepHeapPresent();
#else
    (void)bytes;
#endif
}

void AppKeepHeapPresent()
{
#if defined(__GLIBC__) && defined(M_TOP_PAD) && defined(M_TRIM_THRESHOLD)
    if (g_heapStart.load(std::memory_order_relaxed) != nullptr)
        KeepHeapPresent();
#endif
}

void AppPagesAhead::MakePresent(void* buffer, std::size_t size, std::size_t used)
{
    constexpr std::size_t kNoMore = static_cast<std::size_t>(-1);
    if (buffer != buffer_) {
        buffer_ = buffer;
        presentEnd_ = std::min(size, kAppPagesAheadFirst);
        dueAt_ = presentEnd_ >= size ? kNoMore : kAppPagesAheadFirst / 2;
    }
    if (used <= dueAt_)
        return;
    const std::size_t ahead = used + kAppPagesAheadStretch / 2;
    const std::size_t end =
        std::min(size, (ahead + kAppPagesAheadStretch - 1) / kAppPagesAheadStretch * kAppPagesAheadStretch);
    AppPrefaultPages(static_cast<char*>(buffer) + presentEnd_, end - presentEnd_);
    presentEnd_ = end;
    dueAt_ = end >= size ? kNoMore : end - kAppPagesAheadStretch / 2;
}
