// The chip description's attribute lines: each `.ASSEMBLY` key with its value syntax, its order rules and its
// messages; the option rows with their fixed bits, virtual options and end line; and the `.Help` texts.
//
// Each line is fed to the handler as the statement routine hands it over: the current character follows the
// word `.ASSEMBLY`.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/chipbound/chip_attributes.h"
#include "asm/pass/chip_select.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/param_names.h"

using namespace ChipAttributes;

namespace {

// Runs single description lines through the real handlers and looks at the globals they set. Feed
// turns a text into the reader's input, Line and Help run a handler on it and return the id of an
// abandoned statement, and Lines insists on acceptance. The globals are reset only between tests,
// so several lines in one test build up a chip step by step, as a description does. ExpectStop
// expects a single text in the pane, so a test that stops twice must clear the report and the pane
// in between.
class ChipAttributeTest : public symtest::SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        g_ReaderHooks = AsmReaderHooks{};
        g_Listing.state = 0;
        AsmResetInputState();
        AsmResetTokenizerState();
        g_ChipRecord.Clear();
        g_AsmRequest.runFlags = 0;
        g_CurrentChip.testCodeName.clear();
        g_ChipLastingAttributes.bitFilePath.clear();
        ChipResetAttributes();
        // The sizes must start at zero, because the order rules depend on them: OTP_BODY_SIZE, for
        // example, sets the ROM size only while none is set, so a value from an earlier test would
        // change the result.
        RamSize = RomSize = UserRomSize = TestStart = OtpBodySize = 0;
        // Has to follow ChipResetAttributes, which leaves the state at 1, where every line is
        // refused.
        g_ChipAttributes.assemblyLineState = 0;  // as the description loader leaves it
        // The one entry that Feed selects with file index 0.
        g_AsmSourceFiles = {"TEST.INC"};
        AppSetProgramFolder(tempDir);
    }

    void TearDown() override
    {
        AsmResetInputState();
        AsmResetTokenizerState();
        ChipResetAttributes();
        g_ChipRecord.Clear();
        g_AsmRequest.runFlags = 0;
        // The display list test installs an emitter. Left in place, it would make later tests look
        // as if a rule compilation were running.
        g_OptionRuleEmitWord = nullptr;
        AppSetProgramFolder("");
        SymbolTableFixture::TearDown();
    }

    // Makes `text` the input, as the rest of a statement whose first word was read.
    void Feed(const std::string& text)
    {
        FILE* f = OpenSourceFile(NextSourceName("line", ".inc"), text);
        ASSERT_NE(f, nullptr);
        g_Reader.curFile = 0;
        ASSERT_TRUE(AsmBeginTextSource(f, 1));
        g_Tok.token = ExprValue{};  // the directive's own token: not a line end
    }

    // One `.ASSEMBLY` line (the text after the word). Returns the id the statement was abandoned with, 0 when
    // the handler returned.
    int Line(const std::string& text)
    {
        // The added line end lets the handler find the end of its statement, even when the text is
        // empty.
        Feed(text + "\n");
        // An error leaves the handler in the middle of its work. AsmWithRecovery catches that and
        // gives back the id, so the test goes on and can look at what was already stored.
        return AsmWithRecovery([] { ChipHandleAssemblyDirective(); });
    }

    // Lines that must all be accepted, each ending its statement.
    void Lines(const std::vector<std::string>& lines)
    {
        for (const std::string& l : lines) {
            // Stops at the first refused line, since the lines after it would run on a state that
            // the test did not intend.
            ASSERT_EQ(Line(l), 0) << l << ": " << Joined();
            // The handler must have read its whole line; a token left over would be refused by the
            // statement routine, even though the handler itself returned normally.
            EXPECT_TRUE(AsmTokenIsLineEnd()) << l;
        }
        ASSERT_TRUE(PaneTexts().empty()) << Joined();
    }

    // A `.Help` statement (the text after the word).
    int Help(const std::string& text)
    {
        // The text may span several lines up to the closing brace. Which option it describes is
        // not in the text: that comes from the option line before it, through currentOption.
        Feed(text + "\n");
        return AsmWithRecovery([] { ChipParseOptionHelp(); });
    }

    // The line stopped the assembly with exactly this text.
    void ExpectStop(const std::string& text)
    {
        // A stop must both end the assembly and mark its output as invalid; the message alone is
        // not enough.
        EXPECT_EQ(g_Report.asmStopped, 1);
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        ASSERT_EQ(PaneTexts().size(), 1u) << Joined();
        EXPECT_EQ(PaneTexts()[0], text);
    }

    std::string Joined() const
    {
        std::string all;
        for (const std::string& t : PaneTexts())
            all += t + " | ";
        return all;
    }
};

// ---- values --------------------------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, IncVerClearsTheSizesAndGivesEveryPortEightPins)
{
    // Every size gets a value other than zero, and two ports get other pin counts than eight, so
    // that the clearing by INC_VER is visible.
    Lines({"RAM_SIZE 256", "OTP_BODY_SIZE 0x1000", "USER_ROM_SIZE 0xFF0", "TEST_START 0xF00", "PORT_PINS 1, 2"});
    g_CurrentChip.testCodeName = "T.BIN";
    g_ChipLastingAttributes.bitFilePath = "X.BIT";
    Lines({"INC_VER 0x12345"});
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345.
    EXPECT_EQ(IncVersion, 0x2345u);
    EXPECT_EQ(RamSize, 0u);
    EXPECT_EQ(RomSize, 0u);
    EXPECT_EQ(OtpBodySize, 0u);
    EXPECT_EQ(UserRomSize, 0u);
    EXPECT_EQ(TestStart, 0u);
    EXPECT_EQ(g_ChipRecord.codeSize, 0u);
    EXPECT_TRUE(g_CurrentChip.testCodeName.empty());
    EXPECT_TRUE(g_ChipLastingAttributes.bitFilePath.empty());
    for (int32_t pins : PortPins)
        EXPECT_EQ(pins, 8);
}

