#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/front/listing.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"

namespace {

// Listing prefixes, spelled out field by field from the listing-line formats:
//   kind 0  " %5d  %06X             "     line, address, 13 blanks
//   kind 4  " %5d  %06X   %04X(%s)  "     line, address, word, cycle text
//           " %5d  %06X   %04X  "         the same without cycle text
// so " " + line right-aligned in 5 + "  " + address in 6 hex digits + ...
const std::string kBlank13 = "             ";

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A word that a source line emits: an instruction word, or a data word.
struct Word {
    uint16_t value;
    bool data = false;
};

class ListingTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        std::memset(g_SourceRecords, 0, sizeof(AddressSourceRecord) * kCodeAddressCount);
        std::memset(g_CodeWords, 0, sizeof(uint16_t) * kCodeAddressCount);
        g_ReaderHooks = AsmReaderHooks{};
        AsmResetInputState();
        AsmResetEmitter();
        AsmEmitBeginTarget();
        g_ChipRecord.codeSize = 0x1000;
        g_ChipRecord.romSize = 0x1000;
        ChipAttributes::LongRomSize = 0;
        g_Emit.segmentKind = 4;
        g_Emit.locationCounter = 0;
        g_Emit.locationMark = 0;
        g_DataBlockOpen = 0;
        g_AsmRequest.cancelled = 0;
        target = tempDir + "/PROG.ASM";
        lstPath = tempDir + "/PROG.LST";
        ls0Path = tempDir + "/PROG.LS0";
    }

    void TearDown() override
    {
        AsmFinishListFile(target);
        while (AsmPushOrPopFileFrame(0, nullptr)) {
        }
        g_ReaderHooks = AsmReaderHooks{};
        AsmResetInputState();
        AsmResetEmitter();
        g_ChipRecord.codeSize = g_ChipRecord.romSize = 0;
        ChipAttributes::LongRomSize = 0;
        g_AsmRequest.cancelled = 0;
        chmod(lstPath.c_str(), 0644);
        AsmReportFixture::TearDown();
    }

    // Runs a source through the reader with the listing open, emitting each line's words the way a statement
    // does: after the line end has been read and the tokenizer has looked at the next character.
    void AssembleThroughReader(const std::string& source, const std::vector<std::vector<Word>>& words)
    {
        FILE* f = OpenSourceFile("src.asm", source);
        ASSERT_NE(f, nullptr);
        g_AsmSourceFiles = {tempDir + "/src.asm"};
        ASSERT_TRUE(PushSourceFrame(f));
        size_t line = 0;
        AsmReadChar();
        while (g_Reader.curChar != -1) {
            const bool lineEnd = g_Reader.curChar == 10;
            AsmReadChar();
            if (lineEnd && line < words.size()) {
                for (const Word& w : words[line]) {
                    g_Emit.codeFlag = 1;
                    if (w.data)
                        AsmEmitDataWord(w.value);
                    else
                        AsmEmitCodeWord(w.value);
                }
                ++line;
            }
        }
        ASSERT_TRUE(AsmPushOrPopFileFrame(0, nullptr));
    }

    static void SetRecords(const std::vector<ListRecord>& records)
    {
        for (size_t i = 0; i < records.size(); ++i)
            g_ListRecords[i] = records[i];
        g_Listing.recordCount = static_cast<uint32_t>(records.size());
    }

    // Merges the records with the given text of listed lines and returns what was written.
    std::string Merge(const std::string& text, uint32_t count)
    {
        FILE* lst = KeepOpen(std::fopen(lstPath.c_str(), "wb"));
        EXPECT_TRUE(AsmListMerge(lst, text, count));
        std::fflush(lst);
        return ReadFileBytes(lstPath);
    }

    std::string target, lstPath, ls0Path;
};

