// The code placement of a relocatable link: fixed blocks at their targets, code and ROM ranges packed behind them
// without their separator words, alignment points moved up to their boundaries, labels and references moved with
// the code, and the size limits. The image is set up as the link leaves it (words with source records at their
// assembled addresses, the placement lists) on the small test chip: ROM 0x1000 words, code-size limit 0xFF0.
#include <gtest/gtest.h>

#include "asm/directives/segment_directives.h"
#include "builder/code_placement.h"
#include "link_test_support.h"

namespace linktest {
namespace {

class CodePlacementTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        BeginBuild();
        g_AsmRequest.linkPlacementPending = 1;
        g_LinkMode = 1;
    }
    void TearDown() override
    {
        // A refused placement marks the target as needing more room; the next target starts without the mark.
        g_Emit.overflowReported = 0;
        LinkFixture::TearDown();
    }

    // Words at consecutive assembled addresses; each word's value is its own marker (base + index) and its source
    // line the address + 1, so that a test can tell where each word went.
    static void Words(uint32_t start, uint32_t count, uint16_t base)
    {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t a = start + i;
            *ImgGetCodeWordPtr(a) = static_cast<uint16_t>(base + i);
            AddressSourceRecord* r = ImgGetSourceRecord(a);
            r->line = a + 1;
            r->file = 0;
            r->state = 3;
        }
        g_ChipPostAssembly.usedSize = std::max(g_ChipPostAssembly.usedSize, start + count + 1);
        g_Emit.highestEmitted = std::max(g_Emit.highestEmitted, start + count);
    }

    // A code label at an assembled address, with one reference of the test kind from `from` waiting on it.
    static SymbolRecord* Label(const char* name, uint32_t address, int32_t from)
    {
        SymbolRecord* s = FindOrNew(name);
        s->kind = kSymRelocCodeLabel;
        AsmSetSymbolChainValue(s, static_cast<int32_t>(address));
        s->flags |= kSymFlagValueInChain;
        FixupRecord r{};
        r.address = from;
        r.SetKindWord(kTestKind, kNoListIndex);
        EXPECT_TRUE(s->AddReferenceRecord(r));
        return s;
    }

    static uint32_t Word(uint32_t a) { return ImgGetCodeWord(a); }
    static uint32_t Line(uint32_t a) { return ImgGetSourceRecord(a)->line; }
};

TEST_F(CodePlacementTest, FixedBlocksStayAndTheCodeSegmentFollowsTheLastOneWithoutSeparators)
{
    // ORG 0 with 3 words, ORG 8 with 10 words, then a .CODE segment of 100 words; each range counts its separator.
    Words(0, 3, 0x100);
    Words(4, 10, 0x200);
    Words(15, 100, 0x300);
    g_Placement.orgBlocks = {{0, 0, 4}, {4, 8, 11}};
    g_Placement.codeRanges = {{15, 0, 101}};
    SymbolRecord* entry = Label("ENTRY", 15, 0);

    LinkPlaceCode();
    ASSERT_EQ(g_Report.asmOutputValid, 1) << ::testing::PrintToString(PaneTexts());

    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Word(i), 0x100u + i + (i == 0 ? 18 : 0)) << i;
    for (uint32_t a = 3; a < 8; ++a)
        EXPECT_TRUE(ImgRecordIsEmpty(ImgGetSourceRecord(a))) << a;
    for (uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(Word(8 + i), 0x200u + i) << i;
        EXPECT_EQ(Line(8 + i), 5u + i) << i;
    }
    for (uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(Word(18 + i), 0x300u + i) << i;
        EXPECT_EQ(Line(18 + i), 16u + i) << i;
    }
    // The label moved with its word, and the reference from address 0 got the new address.
    EXPECT_EQ(entry->value, 18);
    EXPECT_FALSE(entry->flags & kSymFlagValueInChain);
    // The end is the last range's separator position plus one.
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 119u);
}

TEST_F(CodePlacementTest, AnAlignmentPointMovesTheRestOfItsRangeUpToTheBoundary)
{
    // A fixed block at 0x40: 10 words, `.ALIGN 256` (its reserved word at 10, the point at 11), 5 more words.
    Words(0, 10, 0x100);
    Words(11, 5, 0x200);
    g_Placement.orgBlocks = {{0, 0x40, 17}};
    g_Placement.alignPoints = {{11, 8}};
    SymbolRecord* after = Label("AFTER", 11, 0);

    LinkPlaceCode();
    ASSERT_EQ(g_Report.asmOutputValid, 1) << ::testing::PrintToString(PaneTexts());
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(Word(0x40 + i), (i == 0 ? 0x100u + 0x100 : 0x100u + i)) << i;
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Word(0x100 + i), 0x200u + i) << i;
    for (uint32_t a = 0x4A; a < 0x100; ++a)
        ASSERT_TRUE(ImgRecordIsEmpty(ImgGetSourceRecord(a))) << a;
    EXPECT_EQ(after->value, 0x100);
}

