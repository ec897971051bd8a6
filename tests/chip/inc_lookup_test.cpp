// The text lookups of a chip description: keyed values, numbers, option fields, sections and the emulator's
// register map from its section, with INCLUDE followed once per file and never round in a circle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Lookups run here against small .INC descriptions that each test writes into its own temporary
// program folder. SetUp points the program folder there and replaces the message box handler, so
// that a lookup's complaints are collected in boxes_ instead of being shown. Tests then compare
// values, packed numbers, section positions or a built register map with what the text should
// give. The current chip's name and the code options are process-wide inputs of some lookups, so
// they are saved first and put back afterwards.
class IncLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to exist before it becomes the program folder and before Inc() writes
        // descriptions below it.
        root_ = MakeTempDir();
        fs::create_directories(root_ + "/USE_INC2");
        AppSetProgramFolder(root_);
        // The handler captures this fixture, so TearDown has to put the previous one back before
        // the object goes away. Answering OK lets the code under test run on.
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes_.push_back(text);
            return kIdOk;
        });
        // Both globals outlive the test, and some tests overwrite them.
        savedChip_ = g_CurrentChip.name;
        savedOptions_ = g_CodeOptions.value;
    }
    void TearDown() override
    {
        SetMessageBoxHandler(savedBox_);
        AppSetProgramFolder("");
        g_CurrentChip.name = savedChip_;
        g_CodeOptions.value = savedOptions_;
        // The folder goes last, when the program folder no longer points to it.
        fs::remove_all(root_);
    }
    // Writes a chip's description, replacing one already there; the scope test relies on this to
    // change files between lookups.
    void Inc(const std::string& chip, const std::string& text)
    {
        WriteFileBytes(root_ + "/USE_INC2/" + chip + ".INC", text);
    }
    // A lookup without a result and a key without a value both come out as an empty string, so
    // this helper cannot tell them apart.
    std::string Key(const char* chip, const char* key, const char* name, int index)
    {
        std::string out;
        ChipLookupIncKey(chip, key, name, index, out);
        return out;
    }

    std::string root_;
    std::vector<std::string> boxes_;
    MessageBoxHandler savedBox_;
    std::string savedChip_;
    uint64_t savedOptions_ = 0;
};