TEST_F(ListingTest, SourceThroughTheReaderListsEveryLineBesideItsWords)
{
    const std::string longComment = "; " + std::string(3000, 'c');
    const std::string source = "\tNOP\n" + longComment + "\n\tDW 1,2,3\n\tJMP 0\n";
    AsmOpenListTemp(target, true);
    ASSERT_TRUE(AsmListTempOpen());
    EXPECT_EQ(g_Listing.state, 2);
    EXPECT_TRUE(g_ReaderHooks.flushListLine != nullptr);
    AssembleThroughReader(source, {{{0x0000}}, {}, {{0x0001, true}, {0x0002, true}, {0x0003, true}}, {{0x8000}}});
    AsmFinishListFile(target);

    // An over-long line (longer than the line ring) is carried whole and the lines after it stay in place.
    // The DW line's two further words get prefixes with empty text.
    const std::string kept = longComment;
    const std::string expected =
        std::string(" ") + "    1" + "  " + "000000" + "   " + "0000" + "(1)" + "  " + "\tNOP\n" +
        " " + "    2" + "  " + "000001" + kBlank13 + kept + "\n" +
        " " + "    3" + "  " + "000001" + "   " + "0001" + "(1)" + "  " + "\tDW 1,2,3\n" +
        " " + "    4" + "  " + "000002" + "   " + "0002" + "(1)" + "  " + "\n" +
        " " + "    5" + "  " + "000003" + "   " + "0003" + "(1)" + "  " + "\n" +
        " " + "    6" + "  " + "000004" + "   " + "8000" + "(2)" + "  " + "\tJMP 0\n";
    EXPECT_EQ(ReadFileBytes(lstPath), expected);
    EXPECT_FALSE(AppFileExists(ls0Path));
    EXPECT_EQ(g_Listing.state, 0);
    EXPECT_TRUE(g_ReaderHooks.flushListLine == nullptr);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
}

TEST_F(ListingTest, FlushOfALineWithoutItsEndInTheRingListsOnlyWhatTheRingHolds)
{
    // The ring's older bytes, behind the write position, hold line ends of lines taken long ago; the flush of a
    // line whose end has not come yet lists the characters the ring holds for it, and no more.
    AsmOpenListTemp(target, true);
    ASSERT_TRUE(AsmListTempOpen());
    const std::string stale = "STALE\n";
    for (size_t i = 0; i < kLineRingSize; ++i)
        g_LineRing[i] = static_cast<uint8_t>(stale[i % stale.size()]);
    std::memcpy(g_LineRing + 100, "first\nabc", 9);
    g_Listing.ringRead = 100;
    g_Listing.ringWrite = 109;
    g_Reader.inputFrameType = kFrameFile;
    AsmFlushListLine();
    EXPECT_EQ(g_Listing.ringRead, 106u);
    AsmFlushListLine();
    EXPECT_EQ(g_Listing.ringRead, 109u);
    EXPECT_EQ(AsmLineRingUsed(), 0u);
    AsmFinishListFile(target);
    EXPECT_EQ(ReadFileBytes(lstPath), std::string(" ") + "    1" + "  " + "000000" + kBlank13 + "first\n" +
                                          " " + "    2" + "  " + "000000" + kBlank13 + "abc\n");
}

// The bytes of the files this process holds open in `folder` that have no name there (the temporary listing).
uint64_t UnnamedFileBytesIn(const std::string& folder)
{
    uint64_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(e.path(), error).string();
        const std::string deleted = " (deleted)";
        if (error || target.rfind(folder + "/", 0) != 0 || target.size() < deleted.size() ||
            target.compare(target.size() - deleted.size(), deleted.size(), deleted) != 0)
            continue;
        struct stat st {};
        if (stat(e.path().c_str(), &st) == 0)
            bytes += static_cast<uint64_t>(st.st_size);
    }
    return bytes;
}

TEST_F(ListingTest, ListedTextOfAnySizeComesBackWholeAndInOrder)
{
    // Far more text than the listing keeps in memory (when it keeps a little), and lines longer than that between
    // the others: every line is listed once, in its place, beside an empty record (the lines emit nothing).
    std::string source;
    std::vector<std::string> lines;
    for (int i = 0; i < 7000; ++i) {
        lines.push_back("; line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 61), 'a' + i % 26));
        if (i == 4000)
            lines.push_back("; " + std::string(300000, 'L'));
        if (i == 5000)
            lines.push_back("; " + std::string(2500000, 'M'));
    }
    for (const std::string& line : lines)
        source += line + "\n";
    std::string expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        expected += " " + std::string(5 - number.size(), ' ') + number + "  " + "000000" + kBlank13 + lines[i] + "\n";
    }

    const struct {
        size_t inMemory;
        bool throughFile;
    } cases[] = {
        {kListTextInMemory, false},  // all of the text in memory
        {1, true},                   // the smallest block of text at a time through the file
        {size_t{1} << 17, true},     // blocks of both sizes at a time through the file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text kept in memory: " + std::to_string(c.inMemory));
        AsmResetInputState();
        AsmListSetTextInMemory(c.inMemory);
        AsmOpenListTemp(target, true);
        ASSERT_TRUE(AsmListTempOpen());
        AssembleThroughReader(source, {});
        EXPECT_EQ(UnnamedFileBytesIn(tempDir) > 0, c.throughFile);
        AsmFinishListFile(target);
        AsmListSetTextInMemory(kListTextInMemory);

        const std::string listed = ReadFileBytes(lstPath);
        EXPECT_EQ(listed.size(), expected.size());
        EXPECT_TRUE(listed == expected);
        EXPECT_FALSE(AppFileExists(ls0Path));
        EXPECT_EQ(UnnamedFileBytesIn(tempDir), 0u);
    }
}