TEST_F(ChipAttributeTest, ValuesAreExpressionsAndKeysIgnoreCase)
{
    // 0x80 + 0x80 is worked out to 256 and 0x7000 + 0x77 to 0x7077. Bits above the low 16 are
    // dropped: 0x10002 is stored as 2 and 0x18000 as 0x8000.
    Lines({"ram_size 0x80 + 0x80", "Chip_Id 0x7000 + 0x77", "pgm_type 0x10002", "LVD_VALUE 3",
           "infor_trim2_adr 0x8010", "InformationBlock_SIZE 64", "L_ROM_Size 0x18000", "Op_Code_13Bit 1"});
    EXPECT_EQ(RamSize, 256u);
    EXPECT_EQ(ChipId, 0x7077);
    EXPECT_EQ(PgmType, 2u);
    EXPECT_EQ(LVD_VALUE, 3);
    EXPECT_EQ(Infor_Trim2_Adr, 0x8010);
    EXPECT_EQ(InfoBlockSize, 64);
    EXPECT_EQ(LongRomSize, 0x8000u);
    EXPECT_EQ(SmallCore, 1u);
}

// The pairs take an optional comma.
TEST_F(ChipAttributeTest, PairsTakeTheirSecondValueWithOrWithoutAComma)
{
    // Three of these keys also set a flag next to their values (HasLcd, UsbFifoGiven,
    // LcdStartGiven), so that a value that was given can be told from one that was not.
    Lines({"LCD_SIZE 32, 8", "USB_FIFO_SIZE 64 16", "USB_FIFO_Start_Address 0x300, 0x340", "CO_Trim1_Bit 3 5",
           "CO_Trim2_Bit 1, 2", "LCD_Start_Address 0x1F00"});
    EXPECT_EQ(LcdSize, 32u);
    EXPECT_EQ(LcdBits, 8);
    EXPECT_EQ(HasLcd, 1);
    EXPECT_EQ(UsbFifoSize[0], 64);
    EXPECT_EQ(UsbFifoSize[1], 16);
    EXPECT_EQ(UsbFifoGiven, 1);
    EXPECT_EQ(UsbFifoStart[0], 0x300);
    EXPECT_EQ(UsbFifoStart[1], 0x340);
    EXPECT_EQ(CO_Trim1_Bit[0], 3);
    EXPECT_EQ(CO_Trim1_Bit[1], 5);
    EXPECT_EQ(CO_Trim2_Bit[0], 1);
    EXPECT_EQ(CO_Trim2_Bit[1], 2);
    EXPECT_EQ(LcdStartGiven, 1);
    EXPECT_EQ(LcdStart, 0x1F00u);
}

struct PortCase {
    // Both the input and, through CaseNamedBy, the source of the case's name, so it has to differ
    // from the other lines of its suite.
    const char* line;
    int32_t pins[8];
};

class PortPinsTest : public ChipAttributeTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortPinsTest, PortsNotGivenHaveNoPins)
{
    // INC_VER first gives all ports eight pins. The zeros expected afterwards therefore come from
    // PORT_PINS, which clears the ports it does not list.
    Lines({"INC_VER 1", GetParam().line});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(PortPins[i], GetParam().pins[i]) << GetParam().line << " port " << i;
}

