#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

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

}  // namespace

void* AppMapPages(std::size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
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
    // Map one alignment more than needed and give back what lies before and after the aligned block.
    char* raw = static_cast<char*>(AppMapPages(size + kAlign));
    if (raw == nullptr)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    char* block = raw + ((at + kAlign - 1) / kAlign * kAlign - at);
    if (block != raw)
        AppUnmapPages(raw, static_cast<std::size_t>(block - raw));
    if (const std::size_t tail = static_cast<std::size_t>(raw + size + kAlign - (block + size)); tail != 0)
        AppUnmapPages(block + size, tail);
#ifdef MADV_HUGEPAGE
    (void)madvise(block, size, MADV_HUGEPAGE);
#endif
    AppPrefaultPages(block, size);
    *mapped = size;
    return block;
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
}

void AppPagesAhead::MakePresent(void* buffer, std::size_t size, std::size_t used)
{
    if (buffer != buffer_) {
        buffer_ = buffer;
        presentEnd_ = std::min(size, kAppPagesAheadStretch);
    }
    if (used + kAppPagesAheadStretch / 2 <= presentEnd_ || presentEnd_ >= size)
        return;
    const std::size_t ahead = used + kAppPagesAheadStretch / 2;
    const std::size_t end =
        std::min(size, (ahead + kAppPagesAheadStretch - 1) / kAppPagesAheadStretch * kAppPagesAheadStretch);
    AppPrefaultPages(static_cast<char*>(buffer) + presentEnd_, end - presentEnd_);
    presentEnd_ = end;
}
