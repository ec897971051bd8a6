#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chip/program_image.h"
#include "platform/memory_pages.h"

namespace {

TEST(ProgramImage, PartsAreCarvedInOrderAndEndAtTheArenaEnd)
{
    ASSERT_TRUE(ImgImageReady());
    auto* base = reinterpret_cast<uint8_t*>(g_SourceRecords);
    auto offset = [base](const void* p) { return static_cast<size_t>(static_cast<const uint8_t*>(p) - base); };
    EXPECT_EQ(offset(g_CodeWords), 0x80000u);
    EXPECT_EQ(offset(g_PageBitmap), 0xA0000u);
    EXPECT_EQ(offset(g_WordTags), 0xA0020u);
    EXPECT_EQ(offset(g_ListRecords), 0xC0020u);
    EXPECT_EQ(offset(g_StringPool), 0x4C0020u);
    EXPECT_EQ(offset(g_SimRam), 0xCC0020u);
    EXPECT_EQ(offset(g_SymbolHash[1]), 0xCD0020u);
    EXPECT_EQ(offset(g_SymbolHash[0]), 0xCD1020u);
    EXPECT_EQ(offset(g_LineRing), 0xCD2020u);
    EXPECT_EQ(offset(g_LineRingEnd), 13444128u - 1);
    EXPECT_EQ(kProgramImageSize, 13444128u);
}

// A small build's records and names stay in small pages; a large build's reach large ones soon.
TEST(ProgramImage, TheListingRecordsAndTheStringPoolReachLargePageBoundariesAFewSmallPagesIn)
{
    ASSERT_TRUE(ImgImageReady());
    const uint8_t* parts[] = {reinterpret_cast<const uint8_t*>(g_ListRecords), g_StringPool};
    for (const uint8_t* part : parts) {
        const auto at = reinterpret_cast<uintptr_t>(part);
        const uintptr_t boundary = (at + kAppLargePageBytes - 1) / kAppLargePageBytes * kAppLargePageBytes;
        EXPECT_GE(boundary - at, 16u << 10);
        EXPECT_LE(boundary - at, 256u << 10);
    }
}

TEST(ProgramImage, OutOfRangeSourceRecordIsEmptyOnEveryCall)
{
    for (uint32_t address : {0x10000u, 0x12345u, 0xFFFFFFFFu}) {
        AddressSourceRecord* r = ImgGetSourceRecord(address);
        EXPECT_TRUE(ImgRecordIsEmpty(r));
        r->Set(3, 77);
        EXPECT_TRUE(ImgRecordIsEmpty(ImgGetSourceRecord(address)));
    }
    EXPECT_EQ(ImgGetSourceRecord(0xFFFF), &g_SourceRecords[0xFFFF]);
}

TEST(ProgramImage, OutOfRangeCodeWordNeverTouchesTheNeighbouringTables)
{
    g_PageBitmap[0] = 0x12345678;
    g_CodeWords[0xFFFF] = 0xBEEF;
    *ImgGetCodeWordPtr(0x10000) = 0x5555;
    *ImgGetCodeWordPtr(0x10001) = 0x6666;
    EXPECT_EQ(g_PageBitmap[0], 0x12345678u);
    EXPECT_EQ(ImgGetCodeWord(0x10000), 0u);
    EXPECT_EQ(*ImgGetCodeWordPtr(0x10000), 0u);
    EXPECT_EQ(ImgGetCodeWord(0xFFFF), 0xBEEFu);
}

TEST(ProgramImage, PageBitmapMapsAddressToWordAndBit)
{
    for (int i = 0; i < 8; ++i)
        g_PageBitmap[i] = 0;
    ImgMarkPageUsed(0x1234);
    EXPECT_EQ(g_PageBitmap[0], 1u << 0x12);
    EXPECT_TRUE(ImgIsPageUsed(0x12FF));
    EXPECT_FALSE(ImgIsPageUsed(0x1300));
    ImgMarkPageUsed(0xFF00);
    EXPECT_EQ(g_PageBitmap[7], 1u << 31);
}

TEST(ProgramImage, SourceRecordOperations)
{
    AddressSourceRecord r{};
    r.SetPacked((5u << 20) | 1234u);
    EXPECT_EQ(r.file, 5u);
    EXPECT_EQ(r.line, 1234u);
    EXPECT_EQ(r.state, 0u);

    AddressSourceRecord a{};
    a.Set(2, 10);
    EXPECT_TRUE(a.IsCodeLine());
    EXPECT_TRUE(a.IsValidCodeLine());
    AddressSourceRecord b = a;
    b.state = 2;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(b.IsMarked());
    EXPECT_FALSE(b.SameCodeLine(a));
    EXPECT_TRUE(a.SameCodeLine(b));

    AddressSourceRecord none{};
    none.InitNone(0x101);
    EXPECT_EQ(none.line, 0xFFFFFFFFu);
    EXPECT_EQ(none.state, 1u);
    EXPECT_TRUE(none.IsSpecialLine());
    EXPECT_FALSE(none.IsValidCodeLine());
    ImgMarkRecordAssembled(&a);
    EXPECT_EQ(a.state, 1u);
    EXPECT_FALSE(a.IsCodeLine());
}

// Zeroing a range of the arena: whole pages and the partial pages at its ends read as zeros, the bytes around the
// range keep their values, and the range can be written again.
TEST(ProgramImage, ZeroingARangeOfTheArenaClearsExactlyThatRange)
{
    CCommitArena arena(1, 64 * 1024);
    ASSERT_TRUE(arena.IsValid());
    uint8_t* base = arena.GetBase();
    struct Case {
        size_t from;
        size_t size;
    };
    // Inside one page, across a page boundary, over whole pages with partial ends, exactly whole pages.
    for (const Case c : {Case{10, 100}, Case{4000, 200}, Case{100, 20000}, Case{4096, 8192}}) {
        for (size_t i = 0; i < arena.GetSize(); ++i)
            base[i] = static_cast<uint8_t>(i % 251 + 1);
        ImgZeroArena(base + c.from, c.size);
        size_t wrong = 0;
        for (size_t i = 0; i < arena.GetSize(); ++i) {
            const bool inside = i >= c.from && i < c.from + c.size;
            const uint8_t expected = inside ? 0 : static_cast<uint8_t>(i % 251 + 1);
            wrong += base[i] != expected;
        }
        EXPECT_EQ(wrong, 0u) << c.from << " " << c.size;
        base[c.from] = 7;
        EXPECT_EQ(base[c.from], 7);
    }
}

// A range of which some pages were written and others never touched (or given back since): every byte reads as
// zero afterwards, and the pages that were in memory are still there, so that the next build that writes them does
// not meet them again as page faults.
TEST(ProgramImage, ZeroingARangeClearsWrittenAndUntouchedPagesAndKeepsTheWrittenOnesInMemory)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kPages = 16;
    CCommitArena arena(1, kPages * page);
    ASSERT_TRUE(arena.IsValid());
    uint8_t* base = arena.GetBase();
    auto inMemory = [&](size_t index) {
        unsigned char held = 0;
        EXPECT_EQ(mincore(base + index * page, page, &held), 0);
        return (held & 1) != 0;
    };
    const std::vector<size_t> written = {0, 1, 2, 5, 9, 15};
    for (const size_t index : written)
        for (size_t i = 0; i < page; ++i)
            base[index * page + i] = static_cast<uint8_t>(i % 251 + 1);
    ASSERT_EQ(madvise(base + 2 * page, page, MADV_DONTNEED), 0);  // written, then given back
    if (!inMemory(1) || inMemory(3))
        GTEST_SKIP() << "the system does not tell which pages are in memory";
    // From the middle of the first page to the middle of the last: partial pages at both ends.
    ImgZeroArena(base + page / 2, (kPages - 1) * page);
    for (const size_t index : {1, 5, 9})
        EXPECT_TRUE(inMemory(index)) << index;
    EXPECT_FALSE(inMemory(3));
    size_t wrong = 0;
    for (size_t i = 0; i < kPages * page; ++i) {
        const bool inside = i >= page / 2 && i < page / 2 + (kPages - 1) * page;
        const bool wasWritten = i / page != 2 && std::find(written.begin(), written.end(), i / page) != written.end();
        const uint8_t expected = inside || !wasWritten ? 0 : static_cast<uint8_t>(i % page % 251 + 1);
        wrong += base[i] != expected;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(CommitArena, FailedReservationLeavesNoPartsAndUnlinks)
{
    CCommitArena* before = CCommitArena::ListHead();
    {
        CCommitArena huge(1, size_t(1) << 62);
        EXPECT_FALSE(huge.IsValid());
        EXPECT_EQ(huge.GetBase(), nullptr);
        EXPECT_EQ(CCommitArena::ListHead(), &huge);
    }
    EXPECT_EQ(CCommitArena::ListHead(), before);
}

}  // namespace
