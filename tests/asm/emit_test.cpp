#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/front/listing.h"
#include "asm/base/report.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "support/asm_fixture.h"
#include "support/param_names.h"

namespace {

// A chip whose program range is [0, 0x6000) and whose voice range is [0x8000, 0xA000); the words between the
// two belong to neither.
constexpr uint32_t kCodeSize = 0x6000;
constexpr uint32_t kMaskBody = 0x8000;
constexpr uint32_t kRomSize = 0xA000;

const char* const kCodeOverwriteText = "The Code has overwrite from here, please check it !!!";
const char* const kDataOverwriteText = "The Data has overwrite from here, please check it !!!";
const char* const kOverCodeText = "Over Program-Code Range !!!";
const char* const kOverVoiceText = "Over Voice-Code Range !!!";
const char* const kIpBoundText = "The code may be over 16K boundary, please check it !!!";
const char* const kOverListText = "The List buffer has over size, force disable list !!!";

class EmitTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        std::memset(g_SourceRecords, 0, sizeof(AddressSourceRecord) * kCodeAddressCount);
        std::memset(g_CodeWords, 0, sizeof(uint16_t) * kCodeAddressCount);
        std::memset(g_PageBitmap, 0, 32);
        std::fill(g_WordTags, g_WordTags + kCodeAddressCount, uint16_t{0xFFFF});
        savedOverwrite_ = g_Cfg.codeOverWrite;
        g_ChipRecord.codeSize = kCodeSize;
        g_ChipRecord.romSize = kRomSize;
        ChipAttributes::RomSize = kMaskBody;
        ChipAttributes::LongRomSize = 0;
        AsmResetEmitter();
        AsmEmitBeginTarget();
        g_Emit.segmentKind = 4;
        g_Emit.locationCounter = 0;
        g_DataBlockOpen = 0;
        g_Cfg.codeOverWrite = 1;
        g_AsmSourceFiles = {"/p/MAIN.ASM"};
        g_Reader.curFile = 0;
        g_Reader.curLine = 5;
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = 10;
    }

    void TearDown() override
    {
        g_Cfg.codeOverWrite = savedOverwrite_;
        g_ChipRecord.codeSize = g_ChipRecord.romSize = 0;
        ChipAttributes::RomSize = 0;
        ChipAttributes::LongRomSize = 0;
        g_DataBlockOpen = 0;
        AsmResetEmitter();
        AsmReportFixture::TearDown();
    }

    static void Org(uint32_t address)
    {
        g_Emit.locationCounter = address;
        g_Emit.locationMark = address;
    }

    static void EmitCode(uint32_t word)
    {
        g_Emit.codeFlag = 1;
        AsmEmitCodeWord(word);
    }

    int PaneCount(const std::string& text) const
    {
        const std::vector<std::string> lines = PaneLines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0;
        }));
    }

    int savedOverwrite_ = 1;
};

// ---- placing words -------------------------------------------------------------------------------------------------

TEST_F(EmitTest, CodeWordsCarryTheirPositionTagAndMarks)
{
    Org(0x20);
    g_Emit.operandHighPart = 0x12;
    EmitCode(0x8123);
    EXPECT_EQ(g_Emit.operandHighPart, 0xFFFF);  // the pending tag goes with one word only
    g_Emit.curPosState = 2;                      // the second word of a two-word instruction
    EmitCode(0x0456);

    EXPECT_EQ(ImgGetCodeWord(0x20), 0x8123u);
    EXPECT_EQ(ImgGetCodeWord(0x21), 0x0456u);
    EXPECT_EQ(g_WordTags[0x20], 0x12);
    EXPECT_EQ(g_WordTags[0x21], 0xFFFF);
    const AddressSourceRecord* first = ImgGetSourceRecord(0x20);
    EXPECT_EQ(first->line, 5u);
    EXPECT_EQ(first->file, 0u);
    EXPECT_EQ(first->state, 3);
    EXPECT_EQ(ImgGetSourceRecord(0x21)->state, 2);
    EXPECT_EQ(g_Emit.locationCounter, 0x22u);
    EXPECT_EQ(g_Emit.highestEmitted, 0x22u);
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 0x22u);
    EXPECT_EQ(g_Emit.operandFieldValue, 0x0456);
    EXPECT_FALSE(ImgIsPageUsed(0x20));  // the page bitmap is for data words
    EXPECT_TRUE(PaneLines().empty());
}

