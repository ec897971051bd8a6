// The chip's code options, its post-assembly pass and the chip-bound directives, on single-source builds of a
// small chip description of our own (its words written with DC, one code word each).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "asm/chipbound/chip_area_directives.h"
#include "asm/pass/chip_post_pass.h"
#include "asm/chipbound/code_options.h"
#include "link_test_support.h"
#include "support/program_runner.h"
#include "platform/profile.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "support/param_names.h"

namespace linktest {
namespace {

// Rows: Osc at 0 (RC, Xtal), Watch_Dog at 1 (Enable, Disable), Clk at 2-3 (four values, the fourth unnamed);
// Fix_High 4-7, Fix_Low 8-39; OTP2MSK 0xFFFF, 0, 0 with no swaps. The rule section forces the watchdog on with
// the RC oscillator and hides its Disable value otherwise; it stands in a block comment, which the assembly of
// the description skips.
std::string OptionChip(const std::string& extra)
{
    return ".ASSEMBLY INC_VER 0x0101\n"
           ".ASSEMBLY RAM_SIZE 48\n"
           ".ASSEMBLY OTP_BODY_SIZE 0x1000\n"
           ".ASSEMBLY USER_ROM_SIZE 0xFF0\n"
           ".ASSEMBLY PGM_TYPE 3\n" +
           extra +
           ".ASSEMBLY OPTION 0 Osc RC Xtal\n"
           ".ASSEMBLY OPTION 1 Watch_Dog Enable Disable\n"
           ".ASSEMBLY OPTION 2 Clk Slow Fast Medium X\n"
           ".ASSEMBLY OPTION 4:7 Fix_High\n"
           ".ASSEMBLY OPTION 8:39 Fix_Low\n"
           ".ASSEMBLY OPTION 0FFh\n"
           "/*\n"
           "//{{QUELT_OPTION_RULE\n"
           "IF (Osc == RC) {\n"
           "    Watch_Dog = Enable\n"
           "}\n"
           "ELSE {\n"
           "    Option_Hide Watch_Dog Disable\n"
           "}\n"
           "ENDP\n"
           "*/\n";
}

constexpr const char* kMaskTest = ".ASSEMBLY MASK_TEST_CODE 1, 2, 3, 4\n";

class ChipPostPassTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        g_Project.open = 0;
        g_CmdLineBatch = 1;
        // A single-source build: it starts at word 0, with no flag of an earlier build.
        g_LinkModuleStart = ModuleCounters{};
        g_AsmRequest.runFlags = 0;
        UseChip(OptionChip(kMaskTest));
    }
    void TearDown() override
    {
        g_CmdLineBatch = 0;
        g_CodeOptionServices = CodeOptionServices{};
        LinkFixture::TearDown();
    }

    void UseChip(const std::string& description) { WriteFileBytes(program + "USE_INC2/QL3PTEST.INC", description); }

    // Builds the lines after the CHIP line; true when the build succeeded.
    bool Build(const std::string& body)
    {
        const std::string path = SourcePath("T");
        WriteFileBytes(path, "\tCHIP\tQL3PTEST\n" + body);
        g_TargetPath = path;
        return BuildAssembleTarget(path) == 1;
    }
    std::string Pane() const { return ::testing::PrintToString(PaneLines()); }
    // A Build-pane line with its position.
    bool PaneLine(const std::string& line) const
    {
        for (const std::string& l : PaneLines())
            if (l == line)
                return true;
        return false;
    }
    std::string Ini(const char* ext) const { return project + "T." + ext; }
};

// ---- the reserved words and the reset jump -----------------------------------------------------------------------

struct ReservedCase {
    const char* name;
    const char* body;
    const char* message;  // the Build-pane line, behind "(line): "; empty: the build succeeds
    const char* at;       // the source line that the message names, as the file holds it after the build
};
std::ostream& operator<<(std::ostream& os, const ReservedCase& c) { return os << c.name; }

class ReservedWords : public ChipPostPassTest, public ::testing::WithParamInterface<ReservedCase> {};