INSTANTIATE_TEST_SUITE_P(Lists, PortPinsTest,
                         ::testing::Values(PortCase{"PORT_PINS 8, 8, 4", {8, 8, 4, 0, 0, 0, 0, 0}},
                                           PortCase{"PORT_PINS 8 8", {8, 8, 0, 0, 0, 0, 0, 0}},
                                           PortCase{"PORT_PINS 1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6, 7, 8}},
                                           PortCase{"PORT_PINS 6 ; a comment", {6, 0, 0, 0, 0, 0, 0, 0}}),
    CaseNamedBy<&PortCase::line>{});

TEST_F(ChipAttributeTest, PortPinsStopAfterEightValues)
{
    // Line instead of Lines, because Lines would insist on a line end and here a value is meant to
    // be left over.
    ASSERT_EQ(Line("PORT_PINS 1 2 3 4 5 6 7 8 9"), 0);
    EXPECT_EQ(PortPins[7], 8);
    // The ninth value is left for the statement routine, which refuses it.
    EXPECT_FALSE(AsmTokenIsLineEnd());
}

// ---- sizes and their order -----------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, OtpBodySizeSetsTheRomSizeOnlyWhenNoneIsSetOrTheFormatIsTwo)
{
    // The mask size comes first and sets the ROM size to 0x800, so the OTP size that follows only
    // records itself.
    Lines({"MASK_BODY_SIZE 0x800", "OTP_BODY_SIZE 0x1000"});
    EXPECT_EQ(RomSize, 0x800u);
    EXPECT_EQ(OtpBodySize, 0x1000u);

    // INC_VER clears the sizes first, because ASM_FORMAT 2 is refused once a ROM size is set. In
    // format 2 the OTP size replaces the 0x800 of the mask line.
    Lines({"INC_VER 1", "ASM_FORMAT 2", "MASK_BODY_SIZE 0x800", "OTP_BODY_SIZE 0x1000"});
    EXPECT_EQ(AsmFormat, 2u);
    EXPECT_EQ(RomSize, 0x1000u);
}

TEST_F(ChipAttributeTest, UserRomSizeIsTheCodeSizeAndTestStartLowersIt)
{
    Lines({"USER_ROM_SIZE 0xFF0"});
    EXPECT_EQ(UserRomSize, 0xFF0u);
    EXPECT_EQ(g_ChipRecord.codeSize, 0xFF0u);
    // 0xFF8 lies above the user ROM's 0xFF0 words, so nothing shrinks. The 0xE00 further down lies
    // below it and lowers both the user size and the code size.
    Lines({"TEST_START 0xFF8"});
    EXPECT_EQ(TestStart, 0xFF8u);
    EXPECT_EQ(UserRomSize, 0xFF0u);
    Lines({"TEST_START 0xE00"});
    EXPECT_EQ(UserRomSize, 0xE00u);
    EXPECT_EQ(g_ChipRecord.codeSize, 0xE00u);
}

// The lines in `before` must pass and bring the chip into the state in which `line` is refused.
// `message` is an id, which the test turns into its text.
struct StopCase {
    std::vector<std::string> before;  // accepted lines
    const char* line;                 // the line that stops
    int message;
};

class AttributeStopTest : public ChipAttributeTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(AttributeStopTest, StopsTheAssembly)
{
    const StopCase& c = GetParam();
    Lines(c.before);
    // An id other than 0 shows that the handler abandoned the statement, rather than reporting an
    // error and reading on.
    EXPECT_NE(Line(c.line), 0) << c.line;
    ExpectStop(Text(c.message));
}

// The first two cases are about order: the mask size may not follow the OTP size, even with the
// same value, and format 2 may not follow a ROM size. MASK_TEST_CODE needs a comma between all its
// values, unlike the pairs above. The sizes at the end include 0x10001, one word more than the
// image holds.
INSTANTIATE_TEST_SUITE_P(
    OrderAndFormat, AttributeStopTest,
    ::testing::Values(
        StopCase{{"OTP_BODY_SIZE 0x1000"}, "MASK_BODY_SIZE 0x1000", msg::AsmOpt4_Format},
        StopCase{{"MASK_BODY_SIZE 0x1000"}, "ASM_FORMAT 2", msg::AsmOpt4_Format},
        StopCase{{}, "ASM_FORMAT 3", msg::AsmOpt4_Format},
        StopCase{{}, "ASM_FORMAT 0", msg::AsmOpt4_Format},
        StopCase{{}, "RedWrt_FORMAT 2", msg::AsmOpt4_Format},
        StopCase{{}, "MASK_TEST_CODE 1, 2 3, 4", msg::AsmOpt2_Format},
        StopCase{{}, "MASK_TEST_CODE 1 2, 3, 4", msg::AsmOpt2_Format},
        StopCase{{}, "XYZ 1", msg::AsmOpt_Format},
        StopCase{{}, "", msg::AsmOpt_Format},
        StopCase{{}, "INSTRUMENT", msg::INI_Error},
        StopCase{{}, "BIT_FILE ; no name", msg::INI_Error},
        StopCase{{}, "TEST_CODE T.BIN more", msg::Source_Error},
        StopCase{{}, "OUTPUT \"A.BIN\", more", msg::Source_Error},
        StopCase{{}, "OTP_TEST_FILE", msg::Source_Error},
        // The program image holds 0x10000 words: a bigger ROM could be neither assembled nor written whole.
        StopCase{{}, "OTP_BODY_SIZE 0x10001", msg::AsmOpt4_Format},
        StopCase{{}, "MASK_BODY_SIZE 0x20000", msg::AsmOpt4_Format},
        StopCase{{}, "USER_ROM_SIZE 0x10001", msg::AsmOpt4_Format}),
    CaseNamedBy<&StopCase::line>{});

// The symbol file's messages are shown and the chip goes on with what its lines give; a .BOL that cannot be
// written (a read-only program folder) is loaded from what the compiler made.
TEST_F(ChipAttributeTest, TheInstrumentLineLoadsTheCompiledSymbolFileWhateverItsMessagesAndFolder)
{
    struct Case {
        const char* name;
        bool bolIsFolder;
    };
    for (const Case& c : {Case{"writable", false}, Case{"not writable", true}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = tempDir + "/SYMBOL";
        // Removes the X.BOL of the round before, which would otherwise decide the outcome of this
        // one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The first row is bad on purpose, as 10000 needs more than four hex digits, and the
        // second is good. RET must still become a symbol after the message about NOP.
        WriteFileBytes(folder + "/X.SYM", "[SYNTAX]\nNOP #: DW 10000\nRET #: DW E00\n");
        // A folder of the same name stands where the file should go, so the file cannot be
        // created. This works without changing access rights.
        if (c.bolIsFolder)
            std::filesystem::create_directory(folder + "/X.BOL");
        std::vector<std::string> boxes;
        // Collects the texts that would otherwise open a message box and wait for the user.
        const MessageBoxHandler before = SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return kIdOk;
        });
        // Without this, the RET from the first round would satisfy the check in the second.
        AsmResetSymbolTable();
        const int abandoned = Line("INSTRUMENT X");
        // Restored before any check, because the handler holds a reference to `boxes`, which ends
        // with this round.
        SetMessageBoxHandler(before);
        EXPECT_EQ(abandoned, 0);
        EXPECT_TRUE(PaneTexts().empty()) << Joined();
        EXPECT_EQ(boxes, std::vector<std::string>{"At [SYNTAX] line 1 : '10000' : bad DW"});
        EXPECT_NE(AsmFindSymbolOfKind("RET", kSymAlias), nullptr);
        // A regular file appears only in the writable round; in the other one the folder is still
        // there and does not count as a file.
        EXPECT_EQ(std::filesystem::is_regular_file(folder + "/X.BOL"), !c.bolIsFolder);
    }
}

TEST_F(ChipAttributeTest, EarlierAttributesStayAfterAStop)
{
    Lines({"RAM_SIZE 48", "OTP_BODY_SIZE 0x1000"});
    // The OTP line has already set the ROM size to 0x1000. The refused line must neither replace
    // it nor undo the lines before it.
    EXPECT_NE(Line("MASK_BODY_SIZE 0x800"), 0);
    EXPECT_EQ(RamSize, 48u);
    EXPECT_EQ(RomSize, 0x1000u);
}

// ---- acceptance state ------------------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, LinesAreRefusedAfterTheResetAndSkippedAfterSkipNext)
{
    // State 1 is what ChipResetAttributes leaves behind: lines are refused until the state is set
    // back to 0.
    g_ChipAttributes.assemblyLineState = 1;
    EXPECT_NE(Line("RAM_SIZE 48"), 0);
    ExpectStop(Text(msg::AsmOpt4_Format));
    EXPECT_EQ(RamSize, 0u);

    // Lines demands an empty pane, so the report and the text of the stop above have to go first.
    g_Report = ReportState{};
    ui.buildPane.clear();
    g_ChipAttributes.assemblyLineState = 0;
    Lines({"SKIP_NEXT"});
    EXPECT_EQ(g_ChipAttributes.assemblyLineState, 3);
    // In state 3 even an unknown key passes, and RAM_SIZE is read over without being stored. Lines
    // also checks that the skipped text is consumed up to the line end.
    Lines({"XYZ whatever 1 2 3", "RAM_SIZE 99"});
    EXPECT_EQ(RamSize, 0u);
}

