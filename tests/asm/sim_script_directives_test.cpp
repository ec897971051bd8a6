// The simulator-script directives in the source pass: the commands .DBG_CMD queues with their marker addresses,
// the count of .LOG directives, the block over the 16K boundary, the chip with a long ROM that cannot take a debug
// block, .SIMULATE's clock settings with their format messages, and .PRINTF's queued format, value and kind lists
// with the statements it refuses.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/base/symbols.h"
#include "chip/program_image.h"
#include "asm/directives/sim_script_directives.h"
#include "platform/ide_settings.h"
#include "source_pass_fixture.h"
#include "support/param_names.h"

namespace {

// Keeps the settings these directives change from leaking between tests: both clocks, the long ROM
// size and the command list are copied in SetUp and put back in TearDown. Each test starts with an
// empty command list and a fresh script state.
class SimScriptDirectivesTest : public SourcePassFixture {
protected:
    void SetUp() override
    {
        SourcePassFixture::SetUp();
        savedHigh_ = g_Cfg.highClock;
        savedLow_ = g_Cfg.lowClock;
        savedLongRom_ = ChipAttributes::LongRomSize;
        savedList_ = g_SimCommandList;
        g_SimCommandList.clear();
        g_SimScript = SimScriptState{};
        // The base SetUp has just emptied the pass, tokenizer and reader hooks, so the directive
        // tables are installed after it and before any source is assembled.
        AsmInstallDirectiveTables();
    }
    void TearDown() override
    {
        g_Cfg.highClock = savedHigh_;
        g_Cfg.lowClock = savedLow_;
        ChipAttributes::LongRomSize = savedLongRom_;
        g_SimCommandList.clear();
        // The script state has no saved copy, so it goes back to its defaults and not to what it
        // was before the test.
        g_SimScript = SimScriptState{};
        g_SimCommandList = savedList_;
        SourcePassFixture::TearDown();
    }
    // Writes the text to a file and runs it through the source pass. The file name is fixed, so a
    // second call in one test overwrites the first source; this helper resets no clocks, symbols
    // or queued commands in between.
    std::string Assemble(const std::string& text)
    {
        const std::string path = Write("MAIN.ASM", text);
        AsmAssembleFile(path.c_str(), kPassSource);
        return path;
    }