TEST_P(ReservedWords, AreCheckedAfterThePass)
{
    const ReservedCase& c = GetParam();
    const bool ok = Build(c.body);
    if (*c.message == 0) {
        EXPECT_TRUE(ok) << Pane();
        return;
    }
    EXPECT_FALSE(ok);
    // The build may have written the code-option block below the CHIP line: the message names the line as the
    // file now holds it.
    uint32_t line = 0;
    uint32_t number = 0;
    for (const std::string& text : TextLines(ReadFileBytes(SourcePath("T")))) {
        ++number;
        if (line == 0 && text == c.at)
            line = number;
    }
    ASSERT_NE(line, 0u) << ReadFileBytes(SourcePath("T"));
    EXPECT_TRUE(PaneLine(SourcePath("T") + "(" + std::to_string(line) + "): " + c.message)) << Pane();
    EXPECT_FALSE(PaneHas("EPROM Check Sum")) << Pane();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReservedWords,
    ::testing::Values(
        ReservedCase{"NopJumpNopNop", "\tDC 0\n\tDC 0x8010\n\tDC 0\n\tDC 0\n", "", ""},
        ReservedCase{"JumpBelowEight", "\tDC 0x8004\n", "ORG 0 - 3 must be NOP and JMP to ORG 8 or above !!!",
                     "\tDC 0x8004"},
        ReservedCase{"NoCodeAtAll", "", "ORG 0 - 3 must be NOP and JMP to ORG 8 or above !!!", "\tCHIP\tQL3PTEST"},
        ReservedCase{"CodeInWordsFourToSeven", "\tDC 0x8008\n\tORG 5\n\tDC 0\n",
                     "ORG 4 - 7 are reserved, can't place code !!!", "\tDC 0"}),
    CaseNamed());

TEST_F(ChipPostPassTest, TheMaskTestCodeFillsWordsFourToSeven)
{
    ASSERT_TRUE(Build("\tDC 0x8008\n")) << Pane();
    EXPECT_EQ(std::vector<uint16_t>(g_CodeWords + 4, g_CodeWords + 8), (std::vector<uint16_t>{1, 2, 3, 4}));
}

TEST_F(ChipPostPassTest, WithoutMaskTestCodeTheOptionStepStops)
{
    UseChip(OptionChip(""));
    EXPECT_FALSE(Build("\tDC 0x8008\n"));
    EXPECT_TRUE(PaneHas("Loss .Assembly MASK_TEST_CODE v4, v5, v6, v7 !!")) << Pane();
}

TEST_F(ChipPostPassTest, GreenModeEntriesNeedTheirFollowingWords)
{
    UseChip(OptionChip(std::string(kMaskTest) + ".ASSEMBLY COMMAND GREEN_B0BSET_LIMIT\n"));
    // 0x6CCA is B0BSET 0CAh.4, 0x6FFF B0BSET 0FFh.7.
    EXPECT_TRUE(Build("\tDC 0x8008\n\tORG 8\n\tDC 0x6CCA\n\tDC 0x6FFF\n\tDC 0\n")) << Pane();
    EXPECT_FALSE(Build("\tDC 0x8008\n\tORG 8\n\tDC 0x6CCA\n\tDC 0\n\tDC 0\n"));
    EXPECT_TRUE(PaneLine(SourcePath("T") + "(5): After GREEN mode command need B0BSET 0FFh.7 and NOP !!!")) << Pane();
}

// ---- code options --------------------------------------------------------------------------------------------------

TEST_F(ChipPostPassTest, TheItemsSetTheOptionWordAndTheWordsAtTheTop)
{
    // Osc Xtal (bit 0), Watch_Dog Disable is hidden by no rule with Xtal (bit 1), Clk #2 (bits 2-3: 2), Fix_High
    // 4-7: 0x0F0 | 0x8 | 0x2 | 0x1 = 0xFB. Word form (PGM_TYPE 3): the four quarters, lowest in the last word.
    ASSERT_TRUE(Build("//{{QUELT_CODE_OPTION\n"
                      "\t.Code_Option Osc Xtal\n"
                      "\t.Code_Option Watch_Dog Disable\n"
                      "\t.Code_Option Clk #2\n"
                      "//}}QUELT_CODE_OPTION\n"
                      "\tDC 0x8008\n"))
        << Pane();
    EXPECT_EQ(g_CodeOptions.value, 0xFBu);
    EXPECT_EQ(g_CodeOptionWord, 0xFB00);
    EXPECT_EQ(g_CodeWords[0xFFF], 0x00FB);
    EXPECT_EQ(g_CodeWords[0xFFE], 0);
}