// ---- lists ----------------------------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, MaskTestCodeKeepsFourWordsAndMarksTheBuild)
{
    // Each value is cut to 16 bits, so 0x15A5A is stored as 0x5A5A. The line also sets a run flag,
    // by which the rest of the build can see that a mask test code was given.
    Lines({"MASK_TEST_CODE 0x15A5A, 0xA5A5, 0, 0xFFFF"});
    EXPECT_EQ(MaskTestCode[0], 0x5A5A);
    EXPECT_EQ(MaskTestCode[1], 0xA5A5);
    EXPECT_EQ(MaskTestCode[2], 0);
    EXPECT_EQ(MaskTestCode[3], 0xFFFF);
    EXPECT_NE(g_AsmRequest.runFlags & kBuildRunMaskTestCode, 0u);
}

TEST_F(ChipAttributeTest, Otp2MskSetsTheMasksAndOrsTheSwapBytesIn)
{
    // The first three values are the AND, OR and XOR masks; those after them fill the swap table
    // from its start. Entries without a value stay 0.
    Lines({"OTP2MSK 0xFFFF, 0, 0, 0x10, 0x32"});
    EXPECT_EQ(g_CodeOptions.andMask, 0xFFFFu);
    EXPECT_EQ(g_CodeOptions.orMask, 0u);
    EXPECT_EQ(g_CodeOptions.xorMask, 0u);
    EXPECT_EQ(g_CodeOptions.swapTable[0], 0x10);
    EXPECT_EQ(g_CodeOptions.swapTable[1], 0x32);
    EXPECT_EQ(g_CodeOptions.swapTable[2], 0);

    // The masks are replaced, while the swap byte is combined with the old one: 0x10 | 0x01 gives
    // 0x11. The commas may be left out here.
    Lines({"OTP2MSK 0x7FFF 1 2 0x01"});
    EXPECT_EQ(g_CodeOptions.andMask, 0x7FFFu);
    EXPECT_EQ(g_CodeOptions.orMask, 1u);
    EXPECT_EQ(g_CodeOptions.xorMask, 2u);
    EXPECT_EQ(g_CodeOptions.swapTable[0], 0x11);  // ORed into what the first line stored
}

TEST_F(ChipAttributeTest, TheFourthByteOfAGroupClearsTheNextGroupFirst)
{
    // The 0xEE filling shows which bytes the handler clears itself. The first four are zeroed by
    // hand, because values are ORed in and would otherwise mix with the filling.
    std::memset(g_CodeOptions.swapTable, 0xEE, sizeof g_CodeOptions.swapTable);
    std::memset(g_CodeOptions.swapTable, 0, 4);
    // 0x76 is the fourth byte of group 0, so bytes 4 to 7 are cleared before 0x98 is ORed into
    // byte 4. That group never fills, so byte 8 keeps its 0xEE.
    Lines({"OTP2MSK 0xFFFF 0 0  0x10 0x32 0x54 0x76  0x98"});
    EXPECT_EQ(g_CodeOptions.swapTable[3], 0x76);
    EXPECT_EQ(g_CodeOptions.swapTable[4], 0x98);
    EXPECT_EQ(g_CodeOptions.swapTable[5], 0);
    EXPECT_EQ(g_CodeOptions.swapTable[7], 0);
    EXPECT_EQ(g_CodeOptions.swapTable[8], 0xEE);  // group 2 is cleared only when group 1 fills
}

TEST_F(ChipAttributeTest, CommandWordsSetTheirFlagsAndIgnoreOthers)
{
    // Case and commas do not matter, and an unknown word is passed over without a message.
    // ENABLE_ISP_YZ switches on ENABLE_ISP as well. GREEN_NOP_LIMIT stands behind the semicolon
    // and so must have no effect.
    Lines({"COMMAND New_Checksum, push UNKNOWN_WORD ENABLE_ISP_YZ NEW_CODEOPTION ; GREEN_NOP_LIMIT"});
    EXPECT_EQ(New_Checksum, 1);
    EXPECT_EQ(PUSH, 1);
    EXPECT_EQ(ENABLE_ISP_YZ, 1);
    EXPECT_EQ(ENABLE_ISP, 1);
    EXPECT_EQ(NEW_CODEOPTION, 1);
    EXPECT_EQ(GREEN_NOP_LIMIT, 0);
    EXPECT_EQ(MUL, 0);
}

TEST_F(ChipAttributeTest, UnblankRangesAreCheckedAgainstTheRom)
{
    // The values are pairs of start and length. The second range ends at 0xFF0 + 0x10 = 0x1000,
    // exactly the end of the ROM, which is still allowed. A length of 0 marks an entry as unused.
    Lines({"OTP_BODY_SIZE 0x1000", "UNBLANK_SPACE 0x100, 16, 0xFF0, 0x10"});
    EXPECT_EQ(UnblankRanges[0].start, 0x100);
    EXPECT_EQ(UnblankRanges[0].length, 16);
    EXPECT_EQ(UnblankRanges[1].start, 0xFF0);
    EXPECT_EQ(UnblankRanges[1].length, 0x10);
    EXPECT_EQ(UnblankRanges[2].length, 0);
}

