// Large buffers on pages of their own: the pages made present ahead of a buffer's fill mark, and the allocator of
// containers that grow large.
#include "platform/memory_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Whether the page holding byte `offset` of `buffer` is present.
bool Present(const char* buffer, std::size_t offset)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(buffer + offset) / page * page;
    unsigned char resident = 0;
    EXPECT_EQ(mincore(reinterpret_cast<void*>(at), 1, &resident), 0);
    return (resident & 1) != 0;
}

#ifdef MADV_POPULATE_WRITE
// Making pages present is a hint that an older system does not take: only such a system may leave them absent.
bool SystemMakesPagesPresent()
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* probe = AppMapPages(page);
    EXPECT_NE(probe, nullptr);
    if (probe == nullptr)
        return true;
    const bool taken = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    AppUnmapPages(probe, page);
    return taken;
}
#endif

class PagesAhead : public ::testing::Test {
protected:
    void SetUp() override
    {
        buffer = static_cast<char*>(AppMapPages(kSize));
        ASSERT_NE(buffer, nullptr);
#ifdef MADV_POPULATE_WRITE
        // Making pages present is a hint that an older system does not take.
        if (madvise(buffer + kSize - kStretch, kStretch, MADV_POPULATE_WRITE) != 0)
            GTEST_SKIP() << "the system does not make pages present on request";
        ASSERT_EQ(madvise(buffer + kSize - kStretch, kStretch, MADV_DONTNEED), 0);
#else
        GTEST_SKIP() << "the system does not make pages present on request";
#endif
    }
    void TearDown() override { AppUnmapPages(buffer, kSize); }

    static constexpr std::size_t kSize = 16 * kAppPagesAheadStretch;
    static constexpr std::size_t kStretch = kAppPagesAheadStretch;
    char* buffer = nullptr;
    AppPagesAhead ahead;
};

TEST_F(PagesAhead, TheFirstBytesAreLeftToTheWritesAndThePagesAfterThemAreMadePresentBeforeTheyReachThem)
{
    constexpr std::size_t kFirst = kAppPagesAheadFirst;
    ahead.Keep(buffer, kSize, 100);
    ahead.Keep(buffer, kSize, kFirst / 2);
    EXPECT_FALSE(Present(buffer, kFirst));  // a small job touches only what it writes
    ahead.Keep(buffer, kSize, kFirst / 2 + 1);  // halfway through the first bytes
    EXPECT_TRUE(Present(buffer, kFirst));
    EXPECT_TRUE(Present(buffer, kStretch - 1));
    EXPECT_FALSE(Present(buffer, kStretch));
    EXPECT_FALSE(Present(buffer, 0));  // the first bytes are left to the writes
    ahead.Keep(buffer, kSize, kStretch / 2);
    EXPECT_FALSE(Present(buffer, kStretch));
    ahead.Keep(buffer, kSize, kStretch / 2 + 1);  // half a stretch before the present pages end
    EXPECT_TRUE(Present(buffer, kStretch));
    EXPECT_TRUE(Present(buffer, 2 * kStretch - 1));
    EXPECT_FALSE(Present(buffer, 2 * kStretch));
}

TEST_F(PagesAhead, NeverReachesPastTheBufferAndStartsAgainForAnotherBuffer)
{
    ahead.Keep(buffer, kSize, kSize - 1);
    EXPECT_TRUE(Present(buffer, kSize - 1));
    // Another buffer (the first half of this one, given as a buffer of its own at another address) starts again
    // from its own first stretch.
    char* other = buffer + kSize / 2;
    ASSERT_EQ(madvise(other, kSize / 2, MADV_DONTNEED), 0);
    ahead.Keep(other, kSize / 2, 10);
    EXPECT_FALSE(Present(other, kStretch + 1));
    ahead.Keep(other, kSize / 2, kStretch / 2 + 1);
    EXPECT_TRUE(Present(other, kStretch + 1));
}

TEST(PresentPagesAllocator, LargeAndSmallBlocksHoldTheirValuesAsTheContainerGrows)
{
    std::vector<uint32_t, AppPresentPagesAllocator<uint32_t>> values;
    const uint32_t count = 3 * static_cast<uint32_t>(kAppPresentPagesMinimum / sizeof(uint32_t));
    for (uint32_t i = 0; i < count; ++i)
        values.push_back(i * 7u);
    ASSERT_EQ(values.size(), count);
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_EQ(values[i], i * 7u);
    values.resize(3);
    values.shrink_to_fit();  // back to a block of the ordinary heap
    EXPECT_EQ(values[2], 14u);
}

// Blocks that the heap hands out after the call, up to well past a step of growth: each is present before anything
// is written to it (the call after each growth makes the new part present), and each holds what is written.
TEST(HeapPrefault, BlocksFromTheHeapArePresentBeforeTheyAreWrittenAndHoldTheirValues)
{
#if defined(K7_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer's allocator keeps a heap of its own";
#else
#ifdef MADV_POPULATE_WRITE
    if (!SystemMakesPagesPresent())
        GTEST_SKIP() << "this system does not make pages present in advance";
#endif
    constexpr std::size_t kBlock = 96u << 10;  // below the size at which the allocator maps pages of their own
    std::vector<char*> blocks;
    for (std::size_t made = 0; made < 3 * kPrefaultHeapBytes; made += kBlock) {
        AppPrefaultHeap();
        auto* block = static_cast<char*>(std::malloc(kBlock));
        ASSERT_NE(block, nullptr);
        blocks.push_back(block);
#ifdef MADV_POPULATE_WRITE
        EXPECT_TRUE(Present(block, kBlock / 2)) << made;
        EXPECT_TRUE(Present(block, kBlock - 1)) << made;
#endif
        std::memset(block, static_cast<int>(blocks.size()), kBlock);
    }
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        EXPECT_EQ(blocks[n][0], static_cast<char>(n + 1));
        EXPECT_EQ(blocks[n][kBlock - 1], static_cast<char>(n + 1));
        std::free(blocks[n]);
    }