TEST_F(ChipPostPassTest, TheRulesForceAnOptionTheSourceLeftOpen)
{
    ASSERT_TRUE(Build("//{{QUELT_CODE_OPTION\n\t.Code_Option Osc RC\n\t.Code_Option Watch_Dog Disable\n"
                      "//}}QUELT_CODE_OPTION\n\tDC 0x8008\n"))
        << Pane();
    // Osc RC (0): the rule sets Watch_Dog Enable (0) over the source's Disable.
    EXPECT_EQ(g_CodeOptions.value & 0x3, 0u);
}

TEST_F(ChipPostPassTest, TheRuleSectionCompilesToTestsAssignmentsAndJumps)
{
    BeginBuild("QL3PTEST");
    OptionRuleProgram rules;
    ASSERT_EQ(ChipCompileOptionRules(&rules), 1) << Pane();
    // IF: "Osc != RC" jumps to the ELSE body (8); the body forces Watch_Dog Enable; a jump over the ELSE body
    // (to 11); the ELSE body hides Watch_Dog Disable; the end word.
    EXPECT_EQ(std::vector<uint16_t>(rules.code, rules.code + 12),
              (std::vector<uint16_t>{1, 0, 0, 8, 2, 1, 0, 11, 3, 1, 1, 6}));

    g_OptionRuleProgram = &rules;
    g_CodeOptions.value = 0x2;  // Osc RC, Watch_Dog Disable
    ChipRunOptionRules();
    EXPECT_EQ(g_CodeOptions.value, 0u);
    EXPECT_EQ(g_CodeOptions.tables.ruleForcedBits, 0x2u);
    g_CodeOptions.value = 0x1;  // Osc Xtal
    ChipRunOptionRules();
    EXPECT_EQ(g_CodeOptions.value, 0x3u);
    EXPECT_EQ(g_CodeOptions.tables.ruleHiddenBits, 0x2u);
    EXPECT_EQ(g_CodeOptions.tables.ruleForcedBits, 0u);
    g_OptionRuleProgram = nullptr;
}

// A display list with its help texts inside a block, followed by another statement: the help text's block ends
// its statement at its closing brace's line, and the rules go on after it.
TEST_F(ChipPostPassTest, AHelpBlockInTheRulesIsFollowedByTheNextStatement)
{
    std::string description = OptionChip(kMaskTest);
    const size_t rules = description.find("IF (Osc == RC)");
    description.replace(rules, description.find("ENDP") - rules,
                        "IF (Osc == Xtal) {\n"
                        "    Option 1 Watch_Dog On Off\n"
                        "    .Help {\n"
                        "        On : \"runs\"\n"
                        "    }\n"
                        "    Option_Hide Clk Slow\n"
                        "}\n");
    UseChip(description);
    BeginBuild("QL3PTEST");
    OptionRuleProgram rules_;
    ASSERT_EQ(ChipCompileOptionRules(&rules_), 1) << Pane();
    // "Osc != Xtal" jumps past the block (12); the display list 0 for row 1, its help list 1, the hidden Clk
    // Slow, the end word.
    EXPECT_EQ(std::vector<uint16_t>(rules_.code, rules_.code + 13),
              (std::vector<uint16_t>{1, 0, 1, 12, 4, 0, 1, 5, 1, 3, 2, 0, 6}));

    g_OptionRuleProgram = &rules_;
    g_CodeOptions.value = 0x1;  // Osc Xtal
    ChipRunOptionRules();
    EXPECT_EQ(g_CodeOptions.tables.displayIndex[1], 0);
    EXPECT_EQ(g_CodeOptions.tables.helpIndex[1], 1);
    EXPECT_EQ(g_CodeOptions.tables.auxLists[1], (OptionNameList{"Watch_Dog", "runs", ""}));
    EXPECT_EQ(g_CodeOptions.tables.ruleHiddenBits, 0xCu);
    g_OptionRuleProgram = nullptr;
}

