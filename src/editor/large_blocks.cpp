/*
 * Hands out private anonymous mappings whose start and size are multiples of kLargeBlockMinimum.
 * The size reported through `mapped` must come back to UnmapLargeBlock with the block.
 */
#include "editor/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/memory_pages.h"

void* MapLargeBlock(std::size_t bytes, std::size_t* mapped)
{
    constexpr std::size_t kAlign = kLargeBlockMinimum;
    const std::size_t size = (bytes + kAlign - 1) / kAlign * kAlign;
    // Map one alignment more than needed and give back what lies before and after the aligned block.
    void* raw = mmap(nullptr, size + kAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (at + kAlign - 1) / kAlign * kAlign;
    if (start != at)
        munmap(raw, start - at);
    // Worked through in MB with an alignment of 2: a request of 3 is rounded to 4 and maps 6; if
    // raw lies 0.5 past a boundary, 1.5 go back in front and 0.5 here.
    if (const std::size_t tail = at + size + kAlign - (start + size); tail != 0)
        munmap(reinterpret_cast<void*>(start + size), tail);
    void* block = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    (void)madvise(block, size, MADV_HUGEPAGE);
#endif
    AppPrefaultPages(block, size);
    *mapped = size;
    return block;
}

void UnmapLargeBlock(void* block, std::size_t mapped)
{
    if (block != nullptr)
        munmap(block, mapped);
}