TEST_F(EmitTest, CodeWordWithoutTheCodeFlagIsMarkedAsData)
{
    Org(0x30);
    g_Emit.codeFlag = 0;
    AsmEmitCodeWord(0x1234);
    const AddressSourceRecord* r = ImgGetSourceRecord(0x30);
    EXPECT_EQ(r->line, 5u);
    EXPECT_EQ(r->state, 1);
    EXPECT_EQ(g_Emit.highestEmitted, 0u);  // only instruction words raise it
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 0x31u);
}

TEST_F(EmitTest, DataWordsSetTheirPageBitAndLeaveTheLineAlone)
{
    g_Emit.codeFlag = 1;
    Org(0x1234);
    g_Emit.operandHighPart = 0;
    AsmEmitDataWord(0xBEEF);
    EXPECT_EQ(g_Emit.codeFlag, 0);
    EXPECT_EQ(ImgGetCodeWord(0x1234), 0xBEEFu);
    EXPECT_EQ(g_WordTags[0x1234], 0);
    EXPECT_EQ(g_Emit.operandHighPart, 0xFFFF);
    // Page 0x12 of 256 words: bitmap word 0, bit 0x12.
    EXPECT_EQ(g_PageBitmap[0], 1u << 0x12);
    for (int w = 1; w < 8; ++w)
        EXPECT_EQ(g_PageBitmap[w], 0u);
    const AddressSourceRecord* r = ImgGetSourceRecord(0x1234);
    EXPECT_EQ(r->state, 1);
    EXPECT_EQ(r->line, 0u);
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 0x1235u);
    EXPECT_EQ(g_Emit.highestEmitted, 0u);
}

TEST_F(EmitTest, AfterAnErrorWordsOnlyAdvanceTheCounter)
{
    g_Report.asmOutputValid = 0;
    Org(0x40);
    EmitCode(0x1111);
    EXPECT_EQ(ImgGetCodeWord(0x40), 0u);
    EXPECT_TRUE(ImgRecordIsEmpty(ImgGetSourceRecord(0x40)));
    EXPECT_EQ(g_Emit.locationCounter, 0x41u);
    EXPECT_EQ(g_Emit.highestEmitted, 0x41u);
    EXPECT_EQ(g_ChipPostAssembly.usedSize, 0x41u);
}

// ---- overwrites ----------------------------------------------------------------------------------------------------

struct OverwriteCase {
    int setting;        // Code_OverWrite: 0 Enable, 1 Disable, 2 Once, 3 Warning
    bool data;          // through the data emitter
    uint32_t address;   // below the code size, or in the voice range
    int reports;        // expected reports of the message
};

class EmitOverwriteTest : public EmitTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(EmitOverwriteTest, ReportedOncePerBuildUnlessEnabled)
{
    const OverwriteCase c = GetParam();
    g_Cfg.codeOverWrite = c.setting;
    auto emit = [&](uint32_t w) {
        if (c.data)
            AsmEmitDataWord(w);
        else
            AsmEmitCodeWord(w);
    };
    g_Emit.codeFlag = c.data ? 0 : 1;
    Org(c.address);
    emit(0x0101);
    emit(0x0202);
    Org(c.address);  // ORG back over both words
    g_Emit.codeFlag = c.data ? 0 : 1;
    emit(0x0303);
    emit(0x0404);