    unsigned savedHigh_ = 0, savedLow_ = 0;
    uint32_t savedLongRom_ = 0;
    std::vector<SimCommandEntry> savedList_;
};

// The addresses follow from the words each command emits: BREAK takes two (0x001F and 0x0000), so
// Asm_Run sits at 2, and its single marker word puts LOG_CREATE at 3.
TEST_F(SimScriptDirectivesTest, CommandsAreQueuedAtTheirMarkerAddresses)
{
    Write("RUN.TXT", "");
    const std::string path = Assemble("        .DBG_CMD BREAK\n        .DBG_CMD Asm_Run\n        .DBG_CMD LOG_CREATE RUN.TXT\n"
                                      "        .LOG 1\n        .LOG 2\n        .Ram_EndAdr 0x7F\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_SimCommandList.size(), 3u);
    EXPECT_EQ(g_SimCommandList[0].address, 0u);
    EXPECT_EQ(g_SimCommandList[0].code, static_cast<uint32_t>(kSimCmdBreak));
    EXPECT_EQ(g_SimCommandList[1].address, 2u);
    EXPECT_EQ(g_SimCommandList[1].code, static_cast<uint32_t>(kSimCmdAsmRun));
    EXPECT_EQ(g_SimCommandList[2].address, 3u);
    EXPECT_EQ(g_SimCommandList[2].code, static_cast<uint32_t>(kSimCmdLogCreate));
    // The queue holds the full path in the test's folder, although the statement gives the bare
    // file name.
    EXPECT_EQ(g_SimCommandList[2].text[0], tempDir + "/RUN.TXT");
    EXPECT_EQ(g_SimScript.logDirectiveCount, 2);
    EXPECT_EQ(g_SimScript.ramEndAdrEnabled, 1);
    EXPECT_EQ(g_SimScript.ramEndAdr, 0x7Fu);
    // From address 4 on come the two .LOG blocks: marker 0x0012, a jump and the operand. The jump
    // word is 0x8000 plus the address behind the block, so the one at 5 is 0x8007 and the one at 8
    // is 0x800A.
    const uint16_t words[] = {0x001F, 0x0000, 0x001F, 0x001F, 0x0012, 0x8007, 0x0001, 0x0012, 0x800A, 0x0002};
    for (uint32_t a = 0; a < 10; ++a)
        EXPECT_EQ(g_CodeWords[a], words[a]) << a;
    g_SimCommandList.clear();
    g_SimScript = SimScriptState{};
    EXPECT_TRUE(g_SimCommandList.empty());
    EXPECT_EQ(g_SimScript.logDirectiveCount, 0);
    EXPECT_EQ(g_SimScript.ramEndAdrEnabled, 0);
}

// A run stops at instruction starts and steps over the operand words: the marker and its jump are instructions of
// the statement's line, the operands data words.
TEST_F(SimScriptDirectivesTest, DebugBlockJumpIsAnInstructionStart)
{
    Assemble("        .MONITOR 0x20, 0x21\n        .SAVE_TO_DATA\n        .MONITOR_XY 1\n        .LOG 5\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    struct Word {
        uint16_t value;
        // In the table below, 3 marks an instruction start and 1 an operand word that the jump
        // passes over.
        uint8_t state;
        uint32_t line;
    };
    // Block sizes vary with the operands: two addresses make a block of four words (jump to 4),
    // .SAVE_TO_DATA has none and its jump goes to the next word (at 5, to 6), and one operand
    // gives three words.
    const Word words[] = {{0x0011, 3, 1}, {0x8004, 3, 1}, {0x0020, 1, 1}, {0x0021, 1, 1}, {0x0014, 3, 2},
                          {0x8006, 3, 2}, {0x0013, 3, 3}, {0x8009, 3, 3}, {0x0001, 1, 3}, {0x0012, 3, 4},
                          {0x800C, 3, 4}, {0x0005, 1, 4}};
    for (uint32_t a = 0; a < std::size(words); ++a) {
        EXPECT_EQ(g_CodeWords[a], words[a].value) << a;
        const AddressSourceRecord* record = ImgGetSourceRecord(a);
        EXPECT_EQ(record->state, words[a].state) << a;
        // The line is compared at instruction starts alone, since a run does not stop on the
        // operand words.
        if (words[a].state == 3) {
            EXPECT_EQ(record->line, words[a].line) << a;
        }
    }
}

// The fixture cleared these code words beforehand, so two zeros after the pass show that neither
// the marker nor the jump was written along with the message.
TEST_F(SimScriptDirectivesTest, ALongRomChipRefusesDebugBlocks)
{
    ChipAttributes::LongRomSize = 0x2000;
    Assemble("        .MONITOR 0x20\n");
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_NE(PaneTexts()[0].find("long ROM"), std::string::npos) << PaneTexts()[0];
    EXPECT_EQ(g_CodeWords[0], 0u);
    EXPECT_EQ(g_CodeWords[1], 0u);
}

// A refused setting leaves both clocks as they were: 2000 and 200 are under the limits named in
// the messages, and MCLK is neither of the two clock names. An accepted value is stored divided by
// four, so 4000000 becomes 1000000 and 32768 becomes 8192. The clock name may be in lower case.
TEST_F(SimScriptDirectivesTest, SimulateSetsTheClocksOrShowsItsFormat)
{
    g_Cfg.highClock = 1000;
    g_Cfg.lowClock = 100;
    Assemble("        .SIMULATE HCLK 2000\n        .SIMULATE LCLK 200\n        .SIMULATE MCLK\n");
    EXPECT_EQ(g_Cfg.highClock, 1000u);
    EXPECT_EQ(g_Cfg.lowClock, 100u);
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"Format : .Simulate HCLK clk(>3000)",
                                                     "Format : .Simulate LCLK clk(>300)",
                                                     "Format : .Simulate HCLK/LCLK .."}));
    Assemble("        .SIMULATE hclk 4000000\n        .SIMULATE LCLK 32768\n");
    EXPECT_EQ(g_Cfg.highClock, 1000000u);
    EXPECT_EQ(g_Cfg.lowClock, 8192u);
}

struct PrintfCase {
    const char* name;
    const char* source;  // statements after the labels L1 (at 0) and the accumulator A are defined
    const char* format;  // the queued entry; null: the statement is refused
    // Each value is written in upper-case hex without a prefix and followed by a comma, the last
    // one too: 10 gives "A,".
    const char* values;
    // One digit and a comma for each value, in the same order: 0 for the accumulator, 1 for an
    // expression with a code label, 2 for a plain number.
    const char* kinds;
    const char* message;  // the message of a refused statement
};

class PrintfDirectiveTest : public SimScriptDirectivesTest, public ::testing::WithParamInterface<PrintfCase> {};

// A BREAK is assembled behind every case because its address shows how many words the statement
// before it emitted: 0 after a refused .PRINTF, 1 after an accepted one with its single marker
// word.
TEST_P(PrintfDirectiveTest, QueuesOrRefuses)
{
    const PrintfCase& c = GetParam();
    Define("A", kSymAccumulator, 0);
    // With the label at 0x0123, L1 + 1 is queued as "124,", the address itself and not the word
    // stored there.
    Define("L1", kSymCodeLabel, 0x0123);
    Assemble(std::string(c.source) + "        .DBG_CMD BREAK\n");
    if (c.format == nullptr) {
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{c.message});
        ASSERT_EQ(g_SimCommandList.size(), 1u);  // only the BREAK behind it
        EXPECT_EQ(g_SimCommandList[0].address, 0u) << "the refused statement emits no marker";
        return;
    }
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_SimCommandList.size(), 2u);
    const SimCommandEntry& e = g_SimCommandList[0];
    EXPECT_EQ(e.address, 0u);
    EXPECT_EQ(e.code, static_cast<uint32_t>(kSimCmdPrintf));
    EXPECT_EQ(e.text[0], c.format);
    EXPECT_EQ(e.text[1], c.values);
    EXPECT_EQ(e.text[2], c.kinds);
    // One marker word, then the BREAK's two.
    EXPECT_EQ(g_CodeWords[0], 0x001Fu);
    EXPECT_EQ(g_SimCommandList[1].address, 1u);
}