TEST_F(ListingTest, MergeGivesEveryLineWithoutAWordItsOwnNumberAndAddress)
{
    // Runs of lines without a word, whose address changes every few lines, broken by code lines, across the line
    // numbers where the number grows a digit (up to past 99999, where it fills its field).
    constexpr uint32_t kLines = 100100;
    std::vector<ListRecord> records;
    std::string text;
    std::string expected;
    char prefix[64];
    for (uint32_t i = 0; i < kLines; ++i) {
        const bool code = i % 7 == 6;
        const int32_t address = static_cast<int32_t>(i / 3);
        records.push_back(code ? ListRecord{address, 4, 0, 0x0000} : ListRecord{address, 0, 0, 0});
        const std::string line = "; line " + std::to_string(i % 10);
        text += line + "\n";
        if (code)
            std::snprintf(prefix, sizeof prefix, " %5u  %06X   %04X(1)  ", i + 1, static_cast<unsigned>(address), 0u);
        else
            std::snprintf(prefix, sizeof prefix, " %5u  %06X             ", i + 1, static_cast<unsigned>(address));
        expected += prefix + line + "\n";
    }
    ASSERT_LE(records.size(), static_cast<size_t>(kListRecordCount));
    SetRecords(records);
    const std::string out = Merge(text, g_Listing.recordCount);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
    EXPECT_NE(out.find("\n 99999  008234             ; line 8\n"), std::string::npos);
    EXPECT_NE(out.find("\n 100000  008235             ; line 9\n"), std::string::npos);
}

TEST_F(ListingTest, MergeCarriesALineOfAnyLengthWhole)
{
    const std::string veryLong(5000, 'x');
    SetRecords({{0x10, 4, 0, 0x0000}, {0x11, 0, 0, 0}, {0x11, 4, 0, 0x8005}});
    const std::string out = Merge("NOP\n" + veryLong + "\nJMP L\n", g_Listing.recordCount);
    const std::string expected =
        std::string(" ") + "    1" + "  " + "000010" + "   " + "0000" + "(1)" + "  " + "NOP\n" +
        " " + "    2" + "  " + "000011" + kBlank13 + veryLong + "\n" +
        " " + "    3" + "  " + "000011" + "   " + "8005" + "(2)" + "  " + "JMP L\n";
    EXPECT_EQ(out, expected);
}

TEST_F(ListingTest, MergeCarriesLinesLongerThanItsOutputBlockInOrder)
{
    // Lines far longer than any buffer the merge writes through, between short ones, each behind its own prefix.
    const std::string huge(600000, 'h');
    const std::string big(200000, 'b');
    SetRecords({{0x10, 4, 0, 0x0000}, {0x11, 0, 0, 0}, {0x11, 0, 0, 0}, {0x11, 0, 0, 0}, {0x11, 4, 0, 0x8005}});
    const std::string out = Merge("NOP\n" + big + "\n" + huge + "\n" + big + "\nJMP L\n", g_Listing.recordCount);
    const std::string expected =
        std::string(" ") + "    1" + "  " + "000010" + "   " + "0000" + "(1)" + "  " + "NOP\n" +
        " " + "    2" + "  " + "000011" + kBlank13 + big + "\n" +
        " " + "    3" + "  " + "000011" + kBlank13 + huge + "\n" +
        " " + "    4" + "  " + "000011" + kBlank13 + big + "\n" +
        " " + "    5" + "  " + "000011" + "   " + "8005" + "(2)" + "  " + "JMP L\n";
    EXPECT_EQ(out, expected);
}