// Without the rule section there is no Code Option dialog. A build that would show it names the missing section
// once per chip and run; a batch build, which shows no dialog, builds without a message.
TEST_F(ChipPostPassTest, AChipWithoutRulesIsNamedOnceByTheBuildsThatWouldShowTheDialog)
{
    std::string description = OptionChip(kMaskTest);
    description.resize(description.find("/*\n//{{QUELT_OPTION_RULE"));
    UseChip(description);
    g_OptionRulesMissingNamed.clear();
    std::vector<std::string> boxes;
    const MessageBoxHandler saved = SetMessageBoxHandler([&boxes](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return 1;
    });
    EXPECT_TRUE(Build("\tDC 0x8008\n")) << Pane();
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);

    g_CmdLineBatch = 0;
    for (int build = 0; build < 2; ++build)
        EXPECT_TRUE(Build("\tDC 0x8008\n")) << Pane();
    SetMessageBoxHandler(saved);
    g_OptionRulesMissingNamed.clear();
    EXPECT_EQ(boxes, std::vector<std::string>{"Loss QUELT_OPTION_RULE from .INC !!"});
}

TEST_F(ChipPostPassTest, AFaultyRuleIsReportedAtItsLine)
{
    std::string description = OptionChip(kMaskTest);
    description.replace(description.find("Watch_Dog = Enable"), 18, "Watch_Dog = Maybe");
    UseChip(description);
    EXPECT_FALSE(Build("\tDC 0x8008\n"));
    EXPECT_TRUE(PaneHas("The code option is not defined !!!")) << Pane();
    EXPECT_FALSE(PaneHas("EPROM Check Sum")) << Pane();
}

struct ItemCase {
    const char* name;
    const char* items;
    const char* message;
};
std::ostream& operator<<(std::ostream& os, const ItemCase& c) { return os << c.name; }
class CodeOptionItems : public ChipPostPassTest, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(CodeOptionItems, AreRefusedAtTheirLine)
{
    const ItemCase& c = GetParam();
    EXPECT_FALSE(Build(std::string("//{{QUELT_CODE_OPTION\n") + c.items + "//}}QUELT_CODE_OPTION\n\tDC 0x8008\n"));
    EXPECT_TRUE(PaneLine(SourcePath("T") + c.message)) << Pane();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeOptionItems,
    ::testing::Values(
        ItemCase{"SameOptionTwice", "\t.Code_Option Osc RC\n\t.Code_Option Osc Xtal\n",
                 "(4): The code option has been defined !!!"},
        ItemCase{"IndexPastTheValues", "\t.Code_Option Clk #4\n", "(3): The code option is not defined !!!"},
        ItemCase{"UnknownTwice", "\t.Code_Option Speed Fast\n\t.Code_Option Power Low\n",
                 "(4): Unknown code option name !!!"}),
    CaseNamed());

TEST_F(ChipPostPassTest, AnItemOutsideTheBlockIsRefused)
{
    EXPECT_FALSE(Build("\t.Code_Option Osc RC\n\tDC 0x8008\n"));
    EXPECT_TRUE(PaneLine(SourcePath("T") + "(2): Code option must be placed in .Code_Option block !!!")) << Pane();
}

TEST_F(ChipPostPassTest, TheFirstUnknownOptionListsTheOptions)
{
    Build("//{{QUELT_CODE_OPTION\n\t.Code_Option Speed Fast\n//}}QUELT_CODE_OPTION\n\tDC 0x8008\n");
    EXPECT_TRUE(PaneHas("Please use the following code to defined .Code_Option")) << Pane();
    EXPECT_TRUE(PaneHas("   .Code_Option              Osc     RC/Xtal")) << Pane();
    EXPECT_TRUE(PaneHas("   .Code_Option              Clk     Slow/Fast/Medium")) << Pane();
}