TEST_F(CodePlacementTest, AnAlignmentPointOnItsBoundaryMovesNothing)
{
    // 16 words, then `.ALIGN 16`: its reserved word at 16, the point at 17; the next word is already on 16.
    Words(0, 16, 0x100);
    Words(17, 2, 0x200);
    g_Placement.codeRanges = {{0, 0, 20}};
    g_Placement.alignPoints = {{17, 4}};

    LinkPlaceCode();
    ASSERT_EQ(g_Report.asmOutputValid, 1) << ::testing::PrintToString(PaneTexts());
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(Word(i), 0x100u + i);
    EXPECT_EQ(Word(16), 0x200u);
    EXPECT_EQ(Word(17), 0x201u);
}

TEST_F(CodePlacementTest, ProgramsThatDoNotFitAreRefusedWithTheLimit)
{
    struct Case {
        const char* what;
        uint32_t words;     // words of one code range from 0 (plus its separator)
        const char* text;   // the error line
        bool needsRoom;     // the size report shows the room the program needs
    };
    const Case cases[] = {
        // Placed size (words + separator) equal to the ROM size.
        {"rom", 0x1000 - 1, "Over code size, 1000 -> 1000", false},
        // The end equal to the code-size limit.
        {"limit", 0xFF0 - 1, "Over code size, FF0 -> FF0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.buildPane.clear();
        BeginBuild();
        g_AsmRequest.linkPlacementPending = 1;
        Words(0, c.words, 0x100);
        g_Placement.codeRanges = {{0, 0, c.words + 1}};
        LinkPlaceCode();
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        EXPECT_TRUE(PaneHas(c.text)) << ::testing::PrintToString(PaneTexts());
        EXPECT_EQ(g_Emit.overflowReported != 0, c.needsRoom);
    }
}

TEST_F(CodePlacementTest, BadPlacementListsAreReportedAndNothingIsWrittenOutsideTheRom)
{
    struct Case {
        const char* what;
        std::vector<SegmentRangeEntry> blocks;
        std::vector<SegmentRangeEntry> ranges;
        const char* text;
    };
    const Case cases[] = {
        {"target outside the ROM", {{0, 0xFFFFFFF0u, 4}}, {}, "Over code size, 1000 -> FFFFFFF4"},
        {"target at the ROM's end", {{0, 0xFFE, 4}}, {}, "Over code size, 1000 -> 1002"},
        {"two blocks on one address", {{0, 0x20, 4}, {4, 0x21, 4}}, {}, "Code placed twice at 0x21 (assembled at 0x1 and 0x4)"},
        // The blocks leave the ranges to start at 3, where they run into the block at 5.
        {"a range into a fixed block", {{0, 0x5, 4}, {4, 0x0, 4}}, {{8, 0, 4}}, "Code placed twice at 0x5 (assembled at 0x0 and 0xA)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.buildPane.clear();
        BeginBuild();
        g_AsmRequest.linkPlacementPending = 1;
        Words(0, 3, 0x100);
        Words(4, 3, 0x200);
        Words(8, 3, 0x300);
        g_Placement.orgBlocks = c.blocks;
        g_Placement.codeRanges = c.ranges;
        LinkPlaceCode();
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        EXPECT_TRUE(PaneHas(c.text)) << ::testing::PrintToString(PaneTexts());
    }
}

TEST_F(CodePlacementTest, DataLabelsKeepTheirRamAddressesWhileTheirReferencesMove)
{
    Words(0, 2, 0x100);
    Words(3, 2, 0x200);
    g_Placement.codeRanges = {{0, 0, 3}, {3, 0, 3}};
    SymbolRecord* data = FindOrNew("COUNT");
    data->kind = kSymRelocDataLabel;
    AsmSetSymbolChainValue(data, 0x21);
    data->flags |= kSymFlagValueInChain;
    FixupRecord r{};
    r.address = 4;
    r.SetKindWord(kTestKind, kNoListIndex);
    ASSERT_TRUE(data->AddReferenceRecord(r));

    LinkPlaceCode();
    ASSERT_EQ(g_Report.asmOutputValid, 1) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(data->value, 0x21);
    // The word that used COUNT moved from 4 to 3 and got the RAM address.
    EXPECT_EQ(Word(3), 0x201u + 0x21);
    EXPECT_EQ(Word(2), 0x200u);
}

}  // namespace
}  // namespace linktest