// More cases for the same test, kept apart by the prefix. 0xFF8 + 9 is 0x1001, one word beyond the
// ROM. A length of 0 is refused because it could not be told from an unused entry. The five ranges
// each fit, so only their number is wrong.
INSTANTIATE_TEST_SUITE_P(
    Unblank, AttributeStopTest,
    ::testing::Values(StopCase{{"OTP_BODY_SIZE 0x1000"}, "UNBLANK_SPACE 0x100 16", msg::Miss_Dot},
                      StopCase{{"OTP_BODY_SIZE 0x1000"}, "UNBLANK_SPACE 0x100, 0", msg::AsmOpt4_Format},
                      StopCase{{"OTP_BODY_SIZE 0x1000"}, "UNBLANK_SPACE 0x100, 256", msg::AsmOpt4_Format},
                      StopCase{{"OTP_BODY_SIZE 0x1000"}, "UNBLANK_SPACE 0xFF8, 9", msg::AsmOpt4_Format},
                      StopCase{{"OTP_BODY_SIZE 0x1000"}, "UNBLANK_SPACE 1,1, 2,1, 3,1, 4,1, 5,1",
                               msg::AsmOpt4_Format}),
    CaseNamedBy<&StopCase::line>{});

// ---- file names and words ----------------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, FileNamesKeepTheirTextAndExpandTheProgramFolder)
{
    // The comment behind a bare name and the quotes around a quoted one are not part of the stored
    // name. `$:` is replaced by the program folder.
    Lines({"TEST_CODE $:TEST/T7077.BIN ; the test code", "OUTPUT \"CHIP.OTP\"", "MASK_TEST_FILE M.BIN"});
    EXPECT_EQ(g_CurrentChip.testCodeName, AppProgramRelPath("TEST/T7077.BIN"));
    EXPECT_EQ(OutputName, "CHIP.OTP");
    EXPECT_EQ(OtpDwRule, 0);
    // The name is compared without regard to case; the lower-case spelling also switches the rule
    // on.
    Lines({"OTP_TEST_FILE ql38p"});
    EXPECT_EQ(OtpDwRule, 1);
}

TEST_F(ChipAttributeTest, OtherTestFilesLeaveTheDataWordRuleOff)
{
    // The whole name has to match: one more letter behind QL38P and the rule stays off.
    Lines({"OTP_TEST_FILE QL38PX"});
    EXPECT_EQ(OtpDwRule, 0);
    Lines({"OTP_TEST_FILE QL32P"});
    EXPECT_EQ(OtpDwRule, 1);
}

TEST_F(ChipAttributeTest, BitFileNamesAFileOfTheProgramFolder)
{
    // The line gives only a bare name; the folder and the .BIT ending are added by the handler.
    Lines({"BIT_FILE B7077"});
    EXPECT_EQ(g_ChipLastingAttributes.bitFilePath, AppProgramFilePath("BIT_FILE", "B7077", ".BIT"));
}

TEST_F(ChipAttributeTest, IceModeAsksForASecondRunAndNamesTheRun)
{
    // With a run count of 0 this is the first run: it asks for another one, may write its outputs,
    // and defines the symbol ICE_MODE as 0.
    Lines({"ICE_MODE"});
    EXPECT_EQ(g_AsmRequest.runFlags & (kBuildRunRerun | kBuildRunNoOutputs), kBuildRunRerun);
    SymbolRecord* s = AsmFindSymbolOfKind("ICE_MODE", kSymEqu);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, 0);

    // Sets the run count to 1, as in the second run. That run asks for no third one and writes no
    // outputs, and the symbol becomes 1, so a source can tell the runs apart. The plain assignment
    // also drops the rerun flag left by the first line.
    g_AsmRequest.runFlags = 1u << kBuildRunCountShift | kBuildRunNoOptionWindow;
    Lines({"ICE_MODE"});
    EXPECT_EQ(g_AsmRequest.runFlags & (kBuildRunRerun | kBuildRunNoOutputs), kBuildRunNoOutputs);
    s = AsmFindSymbolOfKind("ICE_MODE", kSymEqu);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, 1);
}

// ---- option rows -------------------------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, AnOptionRowPadsItsValuesToAPowerOfTwo)
{
    // The list holds the option's name and then its values. Three values need two bits, which make
    // four combinations, so an empty name fills the fourth place.
    Lines({"OPTION 3 Watch_Dog Enable Disable Always"});
    const OptionNameList expected{"Watch_Dog", "Enable", "Disable", "Always", ""};
    EXPECT_EQ(g_CodeOptions.tables.names[3], expected);
    // Remembers the row just defined, so that a .Help statement behind it knows which option it
    // describes.
    EXPECT_EQ(g_CodeOptions.tables.currentOption, 3);
    EXPECT_EQ(g_CodeOptions.tables.hiddenRows[0], 0u);
}

// A count of values, the power of two it is padded to, and the bits needed for it. A padded count
// of 0 means that the number of values is not allowed.
struct PadCase {
    int values;
    int padded;
    int width;
};

class PaddingTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PaddingTest, CountsAndWidths)
{
    EXPECT_EQ(ChipPaddedValueCount(GetParam().values), GetParam().padded);
    // A refused count has no field, so no width is asked for it.
    if (GetParam().padded) {
        EXPECT_EQ(ChipFieldWidth(GetParam().padded), GetParam().width);
    }
}

// Five values, for example, are padded to 8 and take 3 bits. Sixteen is the largest count
// accepted; 0 and 17 both give 0.
INSTANTIATE_TEST_SUITE_P(Values, PaddingTest,
                         ::testing::Values(PadCase{0, 0, 0}, PadCase{1, 2, 1}, PadCase{2, 2, 1}, PadCase{3, 4, 2},
                                           PadCase{5, 8, 3}, PadCase{7, 8, 3}, PadCase{9, 16, 4},
                                           PadCase{16, 16, 4}, PadCase{17, 0, 0}));

TEST_F(ChipAttributeTest, XIsAnUnnamedValueAndHideMarksTheRow)
{
    // The X keeps its place with an empty name, so LVD_H remains the third value and its code does
    // not move.
    Lines({"OPTION_HIDE 9 LVD LVD_L X LVD_H"});
    const OptionNameList expected{"LVD", "LVD_L", "", "LVD_H", ""};
    EXPECT_EQ(g_CodeOptions.tables.names[9], expected);
    EXPECT_EQ(g_CodeOptions.tables.hiddenRows[0], uint64_t{1} << 9);
}

