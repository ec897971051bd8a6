// The Disassembly bar's listing: rows made from hand-made source records over small source files, their texts,
// and the line index of the sources.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/disassembler.h"
#include "debugger/disassembly_listing.h"
#include "support/test_files.h"

namespace {

// Checks how address records and source text become listing rows. The small builders here write
// expected rows in the same shape as the listing's own; a test in the fixture writes source files,
// fills the records and builds, in that order, because the build draws its line rows from the
// loaded sources. Actual and expected rows are then compared as strings. Two further tests go
// through program-wide state: one patches code words, the other runs the global build over the
// global records, and both put the old values back at the end.
ListingRow Header(int file) { return {kListingFileHeader, 0, 0, file}; }
ListingRow Source(int file, int line) { return {kListingSource, 0, static_cast<uint16_t>(file), line}; }
ListingRow Instr(int words, int address) { return {kListingInstruction, 0, static_cast<uint16_t>(words), address}; }
ListingRow Data(int words, int address) { return {kListingData, 0, static_cast<uint16_t>(words), address}; }
ListingRow Empty(int address) { return {kListingEmpty, 0, 0, address}; }
ListingRow Outside(int address) { return {kListingOutside, 0, 0, address}; }

AddressSourceRecord Rec(int file, uint32_t line, int state)
{
    AddressSourceRecord r{};
    r.file = static_cast<uint16_t>(file);
    r.line = line;
    r.state = static_cast<uint8_t>(state);
    return r;
}

// Numbered lines "L1".."Ln".
std::string NumberedLines(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "L" + std::to_string(i) + "\n";
    return text;
}

// Gives each row as kind:a:b, so a mismatch prints as readable text. The field between kind and a
// is not compared.
std::string RowsText(const std::vector<ListingRow>& rows)
{
    std::string out;
    for (const ListingRow& r : rows)
        out += std::to_string(r.kind) + ":" + std::to_string(r.a) + ":" + std::to_string(r.b) + " ";
    return out;
}

// A record's position in records_ is its ROM address, so the order in which a test adds records
// decides the addresses in its expected rows.
class ListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An image that is already there is reused; allocation is tried just when none is ready.
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        dir_ = MakeTempDir();
    }

    // Files main.asm and inc.inc (and more when given) with these texts.
    void Sources(const std::vector<std::string>& texts)
    {
        paths_.clear();
        for (size_t i = 0; i < texts.size(); ++i) {
            // The position in the list is the file number that Rec, Header and Source refer to, so
            // f0.asm is file 0.
            paths_.push_back(dir_ + "/f" + std::to_string(i) + ".asm");
            WriteFileBytes(paths_.back(), texts[i]);
        }
        ASSERT_TRUE(DbgLoadListingSources(listing_, paths_));
    }

    void Build() { DbgBuildListingRows(listing_, records_.data(), static_cast<uint32_t>(records_.size())); }

    void Expect(const std::vector<ListingRow>& rows) { EXPECT_EQ(RowsText(listing_.rows), RowsText(rows)); }

    std::string dir_;
    std::vector<std::string> paths_;
    std::vector<AddressSourceRecord> records_;
    DisassemblyListing listing_;
};

TEST_F(ListingTest, DataStatementOfFortyWordsGivesRowsOfSixteenSixteenAndEight)
{
    Sources({NumberedLines(5)});
    records_.assign(40, Rec(0, 3, 1));
    Build();
    Expect({Header(0), Source(0, 1), Source(0, 2), Source(0, 3), Data(16, 0), Data(16, 16), Data(8, 32)});
}

TEST_F(ListingTest, CodeFiftyLinesBelowShowsTenLinesOfContext)
{
    Sources({NumberedLines(60)});
    records_ = {Rec(0, 5, 3), Rec(0, 55, 3)};
    Build();
    std::vector<ListingRow> want{Header(0)};
    for (int l = 1; l <= 5; ++l)
        want.push_back(Source(0, l));
    want.push_back(Instr(1, 0));
    for (int l = 45; l <= 55; ++l)
        want.push_back(Source(0, l));
    want.push_back(Instr(1, 1));
    Expect(want);
}