TEST_F(IncLookup, KeyedValues)
{
    // The text holds near misses on purpose: OTP_BODY_SIZE also stands inside a block comment,
    // CHIP_IDX begins with CHIP_ID, index 05 precedes index 5, and one line ends with CR LF, whose
    // CR must not show up in the value.
    Inc("C1", "; a comment line\n"
              "/* a block\n   OTP_BODY_SIZE 0x9999 */\n"
              ".ASSEMBLY OTP_BODY_SIZE 0x1000\n"
              ".ASSEMBLY CHIP_ID 0x1234 ; id\r\n"
              ".ASSEMBLY CHIP_IDX 0x5555\n"
              ".assembly option 05 Early A B\n"
              ".ASSEMBLY OPTION 5 Fcpu Fast Slow\n"
              ".ASSEMBLY OPTION 12 Wide A B C D E\n"
              "   MASK 1FH ; mask\n"
              "HEXSUFFIX 1FH\n"
              "DEC 31\n"
              "EMPTY\n");
    // A null name means that the key alone leads the line, as with MASK.
    struct Case {
        const char* key;
        const char* name;
        int index;
        const char* value;
    } const cases[] = {
        {".ASSEMBLY", "OTP_BODY_SIZE", kIncNoIndex, "0x1000"},
        {".ASSEMBLY", "CHIP_ID", kIncNoIndex, "0x1234 ; id"},  // comments stay part of the value
        {".ASSEMBLY", "OPTION", 5, "Fcpu Fast Slow"},           // not the line "05"
        {".ASSEMBLY", "OPTION", 12, "Wide A B C D E"},
        {".ASSEMBLY", "OPTION", 3, ""},
        {".ASSEMBLY", "CHIP", kIncNoIndex, ""},                 // a word that only begins with the name
        {"MASK", nullptr, kIncNoIndexAlt, "1FH ; mask"},
        {"MISSING", nullptr, kIncNoIndex, ""},
    };
    // Streaming a null char pointer is not allowed, hence the guard on the name in the failure
    // text.
    for (const Case& c : cases)
        EXPECT_EQ(Key("C1", c.key, c.name, c.index), c.value) << c.key << " " << (c.name ? c.name : "");

    // Reading as a number drops the trailing comment that the text lookup keeps: "0x1234 ; id"
    // gives 0x1234.
    EXPECT_EQ(ChipLookupIncNumber("C1", ".ASSEMBLY", "CHIP_ID", kIncNoIndex), 0x1234);
    EXPECT_EQ(ChipLookupIncNumber("C1", "HEXSUFFIX", nullptr, kIncNoIndex), 31);
    EXPECT_EQ(ChipLookupIncNumber("C1", "DEC", nullptr, kIncNoIndex), 31);
    // The comment is no part of the number: 1FH reads as hexadecimal.
    EXPECT_EQ(ChipLookupIncNumber("C1", "MASK", nullptr, kIncNoIndex), 31);
    // A key without a value, an unknown key and an absent description all give -1.
    EXPECT_EQ(ChipLookupIncNumber("C1", "EMPTY", nullptr, kIncNoIndex), -1);
    EXPECT_EQ(ChipLookupIncNumber("C1", "MISSING", nullptr, kIncNoIndex), -1);
    EXPECT_EQ(ChipLookupIncNumber("NOCHIP", "DEC", nullptr, kIncNoIndex), -1);
    // None of the failed lookups above may show a message; the callers get only the return value.
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(IncLookup, OptionFields)
{
    // Four options with 2, 4, 5 and 9 choices, so that the mask of the field has to grow: 1, 3, 7
    // and 15.
    Inc("C1", ".ASSEMBLY OPTION 3 Watch_Dog Enable Disable\n"
              ".ASSEMBLY OPTION 6 Clock A B C D\n"
              ".ASSEMBLY OPTION 9 Five A B C D E\n"
              ".ASSEMBLY OPTION 20 Many A B C D E F G H I ; J\n");
    // The result packs the position of the choice from bit 16, the field's mask from bit 8 and the
    // option number below. Disable is choice 1 of two in option 3, which gives 0x10103.
    EXPECT_EQ(ChipLookupIncOptionField("C1", ".ASSEMBLY", "OPTION", "Watch_Dog", "Disable"), 1u << 16 | 1u << 8 | 3);
    // The choice is matched without regard to case: "c" finds C, the third choice, so its position
    // is 2.
    EXPECT_EQ(ChipLookupIncOptionField("C1", ".ASSEMBLY", "OPTION", "Clock", "c"), 2u << 16 | 3u << 8 | 6);
    EXPECT_EQ(ChipLookupIncOptionField("C1", ".ASSEMBLY", "OPTION", "Five", "A"), 0u << 16 | 7u << 8 | 9);
    EXPECT_EQ(ChipLookupIncOptionField("C1", ".ASSEMBLY", "OPTION", "Many", "I"), 8u << 16 | 15u << 8 | 20);
    // J stands behind the semicolon and is no choice. The result 0 cannot be mistaken for a hit
    // here, since each hit above has a nonzero mask.
    EXPECT_EQ(ChipLookupIncOptionField("C1", ".ASSEMBLY", "OPTION", "Many", "J"), 0u);
    EXPECT_EQ(ChipLookupIncOptionField("C1", ".ASSEMBLY", "OPTION", "Clock", "E"), 0u);
}

TEST_F(IncLookup, IncludeIsFollowedWithoutEndlessCircles)
{
    Inc("BASE", "ONLYBASE 7\n");
    // The INCLUDE line carries a comment, which must not become part of the file name.
    Inc("DERIVED", "INCLUDE BASE.INC ; the family's common lines\nOWN 1\n");
    Inc("SELF", "INCLUDE SELF.INC\n");
    Inc("PINGA", "INCLUDE PINGB.INC\n");
    Inc("PINGB", "INCLUDE PINGA.INC\n");
    Inc("NOVALUE", "INCLUDE\n");
    Inc("FOLDER", "INCLUDE .INC\n");
    EXPECT_EQ(ChipLookupIncNumber("DERIVED", "ONLYBASE", nullptr, kIncNoIndex), 7);
    EXPECT_EQ(ChipLookupIncNumber("DERIVED", "OWN", nullptr, kIncNoIndex), 1);
    // Including works in one direction: BASE knows nothing of the lines in DERIVED.
    EXPECT_EQ(Key("BASE", "OWN", nullptr, kIncNoIndex), "");
    // A key that is nowhere forces the search through the whole chain. SELF and PINGA would never
    // finish if a file were followed twice; NOVALUE names no file and FOLDER only an extension.
    for (const char* chip : {"SELF", "PINGA", "NOVALUE", "FOLDER"})
        EXPECT_EQ(Key(chip, "MISSING", nullptr, kIncNoIndex), "") << chip;
}

TEST_F(IncLookup, AScopeReadsEachDescriptionOnceAndTheNextLookupsReadTheFileAgain)
{
    Inc("BASE", "SHARED 1\n");
    Inc("DERIVED", "INCLUDE BASE.INC\nOWN 2\n");
    {
        // The scope needs a name: an unnamed temporary would end with its own statement.
        const ChipIncTextScope outer;
        // This lookup passes through DERIVED into BASE, so both texts are held from here on.
        EXPECT_EQ(ChipLookupIncNumber("DERIVED", "SHARED", nullptr, kIncNoIndex), 1);
        // Both files change on disk while the scope is open, so an answer of 1 or 2 proves the
        // held text and 3 or 4 a new read.
        Inc("BASE", "SHARED 3\n");
        Inc("DERIVED", "INCLUDE BASE.INC\nOWN 4\n");
        {
            const ChipIncTextScope inner;  // nested: the outer scope's texts still answer
            EXPECT_EQ(ChipLookupIncNumber("DERIVED", "OWN", nullptr, kIncNoIndex), 2);
        }
        // The end of the inner scope must not drop the texts of the outer one: SHARED is still 1,
        // not 3.
        EXPECT_EQ(ChipLookupIncNumber("DERIVED", "SHARED", nullptr, kIncNoIndex), 1);
        // A file first read inside the scope is read then.
        Inc("OTHER", "OWN 5\n");
        EXPECT_EQ(ChipLookupIncNumber("OTHER", "OWN", nullptr, kIncNoIndex), 5);
    }
    // With the outer scope gone, the changed files answer.
    EXPECT_EQ(ChipLookupIncNumber("DERIVED", "OWN", nullptr, kIncNoIndex), 4);
    EXPECT_EQ(ChipLookupIncNumber("DERIVED", "SHARED", nullptr, kIncNoIndex), 3);
}

TEST_F(IncLookup, SectionsAndTheirIncludedFile)
{
    Inc("BASE", "line\n//{{QUELT_SMOV_Q3KD\n 1 2\n");
    Inc("C1", "INCLUDE BASE.INC\n; one\n//{{OTHER rest\n//{{quelt_smov_q3kd\n");
    g_CurrentChip.name = "C1";
    std::unique_ptr<IncFile> f = ChipOpenIncFile();
    ASSERT_TRUE(f);
    // The result is the line number of the marker, counted from 1.
    EXPECT_EQ(ChipFindIncSection(f, "OTHER"), 3);
    // The position is left directly behind the section's name, not on the next line.
    EXPECT_EQ(f->text.substr(f->pos, 5), " rest");
    // The marker differing in case is not the section: the included file has it.
    EXPECT_EQ(ChipFindIncSection(f, "QUELT_SMOV_Q3KD"), 2);
    // The search replaced the open file by the included one, so whoever reads on reads BASE, and
    // the line number 2 counts there.
    EXPECT_EQ(f->chip, "BASE");
    EXPECT_EQ(ChipFindIncSection(f, "NOWHERE"), 0);
    // A failed search also closes the file; the pointer must not be used after a result of 0.
    EXPECT_FALSE(f);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Loss NOWHERE from .INC !!"});

    g_CurrentChip.name = "ABSENT";
    // Opening fails with a message of its own, unlike the key lookups, which stay silent about an
    // absent description.
    EXPECT_FALSE(ChipOpenIncFile());
    EXPECT_EQ(boxes_.back(), "Loss .INC file !!");
}

TEST_F(IncLookup, OptionSelectors)
{
    IncFile f;
    // The record is filled by hand, so the selectors are read without any file.
    f.text = "FFFFFFFFFFFFFFFF 12 zz 1FF";
    g_CodeOptions.value = 0x10;  // bit 4 set, bit 1 clear
    int index = 0;
    int count = 0;
    // A result of 0 has two meanings that only the count tells apart: 1 for the all-ones word that
    // ends a list, 0 for an unreadable selector.
    EXPECT_EQ(IncReadOptionSelector(f, index, count), 0);
    EXPECT_EQ(count, 1);
    // Hexadecimal 12 names bits 4 and 1. Two bits choose among four values, and the higher bit
    // leads: 1 then 0 gives index 2.
    EXPECT_EQ(IncReadOptionSelector(f, index, count), 1);  // bits 4 and 1: 1, 0
    EXPECT_EQ(count, 4);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(IncReadOptionSelector(f, index, count), 0);
    EXPECT_EQ(count, 0);
    // Places the reader just before 1FF, wherever the failed read left it.
    f.pos = f.text.rfind(' ');
    EXPECT_EQ(IncReadOptionSelector(f, index, count), 0);  // nine bits: more values than a selector may choose
    EXPECT_EQ(count, 0);
}

// Builds a section of the given number of table entries, sixteen to a line, all 0 but entry 0x90,
// which is F0; tail follows the table.
std::string SmovSection(int entries, const std::string& tail)
{
    std::string s = "//{{QUELT_SMOV_Q3KD\n";
    for (int i = 0; i < entries; ++i)
        s += (i % 16 == 0 ? "\n" : " ") + std::string(i == 0x90 ? "F0" : "0");
    return s + "\n" + tail;
}

TEST_F(IncLookup, RegisterMapFromTheSection)
{
    int map[kIceRegisterMapSize];
    int values[8];
    g_CurrentChip.name = "C1";
    g_CodeOptions.value = 0x2;
    // Values 85 00, end; RAM entries: selector bit 1 at 0x10 chooses between 11 and 22; register entries: selector
    // bit 1 ORs 0x0F (not 0x01) into register 0x90.
    Inc("C1", SmovSection(256, "85 0 -1\n 2 10 11 22\n FFFFFFFFFFFFFFFF\n 2 90 01 0F\n FFFFFFFFFFFFFFFF\n"));
    ASSERT_EQ(ChipBuildIceRegisterMap(map, values, 8, 4), 1) << (boxes_.empty() ? "" : boxes_[0]);
    // Option bit 1 is set, so the second value is taken: 0xF0 | 0x0F is 0xFF, where the first
    // would have given 0xF1.
    EXPECT_EQ(map[0x90], 0xFF);
    EXPECT_EQ(map[0x91], 0);
    // The chosen pair 10, 22 follows the listed pair 85, 0. The array starts uninitialised, so the
    // closing 0 was written by the call.
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{0x85, 0, 0x10, 0x22, 0}));

    // Each text is valid up to one stage and broken there, so the message tells which stage
    // stopped. With 255 entries index 0xFF has no value, and register 100 hex lies one past the
    // table's last index.
    struct Bad {
        std::string text;
        const char* box;
    } const bad[] = {
        {SmovSection(255, ""), "At QUELT_SMOV_XXX, Index 0xFF is error !!"},
        {SmovSection(256, "zz"), "At QUELT_SMOV_XXX, Type < RAM VAL > error !!"},
        // More values than the list has room for.
        {SmovSection(256, "1 2 3 4 5 6 7 8 9 -1"), "At QUELT_SMOV_XXX, Type < RAM VAL > error !!"},
        {SmovSection(256, "-1 zz"), "At QUELT_SMOV_XXX, Type < BIT RAM VAL .. >, BIT error !!"},
        {SmovSection(256, "-1 2 zz"), "At QUELT_SMOV_XXX, Type < BIT RAM VAL .. >, RAM error !!"},
        {SmovSection(256, "-1 2 10 11 -1"), "At QUELT_SMOV_XXX, Type < BIT RAM VAL .. >, VAL error !!"},
        {SmovSection(256, "-1 FFFFFFFFFFFFFFFF 2 100 1 2"), "At QUELT_SMOV_XXX, Type < BIT SMOV VAL .. >, SMOV error !!"},
        {SmovSection(256, "-1 FFFFFFFFFFFFFFFF 2 90 1"), "At QUELT_SMOV_XXX, Type < BIT SMOV VAL .. >, VAL error !!"},
        {SmovSection(256, "-1 FFFFFFFFFFFFFFFF"), "At QUELT_SMOV_XXX, Type < BIT SMOV VAL .. >, BIT error !!"},
        {"no section\n", "Loss QUELT_SMOV_Q3KD from .INC !!"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.box);
        // Messages of the previous case would otherwise be counted with this one's.
        boxes_.clear();
        Inc("C1", b.text);
        EXPECT_EQ(ChipBuildIceRegisterMap(map, values, 8, 4), 0);
        // Comparing the whole list also proves that the first problem ends the work: one message,
        // no followers.
        EXPECT_EQ(boxes_, std::vector<std::string>{b.box});
    }
}

}  // namespace