TEST_F(ListingTest, PrefixFieldsWiderThanTheirWidthKeepEveryDigit)
{
    // "%06X" and "%04X" print all digits of a larger value; "%5d" all digits of a line number past 99999.
    std::vector<ListRecord> records(100001, ListRecord{0x12, 1, 0, 0});
    records[0] = {0x12345678, 0, 0, 0};
    records[1] = {0x1ABCDE, 1, 0, 0};
    records[2] = {static_cast<int32_t>(0xFEDCBA98u), 4, 0, 0x0001};
    SetRecords(records);
    const std::string out = Merge("a\nb\nc\n", g_Listing.recordCount);
    const std::string head = std::string(" ") + "    1" + "  " + "12345678" + kBlank13 + "a\n" +
                             " " + "    2" + "  " + "1ABCDE" + " D" + kBlank13 + "b\n" +
                             " " + "    3" + "  " + "FEDCBA98" + "   " + "0001" + "(1)" + "  " + "c\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    const std::string last = std::string(" ") + "100001" + "  " + "0012" + " D" + kBlank13 + "\n";
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

TEST_F(ListingTest, RecordsBeyondTheTextGetPrefixesOnLinesOfTheirOwn)
{
    SetRecords({{0x20, 4, 0, 0x0001}, {0x21, 4, 0, 0x0002}});
    const std::string out = Merge("ONLY\n", g_Listing.recordCount);
    EXPECT_EQ(out, std::string(" ") + "    1" + "  " + "000020" + "   " + "0001" + "(1)" + "  " + "ONLY\n" +
                       " " + "    2" + "  " + "000021" + "   " + "0002" + "(1)" + "  " + "\n");
}

TEST_F(ListingTest, PrefixOfEveryRecordKind)
{
    // kind 1 " %5d  %04X D             ", kind 2 " %5d  %04X C             ",
    // kind 5 " %5d  %04X O   %04X      ", kind 7 " %5d  E %08X         "
    SetRecords({{0x12, 1, 0, 0}, {0x34, 2, 0, 0}, {0x9000, 5, 0, 0x1234}, {0x12345678, 7, 0, 0}});
    const std::string out = Merge("a\nb\nc\nd\n", g_Listing.recordCount);
    EXPECT_EQ(out, std::string(" ") + "    1" + "  " + "0012" + " D" + kBlank13 + "a\n" +
                       " " + "    2" + "  " + "0034" + " C" + kBlank13 + "b\n" +
                       " " + "    3" + "  " + "9000" + " O" + "   " + "1234" + "      " + "c\n" +
                       " " + "    4" + "  " + "E " + "12345678" + "         " + "d\n");
}

TEST_F(ListingTest, WordAfterATwoWordJumpShowsNoCyclesOnALongRomChip)
{
    const std::vector<ListRecord> records = {{0x100, 4, 0, 0x8123}, {0x101, 4, 0, 0x0456}, {0x102, 4, 0, 0x0000},
                                             {0x103, 4, 0, 0x3C00}, {0x104, 4, 0, 0x00FF}};
    auto line = [](const char* n, const char* address, const char* word, const char* cycles) {
        std::string s = std::string(" ") + n + "  " + address + "   " + word;
        return cycles ? s + "(" + cycles + ")" + "  " + "\n" : s + "  " + "\n";
    };
    SetRecords(records);
    ChipAttributes::LongRomSize = 0x8000;
    EXPECT_EQ(Merge("\n\n\n\n\n", 5), line("    1", "000100", "8123", "2") + line("    2", "000101", "0456", nullptr) +
                                          line("    3", "000102", "0000", "1") + line("    4", "000103", "3C00", "2") +
                                          line("    5", "000104", "00FF", nullptr));
    ChipAttributes::LongRomSize = 0;
    SetRecords(records);
    EXPECT_EQ(Merge("\n\n\n\n\n", 5), line("    1", "000100", "8123", "2") + line("    2", "000101", "0456", "1") +
                                          line("    3", "000102", "0000", "1") + line("    4", "000103", "3C00", "2") +
                                          line("    5", "000104", "00FF", "1"));
}

TEST_F(ListingTest, CycleTextOfAWord)
{
    struct Case {
        uint16_t word;
        const char* text;
    };
    const Case cases[] = {
        {0x0000, "1"},   {0x4000, "1"},   {0x3900, "1"},   {0x6000, "1"},    // nothing matches
        {0x0D00, "2"},   {0x0E12, "2"},   {0x0FFF, "2"},   {0x3801, "2"},   {0x3D00, "2"}, {0x3F42, "2"},
        {0x0612, "1+S"}, {0x0700, "1+S"}, {0x1500, "1+S"}, {0x1634, "1+S"}, {0x2500, "1+S"}, {0x26FF, "1+S"},
        {0x5000, "1+S"}, {0x5FFF, "1+S"}, {0x7000, "1+S"}, {0x7FFF, "1+S"},  // bit tests by word & 0xF800
        {0x3A00, "2"},   {0x3B55, "2"},   {0x3C00, "2"},                     // by word & 0xFE00
        {0x8000, "2"},   {0xBFFF, "2"},   {0xC000, "2"},   {0xFFFF, "2"},    // jumps and calls
    };
    for (const Case& c : cases)
        EXPECT_STREQ(AsmListCycles(c.word), c.text) << std::hex << c.word;
}

TEST_F(ListingTest, NewListingReplacesTheOldOne)
{
    WriteFileBytes(lstPath, "old listing\n");
    AsmOpenListTemp(target, true);
    AssembleThroughReader("X\n", {{}});
    AsmFinishListFile(target);
    EXPECT_EQ(ReadFileBytes(lstPath), std::string(" ") + "    1" + "  " + "000000" + kBlank13 + "X\n");
}

TEST_F(ListingTest, ListingThatCannotBeWrittenLeavesTheOldOne)
{
    WriteFileBytes(lstPath, "old listing\n");
    ASSERT_EQ(chmod(lstPath.c_str(), 0444), 0);
    AsmOpenListTemp(target, true);
    AssembleThroughReader("X\n", {{}});
    AsmFinishListFile(target);
    EXPECT_EQ(ReadFileBytes(lstPath), "old listing\n");
    EXPECT_FALSE(AppFileExists(ls0Path));
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], "Cannot open List file " + lstPath + " (Permission denied)");
}

