// Large buffers on pages of their own: the pages made present ahead of a buffer's fill mark, and the allocator of
// containers that grow large.
#include "platform/memory_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

TEST_F(PagesAhead, TheFirstStretchIsLeftToTheWritesAndTheNextIsMadePresentBeforeTheyReachIt)
{
    ahead.Keep(buffer, kSize, 100);
    EXPECT_FALSE(Present(buffer, kStretch / 2));  // a small job touches only what it writes
    ahead.Keep(buffer, kSize, kStretch / 2 + 1);  // half a stretch before the first one ends
    EXPECT_TRUE(Present(buffer, kStretch));
    EXPECT_TRUE(Present(buffer, 2 * kStretch - 1));
    EXPECT_FALSE(Present(buffer, 2 * kStretch));
    EXPECT_FALSE(Present(buffer, kStretch / 2));  // still nothing written there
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
        // Making pages present is a hint that an older system does not take: only such a system may skip it.
        void* probe = AppMapPages(page);
        ASSERT_NE(probe, nullptr);
        const bool taken = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
        AppUnmapPages(probe, page);
        ASSERT_FALSE(taken) << "the static data was not made present";
        GTEST_SKIP() << "the system does not make pages present on request";
    }
    EXPECT_TRUE(Present(g_untouchedZeros, 2 * page));
    EXPECT_TRUE(Present(g_untouchedZeros, nearEnd));
#endif
    for (std::size_t i = 0; i < sizeof g_untouchedZeros; i += page)
        ASSERT_EQ(g_untouchedZeros[i], 0);
    EXPECT_EQ(g_initialisedValue, 1234);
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
