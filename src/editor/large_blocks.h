// Large blocks of memory for the line store, as whole pages of their own. Where the system offers large pages, a
// block is asked to come in them: a large source then meets a handful of page faults where it would otherwise meet
// one per 4 KB page, and on a virtual machine each of those costs tens of microseconds.
#pragma once

#include <cstddef>

// Blocks of this size and more are worth large pages.
inline constexpr std::size_t kLargeBlockMinimum = std::size_t{2} << 20;

// Maps at least `bytes` (*mapped receives how many) of writable memory aligned for large pages and makes it
// present; null when the system refuses.
void* MapLargeBlock(std::size_t bytes, std::size_t* mapped);
void UnmapLargeBlock(void* block, std::size_t mapped);
