// The call graph as the RAM allocation gets it, with and without the reports, and the chain printer. The image is
// set up word by word on a chip with a code-size limit of 100H; each word's source line is its address + 1.
// (The reports themselves are checked end to end, through the assembler, in tests/e2e/call_depth_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/flow/node_pool.h"
#include "asm/base/report.h"
#include "builder/call_depth.h"
#include "builder/call_graph.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "support/asm_fixture.h"

namespace {

constexpr uint16_t kJmp = 0x8000;
constexpr uint16_t kCall = 0xC000;
constexpr uint16_t kRet = 0x0E00;
constexpr uint16_t kReti = 0x0F00;
constexpr uint32_t kLimit = 0x100;

// What the hooks saw.
struct Seen {
    std::vector<uint16_t> tableMarks;  // the marks the procedure table was built from
    std::set<std::pair<int, int>> calls;
    std::vector<std::pair<uint32_t, uint16_t>> entries;  // the procedure numbers the marks take
    int treeShown = 0;
};
Seen g_seen;

class CallGraphForAllocation : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        savedHooks_ = g_CallDepthHooks;
        savedCodeSize_ = g_ChipRecord.codeSize;
        g_ChipRecord.codeSize = kLimit;
        for (uint32_t a = 0; a < kLimit; ++a)
            ImgGetSourceRecord(a)->Clear();
        PoolReset();
        g_CallGraph.root = 0;
        g_seen = Seen{};
        g_CallDepthHooks.buildProcTable = [](const uint16_t* marks, uint32_t count) {
            g_seen.tableMarks.assign(marks, marks + count);
        };
        g_CallDepthHooks.markProcEntries = [](uint16_t* marks, uint32_t count) {
            for (const auto& [address, number] : g_seen.entries)
                if (address < count)
                    marks[address] = number;
        };
        g_CallDepthHooks.addProcCall = [](uint32_t caller, uint32_t callee) {
            g_seen.calls.insert({static_cast<int>(caller), static_cast<int>(callee)});
        };
        g_CallDepthHooks.showCallTreePage = [] { ++g_seen.treeShown; };
        g_Report.asmOutputValid = 1;
    }
    void TearDown() override
    {
        for (uint32_t a = 0; a <= kLimit; ++a)
            ImgGetSourceRecord(a)->Clear();
        g_CallDepthHooks = savedHooks_;
        g_ChipRecord.codeSize = savedCodeSize_;
        PoolReset();
        g_CallGraph.root = 0;
        AsmReportFixture::TearDown();
    }

    static void Word(uint32_t address, uint16_t word)
    {
        *ImgGetCodeWordPtr(address) = word;
        ImgGetSourceRecord(address)->Set(0, address + 1);
    }

    // The main program calls P1 (20H); the interrupt routine calls P2 (30H); both call the helper H (50H), which
    // is no procedure and calls P4 (60H). P1, P2 and P4 are procedures 1, 2 and 4.
    static void SharedHelperProgram(bool helperCallsP1)
    {
        Word(0x00, kJmp | 0x10);
        Word(0x08, kCall | 0x30);
        Word(0x09, kReti);
        Word(0x10, kCall | 0x20);
        Word(0x11, kJmp | 0x11);
        Word(0x20, kCall | 0x50);
        Word(0x21, kRet);
        Word(0x30, kCall | 0x50);
        Word(0x31, kRet);
        Word(0x50, kCall | 0x60);
        Word(0x51, helperCallsP1 ? (kCall | 0x20) : kRet);
        Word(0x52, kRet);
        Word(0x60, kRet);
        g_seen.entries = {{0x20, 1}, {0x30, 2}, {0x60, 4}};
    }

private:
    CallDepthHooks savedHooks_;
    uint32_t savedCodeSize_ = 0;
};

TEST_F(CallGraphForAllocation, WithoutReportsTheGraphIsCollectedAndNothingIsWritten)
{
    SharedHelperProgram(false);
    BuildCollectCallGraph();

    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    ASSERT_EQ(g_seen.tableMarks.size(), kLimit);
    // The reach marks: P1 from the main program only, P2 from the interrupt only, H and P4 from both.
    EXPECT_EQ(g_seen.tableMarks[0x20] & 0xC000, 0x4000);
    EXPECT_EQ(g_seen.tableMarks[0x30] & 0xC000, 0x8000);
    EXPECT_EQ(g_seen.tableMarks[0x50] & 0xC000, 0xC000);
    EXPECT_EQ(g_seen.tableMarks[0x60] & 0xC000, 0xC000);
    // Calls through the shared helper count for each procedure that reaches it.
    EXPECT_EQ(g_seen.calls, (std::set<std::pair<int, int>>{{1, 4}, {2, 4}}));
}