    const char* text = c.data ? kDataOverwriteText : kCodeOverwriteText;
    EXPECT_EQ(PaneCount(text), c.reports);
    EXPECT_EQ(g_Report.asmOutputValid, c.reports == 0 ? 1 : 0);
    EXPECT_EQ(g_Emit.overwriteReported, c.reports);
    // Data words are stored whatever the output's state; code words only while it is valid, so the overwrite
    // that fails the build is the last instruction word stored.
    EXPECT_EQ(ImgGetCodeWord(c.address), 0x0303u);
    EXPECT_EQ(ImgGetCodeWord(c.address + 1), c.data || c.reports == 0 ? 0x0404u : 0x0202u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EmitOverwriteTest,
    ::testing::Values(OverwriteCase{0, false, 0x10, 0}, OverwriteCase{1, false, 0x10, 1},
                      OverwriteCase{2, false, 0x10, 1}, OverwriteCase{3, false, 0x10, 1},
                      OverwriteCase{0, true, 0x10, 0}, OverwriteCase{1, true, 0x10, 1},
                      OverwriteCase{2, true, 0x10, 1}, OverwriteCase{3, true, 0x10, 1},
                      OverwriteCase{0, true, kMaskBody, 0}, OverwriteCase{1, true, kMaskBody, 1},
                      OverwriteCase{2, true, kMaskBody, 1}, OverwriteCase{3, true, kMaskBody, 1}));

TEST_F(EmitTest, ClearingTheOverwriteFlagAllowsTheNextReport)
{
    g_Cfg.codeOverWrite = 2;
    Org(0x10);
    EmitCode(1);
    Org(0x10);
    EmitCode(2);
    g_Report.asmOutputValid = 1;
    g_Emit.overwriteReported = 0;  // what ORG does
    Org(0x10);
    EmitCode(3);
    EXPECT_EQ(PaneCount(kCodeOverwriteText), 2);
}

TEST_F(EmitTest, VoiceWordOverZeroIsNoOverwrite)
{
    // Above the code size only a non-zero word already there counts as written.
    Org(kMaskBody);
    AsmEmitDataWord(0);
    Org(kMaskBody);
    AsmEmitDataWord(7);
    EXPECT_EQ(PaneCount(kDataOverwriteText), 0);
    EXPECT_EQ(ImgGetCodeWord(kMaskBody), 7u);
}

// ---- ranges --------------------------------------------------------------------------------------------------------

TEST_F(EmitTest, CodePastTheCodeSizeIsReportedOnceAndNothingMoreIsStored)
{
    Org(kCodeSize - 1);
    EmitCode(0xAAAA);
    EmitCode(0xBBBB);
    EXPECT_EQ(ImgGetCodeWord(kCodeSize - 1), 0xAAAAu);
    EXPECT_EQ(ImgGetCodeWord(kCodeSize), 0u);
    EXPECT_EQ(PaneCount(kOverCodeText), 1);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Emit.overflowReported, 1);
    EXPECT_EQ(g_Emit.locationCounter, kCodeSize + 1);
    EXPECT_EQ(g_ChipPostAssembly.usedSize, kCodeSize + 1);
    EXPECT_EQ(g_Emit.highestEmitted, kCodeSize + 1);

    // Further words of the target: counted, not stored, not reported.
    Org(0x100);
    AsmEmitDataWord(0x1234);
    EXPECT_EQ(ImgGetCodeWord(0x100), 0u);
    EXPECT_EQ(g_Emit.locationCounter, 0x101u);
    // A direct second overflow abandons the statement without a message.
    const int id = AsmWithRecovery([] { AsmOverVoiceRange(); });
    EXPECT_NE(id, 0);
    EXPECT_EQ(PaneCount(kOverVoiceText), 0);
    EXPECT_EQ(PaneLines().size(), 1u);

    // The next target reports again.
    AsmEmitBeginTarget();
    g_Report.asmOutputValid = 1;
    Org(kCodeSize + 5);
    EmitCode(1);
    EXPECT_EQ(PaneCount(kOverCodeText), 2);
}

struct RangeCase {
    bool codeFlag;
    bool data;          // through the data emitter
    uint32_t address;
    const char* message;  // nullptr: accepted
};