TEST_F(ChipAttributeTest, FixedRangesSetBitsInTheirBlocks)
{
    // A range includes both ends: 4:7 gives the bits 0xF0 and 12:13 gives 0x3000. Blanks around
    // the colon are allowed, and a single row works as a range of one. Later lines add their bits
    // to those already set.
    Lines({"OPTION 4:7 Fix_High", "OPTION 12 : 13 Fix_Low", "OPTION 20 Fix_High"});
    EXPECT_EQ(g_CodeOptions.fixedHigh[0], 0xF0u | 1u << 20);
    EXPECT_EQ(g_CodeOptions.fixedLow[0], 0x3000u);
    // A fixed row has no name, as there is nothing for the user to choose.
    EXPECT_TRUE(g_CodeOptions.tables.names[4].empty());
}

TEST_F(ChipAttributeTest, RowsAboveSixtyThreeNeedTheNewCodeOptionCommand)
{
    Lines({"OPTION 65 Osc A B"});  // 65 & 0x3F: row 1
    EXPECT_FALSE(g_CodeOptions.tables.names[1].empty());

    // With the command the chip has 256 rows, and row numbers are no longer cut to six bits. The
    // fixed masks hold 64 rows each, so rows 130 and 131 are bits 2 and 3 of block 2, which is
    // 0x0C.
    Lines({"INC_VER 1", "COMMAND NEW_CODEOPTION", "OPTION 200 Clk A B", "OPTION 130:131 Fix_High"});
    EXPECT_EQ(ChipOptionRowCount(), 256);
    EXPECT_EQ(g_CodeOptions.tables.names[200][0], "Clk");
    EXPECT_EQ(g_CodeOptions.fixedHigh[2], 0x0Cu);
}

TEST_F(ChipAttributeTest, AVirtualOptionFollowsTheRealRows)
{
    Lines({"OPTION_VIRTUAL Package LQFP64 LQFP48 DIP28"});
    EXPECT_EQ(g_CodeOptions.tables.virtualCount, 1);
    const OptionNameList expected{"Package", "LQFP64", "LQFP48", "DIP28", ""};
    EXPECT_EQ(g_CodeOptions.tables.virtualNames[0], expected);
    // Virtual options are numbered behind the 64 real rows, so the first one is 64. The help
    // tables use the same numbering.
    EXPECT_EQ(g_CodeOptions.tables.currentOption, 64);
}

TEST_F(ChipAttributeTest, ASeventeenthVirtualOptionIsRefused)
{
    // Fills the table with V0 to V15. The refused V16 must then leave the count as it is, or later
    // code would read past the last entry.
    for (int i = 0; i < kVirtualOptionMax; ++i)
        Lines({"OPTION_VIRTUAL V" + std::to_string(i) + " A B"});
    EXPECT_EQ(g_CodeOptions.tables.virtualCount, kVirtualOptionMax);
    EXPECT_NE(Line("OPTION_VIRTUAL V16 A B"), 0);
    ExpectStop(Text(msg::AsmOpt_Format));
    EXPECT_EQ(g_CodeOptions.tables.virtualCount, kVirtualOptionMax);
}

// Names are compared without case, so Pack and pack collide. A colon range is only for fixed rows.
// A field may not run past the last row: four values at row 63 need rows 63 and 64, and with 256
// rows the number 256 is already outside.
INSTANTIATE_TEST_SUITE_P(
    Options, AttributeStopTest,
    ::testing::Values(
        StopCase{{}, "OPTION 4:7 Osc Fast Slow", msg::AsmOpt_Format},
        StopCase{{"OPTION 3 Osc A B"}, "OPTION 3 Clk A B", msg::AsmOpt_Format},
        StopCase{{}, "OPTION 3 Osc", msg::AsmOpt_Format},
        StopCase{{}, "OPTION 3 Osc A B C D E F G H I J K L M N O P Q", msg::AsmOpt_Format},
        StopCase{{}, "OPTION 3", msg::AsmOpt_Format},
        StopCase{{}, "OPTION Osc A B", msg::AsmOpt_Format},
        StopCase{{}, "OPTION_SHOW 3 Osc A B", msg::AsmOpt_Format},
        StopCase{{}, "OPTION 7:4 Fix_High", msg::AsmOpt_Format},
        StopCase{{"OPTION_VIRTUAL Pack A B"}, "OPTION_VIRTUAL pack C D", msg::AsmOpt_Format},
        // The field of an option must stay inside the chip's rows.
        StopCase{{}, "OPTION 63 Osc A B C D", msg::AsmOpt_Format},
        StopCase{{}, "OPTION 60:64 Fix_High", msg::AsmOpt_Format},
        StopCase{{"COMMAND NEW_CODEOPTION"}, "OPTION 300 Osc A B", msg::AsmOpt_Format},
        StopCase{{"COMMAND NEW_CODEOPTION"}, "OPTION 250:256 Fix_Low", msg::AsmOpt_Format}),
    CaseNamedBy<&StopCase::line>{});

// ---- the end line ------------------------------------------------------------------------------------------------

// A description with every row 0..39 defined or fixed.
const std::vector<std::string> kCompleteRows = {
    "OPTION 0 Security Enable Disable", "OPTION 1 Watch_Dog Always_On Enable Disable", "OPTION 3:31 Fix_High",
    "OPTION 32:39 Fix_Low"};

TEST_F(ChipAttributeTest, TheEndLineFinishesTheOptionWords)
{
    Lines({"INC_VER 1", "OTP_BODY_SIZE 0x1000", "USER_ROM_SIZE 0xFF0", "OTP_TEST_SIZE 0x10"});
    // Security takes row 0. The three values of Watch_Dog are padded to four and take rows 1 and
    // 2, so the fixed ranges can start at row 3.
    Lines(kCompleteRows);
    // Row 0FFh defines no option but ends the list: the handler checks the rows and sizes here and
    // works out the final values.
    Lines({"OPTION 0FFh"});
    EXPECT_EQ(g_CodeOptions.layout, 2u);
    EXPECT_EQ(g_CodeOptions.validMask, ~uint64_t{0});
    // The four option words take the end of the body, so 0x1000 - 4 = 0xFFC words remain.
    EXPECT_EQ(g_ChipRecord.romSize, 0xFFCu);
    // The end line turns the size of the test area into its start: 0x1000 - 0x10 = 0xFF0.
    EXPECT_EQ(OtpTestSize, 0xFF0u);
}

