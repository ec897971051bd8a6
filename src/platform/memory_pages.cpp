#include "platform/memory_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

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

void AppPrefaultPages(void* start, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page == 0)
        return;
    const auto from = reinterpret_cast<std::uintptr_t>(start) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) / page * page;
    if (from < to)
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)start;
    (void)bytes;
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