class EmitRangeTest : public EmitTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(EmitRangeTest, WordIsStoredOrReported)
{
    const RangeCase c = GetParam();
    Org(c.address);
    g_Emit.codeFlag = c.codeFlag ? 1 : 0;
    if (c.data)
        AsmEmitDataWord(0x5A5A);
    else
        AsmEmitCodeWord(0x5A5A);
    EXPECT_EQ(g_Emit.locationCounter, c.address + 1);
    if (c.message == nullptr) {
        EXPECT_EQ(ImgGetCodeWord(c.address), 0x5A5Au);
        EXPECT_TRUE(PaneLines().empty());
    } else {
        if (c.address < kCodeAddressCount) {
            EXPECT_EQ(ImgGetCodeWord(c.address), 0u);
        }
        EXPECT_EQ(PaneCount(c.message), 1);
        EXPECT_EQ(g_Report.asmOutputValid, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, EmitRangeTest,
    ::testing::Values(RangeCase{true, false, kCodeSize - 1, nullptr},
                      RangeCase{true, false, kMaskBody, kOverCodeText},       // instructions never go to voice ROM
                      RangeCase{false, false, kMaskBody, nullptr},            // a code word without the code flag
                      RangeCase{false, false, kCodeSize, kOverVoiceText},
                      RangeCase{false, true, kMaskBody, nullptr},
                      RangeCase{false, true, kRomSize - 1, nullptr},
                      RangeCase{false, true, kCodeSize, kOverVoiceText},      // between the two ranges
                      RangeCase{false, true, kRomSize, kOverVoiceText},
                      RangeCase{false, true, 0x10000, kOverVoiceText}));

TEST_F(EmitTest, RangesNeverReachPastTheImage)
{
    // A chip description that claims more than the image holds.
    g_ChipRecord.codeSize = 0x20000;
    Org(0x10000);
    EmitCode(0x7777);
    EXPECT_EQ(PaneCount(kOverCodeText), 1);
    EXPECT_EQ(g_Emit.locationCounter, 0x10001u);
}

struct SegmentCase {
    uint8_t kind;
    const char* text;
};

class EmitSegmentTest : public EmitTest, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(EmitSegmentTest, InstructionOutsideCodeStopsTheAssembly)
{
    const SegmentCase c = GetParam();
    g_Emit.segmentKind = c.kind;
    Org(0x50);
    const int id = AsmWithRecovery([] { EmitCode(0x1234); });
    EXPECT_NE(id, 0);
    EXPECT_EQ(g_Report.asmStopped, 1);
    EXPECT_EQ(ImgGetCodeWord(0x50), 0u);
    EXPECT_EQ(g_Emit.locationCounter, 0x50u);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], std::string("/p/MAIN.ASM(5): ") + c.text);
}

INSTANTIATE_TEST_SUITE_P(Segments, EmitSegmentTest,
                         ::testing::Values(SegmentCase{1, "At .DATA area, only DS can be accessed !!!"},
                                           SegmentCase{2, "At .CONST area, only DS can be accessed !!!"},
                                           SegmentCase{5, "At .ROM area, only DW can be accessed !!!"}),
    CaseNamedBy<&SegmentCase::text>{});

TEST_F(EmitTest, InstructionAcrossThe16KBoundaryWarnsUnlessTheChipHasALongRom)
{
    g_Cfg.codeOverWrite = 0;  // the words below are placed over each other on purpose
    Org(0x3FFF);
    EmitCode(0x0000);
    EmitCode(0x0000);
    EXPECT_EQ(PaneCount(kIpBoundText), 1);
    EXPECT_EQ(g_Report.asmOutputValid, 1);

    // Nothing before the boundary: no warning.
    Org(0x4000);
    ImgGetSourceRecord(0x3FFF)->Clear();
    EmitCode(0x0000);
    EXPECT_EQ(PaneCount(kIpBoundText), 1);

    ChipAttributes::LongRomSize = 0x4000;
    Org(0x3FFF);
    EmitCode(0x0000);
    EmitCode(0x0000);
    EXPECT_EQ(PaneCount(kIpBoundText), 1);
}

// ---- listing records -------------------------------------------------------------------------------------------------

TEST_F(EmitTest, ListedWordsGetRecordsAtTheListingAddress)
{
    g_Listing.state = 2;
    Org(0x123);
    EmitCode(0x8456);
    AsmEmitDataWord(0x0041);
    ASSERT_EQ(g_Listing.recordCount, 2u);
    EXPECT_EQ(g_ListRecords[0].value, 0x123);
    EXPECT_EQ(g_ListRecords[0].kind, 4);
    EXPECT_EQ(g_ListRecords[0].code, 0x8456);
    EXPECT_EQ(g_ListRecords[1].value, 0x124);
    EXPECT_EQ(g_ListRecords[1].code, 0x0041);
    EXPECT_EQ(g_Emit.locationMark, 0x125u);

    // After an error of the build data words are stored but no longer listed.
    g_Report.asmOutputValid = 0;
    AsmEmitDataWord(0x0042);
    EXPECT_EQ(g_Listing.recordCount, 2u);
    EXPECT_EQ(ImgGetCodeWord(0x125), 0x0042u);
}

