// Large buffers that the program fills front to back (the text of a listing): whole pages from the system, and a
// way to make many of them present at once. Each page that a program touches for the first time is a page fault;
// asking for a run of them in one step costs the system a good deal less than faulting them one by one.
#pragma once

#include <cstddef>

// Maps `bytes` (a multiple of the page size is best) of zeroed, writable memory; null when the system refuses.
void* AppMapPages(std::size_t bytes);
// Returns memory that AppMapPages gave.
void AppUnmapPages(void* pages, std::size_t bytes);
// Makes the whole pages of [start, start + bytes) present and writable at once, as writing to each would. Only a
// hint: a system that cannot do it leaves the pages to be faulted in as they are written.
void AppPrefaultPages(void* start, std::size_t bytes);