TEST_F(ChipAttributeTest, TheUndefinedReportNamesRowsAboveThirtyOne)
{
    // Lcd has two values and takes row 32 alone. The gaps are rows 33 and 39, and bits 33 and 39
    // together make 8200000000 in hexadecimal.
    Lines({"INC_VER 1", "OTP_BODY_SIZE 0x1000", "USER_ROM_SIZE 0xFF0", "OPTION 0:31 Fix_High",
           "OPTION 32 Lcd A B", "OPTION 34:38 Fix_Low"});
    EXPECT_NE(Line("OPTION 0xFF"), 0);
    // Rows 33 and 39 are missing: a 32-bit report would show nothing at all.
    ExpectStop(".Assembly Option 8200000000 not defined !!!");
}

TEST_F(ChipAttributeTest, TheUndefinedReportSkipsRowsInsideAField)
{
    // Five values are padded to eight, which makes a field of three bits. Rows 1 and 2 have no
    // names of their own but belong to it, so they must not be reported as gaps.
    Lines({"INC_VER 1", "OTP_BODY_SIZE 0x1000", "USER_ROM_SIZE 0xFF0", "OPTION 0 Clk A B C D E",
           "OPTION 8:38 Fix_Low"});
    EXPECT_NE(Line("OPTION 0FFh"), 0);
    // Rows 0..2 are the clock's three bits; 3..7 and 39 are left.
    ExpectStop(".Assembly Option 80000000F8 not defined !!!");
}

// None of these cases defines an option row, yet each expects the size message, so the sizes have
// to be checked before the report of undefined rows. In format 2 a user ROM of 0xFF1 words leaves
// only 15 words below 0x1000, one too few.
INSTANTIATE_TEST_SUITE_P(
    EndLine, AttributeStopTest,
    ::testing::Values(
        StopCase{{"OTP_BODY_SIZE 0x1000", "USER_ROM_SIZE 0x1000"}, "OPTION 0FFh", msg::AsmOpt4_Format},
        StopCase{{"ASM_FORMAT 2", "OTP_BODY_SIZE 0x1000", "USER_ROM_SIZE 0xFF1"}, "OPTION 0FFh",
                 msg::AsmOpt4_Format},
        // A test area larger than the OTP body has no start inside it.
        StopCase{{"OTP_BODY_SIZE 0x100", "USER_ROM_SIZE 0x80", "OTP_TEST_SIZE 0x101"}, "OPTION 0FFh",
                 msg::AsmOpt4_Format},
        // Four option words need four ROM words.
        StopCase{{}, "OPTION 0FFh", msg::AsmOpt4_Format}),
    CaseNamedBy<&StopCase::line>{});

TEST_F(ChipAttributeTest, FormatTwoLeavesSixteenWordsBelowTheOtpEnd)
{
    // The limit itself: 0xFF0 + 0x10 = 0x1000 leaves exactly sixteen words and passes, while 0xFF1
    // is refused in the cases above.
    Lines({"ASM_FORMAT 2", "OTP_BODY_SIZE 0x1000", "USER_ROM_SIZE 0xFF0"});
    Lines(kCompleteRows);
    Lines({"OPTION 0FFh"});
    EXPECT_EQ(g_CodeOptions.layout, 2u);
}

// ---- help texts ----------------------------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, HelpTextsGoToTheValuesTheyName)
{
    Lines({"OPTION 1 Watch_Dog Always_On Enable Disable"});
    // The texts may come in any order, and the value names ignore case. Inside a text \" stands
    // for a quote, and a comment may follow it.
    ASSERT_EQ(Help(" {\n  disable : \"Off.\"\n  Always_On: \"Always \\\"on\\\".\" ; note\n}"), 0) << Joined();
    EXPECT_TRUE(AsmTokenIsLineEnd());
    ASSERT_EQ(g_CodeOptions.tables.auxCount, 1);
    // The help list runs parallel to the list of names: the option's name, then one text for each
    // value in the order of the option line. Enable got no text and the fourth place is padding,
    // so both stay empty.
    const OptionNameList expected{"Watch_Dog", "Always \"on\".", "", "Off.", ""};
    EXPECT_EQ(g_CodeOptions.tables.auxLists[0], expected);
    // Row 1 points to help list 0. The option is then used up, and currentOption goes back to -1.
    EXPECT_EQ(g_CodeOptions.tables.helpIndex[1], 0);
    EXPECT_EQ(g_CodeOptions.tables.currentOption, -1);
    EXPECT_TRUE(PaneTexts().empty());
}

TEST_F(ChipAttributeTest, AVirtualOptionTakesHelpToo)
{
    Lines({"OPTION_VIRTUAL Package LQFP64 LQFP48"});
    ASSERT_EQ(Help("{ LQFP48 : \"48 pins\" }"), 0) << Joined();
    // Index 64 is the first virtual option. LQFP48 is its second value, so its text stands at
    // place 2, behind the option's name.
    EXPECT_EQ(g_CodeOptions.tables.helpIndex[64], 0);
    EXPECT_EQ(g_CodeOptions.tables.auxLists[0][2], "48 pins");
}

struct HelpCase {
    const char* text;
    int message;
};

class HelpStopTest : public ChipAttributeTest, public ::testing::WithParamInterface<HelpCase> {};

// Each text breaks the syntax at another point. Whatever was read up to there, the option must not
// end up pointing to a half-filled help list.
TEST_P(HelpStopTest, StopsTheAssembly)
{
    Lines({"OPTION 0 Security Enable Disable"});
    EXPECT_NE(Help(GetParam().text), 0);
    ExpectStop(Text(GetParam().message));
    EXPECT_EQ(g_CodeOptions.tables.helpIndex[0], kNoOptionList);
}