TEST_F(CallGraphForAllocation, WithReportsTheSameCallsAreCollected)
{
    SharedHelperProgram(false);
    BuildAnalyseStackDepth();

    EXPECT_EQ(g_Report.asmOutputValid, 1) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_seen.calls, (std::set<std::pair<int, int>>{{1, 4}, {2, 4}}));
    EXPECT_EQ(g_seen.treeShown, 0);
}

TEST_F(CallGraphForAllocation, ARecursionEndsTheCollectionWithoutAReport)
{
    SharedHelperProgram(true);  // P1 -> H -> P1
    BuildCollectCallGraph();

    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(g_seen.calls, (std::set<std::pair<int, int>>{{1, 1}, {1, 4}, {2, 1}, {2, 4}}));
}

TEST_F(CallGraphForAllocation, ARecursionReportedFailsTheBuildAndShowsTheCallTree)
{
    SharedHelperProgram(true);
    BuildAnalyseStackDepth();

    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_seen.treeShown, 1);
    EXPECT_TRUE(g_seen.calls.empty());
    const std::vector<std::string> texts = PaneTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Find call loop :");
}

// The level caches double as the trace's marks; the levels are computed afresh after the trace.
TEST_F(CallGraphForAllocation, LevelsCountTheNestedCalls)
{
    Word(0x00, kCall | 0x20);
    Word(0x01, kJmp | 0x01);
    for (uint32_t k = 0; k < 5; ++k) {
        Word(0x20 + 2 * k, kCall | (0x22 + 2 * k));
        Word(0x21 + 2 * k, kRet);
    }
    Word(0x2A, kRet);
    BuildAnalyseStackDepth();

    ASSERT_NE(g_CallGraph.root, 0);
    EXPECT_EQ(CallGraphLevel(g_CallGraph.root), 8);  // root, main, five routines, the leaf
    const std::vector<std::string> texts = PaneTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Main Stack : call 6 level : "), texts.end())
        << ::testing::PrintToString(texts);
}

TEST_F(CallGraphForAllocation, AnAddressAtTheCodeSizeLimitIsNoCode)
{
    // The last word below the limit calls the limit itself; its record must not be read through the marks.
    Word(0x00, kJmp | (kLimit - 1));
    Word(kLimit - 1, kCall | kLimit);
    Word(kLimit, kRet);  // code in the image, but past the limit
    BuildAnalyseStackDepth();

    EXPECT_EQ(g_Report.asmOutputValid, 0);
    const std::vector<std::string> texts = PaneTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Jmp/Call to undef space"), texts.end())
        << ::testing::PrintToString(texts);
}

struct ChainCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

std::ostream& operator<<(std::ostream& os, const ChainCase& c) { return os << c.name; }

class ChainPrint : public AsmReportFixture, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainPrint, BreaksBeforeEachArrowFromTheFortiethCharacterOn)
{
    CallDepthPrintChain(GetParam().text);
    EXPECT_EQ(PaneTexts(), GetParam().lines);
}

const std::string kPad38(38, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainPrint,
    ::testing::Values(ChainCase{"ShortTextIsOneLine", "-> 0010:Call (0012)", {"          -> 0010:Call (0012)"}},
                      // "->" at 39 stays on the line; at 40 and later it starts the next one.
                      ChainCase{"ArrowAtThirtyNineStays", kPad38 + "y->z", {"          " + kPad38 + "y->z"}},
                      ChainCase{"ArrowAtFortyBreaks", kPad38 + "yy->z", {"          " + kPad38 + "yy", "          ->z"}},
                      // The rest starts with its "->": the next one at 40 of the rest breaks again.
                      ChainCase{"EveryLaterArrowBreaksAgain",
                                kPad38 + "yy->" + kPad38 + "->w",
                                {"          " + kPad38 + "yy", "          ->" + kPad38, "          ->w"}},
                      ChainCase{"ArrowsNearTheStartOfTheRestStay",
                                kPad38 + "yy->ab->c",
                                {"          " + kPad38 + "yy", "          ->ab->c"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