#endif
}

// Static data of this program that nothing else touches: zero-filled, and one initialised value.
char g_untouchedZeros[1 << 20];
int g_initialisedValue = 1234;

TEST(ProgramPrefault, TheProgramsStaticDataIsPresentAfterwardsAndKeepsItsValues)
{
    // Pages that lie wholly inside the array: the pages at its ends may hold other data that is in use.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t middle = sizeof g_untouchedZeros / 2;
    const std::size_t nearEnd = sizeof g_untouchedZeros - 2 * page;
    if (Present(g_untouchedZeros, middle))
        GTEST_SKIP() << "the zero-filled data was present from the start";
    // Data larger than the limit is left to be met as it is touched; the code may be made present all the same.
    AppPrefaultProgram(0);
    EXPECT_FALSE(Present(g_untouchedZeros, middle));
    // Whatever the size of this test program's data (a sanitized build's is far above the limit a program uses).
    AppPrefaultProgram(SIZE_MAX);
#ifdef MADV_POPULATE_WRITE
    if (!Present(g_untouchedZeros, middle)) {
        ASSERT_FALSE(SystemMakesPagesPresent()) << "the static data was not made present";
        GTEST_SKIP() << "the system does not make pages present on request";
    }
    EXPECT_TRUE(Present(g_untouchedZeros, 2 * page));
    EXPECT_TRUE(Present(g_untouchedZeros, nearEnd));
#endif
    for (std::size_t i = 0; i < sizeof g_untouchedZeros; i += page)
        ASSERT_EQ(g_untouchedZeros[i], 0);
    EXPECT_EQ(g_initialisedValue, 1234);
}

// A new thread's stack is met a page fault at a time as its calls go deeper; after the prefault the pages below the
// caller's frame that a deep call would use are there.
TEST(ProgramPrefault, TheStackBelowTheCallerIsPresentAfterwards)
{
    bool presentBefore = false;
    bool presentAfter = false;
    std::thread([&] {
        const char* below = static_cast<const char*>(__builtin_frame_address(0)) - (48 << 10);
        presentBefore = Present(below, 0);
        AppPrefaultProgram(0);
        presentAfter = Present(below, 0);
    }).join();
    if (presentBefore)
        GTEST_SKIP() << "the thread's stack was present from the start";
#ifdef MADV_POPULATE_WRITE
    if (!presentAfter) {
        ASSERT_FALSE(SystemMakesPagesPresent()) << "the stack was not made present";
        GTEST_SKIP() << "the system does not make pages present on request";
    }
    EXPECT_TRUE(presentAfter);
#endif
}

}  // namespace

namespace {

// A large block: aligned for large pages, whole multiples of them, zeroed and writable to its last byte, and the
// pages around it given back (a second block lies elsewhere and both can be written independently).
TEST(LargePages, BlocksAreAlignedZeroedAndWritable)
{
    for (const std::size_t bytes : {std::size_t{1}, kAppLargePageBytes, kAppLargePageBytes + 1}) {
        std::size_t mapped = 0;
        char* block = static_cast<char*>(AppMapLargePages(bytes, &mapped));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kAppLargePageBytes, 0u) << bytes;
        EXPECT_GE(mapped, bytes);
        EXPECT_EQ(mapped % kAppLargePageBytes, 0u);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[mapped - 1], 0);
        block[0] = 1;
        block[mapped - 1] = 2;
        EXPECT_EQ(block[0] + block[mapped - 1], 3);
        AppUnmapPages(block, mapped);
    }
}

}  // namespace

namespace {

// A block placed for a large-page boundary some way into it: the boundary falls where asked (whatever the offset's
// multiple of the large-page size), the block is zeroed and writable to its last byte, nothing stays mapped past
// it, and asking for large pages over parts of it makes nothing present and changes nothing that was written.
TEST(LargePages, ABlockWithABoundaryInsideKeepsItsPagesUntilTheyAreTouched)
{
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        std::size_t bytes;
        std::size_t boundaryAt;
    };
    for (const Case c : {Case{page, 0}, Case{3 * kAppLargePageBytes, 256u << 10},
                         Case{5 * kAppLargePageBytes + 100, kAppLargePageBytes + (1u << 20)}}) {
        char* block = static_cast<char*>(AppMapPagesWithBoundary(c.bytes, c.boundaryAt));
        ASSERT_NE(block, nullptr) << c.bytes;
        EXPECT_EQ((reinterpret_cast<std::uintptr_t>(block) + c.boundaryAt) % kAppLargePageBytes, 0u) << c.bytes;
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[c.bytes - 1], 0);
        block[0] = 1;
        block[c.bytes - 1] = 2;
        AppAdviseLargePages(block, c.bytes);
        AppAdviseLargePages(block + 1, c.bytes / 2);
        EXPECT_EQ(block[0] + block[c.bytes - 1], 3) << c.bytes;
        if (c.bytes > 2 * page) {
            EXPECT_FALSE(Present(block, c.bytes / 2)) << c.bytes;
        }
        // What was mapped beyond the block's last page was given back.
        const std::size_t end = (c.bytes + page - 1) / page * page;
        unsigned char resident = 0;
        EXPECT_NE(mincore(block + end, page, &resident), 0) << c.bytes;
        AppUnmapPages(block, c.bytes);
    }
}

}  // namespace