TEST(CodeOptionWord, MasksSwapsAndTheByteExchange)
{
    const uint32_t savedAnd = g_CodeOptions.andMask, savedOr = g_CodeOptions.orMask, savedXor = g_CodeOptions.xorMask;
    uint8_t savedSwaps[16];
    std::memcpy(savedSwaps, g_CodeOptions.swapTable, 16);
    g_CodeOptions.andMask = 0xFFFF;
    g_CodeOptions.orMask = g_CodeOptions.xorMask = 0;
    std::memset(g_CodeOptions.swapTable, 0, 16);
    EXPECT_EQ(ChipShapeOptionWord(0x12345), 0x4523);
    // One swap: bits 0 and 1 exchanged (0x0001 -> 0x0002, then the bytes exchanged).
    g_CodeOptions.swapTable[0] = 0x10;
    EXPECT_EQ(ChipShapeOptionWord(0x1), 0x0200);
    // A zero byte ends the swaps: the second group (bits 2 and 3) is never reached.
    g_CodeOptions.swapTable[4] = 0x32;
    EXPECT_EQ(ChipShapeOptionWord(0x4), 0x0400);
    g_CodeOptions.andMask = 0xFF;
    g_CodeOptions.orMask = 0x100;
    g_CodeOptions.xorMask = 0x3;
    std::memset(g_CodeOptions.swapTable, 0, 16);
    EXPECT_EQ(ChipShapeOptionWord(0xABCD), 0xCE01);  // (0xCD | 0x100) ^ 3 = 0x1CE
    g_CodeOptions.andMask = savedAnd;
    g_CodeOptions.orMask = savedOr;
    g_CodeOptions.xorMask = savedXor;
    std::memcpy(g_CodeOptions.swapTable, savedSwaps, 16);
}

// ---- checksums -------------------------------------------------------------------------------------------------

TEST_F(ChipPostPassTest, TheChecksumsOfAWordFormChip)
{
    ASSERT_TRUE(Build("\tDC 0x8008\n")) << Pane();
    // Words: 0x8008, 1, 2, 3, 4 and the option value 0xF0 at 0xFFF (Fix_High 4-7; nothing else set).
    const uint32_t eprom = 0x80 + 0x08 + 1 + 2 + 3 + 4 + 0xF0;
    char line[48];
    std::snprintf(line, sizeof line, "EPROM Check Sum is %04X.", eprom);
    EXPECT_TRUE(PaneHas(line)) << Pane();
    // PGM_TYPE 3: the bytes of the odd words 1, 3, 5, 7, ... 0xFFF (word 5 = 2, word 7 = 4); Security is no
    // option here, so it counts as on.
    std::snprintf(line, sizeof line, "Security Check Sum is %04X.", 2 + 4 + 0xF0);
    EXPECT_TRUE(PaneHas(line)) << Pane();
}

TEST(ChipChecksumPieces, NameWordsAndSecurityBytes)
{
    EXPECT_EQ(ChipNameWord("QL3P7756", 2), 0x5033);  // "3P"
    EXPECT_EQ(ChipNameWord("QL3P7756", 4), 0x3737);
    EXPECT_EQ(ChipNameWord("QL3P7756", 6), 0x3635);
    EXPECT_EQ(ChipNameWord("QL3P7756", 8), 0x2020);
    EXPECT_EQ(ChipNameWord("QL3P775", 6), 0x2035);  // one character left: a blank above it
    EXPECT_EQ(ChipSecurityByte(0x00), 0x04);
    EXPECT_EQ(ChipSecurityByte(0x40), 0xC4);
    EXPECT_EQ(ChipSecurityByte(0x02), 0x02);
}

TEST_F(ChipPostPassTest, TheSecuritySumOfTheHighBytes)
{
    using namespace ChipAttributes;
    const uint32_t savedType = PgmType;
    BeginBuild("QL3PTEST");
    g_CurrentChip.name = "QL3PNONE";  // no description: no Security option, which counts as on
    PgmType = 2;
    g_ChipRecord.romSize = 0x1000;
    std::fill(g_CodeWords, g_CodeWords + 0x1000, 0);
    g_CodeWords[10] = 0x1234;
    g_CodeWords[20] = 0x5678;
    ChipReportSecurityChecksum();
    EXPECT_TRUE(PaneHas("Security Check Sum is 0068.")) << Pane();
    g_CodeWords[10] = g_CodeWords[20] = 0;
    ChipReportSecurityChecksum();
    EXPECT_TRUE(PaneHas("Unknown OTP Type.")) << Pane();
    PgmType = savedType;
}

// ---- the maker's test code and the emulator start-up routine ------------------------------------------------------