TEST_F(ListingTest, JumpsBetweenTwoFilesContinueEachWhereItLeftOff)
{
    Sources({NumberedLines(10), NumberedLines(10)});
    records_ = {Rec(0, 1, 3), Rec(0, 2, 3), Rec(1, 1, 3), Rec(1, 3, 3), Rec(0, 4, 3), Rec(1, 5, 3), Rec(0, 5, 3)};
    Build();
    Expect({Header(0), Source(0, 1), Instr(1, 0), Source(0, 2), Instr(1, 1),                //
            Header(1), Source(1, 1), Instr(1, 2), Source(1, 2), Source(1, 3), Instr(1, 3),  //
            Header(0), Source(0, 3), Source(0, 4), Instr(1, 4),                             //
            Header(1), Source(1, 4), Source(1, 5), Instr(1, 5),                             //
            Header(0), Source(0, 5), Instr(1, 6)});
}

TEST_F(ListingTest, InstructionsOfOneLineFollowEachOtherWithTheirSecondWords)
{
    Sources({NumberedLines(3)});
    // Line 2: a two-word instruction, then a one-word one; line 3: data after code of the same line is its own run.
    records_ = {Rec(0, 2, 3), Rec(0, 2, 2), Rec(0, 2, 3), Rec(0, 3, 3), Rec(0, 3, 1), Rec(0, 3, 1)};
    Build();
    Expect({Header(0), Source(0, 1), Source(0, 2), Instr(2, 0), Instr(1, 2), Source(0, 3), Instr(1, 3),
            Data(2, 4)});
}

TEST_F(ListingTest, WordsWithoutALineMakeOneRowPerRun)
{
    Sources({NumberedLines(3)});
    records_.assign(3, Rec(0, 0, 0));             // empty words
    records_.push_back(Rec(0, 0, 1));            // data without a line: 18 words
    records_.insert(records_.end(), 17, Rec(0, 0, 1));
    records_.push_back(Rec(0, 0xFFFFFFFFu, 0));  // outside the source, both marks
    records_.push_back(Rec(0, 0xFFFFFFFEu, 3));
    records_.push_back(Rec(0, 0, 0));
    records_.push_back(Rec(0, 1, 3));
    Build();
    // The 1 + 17 data words start at 3 and split into 16 and 2, the second row at 3 + 16 = 19.
    // Both outside marks share the row at 21 although their states differ. The file header waits
    // for the first word that has a line.
    Expect({Empty(0), Data(16, 3), Data(2, 19), Outside(21), Empty(23), Header(0), Source(0, 1), Instr(1, 24)});
}

TEST_F(ListingTest, LinesPastTheFileEndMakeNoRows)
{
    Sources({"only\n"});
    records_ = {Rec(0, 3, 3)};
    Build();
    Expect({Header(0), Source(0, 1), Instr(1, 0)});
}

TEST_F(ListingTest, LinesSplitAtCrLfAndCrLf)
{
    Sources({"a\r\nb\rc\n\nd", ""});
    struct Case {
        int file, line;
        const char* text;  // null: none
    } cases[] = {{0, 1, "a"}, {0, 2, "b"}, {0, 3, "c"}, {0, 4, ""}, {0, 5, "d"}, {0, 6, nullptr},
                 {0, 0, nullptr}, {0, -1, nullptr}, {1, 1, nullptr}, {2, 1, nullptr}, {-1, 1, nullptr}};
    for (const Case& c : cases) {
        const auto text = ListingLineText(listing_, c.file, c.line);
        if (c.text) {
            ASSERT_TRUE(text) << c.file << ":" << c.line;
            EXPECT_EQ(*text, c.text);
        } else {
            EXPECT_FALSE(text) << c.file << ":" << c.line;
        }
    }
}

TEST_F(ListingTest, AMissingSourceGivesNoLinesAndIsNotCreated)
{
    const std::string missing = dir_ + "/missing.asm";
    const std::string present = dir_ + "/present.asm";
    WriteFileBytes(present, "x\ny\n");
    // A missing file does not fail the load and keeps its place in the numbering, so present.asm
    // is still file 1.
    ASSERT_TRUE(DbgLoadListingSources(listing_, {missing, present}));
    EXPECT_FALSE(ListingLineText(listing_, 0, 1));
    ASSERT_TRUE(ListingLineText(listing_, 1, 2));
    EXPECT_EQ(*ListingLineText(listing_, 1, 2), "y");
    struct stat st;
    EXPECT_NE(stat(missing.c_str(), &st), 0);
    // Every file takes its size and one spare byte.
    EXPECT_EQ(listing_.source.size(), 0u + 1 + 4 + 1);
}

