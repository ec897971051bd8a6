/*
 * These tests check how a use of a symbol that is not yet defined is recorded as a fixup and
 * applied once the definition arrives. The usual path evaluates an operand that names LATER,
 * stores its constant part in a code word, then defines LATER so that the kind's apply routine
 * patches that word and its listing record. Other tests call the record operations directly:
 * filling, moving, copying, renumbering lines, reporting errors. Everything runs on shared globals
 * (location counter, reader line, listing state, patch value), so each test must set them before
 * the call that reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/expr_fixture.h"
#include "asm/base/fixup_records.h"
#include "asm/base/ref_chains.h"
#include "chip/program_image.h"

using namespace exprtest;

namespace {

constexpr int kByteKind = 100;  // a field in the low 8 bits of a word that accepts code labels and values
constexpr int kMixKind = 110;   // an instruction operand kind without a suffix exception

// An apply routine as the fixup kinds write them: add the value into the field, check the class and the range,
// report at the use, refresh the listing.
void AddLowByteApply(FixupRecord& record)
{
    // The class is tested before the range, so a symbol of the wrong class gets Need_Value even
    // when its value would not fit either. Both failures return before the store, which leaves the
    // word as it was.
    if ((AsmSymbolKindClass(g_Patch.kind) & (kClassCode | kClassValue)) == 0) {
        AsmFixupError(msg::Need_Value, record);
        return;
    }
    uint16_t* word = ImgGetCodeWordPtr(static_cast<uint32_t>(record.address));
    // The field already holds the constant part of the operand, so the value is added, not stored
    // over it: 0x1202 with value 0x30 gives 0x32 and the word 0x1232. A sum below zero would wrap
    // to a huge unsigned number and fail the same range test.
    const uint32_t field = (*word & 0xFFu) + static_cast<uint32_t>(g_Patch.value);
    if (field > 0xFF) {
        AsmFixupError(msg::Over_Range, record);
        return;
    }
    *word = static_cast<uint16_t>((*word & 0xFF00u) | field);
    AsmFixupRefreshListing(record);
}

class FixupRecordsTest : public ExprFixture {
protected:
    void SetUp() override
    {
        ExprFixture::SetUp();
        FixupKindReg(kByteKind, nullptr, AsmFixupKindHook, AddLowByteApply);
        // Without an apply routine this kind suits only tests that look at the recorded
        // references; they never define LATER.
        FixupKindReg(kMixKind, nullptr, AsmFixupKindHook, nullptr);
        g_FixupLineEdit = FixupLineEdit{};
        for (uint32_t a = 0; a < 0x100; ++a)
            g_CodeWords[a] = 0;
        for (uint32_t i = 0; i < 16; ++i)
            g_ListRecords[i] = ListRecord{};
    }

    void TearDown() override
    {
        // Undone here as well as in the tests, because a failed ASSERT leaves a test early,
        // possibly with linking still switched on.
        g_FixupLineEdit = FixupLineEdit{};
        g_FixupLinking = 0;
        ExprFixture::TearDown();
    }

    // A fresh symbol table and reporting state for the next case of a test.
    void FreshUse()
    {
        // The keywords go in again after the reset. Code words, listing records and the Build pane
        // are not touched, so a looping test has to set those itself.
        AsmResetSymbolTable();
        InstallKeywords();
        g_Report = ReportState{};
    }

    // A use of LATER in an operand of the byte kind at `address`, emitted as the word 0x1200 | constant part
    // with listing record `listIndex` (when the listing runs).
    SymbolRecord* UseLater(const char* text, uint32_t address, bool listing, uint32_t listIndex)
    {
        g_Emit.locationCounter = address;
        const Eval e = Run(text, [listing, listIndex] {
            g_Listing.state = listing ? 2 : 0;
            g_Listing.recordCount = listIndex;
            g_Reader.curLine = 12;
            return AsmEvalOperand(kByteKind);
        });
        EXPECT_TRUE(e.texts.empty()) << text;
        // The test plays the emitter here: LATER+2 gives 0x1202 and plain LATER gives 0x1200. The
        // apply routine later adds the symbol's value to this low byte.
        const uint16_t word = static_cast<uint16_t>(0x1200 | (e.value.value & 0xFF));
        g_CodeWords[address] = word;
        if (listing)
            g_ListRecords[listIndex].code = word;
        return Linked("LATER");
    }
};

// ---- filling and moving records -----------------------------------------------------------------------------

TEST_F(FixupRecordsTest, ARecordIsFilledAtTheCurrentLocation)
{
    g_Emit.locationCounter = 0x123;
    g_Reader.curLine = 7;
    g_Reader.curFile = 2;
    g_Tok.refMode = 113;
    g_Listing.state = 2;
    g_Listing.recordCount = 9;
    FixupRecord r{};
    // SetHere takes the kind from g_Tok.refMode, while SetHereKind below takes it from its
    // argument.
    r.SetHere();
    EXPECT_EQ(r.address, 0x123);
    EXPECT_EQ(r.Kind(), 113);
    EXPECT_EQ(r.ListIndex(), 9u);
    EXPECT_EQ(r.line, 7);
    EXPECT_EQ(r.file, 2);

    // The record count is still 9, so it is the state that decides whether an index is stored.
    g_Listing.state = 1;  // listing switched off
    r.SetHereKind(50);
    EXPECT_EQ(r.Kind(), 50);
    EXPECT_EQ(r.ListIndex(), kNoListIndex);
}

TEST_F(FixupRecordsTest, TheLastReferenceMovesToTheCurrentLocation)
{
    SymbolRecord* s = AsmDefineSymbol("FWD");
    // With no reference to move, the call returns false.
    EXPECT_FALSE(AsmRepointLastReference(s));
    s->AddReference(symtest::RefAt{0x10, 30});
    s->AddReference(symtest::RefAt{0x11, 31});
    g_Emit.locationCounter = 0x80;
    g_Listing.state = 2;
    g_Listing.recordCount = 4;
    ASSERT_TRUE(AsmRepointLastReference(s));
    std::vector<std::pair<int32_t, uint32_t>> seen;
    AsmWalkRefChain(s->ChainHead(), [&seen](FixupRecord& r) { seen.emplace_back(r.address, r.kindWord); }, false);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0x10);
    EXPECT_EQ(seen[1].first, 0x80);
    // The kind sits in the low 8 bits and the listing index above them: 31 | 4 << 8 is 0x41F.
    EXPECT_EQ(seen[1].second, 31u | 4u << 8);
}

TEST_F(FixupRecordsTest, AReferenceIsCopiedToTheCurrentSymbol)
{
    SymbolRecord* from = AsmDefineSymbol("FROM");
    from->AddReference(symtest::RefAt{0x20, 30, 5, 1});
    from->AddReference(symtest::RefAt{0x21, 31, 6, 1});
    from->AddReference(symtest::RefAt{0x22, 32, 7, 1});
    SymbolRecord* to = AsmDefineSymbol("TO");
    // The copy routine finds its target through this global, so it must be set before the walk.
    g_Tok.curSymbol = to;
    AsmWalkRefChain(from->ChainHead(), AsmCopyReferenceToCurrentSymbol, false);
    EXPECT_EQ(ReferenceKinds(to), (std::vector<int>{30, 31, 32}));
    EXPECT_EQ(AsmLastReferenceSlot(to)->address, 0x22);
    EXPECT_EQ(AsmLastReferenceSlot(to)->line, 7);
    EXPECT_EQ(ReferenceKinds(from), (std::vector<int>{30, 31, 32}));
}

TEST_F(FixupRecordsTest, AValueWordReplacesTheWholeWordAndItsListingCopy)
{
    g_AsmRequest.listing = 1;
    FixupRecord r{};
    r.address = 0x10;
    r.SetKindWord(30, 3);
    g_CodeWords[0x10] = 0xFFFF;
    // The value is cut to 16 bits without a range error, so 0x12345 is stored as 0x2345 and
    // nothing of the old 0xFFFF remains.
    g_Patch.value = 0x12345;
    AsmStoreValueWord(r);
    EXPECT_EQ(g_CodeWords[0x10], 0x2345);
    EXPECT_EQ(g_ListRecords[3].code, 0x2345);

    // An address outside the code space is left alone.
    r.address = -1;
    AsmStoreValueWord(r);
    // This is the first address past the end; with -1 both edges are tried. No expectation
    // follows, so the calls merely have to return.
    r.address = static_cast<int32_t>(kCodeAddressCount);
    AsmStoreValueWord(r);
}

// ---- source edits -----------------------------------------------------------------------------------------------

TEST_F(FixupRecordsTest, InsertedLinesMoveTheUsesAfterThem)
{
    g_FixupLineEdit.file = 1;
    g_FixupLineEdit.firstLine = 10;
    g_FixupLineEdit.delta = 3;
    struct Case {
        int32_t line;
        uint16_t file;
        int32_t expected;
    };
    for (const Case& c : {Case{12, 1, 15}, Case{10, 1, 13}, Case{9, 1, 9}, Case{12, 0, 12}}) {
        FixupRecord r{};
        r.line = c.line;
        r.file = c.file;
        AsmShiftFixupLine(r);
        EXPECT_EQ(r.line, c.expected) << c.line << " in file " << c.file;
    }
}

TEST_F(FixupRecordsTest, RemappedLinesFollowTheMap)
{
    g_FixupLineEdit.file = 1;
    // Here delta is the number of map entries, not a distance.
    g_FixupLineEdit.delta = 4;
    g_FixupLineEdit.map = {0, 5, 0, 9};
    struct Case {
        int32_t line;
        uint16_t file;
        int32_t expected;
    };
    // The line indexes the map: 1 becomes 5 and 3 becomes 9. A zero entry negates the line, so 2
    // becomes -2. Lines outside 0 to 3, and lines of another file, stay as they are.
    const Case cases[] = {
        {1, 1, 5}, {2, 1, -2}, {3, 1, 9}, {0, 1, 0}, {4, 1, 4}, {-1, 1, -1}, {2, 0, 2},
    };
    for (const Case& c : cases) {
        FixupRecord r{};
        r.line = c.line;
        r.file = c.file;
        AsmRemapFixupLine(r);
        EXPECT_EQ(r.line, c.expected) << c.line << " in file " << c.file;
    }
    // A map shorter than the size it claims is never read past its end.
    g_FixupLineEdit.delta = 100;
    FixupRecord r{};
    r.line = 50;
    r.file = 1;
    AsmRemapFixupLine(r);
    EXPECT_EQ(r.line, 50);
}

// ---- application: the whole path from the use to the definition ----------------------------------------------

TEST_F(FixupRecordsTest, TheDefinitionPatchesTheWordAndRefreshesItsListingRecord)
{
    SymbolRecord* later = UseLater("LATER+2\n", 0x40, true, 5);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(g_Patch.kind, kExprPendingKind);
    EXPECT_EQ(g_CodeWords[0x40], 0x1202);

    g_AsmRequest.listing = 1;
    // The definition applies the waiting record: 0x02 + 0x30 = 0x32. The chain is empty
    // afterwards.
    AsmDefineSymbolValue(later, kSymCodeLabel, 0x30);
    EXPECT_TRUE(PaneTexts().empty());
    EXPECT_EQ(g_CodeWords[0x40], 0x1232);
    EXPECT_EQ(g_ListRecords[5].code, 0x1232);
    EXPECT_EQ(later->kind, kSymCodeLabel);
    EXPECT_EQ(later->ChainHead(), 0u);
}

TEST_F(FixupRecordsTest, TheListingIsRefreshedOnlyWhenTheBuildListsAndTheUseWasListed)
{
    struct Case {
        bool listedAtUse;
        int buildListing;
        int linking;
    };
    // Each case breaks one condition: the use was not listed, the build does not list, or a module
    // is being linked. The code word is patched in all three.
    for (const Case& c : {Case{false, 1, 0}, Case{true, 0, 0}, Case{true, 1, 1}}) {
        FreshUse();
        g_ListRecords[5].code = 0xBEEF;
        SymbolRecord* later = UseLater("LATER+2\n", 0x40, c.listedAtUse, 5);
        // UseLater has just overwritten the marker with the emitted word, so it is set again.
        if (c.listedAtUse)
            g_ListRecords[5].code = 0xBEEF;
        g_AsmRequest.listing = c.buildListing;
        g_FixupLinking = c.linking;
        AsmDefineSymbolValue(later, kSymCodeLabel, 0x30);
        EXPECT_EQ(g_CodeWords[0x40], 0x1232) << c.listedAtUse << c.buildListing << c.linking;
        EXPECT_EQ(g_ListRecords[5].code, 0xBEEF) << c.listedAtUse << c.buildListing << c.linking;
        g_FixupLinking = 0;
    }
}

TEST_F(FixupRecordsTest, AFailedApplicationIsReportedAtTheUseAndLeavesTheWord)
{
    SymbolRecord* later = UseLater("LATER+2\n", 0x40, true, 5);
    g_AsmRequest.listing = 1;
    ui.buildPane.clear();
    g_Reader.curLine = 40;  // the definition stands elsewhere
    AsmDefineSymbolValue(later, kSymCodeLabel, 0x1FE);
    ASSERT_FALSE(ui.buildPane.empty());
    EXPECT_EQ(ui.buildPane[0].text, Text(msg::Over_Range));
    EXPECT_EQ(ui.buildPane[0].line, 12);
    EXPECT_EQ(g_CodeWords[0x40], 0x1202);
    EXPECT_EQ(g_ListRecords[5].code, 0x1202);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
}

TEST_F(FixupRecordsTest, TheFieldAcceptsOnlyTheClassesOfItsKind)
{
    SymbolRecord* later = UseLater("LATER\n", 0x40, false, 0);
    ui.buildPane.clear();
    // The value 0x10005 would fail the range test too, so Need_Value also proves the order of the
    // checks.
    AsmDefineSymbolValue(later, kSymDataLabel, 0x10005);
    ASSERT_FALSE(ui.buildPane.empty());
    EXPECT_EQ(ui.buildPane[0].text, Text(msg::Need_Value));
    EXPECT_EQ(g_CodeWords[0x40], 0x1200);
}

TEST_F(FixupRecordsTest, WhileAModuleIsLinkedAnErrorHasNoPosition)
{
    OpenErrFile();
    FixupRecord r{};
    r.line = 12;
    r.file = 0;
    g_FixupLinking = 1;
    AsmFixupError(msg::Over_Range, r);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, Text(msg::Over_Range));
    EXPECT_EQ(ui.buildPane[0].line, 0);
    EXPECT_EQ(ui.buildPane[0].file, "");
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(CloseErrFile(), Text(msg::Over_Range) + "\n");

    g_FixupLinking = 0;
    g_Report = ReportState{};
    AsmFixupError(msg::Over_Range, r);
    ASSERT_EQ(ui.buildPane.size(), 2u);
    EXPECT_EQ(ui.buildPane[1].line, 12);
    EXPECT_EQ(ui.buildPane[1].file, "MAIN.ASM");
}

// ---- '$' suffixes -------------------------------------------------------------------------------------------------

TEST_F(FixupRecordsTest, ANumericSuffixRecordsItsFieldOnce)
{
    struct Case {
        const char* text;
        int kind;
    };
    // The suffix picks the kind and replaces the operand's own, so 110 is not recorded. Its letter
    // may be in either case.
    for (const Case& c : {Case{"LATER$c8+1\n", 113}, Case{"LATER$D16\n", 130}, Case{"LATER$o4\n", 71}}) {
        FreshUse();
        const Eval e = Operand(c.text, kMixKind);
        EXPECT_TRUE(e.texts.empty()) << c.text;
        EXPECT_EQ(ReferenceKinds(Linked("LATER")), std::vector<int>{c.kind}) << c.text;
        EXPECT_EQ(g_Patch.kind, kExprPendingKind) << c.text;
    }
    FreshUse();
    const Eval bad = Operand("LATER$a7\n", kMixKind);
    ASSERT_FALSE(bad.texts.empty());
    EXPECT_NE(bad.texts[0].find("can't be accessed"), std::string::npos);
    // A refused suffix leaves the symbol in place but without any reference.
    EXPECT_TRUE(ReferenceKinds(Linked("LATER")).empty());
}

TEST_F(FixupRecordsTest, AnAttributeSuffixRecordsConversionFieldAndRestore)
{
    // The entry outlives FreshUse, so both halves of the test use it. With codeFlag 1 the
    // operand's own kind is recorded between 38 and 62; with codeFlag 0 there is a single
    // reference of kind 30.
    k_AttributeSuffixes[0] = AttributeSuffix{'H', 8, 0x10 | 0x20 | 7, 0xFF};
    g_Emit.codeFlag = 1;
    Eval e = Operand("LATER$h\n", kMixKind);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(ReferenceKinds(Linked("LATER")), (std::vector<int>{38, kMixKind, 62}));

    FreshUse();
    g_Emit.codeFlag = 0;  // a data definition
    e = Operand("LATER$H\n", 26);
    EXPECT_TRUE(e.texts.empty());
    EXPECT_EQ(ReferenceKinds(Linked("LATER")), std::vector<int>{30});
}

}  // namespace