TEST_F(ChipPostPassTest, TheTestCodeIsMergedWithNameAndCheckWords)
{
    UseChip(OptionChip(std::string(kMaskTest) + ".ASSEMBLY TEST_CODE TESTCODE.ASM\n"));
    WriteFileBytes(program + "TESTCODE.ASM", "\tORG 0xFF0\n\tDC 0x1111\n");
    ASSERT_TRUE(Build("\tDC 0x8008\n")) << Pane();
    EXPECT_EQ(g_CodeWords[0xFF0], 0x1111);
    // Layout 2: the option value 0xF0 in the word form at 0xFFC-0xFFF, the chip name "QL3PTEST" from its third
    // character at 0xFF8-0xFFB (low byte first, blanks past the end), the 8-bit byte sum of the user ROM at
    // 0xFF7, and at 0xFF6 the negated 16-bit sum of the words 0xFF0-0xFFF and 4-7.
    EXPECT_EQ(std::vector<uint16_t>(g_CodeWords + 0xFF8, g_CodeWords + 0x1000),
              (std::vector<uint16_t>{0x5033, 0x4554, 0x5453, 0x2020, 0, 0, 0, 0x00F0}));
    const uint16_t byteSum = (0x80 + 0x08 + 1 + 2 + 3 + 4) & 0xFF;
    EXPECT_EQ(g_CodeWords[0xFF7], byteSum);
    const uint32_t wordSum = 0x1111 + byteSum + 0x5033 + 0x4554 + 0x5453 + 0x2020 + 0x00F0 + 1 + 2 + 3 + 4;
    EXPECT_EQ(g_CodeWords[0xFF6], (0x10000 - (wordSum & 0xFFFF)) & 0xFFFF);
}

TEST_F(ChipPostPassTest, TheTestCodeIsListedOnlyWithTheListTestSetting)
{
    UseChip(OptionChip(std::string(kMaskTest) + ".ASSEMBLY TEST_CODE TESTCODE.ASM\n"));
    WriteFileBytes(program + "TESTCODE.ASM", "\tORG 0xFF0\n\tDC 0x1111 ; maker's test line\n");
    const int saved = g_Cfg.listTest;
    for (const int listTest : {0, 1}) {
        g_Cfg.listTest = listTest;
        g_AsmRequest.listing = 1;
        ASSERT_TRUE(Build("\tDC 0x8008 ; user's line\n")) << Pane();
        const std::string listing = ReadFileBytes(project + "T.LST");
        EXPECT_NE(listing.find("user's line"), std::string::npos) << listTest;
        EXPECT_EQ(listing.find("maker's test line") != std::string::npos, listTest == 1) << listing;
    }
    g_Cfg.listTest = saved;
    g_AsmRequest.listing = 0;
}

TEST_F(ChipPostPassTest, AMissingTestCodeFileStopsTheBuild)
{
    UseChip(OptionChip(std::string(kMaskTest) + ".ASSEMBLY TEST_CODE NOWHERE.ASM\n"));
    EXPECT_FALSE(Build("\tDC 0x8008\n"));
    EXPECT_TRUE(PaneHas("Loss test-file, (At QL3ASM.ZIP) ...")) << Pane();
}

TEST_F(ChipPostPassTest, TheEmulatorImageStartsWithTheRoutineThatSetsTheWriteMasks)
{
    UseChip(OptionChip(std::string(kMaskTest) + ".ASSEMBLY TEST_START 0x0F00\n"));
    g_ChipPostAssembly.epmBuild = 1;
    const bool ok = Build("\tDC 0x8008\n\tDC 0x1234\n");
    g_ChipPostAssembly.epmBuild = 0;
    ASSERT_TRUE(ok) << Pane();
    // TEST_START 0x0F00 (page 0): the reset code loads the full mask into PFLAG (0x86) and PCH (0xCF), selects
    // page 0 and jumps to the routine, which ends with the program's own words 0-3.
    EXPECT_EQ(std::vector<uint16_t>(g_CodeWords, g_CodeWords + 6),
              (std::vector<uint16_t>{0x2DFF, 0x0186, 0x01CF, 0x0000, 0x3600, 0x8F00}));
    uint32_t end = 0xF00;
    while (end < 0xFF0 && !(g_CodeWords[end] == 0x3600 && g_CodeWords[end + 1] == 0x8008))
        ++end;
    ASSERT_LT(end, 0xFF0u);
    EXPECT_EQ(std::vector<uint16_t>(g_CodeWords + end, g_CodeWords + end + 5),
              (std::vector<uint16_t>{0x3600, 0x8008, 0x1234, 0, 0}));
    // The QL3P chip's OTP mark in the last ROM word.
    EXPECT_EQ(g_CodeWords[0xFFF], 0x5A);
}