TEST_F(ListingTest, RowTexts)
{
    // Tabs are expanded with the line number counted in: "1:  " fills four columns, so the first
    // tab adds four blanks to reach column 8.
    Sources({"\tMOV\tA,#1\nx\n"});
    const uint16_t saved[3] = {g_CodeWords[0x10], g_CodeWords[0x11], g_CodeWords[0x12]};
    g_CodeWords[0x10] = 0x1234;
    g_CodeWords[0x11] = 0xABCD;
    g_CodeWords[0x12] = 0x0005;
    std::string one, two;
    uint32_t cursor = 0x10;
    // The expected instruction text comes from the disassembler itself, so the cases hold whatever
    // the current chip makes of these words.
    DbgDisassemble(&cursor, &one);
    // With code words shown, the instruction text starts at the same column for one word as for
    // two. Without them the word column is dropped.
    struct Case {
        ListingRow row;
        bool codeWords;
        std::string text;
    } cases[] = {
        {Source(0, 1), true, "1:  " + std::string(4, ' ') + "MOV     A,#1"},
        {Instr(1, 0x10), true, "00000010   1234           " + one},
        {Instr(2, 0x10), true, "00000010   1234 ABCD      " + one},
        {Instr(1, 0x10), false, "00000010     " + one},
        {Data(3, 0x10), true, "00000010   1234 ABCD 0005"},
        {Empty(0xFFF0), true, "0000FFF0   ????"},
        {Outside(0x20), true, "00000020   ...."},
        {Header(0), true, "--- " + paths_[0] + " ---"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListingRowText(listing_, c.row, c.codeWords), c.text);
    std::memcpy(&g_CodeWords[0x10], saved, sizeof saved);
}

TEST(ListingTabs, ExpansionStopsPastTheLimit)
{
    EXPECT_EQ(ListingExpandTabs("a\tb"), "a       b");
    EXPECT_EQ(ListingExpandTabs("12345678\t"), "12345678        ");
    // A long line ends after the character that takes it past 246 columns.
    EXPECT_EQ(ListingExpandTabs(std::string(300, 'x')).size(), 247u);
    // 240 is a tab stop, so the tab runs to 248, past 246, and the text ends before "yz".
    EXPECT_EQ(ListingExpandTabs(std::string(240, 'x') + "\tyz").size(), 248u);
}

TEST_F(ListingTest, TheLastBuildsListingCoversTheRomAndIsBuiltOnce)
{
    Sources({NumberedLines(4)});
    const std::vector<std::string> savedFiles = g_AsmSourceFiles;
    const uint32_t savedRom = ChipAttributes::RomSize;
    const AddressSourceRecord savedRecords[3] = {g_SourceRecords[0], g_SourceRecords[1], g_SourceRecords[2]};
    g_AsmSourceFiles = paths_;
    // The ROM size bounds the global build: with 2, the record at address 2 is not listed.
    ChipAttributes::RomSize = 2;
    g_SourceRecords[0] = Rec(0, 2, 3);
    g_SourceRecords[1] = Rec(0, 2, 3);
    g_SourceRecords[2] = Rec(0, 4, 3);  // beyond the ROM
    // A listing left from before would make the build below keep its old rows, so it is freed
    // first.
    DbgFreeListing();
    DbgBuildListing();
    EXPECT_TRUE(g_DisListing.built);
    EXPECT_EQ(RowsText(g_DisListing.rows), RowsText({Header(0), Source(0, 1), Source(0, 2), Instr(1, 0), Instr(1, 1)}));
    ASSERT_TRUE(DbgListingLineText(0, 4));
    EXPECT_EQ(*DbgListingLineText(0, 4), "L4");
    // Built: a second call keeps it as it is, the free empties it.
    g_SourceRecords[0] = Rec(0, 0, 0);
    DbgBuildListing();
    EXPECT_EQ(g_DisListing.rows.size(), 5u);
    DbgFreeListing();
    EXPECT_FALSE(g_DisListing.built);
    EXPECT_TRUE(g_DisListing.rows.empty());
    // Freeing drops the source text along with the rows.
    EXPECT_FALSE(DbgListingLineText(0, 1));

    // These globals outlast the test, so later tests would otherwise build from its records, ROM
    // size and files.
    std::memcpy(static_cast<void*>(g_SourceRecords), savedRecords, sizeof savedRecords);
    ChipAttributes::RomSize = savedRom;
    g_AsmSourceFiles = savedFiles;
}

}  // namespace
