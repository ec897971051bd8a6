// The buffer that holds a whole file's bytes (AppFileBytes, declared in paths.h beside ReadWholeFileBytes, which
// fills it): large ones on pages of their own, the last one released kept for the next file a thread reads.
#include "platform/paths.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/memory_pages.h"

namespace {

// A buffer of this size and more has pages of its own. One that is filled whole (a file of some thousands of lines,
// read whole and gone through once) comes in large pages, whole and zeroed in one step each, which costs less than
// meeting its small pages one by one (each costs some microseconds at its first touch, even when made present
// beforehand) from about a sixth of a large page on. Smaller buffers come from the heap.
constexpr std::size_t kLargePagesFileBuffer = std::size_t{256} << 10;

// A buffer of at least `capacity` bytes; *got receives its size. Null when no memory is to be had.
char* NewFileBuffer(std::size_t capacity, bool filledWhole, std::size_t* got)
{
    if (capacity >= kLargePagesFileBuffer) {
        if (void* block = filledWhole ? AppMapLargePages(capacity, got) : nullptr)
            return static_cast<char*>(block);
        // Small pages, made present in one step.
        *got = capacity;
        return static_cast<char*>(AppMapPresentPages(capacity));
    }
    *got = capacity;
    return new (std::nothrow) char[capacity];
}

void FreeFileBuffer(char* data, std::size_t capacity)
{
    if (capacity >= kLargePagesFileBuffer)
        AppUnmapPages(data, capacity);
    else
        delete[] data;
}

// The last large buffer this thread released, kept for the next file it reads: a build reads its sources one after
// another, and memory that was in use before costs nothing to fill again, while fresh memory costs a page fault for
// each of its pages. Buffers are rounded up to whole steps, so that files of about one size share one buffer.
struct SpareFileBuffer {
    char* data = nullptr;
    std::size_t capacity = 0;
    SpareFileBuffer() = default;
    SpareFileBuffer(const SpareFileBuffer&) = delete;
    SpareFileBuffer& operator=(const SpareFileBuffer&) = delete;
    ~SpareFileBuffer() { FreeFileBuffer(data, capacity); }
};
thread_local SpareFileBuffer t_spareFileBuffer;
constexpr std::size_t kSpareStep = std::size_t{64} << 10;  // smaller buffers come cheaply from the heap
constexpr std::size_t kSpareMax = std::size_t{64} << 20;   // larger ones are given back at once

std::size_t FileBufferCapacity(std::size_t capacity)
{
    if (capacity < kSpareStep || capacity > kSpareMax)
        return capacity;
    return (capacity + kSpareStep - 1) / kSpareStep * kSpareStep;
}

}  // namespace

bool AppFileBytes::Reserve(std::size_t capacity, std::size_t keep, bool filledWhole)
{
    if (capacity <= capacity_)
        return true;
    // Left uninitialized: the read fills it.
    char* grown = nullptr;
    std::size_t grownCapacity = 0;
    SpareFileBuffer& spare = t_spareFileBuffer;
    if (spare.data != nullptr && spare.capacity >= capacity) {
        grown = spare.data;
        grownCapacity = spare.capacity;
        spare.data = nullptr;
        spare.capacity = 0;
    } else {
        grown = NewFileBuffer(FileBufferCapacity(capacity), filledWhole, &grownCapacity);
        if (grown == nullptr)
            return false;
        // The caller is about to fill the buffer (a read of the file's length, a copy): in a large buffer of fresh
        // memory the pages it reaches are made present in one step rather than faulted in one by one. The whole
        // buffer, for the next file that takes it as the spare (taken above, it has its pages already) may be a
        // little longer. A buffer in pages of its own comes present already.
        if (capacity >= kSpareStep && grownCapacity < kLargePagesFileBuffer)
            AppPrefaultPages(grown, grownCapacity);
    }
    const std::size_t kept = std::min(keep, size_);
    if (kept > 0)
        std::memcpy(grown, data_, kept);
    Release();
    data_ = grown;
    capacity_ = grownCapacity;
    size_ = kept;
    return true;
}

bool AppFileBytes::Assign(std::string_view text)
{
    size_ = 0;
    if (!Reserve(text.size() + 1, 0))
        return false;
    if (!text.empty())
        std::memcpy(data_, text.data(), text.size());
    size_ = text.size();
    return true;
}

void AppFileBytes::Release()
{
    SpareFileBuffer& spare = t_spareFileBuffer;
    if (data_ != nullptr && capacity_ >= kSpareStep && capacity_ <= kSpareMax && capacity_ > spare.capacity) {
        FreeFileBuffer(spare.data, spare.capacity);
        spare.data = data_;
        spare.capacity = capacity_;
    } else {
        FreeFileBuffer(data_, capacity_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}