// ---- fill, rolling code, unique code ----------------------------------------------------------------------------

TEST_F(ChipPostPassTest, TheFillWordFillsTheFreeUserRom)
{
    ASSERT_TRUE(Build("\t.FILL_SPACE 0x1234\n\tDC 0x8008\n\tORG 8\n\tDC 0\n")) << Pane();
    EXPECT_EQ(g_CodeWords[8], 0);
    EXPECT_EQ(g_CodeWords[9], 0x1234);
    EXPECT_EQ(g_CodeWords[0xFEF], 0x1234);
    EXPECT_EQ(g_CodeWords[0xFF0], 0);
    EXPECT_FALSE(Build("\t.FILL_SPACE 0x10000\n\tDC 0x8008\n"));
    EXPECT_TRUE(PaneLine(SourcePath("T") + "(2): The value must limit 0 - 0xFFFF !!!")) << Pane();
}

TEST_F(ChipPostPassTest, TheRollingCodeReservesItsWordsAndDescribesThem)
{
    ASSERT_TRUE(Build("\tDC 0x8008\n\tORG 9\n\t.ROLLING_CODE 2\n")) << Pane();
    EXPECT_EQ(ReadFileBytes(Ini("INI")), "[Rolling Code]\n"
                                         "Address=0x9\n"
                                         "Word_Length=2\n"
                                         "Order=L2H\n"
                                         "Format=0000\n"
                                         "Count=00000000\n"
                                         "Step=00000001\n");
    // The programming tool's counter stays when the length does not change.
    ASSERT_TRUE(ProfileWriteString(Ini("INI"), "Rolling Code", "Count", "00000042"));
    ASSERT_TRUE(Build("\tDC 0x8008\n\tORG 9\n\t.ROLLING_CODE 2\n")) << Pane();
    EXPECT_EQ(ProfileGetString(Ini("INI"), "Rolling Code", "Count", ""), "00000042");
}

struct RollingCase {
    const char* name;
    const char* body;
    const char* message;
};
std::ostream& operator<<(std::ostream& os, const RollingCase& c) { return os << c.name; }
class RollingCodePlaces : public ChipPostPassTest, public ::testing::WithParamInterface<RollingCase> {};

TEST_P(RollingCodePlaces, AreRefused)
{
    const RollingCase& c = GetParam();
    EXPECT_FALSE(Build(std::string("\tDC 0x8008\n") + c.body));
    EXPECT_TRUE(PaneLine(SourcePath("T") + "(4): " + c.message)) << Pane();
    EXPECT_FALSE(fs::exists(Ini("INI")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollingCodePlaces,
    ::testing::Values(RollingCase{"AcrossWordEight", "\tORG 7\n\t.ROLLING_CODE 2\n",
                                  "Rolling_Code can't be placed at address 0 or over address 8 !!!"},
                      RollingCase{"EvenAddress", "\tORG 0x0A\n\t.ROLLING_CODE 2\n", "Rolling_Code address can't be even !!!"},
                      RollingCase{"FiveWords", "\tORG 0x0B\n\t.ROLLING_CODE 5\n", "Rolling_Code word length must be 1 - 4 !!!"}),
    CaseNamed());

TEST_F(ChipPostPassTest, TheUniqueCodeOfAnOtpChipStandsSevenWordsBelowTheRomTop)
{
    EXPECT_FALSE(Build("\tDC 0x8008\n\tORG 0xF00\n\t.UNIQUE_CODE 2\n"));
    EXPECT_TRUE(PaneLine(SourcePath("T") + "(4): Unique_Code address only placed at the address 0xFF9 !!!")) << Pane();
    // The side file still describes the two words where they stand.
    EXPECT_EQ(ReadFileBytes(Ini("UNI")), "[Unique Code]\nChip_Name=QL3PTEST\nAddress=0xF00\nWord_Length=2\n");
    EXPECT_FALSE(Build("\tDC 0x8008\n\tORG 0xF00\n\t.UNIQUE_CODE 3\n"));
    EXPECT_TRUE(PaneLine(SourcePath("T") + "(4): Unique_Code word length must be 2 !!!")) << Pane();
}

}  // namespace
}  // namespace linktest