TEST_F(EmitTest, FullListingWarnsOnceAndTheAssemblyGoesOn)
{
    g_Listing.state = 2;
    g_Listing.recordCount = kListRecordCount - 1;
    Org(0x10);
    EmitCode(1);
    EmitCode(2);
    AsmEmitDataWord(3);
    EXPECT_EQ(g_Listing.recordCount, kListRecordCount);
    EXPECT_EQ(g_Listing.state, 0);
    EXPECT_EQ(PaneCount(kOverListText), 1);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(ImgGetCodeWord(0x11), 2u);
    EXPECT_EQ(ImgGetCodeWord(0x12), 3u);

    // The listing switched on again in the same target does not warn twice.
    g_Listing.state = 2;
    EmitCode(4);
    EXPECT_EQ(PaneCount(kOverListText), 1);
}

// ---- DB pairs in a data block ------------------------------------------------------------------------------------

// One paired DB statement as the data directives run it: the handler counts the half it fills and sets the
// merge flag for the second, emits, then clears the merge flag and the pair mode.
void PairedDb(uint8_t byte)
{
    g_Emit.dbPair.mode = 1;
    if (++g_Emit.dbPair.index == 2)
        g_Emit.dbPair.merge = 1;
    AsmEmitDataWord(byte);
    g_Emit.dbPair.merge = 0;
    g_Emit.dbPair.mode = 0;
}

TEST_F(EmitTest, PairedBytesMergeIntoOneWordAndOneRecord)
{
    g_Listing.state = 2;
    g_Listing.recordCount = 3;
    g_DataBlockOpen = 1;
    Org(0x40);
    PairedDb(0x11);
    PairedDb(0x22);
    PairedDb(0x33);
    PairedDb(0x44);

    EXPECT_EQ(ImgGetCodeWord(0x40), 0x2211u);
    EXPECT_EQ(ImgGetCodeWord(0x41), 0x4433u);
    EXPECT_EQ(ImgGetCodeWord(0x42), 0u);
    EXPECT_EQ(g_Emit.locationCounter, 0x42u);
    EXPECT_EQ(g_Emit.dbPair.index, 0);
    EXPECT_EQ(PaneLines().size(), 0u);  // rewriting a pair's word is no overwrite
    // Each DB line keeps a record: the first of a pair shows the word, the second only its address.
    ASSERT_EQ(g_Listing.recordCount, 7u);
    const ListRecord expected[] = {{0x40, 4, 0, 0x2211}, {0x41, 0, 0, 0}, {0x41, 4, 0, 0x4433}, {0x42, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_ListRecords[3 + i].value, expected[i].value) << i;
        EXPECT_EQ(g_ListRecords[3 + i].kind, expected[i].kind) << i;
        EXPECT_EQ(g_ListRecords[3 + i].code, expected[i].code) << i;
    }
}

TEST_F(EmitTest, PairedBytesMergeWithoutListing)
{
    g_DataBlockOpen = 1;
    Org(0x40);
    PairedDb(0x11);
    PairedDb(0x22);
    EXPECT_EQ(ImgGetCodeWord(0x40), 0x2211u);
    EXPECT_EQ(g_Emit.locationCounter, 0x41u);
    EXPECT_EQ(ImgGetSourceRecord(0x40)->state, 1);
    EXPECT_EQ(g_Listing.recordCount, 0u);
}

TEST_F(EmitTest, StalePairStateOutsideADataBlockIsIgnored)
{
    // A pair left half done by a block that ended: the next listed word is not pulled back to it.
    g_Listing.state = 2;
    g_DataBlockOpen = 1;
    Org(0x40);
    PairedDb(0x11);
    g_DataBlockOpen = 0;
    AsmEmitDataWord(0x99);
    EXPECT_EQ(ImgGetCodeWord(0x40), 0x0011u);
    EXPECT_EQ(ImgGetCodeWord(0x41), 0x0099u);
    ASSERT_EQ(g_Listing.recordCount, 2u);
    EXPECT_EQ(g_ListRecords[1].value, 0x41);
}

}  // namespace