// The temporary listing has no name on disk: a file or a symbolic link named NAME.LS0 is neither truncated nor
// followed nor removed, and the listing is made all the same.
TEST_F(ListingTest, AFileOrLinkNamedLikeTheTemporaryListingIsLeftAlone)
{
    const std::string victim = tempDir + "/victim.txt";
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        std::filesystem::remove(ls0Path);
        std::filesystem::remove(lstPath);
        WriteFileBytes(tempDir + "/src.asm", "");
        WriteFileBytes(victim, "keep me\n");
        if (link)
            std::filesystem::create_symlink(victim, ls0Path);
        else
            WriteFileBytes(ls0Path, "keep me\n");
        const auto before = FolderNames(tempDir);

        AsmOpenListTemp(target, true);
        ASSERT_TRUE(AsmListTempOpen());
        AssembleThroughReader("\tNOP\n", {{{0x0000}}});
        AsmFinishListFile(target);

        EXPECT_EQ(ReadFileBytes(victim), "keep me\n");
        EXPECT_EQ(std::filesystem::is_symlink(ls0Path), link);
        EXPECT_EQ(ReadFileBytes(ls0Path), "keep me\n");
        EXPECT_NE(ReadFileBytes(lstPath).find("\tNOP"), std::string::npos);
        auto after = FolderNames(tempDir);
        after.erase(std::remove(after.begin(), after.end(), "PROG.LST"), after.end());
        EXPECT_EQ(after, before);  // no temporary file left behind
    }
}

TEST_F(ListingTest, CancelledBuildWritesNoListing)
{
    AsmOpenListTemp(target, true);
    AssembleThroughReader("X\n", {{}});
    g_AsmRequest.cancelled = 1;
    AsmFinishListFile(target);
    EXPECT_FALSE(AppFileExists(lstPath));
    EXPECT_FALSE(AppFileExists(ls0Path));
    EXPECT_EQ(g_Report.asmOutputValid, 1);
}

TEST_F(ListingTest, TemporaryFileThatCannotBeOpenedMeansNoListing)
{
    const std::string missing = tempDir + "/no/such/folder/PROG.ASM";
    AsmOpenListTemp(missing, true);
    EXPECT_FALSE(AsmListTempOpen());
    EXPECT_EQ(g_Listing.state, 0);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], "Cannot open List-Tmp file " + tempDir + "/no/such/folder/PROG.LS0 ...");
    AsmFinishListFile(missing);  // nothing to finish
    EXPECT_EQ(PaneLines().size(), 1u);
}

TEST_F(ListingTest, BuildWithoutListingOpensNothing)
{
    AsmOpenListTemp(target, false);
    EXPECT_FALSE(AsmListTempOpen());
    EXPECT_EQ(g_Listing.state, 0);
    EXPECT_FALSE(AppFileExists(ls0Path));
    AsmFinishListFile(target);
    EXPECT_FALSE(AppFileExists(lstPath));
}

}  // namespace
