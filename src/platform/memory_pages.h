// Large buffers that the program fills front to back (the text of a listing): whole pages from the system, and a
// way to make many of them present at once. Each page that a program touches for the first time is a page fault;
// asking for a run of them in one step costs the system a good deal less than faulting them one by one.
#pragma once

#include <cstddef>
#include <new>

// Maps `bytes` (a multiple of the page size is best) of zeroed, writable memory; null when the system refuses.
void* AppMapPages(std::size_t bytes);
// As AppMapPages, and the pages made present in one step (a block that is about to be written whole).
void* AppMapPresentPages(std::size_t bytes);
// Returns memory that AppMapPages gave.
void AppUnmapPages(void* pages, std::size_t bytes);
// Blocks of this size and more are worth large pages: a large buffer then meets a handful of page faults where it
// would otherwise meet one per 4 KB page, and on a virtual machine each of those costs tens of microseconds.
inline constexpr std::size_t kAppLargePageBytes = std::size_t{2} << 20;
// Maps at least `bytes` (*mapped receives how many, a multiple of kAppLargePageBytes) of zeroed, writable memory
// aligned for large pages, asks for large pages and, where the system has them, makes it present; null when the
// system refuses. AppUnmapPages(block, *mapped) returns it.
void* AppMapLargePages(std::size_t bytes, std::size_t* mapped);
// Maps `bytes` of zeroed, writable memory for which the system commits pages only as they are touched (no swap is
// set aside for the rest), placed so that the byte `boundaryAt` bytes (a whole number of pages) into it starts a
// large page; null when the system refuses. AppUnmapPages(block, bytes) returns it. With AppAdviseLargePages, a part
// of the block that a small job never reaches can then be given large pages while the parts before it keep small
// ones.
void* AppMapPagesWithBoundary(std::size_t bytes, std::size_t boundaryAt);
// Asks for large pages in the whole large pages (kAppLargePageBytes, aligned) that lie within [start, start + bytes);
// the rest of the range is left as it is. Such a page comes whole, zeroed, at the first touch of any byte of it
// (about a quarter of a millisecond here, against some 5 to 10 microseconds for each of its 512 small pages met
// one by one), so ask only for a stretch that a job which reaches it goes on to fill. A page already touched there
// stays small. Only a hint: a system without large pages ignores it.
void AppAdviseLargePages(void* start, std::size_t bytes);
// Makes the whole pages of [start, start + bytes) present and writable at once, as writing to each would. Only a
// hint: a system that cannot do it leaves the pages to be faulted in as they are written.
void AppPrefaultPages(void* start, std::size_t bytes);

// Makes the program's own machine code and static data (initialised and zero-filled), and the stack below the
// caller as far as it is mapped, present at once. A process that runs for a few milliseconds, as a build from the
// command line does, otherwise meets its code, data and stack a page fault at a time, and on a virtual machine each
// of those costs as much as making dozens of pages present in one step. Only a hint, as above. The static data is
// made present only up to `maxDataBytes`: a program whose data is larger (a build with the address sanitizer
// carries tens of megabytes of guard space beside its globals) would make present far more than it ever touches.
constexpr std::size_t kPrefaultDataLimit = 4u << 20;
void AppPrefaultProgram(std::size_t maxDataBytes = kPrefaultDataLimit);

// Makes the heap (the ordinary allocator's) present in one step, with a good part of a step of `bytes` free at its
// top: it grows the heap first when less than the allocator's mapping threshold is free there. From the first call
// on, the heap grows in steps of `bytes` and keeps twice that free at its top rather than giving it back. Each call
// makes present what the heap gained since the last. The heap of a short process is otherwise met a page fault at
// a time as it fills. Only a hint, as above. It changes the allocator's settings for the whole process: the first
// call is made at the start of a build from the command line, before any thread runs, and nowhere else.
constexpr std::size_t kPrefaultHeapBytes = 512u << 10;
void AppPrefaultHeap(std::size_t bytes = kPrefaultHeapBytes);
// Makes present what the heap gained since the last call, as AppPrefaultHeap does; nothing in a process whose heap
// AppPrefaultHeap has not set up (the window, the tests).
void AppKeepHeapPresent();

// Whether the system gives large pages (kAppLargePageBytes) to memory that asks for them.
bool AppLargePagesAvailable();

// Whether this build runs under the address sanitizer, which keeps a heap of its own and checks for leaks when the
// process ends.
#if defined(__SANITIZE_ADDRESS__)
#define K7_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K7_ADDRESS_SANITIZER 1
#endif
#endif

// Keeps the pages ahead of the fill mark of a buffer that fills front to back made present, a stretch of
// `kAppPagesAheadStretch` bytes at a time: its first `kAppPagesAheadFirst` bytes (all that a small job needs) are
// left to the writes; once the mark is halfway through them, the pages after them up to at least half a stretch
// beyond the mark are made present in one step, and so on, before the writes reach them, rather than a page fault
// at a time. A buffer keeps its pages once made present; another buffer starts again from its first bytes.
inline constexpr std::size_t kAppPagesAheadStretch = std::size_t{1} << 16;
inline constexpr std::size_t kAppPagesAheadFirst = std::size_t{16} << 10;

class AppPagesAhead {
public:
    // Call as the fill mark of `buffer` (`size` bytes long) moves to `used` bytes. Cheap when nothing is due.
    void Keep(void* buffer, std::size_t size, std::size_t used)
    {
        if (buffer != buffer_ || used > dueAt_)
            MakePresent(buffer, size, used);
    }

private:
    void MakePresent(void* buffer, std::size_t size, std::size_t used);
    const void* buffer_ = nullptr;
    std::size_t presentEnd_ = 0;
    std::size_t dueAt_ = 0;  // the mark past which more pages are due
};

// An allocator for containers that grow large and are written whole (hash tables, index arrays): a block of
// `kAppPresentPagesMinimum` bytes or more comes as pages of its own, made present in one step; smaller blocks come
// from the ordinary heap.
inline constexpr std::size_t kAppPresentPagesMinimum = std::size_t{1} << 16;

template <class T>
struct AppPresentPagesAllocator {
    using value_type = T;
    AppPresentPagesAllocator() = default;
    template <class U>
    AppPresentPagesAllocator(const AppPresentPagesAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kAppPresentPagesMinimum)
            return static_cast<T*>(::operator new(bytes));
        void* pages = AppMapPresentPages(bytes);
        if (pages == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kAppPresentPagesMinimum)
            ::operator delete(p);
        else
            AppUnmapPages(p, bytes);
    }
    template <class U>
    bool operator==(const AppPresentPagesAllocator<U>&) const noexcept
    {
        return true;
    }
};