// Covers an unknown value name, a missing colon, a text without quotes, a text that runs over the
// line end and a missing closing brace. Without the opening brace the statement gets the general
// option message instead.
INSTANTIATE_TEST_SUITE_P(Formats, HelpStopTest,
                         ::testing::Values(HelpCase{"{ Maybe : \"x\" }", msg::HelpOpt_Format},
                                           HelpCase{"{ Enable \"x\" }", msg::HelpOpt_Format},
                                           HelpCase{"{ Enable : x }", msg::HelpOpt_Format},
                                           HelpCase{"{ Enable : \"x\n\" }", msg::HelpOpt_Format},
                                           HelpCase{"{ Enable : \"x\"", msg::HelpOpt_Format},
                                           HelpCase{"Enable : \"x\"", msg::AsmOpt_Format}),
    CaseNamedBy<&HelpCase::text>{});

TEST_F(ChipAttributeTest, HelpNeedsAnOptionJustDefined)
{
    // No option line came before, so currentOption is -1 and the text has nothing to belong to.
    EXPECT_NE(Help("{ Enable : \"x\" }"), 0);
    ExpectStop(Text(msg::Chk_Option_Pos2));

    g_Report = ReportState{};
    ui.buildPane.clear();
    Lines({"OPTION 0 Security Enable Disable"});
    // Accepted, and it uses up the option: the same statement again must fail, although its syntax
    // is correct.
    ASSERT_EQ(Help("{ Enable : \"x\" }"), 0);
    // The second .Help has nothing left to describe.
    EXPECT_NE(Help("{ Enable : \"y\" }"), 0);
    ExpectStop(Text(msg::Chk_Option_Pos2));
}

TEST_F(ChipAttributeTest, HelpStopsAtSixtyFourLists)
{
    // Sets the count straight to its limit instead of building that many lists. The option line
    // itself still passes, because it takes no list of its own.
    g_CodeOptions.tables.auxCount = kOptionAuxListMax;
    Lines({"OPTION 0 Security Enable Disable"});
    EXPECT_NE(Help("{ Enable : \"x\" }"), 0);
    ExpectStop(Text(msg::Over_AuxiOpt));
}

// The rule compiler's display lists take their help through its word 5.
std::vector<uint16_t> g_emitted;
// A plain function, so that it fits the hook through which the rule compiler's words are emitted.
// The test clears g_emitted before it starts.
void RecordWord(uint16_t word)
{
    g_emitted.push_back(word);
}

TEST_F(ChipAttributeTest, HelpOfADisplayListIsEmittedForTheRules)
{
    g_emitted.clear();
    // Builds display list 0 by hand, with the same layout as an option row: the name first, then
    // the values.
    g_CodeOptions.tables.auxLists[0] = {"Speed", "Slow", "Fast"};
    g_CodeOptions.tables.auxCount = 1;
    // Display lists are numbered behind the real rows and the virtual options, so this number
    // means list 0.
    g_CodeOptions.tables.currentOption = 64 + kVirtualOptionMax + 0;
    // Outside the rule compilation a display list is out of place.
    EXPECT_NE(Help("{ Fast : \"f\" }"), 0);
    ExpectStop(Text(msg::Chk_Option_Pos2));

    g_Report = ReportState{};
    ui.buildPane.clear();
    // Set again, so that the second attempt does not depend on what the refused one left here.
    g_CodeOptions.tables.currentOption = 64 + kVirtualOptionMax + 0;
    // An installed emitter is what tells the help handler that a rule compilation is running.
    g_OptionRuleEmitWord = RecordWord;
    ASSERT_EQ(Help("{ Fast : \"f\" }"), 0) << Joined();
    // The display list occupies slot 0, so its help is stored as list 1, with the text for Fast at
    // place 2.
    EXPECT_EQ(g_emitted, (std::vector<uint16_t>{5, 1}));
    EXPECT_EQ(g_CodeOptions.tables.auxLists[1][2], "f");
}

// ---- the reset -------------------------------------------------------------------------------------------------------

TEST_F(ChipAttributeTest, TheResetEmptiesTheOptionTables)
{
    // Puts something into each kind of table checked below; the reset would prove nothing on
    // tables that were already empty.
    Lines({"OPTION_HIDE 3 Osc A B", "OPTION_VIRTUAL Pack A B", "OPTION 4:5 Fix_High", "OTP2MSK 1 2 3 0x10",
           "LCD_SIZE 4 4", "COMMAND MUL"});
    ASSERT_EQ(Help("{ A : \"a\" }"), 0);
    ChipResetAttributes();
    EXPECT_TRUE(g_CodeOptions.tables.names[3].empty());
    EXPECT_EQ(g_CodeOptions.tables.virtualCount, 0);
    EXPECT_EQ(g_CodeOptions.tables.auxCount, 0);
    EXPECT_EQ(g_CodeOptions.fixedHigh[0], 0u);
    EXPECT_EQ(g_CodeOptions.tables.hiddenRows[0], 0u);
    // The entry for the first virtual option must be reset too, not just those of the 64 real
    // rows.
    EXPECT_EQ(g_CodeOptions.tables.helpIndex[64], kNoOptionList);
    // The neutral masks: AND with 0xFFFF and OR with 0 leave a 16-bit code word unchanged.
    EXPECT_EQ(g_CodeOptions.andMask, 0xFFFFu);
    EXPECT_EQ(g_CodeOptions.orMask, 0u);
    EXPECT_EQ(g_CodeOptions.swapTable[0], 0);
    EXPECT_EQ(g_CodeOptions.layout, 1u);
    EXPECT_EQ(LcdSize, 0u);
    EXPECT_EQ(HasLcd, 0);
    EXPECT_EQ(MUL, 0);
    // After the reset further lines are refused until the state is set to 0 again, as SetUp does.
    EXPECT_EQ(g_ChipAttributes.assemblyLineState, 1);
    EXPECT_EQ(g_CodeOptions.tables.currentOption, -1);
}

}  // namespace