// The cases keep bare pointers from c_str(), so the string must live at namespace scope and
// outlast them.
const std::string kSyntax = "Syntax error happen !!!";
const std::string kNotNeeded = "Not need char here !!!";

// The number of values must equal the number of conversions, and ten is the most: eleven are
// refused even with eleven conversions. A run of percent signs counts as the start of one
// conversion, so "%%5X" takes one value.
INSTANTIATE_TEST_SUITE_P(
    Statements, PrintfDirectiveTest,
    ::testing::Values(
        PrintfCase{"AccumulatorAndRam", "        .PRINTF(\"A=%X M=%X\", A, 0x20)\n", "A=%X M=%X", "0,20,", "0,2,", ""},
        PrintfCase{"CodeLabelTakenAsItIs", "        .PRINTF (\"%04x at %d\", L1 + 1, 7)\n", "%04x at %d", "124,7,",
                   "1,2,", ""},
        PrintfCase{"NoValues", "        .PRINTF(\"plain\")\n", "plain", "", "", ""},
        PrintfCase{"AdjacentStringsJoined", "        .PRINTF(\"a\" \"b%.2d\", 3)\n", "ab%.2d", "3,", "2,", ""},
        PrintfCase{"PercentRunsBeforeTheLetter", "        .PRINTF(\"%%5X\", 1)\n", "%%5X", "1,", "2,", ""},
        PrintfCase{"ValuesOnTheNextLine", "        .PRINTF(\"%X\",\n             0x21)\n", "%X", "21,", "2,", ""},
        PrintfCase{"TenValues", "        .PRINTF(\"%X%X%X%X%X%X%X%X%X%X\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)\n",
                   "%X%X%X%X%X%X%X%X%X%X", "1,2,3,4,5,6,7,8,9,A,", "2,2,2,2,2,2,2,2,2,2,", ""},
        PrintfCase{"ElevenValues", "        .PRINTF(\"%X%X%X%X%X%X%X%X%X%X%X\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)\n",
                   nullptr, "", "", kSyntax.c_str()},
        PrintfCase{"MoreValuesThanConversions", "        .PRINTF(\"%X\", 1, 2)\n", nullptr, "", "", kSyntax.c_str()},
        PrintfCase{"FewerValuesThanConversions", "        .PRINTF(\"%X %d\", 1)\n", nullptr, "", "", kSyntax.c_str()},
        PrintfCase{"UnknownConversion", "        .PRINTF(\"%s\", 1)\n", nullptr, "", "", kSyntax.c_str()},
        PrintfCase{"PercentAtTheEnd", "        .PRINTF(\"100%\")\n", nullptr, "", "", kSyntax.c_str()},
        // A '%' after a '%' belongs to the conversion, which must still end in its letter.
        PrintfCase{"DoublePercentAtTheEnd", "        .PRINTF(\"100%%\")\n", nullptr, "", "", kSyntax.c_str()},
        PrintfCase{"NoParenthesis", "        .PRINTF \"%X\", 1\n", nullptr, "", "", kSyntax.c_str()},
        PrintfCase{"NoFormat", "        .PRINTF(0x20)\n", nullptr, "", "", kSyntax.c_str()},
        PrintfCase{"OtherSeparator", "        .PRINTF(\"%X %X\", 1 : 2)\n", nullptr, "", "", kSyntax.c_str()}),
    CaseNamed());

// Text behind the closing parenthesis gives its own message, not the syntax error. The check looks
// at the last queued entry, so it holds whether or not the first .PRINTF was queued.
TEST_F(SimScriptDirectivesTest, PrintfMustEndItsStatement)
{
    Assemble("        .PRINTF(\"x\") 5\n        .PRINTF(\"y\")\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"Not need char here !!!"});
    // The statement after it is read as usual.
    ASSERT_FALSE(g_SimCommandList.empty());
    EXPECT_EQ(g_SimCommandList.back().text[0], "y");
}

// Here A is an alias and not an accumulator symbol, yet its value must get the same kind digit, 0.
TEST_F(SimScriptDirectivesTest, AccumulatorOfASymbolFileChipIsAnInstructionWord)
{
    Define("A", kSymAlias, 0);
    Assemble("        .PRINTF(\"%X\", A)\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_SimCommandList.size(), 1u);
    EXPECT_EQ(g_SimCommandList[0].text[2], "0,");
}

}  // namespace
