// Chip selection: the CHIP statement finds the chip's description in the program folder, resets the chip
// attributes, assembles the description as source, clears the image and finishes the selection; the
// `@SEARCH_ALL_CHIP` walk; and the descriptions that we ship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/chipbound/chip_attributes.h"
#include "asm/pass/chip_select.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/directives/equ_directives.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "builder/build_driver.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"
#include "chip/sym_compiler.h"
#include "chip/sym_loader.h"
#include "chip/description_files.h"
#include "chip/program_image.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"
#include "support/param_names.h"

namespace fs = std::filesystem;
using namespace ChipAttributes;

namespace {

// Looks the message up by its id, so the tests compare the pane with the program's own table and
// keep passing when a wording changes. The id indexes the table directly, so it must be a real
// message id; the -1 that PicCase uses for "none" must not get here.
const char* Text(int id)
{
    return k_Messages[id].text;
}

// A small, complete description: every option row is fixed, so the end line passes.
std::string Description(const std::string& extra = "", const std::string& ramSize = "48")
{
    // The extra lines are pasted directly before the first OPTION line, so each of them must end
    // with a newline. They have to stand before the OPTION 0FFh line, which closes the
    // description. With these sizes a selection ends at a ROM of 0x1000 - 4 = 0xFFC words and a
    // code size of 0xFF0.
    return ".ASSEMBLY INC_VER 0x0101\n"
           ".ASSEMBLY RAM_SIZE " + ramSize + "\n"
           ".ASSEMBLY OTP_BODY_SIZE 0x1000\n"
           ".ASSEMBLY USER_ROM_SIZE 0xFF0\n" +
           extra +
           ".ASSEMBLY OPTION 0:39 Fix_Low\n"
           ".ASSEMBLY OPTION 0FFh\n";
}

// What the stand-in services of the later parts saw.
struct HookLog {
    // One entry for each call, so a comparison with a one-element list proves both the family and
    // that the keywords were installed exactly once.
    std::vector<int> families;
    std::vector<std::string> chipNameTexts;
    int registerMasks = 0;
};
HookLog g_hooks;

class ChipSelectTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        // Must come before the assignments below, since TearDown puts back exactly this copy and a
        // later test may want one of the real services.
        savedHooks_ = g_ChipSelectHooks;
        g_hooks = HookLog{};
        g_ChipSelectHooks.installChipKeywords = [](int family) { g_hooks.families.push_back(family); };
        g_ChipSelectHooks.defineTextMacro = [](SymbolRecord*, const char* text) {
            g_hooks.chipNameTexts.push_back(text);
        };
        g_ChipSelectHooks.readRegisterMasks = [] { ++g_hooks.registerMasks; };
        program_ = tempDir + "/prog";
        work_ = tempDir + "/work";
        fs::create_directories(program_ + "/USE_INC2");
        fs::create_directories(work_);
        // The lookup of descriptions starts from this folder, so it has to be set before a CHIP
        // statement is assembled. TearDown sets it back to an empty text so that no later test
        // searches a folder of this one.
        AppSetProgramFolder(program_);
        // The walk index survives from one build to the next by design, so it would also survive
        // from one test to the next. Without this line the first chip that a walk picks would
        // depend on the tests that ran before.
        g_CurrentChip.searchAllIndex = 0;
        g_AsmRequest.runFlags = 0;
    }

    void TearDown() override
    {
        // The steps undo SetUp and leave the chip state at its reset values; the base class goes
        // last because its own SetUp ran first.
        g_ChipSelectHooks = savedHooks_;
        AppSetProgramFolder("");
        g_CurrentChip.searchAllIndex = 0;
        g_AsmRequest.runFlags = 0;
        g_AsmRequest.targetPath.clear();
        ChipResetAttributes();
        g_ChipRecord.Clear();
        AsmReportFixture::TearDown();
    }

    void Chip(const std::string& name, const std::string& text, const char* folder = "USE_INC2")
    {
        // Makes folders other than USE_INC2 on demand, such as SPC_REQ; it does nothing when the
        // folder is already there. The name is written as given, so a test controls the case of
        // the file name.
        fs::create_directories(program_ + "/" + folder);
        WriteFileBytes(program_ + "/" + folder + "/" + name, text);
    }

    // Assembles a source as a build does (reset, chip reset, the source pass).
    void Assemble(const std::string& source)
    {
        // The same path is used each time, so a second call in one test replaces the source of the
        // first, and the selection sees MAIN.ASM as the target file name.
        const std::string path = work_ + "/MAIN.ASM";
        WriteFileBytes(path, source);
        g_AsmRequest.targetPath = path;
        // Messages of an earlier call in the same test must go, because ExpectStop looks at the
        // first entry of the pane and ExpectClean wants the pane empty.
        ui.buildPane.clear();
        // Both resets have to run before the source pass, otherwise symbols and the chip of the
        // previous call would still be known and the next CHIP statement would count as a second
        // one. They do not touch the walk index, on which the SEARCH_ALL_CHIP tests rely.
        BuildResetAssembler();
        BuildResetChipState();
        AsmAssembleFile(path.c_str(), kPassSource);
    }

    void ExpectClean()
    {
        // Checks the flags and the pane, since a message could appear without stopping the
        // assembly. The first text goes into the failure output, so an unexpected message names
        // itself.
        EXPECT_EQ(g_Report.asmOutputValid, 1);
        EXPECT_EQ(g_Report.asmStopped, 0);
        EXPECT_TRUE(PaneTexts().empty()) << (PaneTexts().empty() ? "" : PaneTexts()[0]);
    }

    // The single message of a stopped assembly, and the line it names.
    void ExpectStop(const std::string& text, int line = -1)
    {
        // The two flags are opposites here: a stopped assembly must also mark its output as not
        // valid.
        EXPECT_EQ(g_Report.asmStopped, 1);
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        // Protects the access to the first entry below. A failed ASSERT leaves only this helper
        // and not the test that called it, so a caller that reads the pane afterwards has to check
        // it again itself.
        ASSERT_FALSE(ui.buildPane.empty());
        EXPECT_EQ(ui.buildPane[0].text, text);
        // The default of -1 skips the line check. The line counts in the file that the message
        // names, which may be a description and not the source.
        if (line >= 0) {
            EXPECT_EQ(ui.buildPane[0].line, line);
        }
    }

    // The real services. A derived test may also take a single one from here when its result
    // depends on the service really running.
    ChipSelectHooks savedHooks_;
    std::string program_;
    std::string work_;
};

// ---- the CHIP statement ---------------------------------------------------------------------------------------

TEST_F(ChipSelectTest, ChipSelectsAndAssemblesTheDescription)
{
    Chip("QL3P7756.INC", Description(".ASSEMBLY CHIP_ID 0x7756\n"));
    Assemble("; a program\n\tCHIP ql3p7756 ; the chip\n");
    ExpectClean();
    EXPECT_EQ(g_CurrentChip.name, "QL3P7756");
    EXPECT_EQ(g_ChipRecord.familyIndex, 38);
    EXPECT_EQ(ChipId, 0x7756);
    EXPECT_EQ(IncVersion, 0x101u);
    // The OTP body of 0x1000 words loses 4 for the option words, which leaves 0xFFC. The user size
    // of 0xFF0 is below that, so it becomes the code size unchanged.
    EXPECT_EQ(g_ChipRecord.romSize, 0xFFCu);
    EXPECT_EQ(g_ChipRecord.codeSize, 0xFF0u);
    EXPECT_EQ(g_CurrentChip.statementPos.line, 2u);
    EXPECT_EQ(g_CurrentChip.targetFileName, "MAIN.ASM");
    // The description is assembled in the middle of the source, under this flag. It has to be down
    // again afterwards, or the following source lines would be treated as part of the description.
    EXPECT_EQ(g_CurrentChip.loadingChipInc, 0);
    EXPECT_EQ(g_ChipAttributes.assemblyLineState, 0);
    EXPECT_EQ(g_hooks.registerMasks, 1);
    EXPECT_EQ(g_hooks.families, std::vector<int>{38});
    // The build driver defined @QLT_CPU_NAME with an empty text; the selection gives it the chip's name.
    ASSERT_FALSE(g_hooks.chipNameTexts.empty());
    EXPECT_EQ(g_hooks.chipNameTexts.back(), "QL3P7756");
}

// One CHIP line and its outcome. The family counts only when the message is -1; in the failing
// cases it is a 0 that nobody reads.
struct PicCase {
    const char* line;
    int family;
    int message;  // -1: none
};

// Takes the folders and hooks from the fixture and adds a parameter, so each form of the statement
// runs as a test of its own with a fresh state.
class ChipOperandTest : public ChipSelectTest, public ::testing::WithParamInterface<PicCase> {};

// Plain QL3P7756 is family 38 and the PIC operand, in either case and with or without the comma,
// makes it 39. A wrong operand after the comma gives Chip_Format; text after a good operand, a
// missing or numeric name and an unknown chip give Chip_Fail.
TEST_P(ChipOperandTest, TheOperandAfterTheName)
{
    Chip("QL3P7756.INC", Description());
    Assemble(std::string(GetParam().line) + "\n");
    if (GetParam().message < 0) {
        ExpectClean();
        EXPECT_EQ(g_ChipRecord.familyIndex, GetParam().family);
        // The keywords must be installed once and for the family after the operand was read. An
        // installation for 38 followed by one for 39 would give two entries and fail.
        EXPECT_EQ(g_hooks.families, std::vector<int>{GetParam().family});
    } else {
        ExpectStop(Text(GetParam().message), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ChipOperandTest,
    ::testing::Values(PicCase{"CHIP QL3P7756", 38, -1}, PicCase{"CHIP QL3P7756 // comment", 38, -1},
                      PicCase{"CHIP QL3P7756 PIC", 39, -1}, PicCase{"CHIP QL3P7756, pic", 39, -1},
                      PicCase{"CHIP QL3P7756, XYZ", 0, msg::Chip_Format},
                      PicCase{"CHIP QL3P7756, 5", 0, msg::Chip_Format},
                      PicCase{"CHIP QL3P7756, PIC more", 0, msg::Chip_Fail},
                      PicCase{"CHIP 7756", 0, msg::Chip_Fail}, PicCase{"CHIP", 0, msg::Chip_Fail},
                      PicCase{"CHIP QL3P9999", 0, msg::Chip_Fail}),
    CaseNamedBy<&PicCase::line>{});

TEST_F(ChipSelectTest, TheDescriptionIsFoundInSpcReqWhenUseInc2HasNone)
{
    // The file name is in lower case and the source names the chip in upper case, so the match
    // must ignore case also where the file system does not.
    Chip("ql3p7001.inc", Description(".ASSEMBLY CHIP_ID 1\n"), "SPC_REQ");
    Assemble("CHIP QL3P7001\n");
    ExpectClean();
    EXPECT_EQ(ChipId, 1);

    // USE_INC2 comes first.
    Chip("QL3P7001.INC", Description(".ASSEMBLY CHIP_ID 2\n"));
    // Both folders now hold a description of this chip. Their ids differ only to tell which one
    // was read: 1 is the file in SPC_REQ, 2 the one in USE_INC2.
    Assemble("CHIP QL3P7001\n");
    ExpectClean();
    EXPECT_EQ(ChipId, 2);
}

TEST_F(ChipSelectTest, AChipNameNeverLeavesTheChipFolders)
{
    // The file must really exist: the name with "../" would lead back to it when simply joined to
    // the folder. The empty result therefore shows that the name was refused, not that the file
    // was missing.
    Chip("QL3P7756.INC", Description());
    EXPECT_FALSE(ChipFindDescriptionFile("QL3P7756").empty());
    EXPECT_TRUE(ChipFindDescriptionFile("../USE_INC2/QL3P7756").empty());
    EXPECT_TRUE(ChipFindDescriptionFile("").empty());
    // A folder named like a chip file is no chip file.
    fs::create_directories(program_ + "/USE_INC2/QL3P0000.INC");
    EXPECT_TRUE(ChipFindDescriptionFile("QL3P0000").empty());
}

TEST_F(ChipSelectTest, ASecondChipIsRefusedBeforeAnythingIsReset)
{
    Chip("QL3P7756.INC", Description(".ASSEMBLY CHIP_ID 0x7756\n"));
    Chip("QL3P7757.INC", Description(".ASSEMBLY CHIP_ID 0x7757\n"));
    Assemble("CHIP QL3P7756\n.ASSEMBLY LCD_SIZE 8, 4\nCHIP QL3P7757\n");
    ExpectStop(Text(msg::Chip_Redefined), 3);
    EXPECT_EQ(g_CurrentChip.name, "QL3P7756");
    // Had the reset run before the check, the id and the LCD size below would be gone, although
    // the message would be the same.
    EXPECT_EQ(ChipId, 0x7756);
    EXPECT_EQ(LcdSize, 8u);  // the source's own attribute line after CHIP was accepted and stays
}

TEST_F(ChipSelectTest, AttributeLinesBeforeAnyChipAreRefused)
{
    // Starts from the reset attributes, so that the line is judged without any description having
    // been begun.
    ChipResetAttributes();
    Assemble(".ASSEMBLY RAM_SIZE 12\n");
    ExpectStop(Text(msg::AsmOpt4_Format), 1);
}

TEST_F(ChipSelectTest, AFailingDescriptionStopsTheWholeAssembly)
{
    Chip("QL3P7756.INC", ".ASSEMBLY INC_VER 1\n.ASSEMBLY OTP_BODY_SIZE 0x1000\n.ASSEMBLY MASK_BODY_SIZE 0x1000\n"
                         ".ASSEMBLY RAM_SIZE 99\n");
    Assemble("CHIP QL3P7756\n.ASSEMBLY RAM_SIZE 77\n");
    ExpectStop(Text(msg::AsmOpt4_Format), 3);
    // Repeats the check of ExpectStop, because a failure there returns only from the helper and
    // the next line would read an empty pane.
    ASSERT_FALSE(ui.buildPane.empty());
    EXPECT_NE(ui.buildPane[0].file.find("QL3P7756.INC"), std::string::npos);
    // One error gives one message: the source that contains the CHIP statement must not add its
    // own on top of the description's.
    EXPECT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(RamSize, 0u);  // cleared by INC_VER; neither later line ran
    // The flag must come down on the failing path too, not only after a description that ran to
    // its end.
    EXPECT_EQ(g_CurrentChip.loadingChipInc, 0);
}

// ---- sizes -----------------------------------------------------------------------------------------------------

struct RamCase {
    // The size is kept as text, since it is pasted into the description and later converted for
    // the comparison with the size as given.
    const char* chip;
    const char* ramSize;
    uint32_t adjusted;
};

class RamSizeTest : public ChipSelectTest, public ::testing::WithParamInterface<RamCase> {};

// Two values are kept: RamSize, which is adjusted, and RamSizeAsGiven, which stays what the
// description says. Code that needs the number of usable bytes must take the second.
TEST_P(RamSizeTest, UserRamAboveBankZeroSkipsTheRegisterPage)
{
    Chip(std::string(GetParam().chip) + ".INC", Description("", GetParam().ramSize));
    Assemble(std::string("CHIP ") + GetParam().chip + "\n");
    ExpectClean();
    EXPECT_EQ(RamSize, GetParam().adjusted);
    EXPECT_EQ(RamSizeAsGiven, static_cast<uint32_t>(std::stoul(GetParam().ramSize)));
}

// Sizes up to 128 stay as they are on the QL3P7756, and 256 becomes 256 + 128 = 384. On the
// QL3P70L86 another 26 come on top: 26 + 26 = 52, and 256 + 128 + 26 = 410.
INSTANTIATE_TEST_SUITE_P(Sizes, RamSizeTest,
                         ::testing::Values(RamCase{"QL3P7756", "48", 48}, RamCase{"QL3P7756", "128", 128},
                                           RamCase{"QL3P7756", "256", 384}, RamCase{"QL3P70L86", "26", 52},
                                           RamCase{"QL3P70L86", "256", 410}),
    CaseNamedBy<&RamCase::chip>{});

TEST_F(ChipSelectTest, TheCodeSizeIsBoundedByTheRomLeftAfterTheOptionWords)
{
    // Here the user size equals the whole body, so the ROM left is the smaller one: 0x1000 - 4 =
    // 0xFFC is less than 0x1000. UserRomSize itself keeps the value of the description; only the
    // chip record holds the bounded size.
    Chip("QL3P7756.INC", ".ASSEMBLY INC_VER 1\n.ASSEMBLY MASK_BODY_SIZE 0x1000\n.ASSEMBLY USER_ROM_SIZE 0x1000\n"
                         ".ASSEMBLY OPTION 0:39 Fix_High\n.ASSEMBLY OPTION 0FFh\n");
    Assemble("CHIP QL3P7756\n");
    ExpectClean();
    EXPECT_EQ(UserRomSize, 0x1000u);
    EXPECT_EQ(g_ChipRecord.romSize, 0xFFCu);
    EXPECT_EQ(g_ChipRecord.codeSize, 0xFFCu);
}

TEST_F(ChipSelectTest, TheSelectionClearsTheImageForTheNewRom)
{
    // The addresses sit on both sides of each limit: 0xFFB is the last word of the new ROM and
    // 0xFFC the first beyond it. The three kinds of data have different limits: code words stop at
    // the ROM size, word tags at the code size, and source records are cleared even at 0x8000.
    Chip("QL3P7756.INC", Description());
    for (uint32_t a : {0u, 0xFFBu, 0xFFCu, 0x5000u})
        *ImgGetCodeWordPtr(a) = 0x1234;
    ImgGetSourceRecord(0x20)->Set(1, 5);
    ImgGetSourceRecord(0x8000)->Set(1, 6);
    ImgMarkPageUsed(0x300);
    // Set to 0 because a cleared tag reads 0xFFFF, so a tag that was left alone can be told from
    // one that was cleared.
    g_WordTags[0x10] = 0;
    g_WordTags[0xFF0] = 0;
    Assemble("CHIP QL3P7756\n");
    ExpectClean();
    EXPECT_EQ(ImgGetCodeWord(0), 0u);
    EXPECT_EQ(ImgGetCodeWord(0xFFB), 0u);
    EXPECT_EQ(ImgGetCodeWord(0xFFC), 0x1234u);  // beyond the ROM left after the option words
    EXPECT_EQ(ImgGetCodeWord(0x5000), 0x1234u);
    EXPECT_TRUE(ImgRecordIsEmpty(ImgGetSourceRecord(0x20)));
    EXPECT_TRUE(ImgRecordIsEmpty(ImgGetSourceRecord(0x8000)));
    EXPECT_FALSE(ImgIsPageUsed(0x300));
    EXPECT_EQ(g_WordTags[0x10], 0xFFFF);
    EXPECT_EQ(g_WordTags[0xFF0], 0);  // beyond the code size
}

TEST_F(ChipSelectTest, ImageClearingStopsAtTheEndOfTheImage)
{
    g_WordTags[0xFFFF] = 0;
    // Asks for far more than the addresses up to 0xFFFF. The clearing has to bound the size itself
    // and still reach the tag at 0xFFFF, so an error by one at the end would show.
    ImgClearImage(0x20000);
    EXPECT_EQ(g_WordTags[0xFFFF], 0xFFFF);
}

// ---- the selection from the build ----------------------------------------------------------------------------------

TEST_F(ChipSelectTest, TheBuildSelectsByTheNameItPutsDown)
{
    Chip("QL3P7756.INC", Description(".ASSEMBLY CHIP_ID 9\n"));
    // Runs an empty source only for the resets, so that the selection below starts with no chip
    // chosen. The pane is cleared after it to leave just the messages of the direct call.
    Assemble("");
    ui.buildPane.clear();
    g_AsmSourceFiles.push_back("LINK");
    char* name = AsmNameSlot();
    std::strcpy(name, "ql3p7756");
    // The name reaches the selection through this pointer and not through source text, and the
    // current token is a '[' instead of the end of a statement. The result must still be that of a
    // CHIP line, including the upper-cased name.
    g_NameStart = name;
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = '[';
    ChipSelect(1);
    ExpectClean();
    EXPECT_EQ(g_CurrentChip.name, "QL3P7756");
    EXPECT_EQ(ChipId, 9);
    EXPECT_EQ(g_ChipRecord.familyIndex, 38);
}

TEST_F(ChipSelectTest, ApplyingASelectionBoundsTheCodeSize)
{
    // Sets up the chip record by hand and needs neither a description nor a source. The code size
    // of 0x1000 exceeds the ROM of 0x800 and is cut to it, and the keywords are installed for the
    // family in the record.
    g_ChipRecord.InitHead(38, 0x800, 0x1000, 0);
    ChipApplySelection();
    EXPECT_EQ(g_ChipRecord.codeSize, 0x800u);
    EXPECT_EQ(g_hooks.families, std::vector<int>{38});
}

// ---- @SEARCH_ALL_CHIP ----------------------------------------------------------------------------------------------

TEST_F(ChipSelectTest, SearchAllChipWalksTheFolderOneChipPerBuild)
{
    // The extensions differ in case and must all be found, while README.TXT must not be counted,
    // hence three files.
    Chip("QL3P0001.INC", Description(".ASSEMBLY CHIP_ID 1\n"));
    Chip("ql3p0002.inc", Description(".ASSEMBLY CHIP_ID 2\n"));
    Chip("QL3P0003.Inc", Description(".ASSEMBLY CHIP_ID 3\n"));
    Chip("README.TXT", "not a chip\n");
    const std::vector<std::string> files = ChipListDescriptionFiles();
    ASSERT_EQ(files.size(), 3u);

    std::vector<std::string> selected;
    std::vector<int32_t> symbolValues;
    // Four builds over three files, so the last one shows the return to the first file.
    for (int build = 0; build < 4; ++build) {
        Assemble("CHIP @search_all_chip\n");
        ExpectClean();
        EXPECT_NE(g_AsmRequest.runFlags & kBuildRunSearchAllChip, 0u);
        // Cleared each time, so that the flag seen in the next round was set by that build and not
        // left over.
        g_AsmRequest.runFlags = 0;
        selected.push_back(g_CurrentChip.name);
        // The statement defines this symbol itself, and it holds the index that the next build
        // will use, not the one just selected.
        SymbolRecord* s = AsmFindSymbolOfKind(kSearchAllChipName, kSymEqu);
        ASSERT_NE(s, nullptr);
        symbolValues.push_back(s->value);
    }
    // Directory order; the file's name without its extension, upper-cased.
    for (int i = 0; i < 3; ++i) {
        // The order of a directory listing is not fixed, so the expected names come from the
        // listing and not from the order in which the files were written. Cutting 4 characters
        // removes the extension: "ql3p0002.inc" gives "QL3P0002".
        std::string expected = files[i].substr(0, files[i].size() - 4);
        std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
        EXPECT_EQ(selected[i], expected);
    }
    EXPECT_EQ(selected[3], selected[0]);
    // The index after each build: 1, then 2, then 3 wraps to 0 because there are three files, then
    // 1 again.
    EXPECT_EQ(symbolValues, (std::vector<int32_t>{1, 2, 0, 1}));
}

TEST_F(ChipSelectTest, SearchAllChipInAnEmptyFolderIsAFailedSelection)
{
    // SetUp made the folder but no file is in it. The walk has to notice that before it picks an
    // entry or wraps the index, and the index must stay 0 for the next build.
    Assemble("CHIP @SEARCH_ALL_CHIP\n");
    ExpectStop(Text(msg::Chip_Fail), 1);
    EXPECT_EQ(g_CurrentChip.searchAllIndex, 0);
}

TEST_F(ChipSelectTest, SearchAllChipStartsAgainWhenTheFolderLostFiles)
{
    Chip("QL3P0001.INC", Description());
    // An index of 5 is beyond the single file, as after files were removed between builds. The
    // walk starts again at 0, takes that file, and the next index of 1 wraps to 0 at once.
    g_CurrentChip.searchAllIndex = 5;
    Assemble("CHIP @SEARCH_ALL_CHIP\n");
    ExpectClean();
    EXPECT_EQ(g_CurrentChip.name, "QL3P0001");
    EXPECT_EQ(g_CurrentChip.searchAllIndex, 0);
}

// ---- the descriptions we ship -----------------------------------------------------------------------------------

class ShippedChipTest : public ChipSelectTest {
protected:
    void SetUp() override
    {
        // Must run first, as it sets the program folder and creates the USE_INC2 folder that the
        // copy goes into. The tests work on copies, so the shipped data stays untouched.
        ChipSelectTest::SetUp();
        fs::copy(std::string(K7_DATA_DIR) + "/USE_INC2", program_ + "/USE_INC2",
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
        // The descriptions' INSTRUMENT lines compile and load the chips' symbol files.
        fs::copy(std::string(K7_DATA_DIR) + "/SYMBOL", program_ + "/SYMBOL",
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }

    // The value list of an option row without its name.
    static OptionNameList Values(const OptionNameList& list) { return {list.begin() + 1, list.end()}; }
};

TEST_F(ShippedChipTest, TheStandardOtpChip)
{
    // Checks the results of a real description, so a change to the shipped file can fail here
    // without any fault in the program. The RAM of 256 shows the same adjustment as in the size
    // tests: 256 + 128 = 384.
    Assemble("CHIP QL3P7077\n");
    ExpectClean();
    EXPECT_EQ(IncVersion, 0x0102u);
    EXPECT_EQ(AsmFormat, 1u);
    EXPECT_EQ(RamSizeAsGiven, 256u);
    EXPECT_EQ(RamSize, 384u);
    EXPECT_EQ(RomSize, 0x1000u);
    EXPECT_EQ(OtpBodySize, 0x1000u);
    EXPECT_EQ(OtpTestSize, 0xFF0u);
    EXPECT_EQ(UserRomSize, 0xFF0u);
    EXPECT_EQ(g_ChipRecord.romSize, 0xFFCu);
    EXPECT_EQ(g_ChipRecord.codeSize, 0xFF0u);
    EXPECT_EQ(PgmType, 1u);
    EXPECT_EQ(ChipId, 0x7077);
    EXPECT_EQ(HasLcd, 0);
    EXPECT_EQ(PUSH, 1);
    EXPECT_EQ(MUL, 0);
    EXPECT_EQ(MaskTestCode[0], 0x5A5A);
    EXPECT_NE(g_AsmRequest.runFlags & kBuildRunMaskTestCode, 0u);
    EXPECT_EQ(g_CodeOptions.layout, 2u);
    EXPECT_EQ(g_CodeOptions.tables.names[3][0], "High_Clk");
    // The first entry of a row is the option's name and the rest are its values, so 9 entries mean
    // High_Clk with 8 values.
    EXPECT_EQ(g_CodeOptions.tables.names[3].size(), 9u);
    // One bit for each option row: 0xF000 is rows 12 to 15 fixed high, and 0xFFFFFF0000 is rows 16
    // to 39 fixed low.
    EXPECT_EQ(g_CodeOptions.fixedHigh[0], 0xF000u);
    EXPECT_EQ(g_CodeOptions.fixedLow[0], 0xFFFFFF0000u);
    // Every option has its help.
    for (int row : {0, 1, 3, 6, 8, 9, 11}) {
        ASSERT_FALSE(g_CodeOptions.tables.names[row].empty()) << row;
        const uint8_t list = g_CodeOptions.tables.helpIndex[row];
        // The help index is a position in the auxiliary lists, and kNoOptionList marks a row
        // without help. It must be ruled out here, because the next line uses the value as an
        // index.
        ASSERT_NE(list, kNoOptionList) << row;
        EXPECT_FALSE(g_CodeOptions.tables.auxLists[list][1].empty()) << row;
    }
}

// A source names the sizes of its chip by the built-in value symbols, whichever instruction set the chip uses.
TEST_F(ShippedChipTest, TheSizesOfEveryShippedChipAreBuiltInValues)
{
    g_ChipSelectHooks.installChipKeywords = savedHooks_.installChipKeywords;
    struct Case {
        const char* chip;
        int32_t code, rom, ram, lcd, lcdBits;
    };
    // The RAM value is the size as given: 256 and 512, not the adjusted 384 and 640. Each chip
    // runs with and without PIC, and the values must be the same for both.
    for (const Case& c : {Case{"QL3P7077", 0xFF0, 0xFFC, 256, 0, 0}, Case{"QL3P7077, PIC", 0xFF0, 0xFFC, 256, 0, 0},
                          Case{"QL3P7688", 0x1FF0, 0x1FFC, 512, 32, 8},
                          Case{"QL3P7688, PIC", 0x1FF0, 0x1FFC, 512, 32, 8}}) {
        SCOPED_TRACE(c.chip);
        Assemble(std::string("CHIP ") + c.chip +
                 "\nS_C = @CODE_SIZE\nS_R = @ROM_SIZE\nS_M = @RAM_SIZE\nS_U = @USED_SIZE\nS_L = @LCD_SIZE\n"
                 "S_B = @LCD_BITS\n");
        ExpectClean();
        struct Value {
            const char* name;
            int32_t value;
        };
        // The names stay clear of the registers that the chip descriptions declare (R, M, ...).
        for (const Value& v : {Value{"S_C", c.code}, Value{"S_R", c.rom}, Value{"S_M", c.ram}, Value{"S_U", 0},
                               Value{"S_L", c.lcd}, Value{"S_B", c.lcdBits}}) {
            // A name defined with '=' is found under kSymEquAssign; looking for kSymEqu, as the
            // walk test does for its symbol, would miss it. S_U is 0 since these sources produce
            // no code.
            const SymbolRecord* s = AsmFindSymbolOfKind(v.name, kSymEquAssign);
            ASSERT_NE(s, nullptr) << v.name;
            EXPECT_EQ(s->value, v.value) << v.name;
        }
    }
}

TEST_F(ShippedChipTest, TheLcdChip)
{
    Assemble("CHIP QL3P7688\n");
    ExpectClean();
    EXPECT_EQ(AsmFormat, 2u);
    EXPECT_EQ(RomSize, 0x2000u);
    EXPECT_EQ(OtpBodySize, 0x2000u);
    // The same rule as for the smaller chip: 0x2000 - 4 = 0x1FFC, and the user size of 0x1FF0 is
    // below it. The RAM becomes 512 + 128 = 640.
    EXPECT_EQ(g_ChipRecord.romSize, 0x1FFCu);
    EXPECT_EQ(g_ChipRecord.codeSize, 0x1FF0u);
    EXPECT_EQ(RamSize, 640u);
    EXPECT_EQ(HasLcd, 1);
    EXPECT_EQ(LcdSize, 32u);
    EXPECT_EQ(LcdBits, 8);
    EXPECT_EQ(PgmType, 2u);
    EXPECT_EQ(New_Checksum, 1);
    EXPECT_EQ(g_CodeOptions.swapTable[0], 0xA8);
    EXPECT_EQ(g_CodeOptions.tables.names[32][0], "LCD_Bias");
    // Bit 9 alone is set, so row 9 is the single hidden one among the rows of this word.
    EXPECT_EQ(g_CodeOptions.tables.hiddenRows[0], uint64_t{1} << 9);
    // Checked with ASSERT because the next line reads the first virtual option. Its name is
    // dropped by Values, which leaves the two choices.
    ASSERT_EQ(g_CodeOptions.tables.virtualCount, 1);
    EXPECT_EQ(Values(g_CodeOptions.tables.virtualNames[0]), (OptionNameList{"LQFP64", "LQFP48"}));
    EXPECT_NE(g_CodeOptions.tables.helpIndex[64], kNoOptionList);
}

TEST_F(ShippedChipTest, TheSymbolFilesListTheRegistersAndBitsThatTheDescriptionsDeclare)
{
    for (const char* chip : {"QL3P7077", "QL3P7688"}) {
        SCOPED_TRACE(chip);
        Assemble(std::string("CHIP ") + chip + "\n");
        ExpectClean();
        // The compiled I/O lists: a register's first code is its address + 1, a bit's value is its register's
        // address with the bit number in bits 16 and up.
        BolImage image;
        // Compiles the shipped text again, apart from the load that the CHIP statement did, so the
        // description and the symbol file are compared as two independent sources. For example a
        // register code of 0x11 stands for address 0x10, and bit 3 of that register has the value
        // 0x30010.
        ASSERT_TRUE(ChipCompileSymText(
            ReadFileBytes(std::string(K7_DATA_DIR) + "/SYMBOL/" + chip + ".SYM"), image));
        std::map<std::string, int32_t> listed;
        for (uint32_t i = 0; i < image.ioRegisterCount; ++i)
            listed[image.names[i].text] = image.codes[image.names[i].codeIndex] - 1;
        // The bit names follow the register names in the same list, hence the offset by the
        // register count. Their values are 4 bytes each in the blob and are copied out, since the
        // blob gives no promise of alignment.
        for (uint32_t i = 0; i < image.ioBitCount; ++i) {
            uint32_t value = 0;
            std::memcpy(&value, image.blob.data() + image.ioBitOffset + 4 * i, 4);
            listed[image.names[image.ioRegisterCount + i].text] = static_cast<int32_t>(value);
        }
        // Every register and bit of the description is listed under its value, and nothing else is.
        std::map<std::string, int32_t> declared;
        // The registers form a chain through their link fields, and 0 ends it, both as the start
        // of an empty chain and as the link of the last record.
        for (const SymbolRecord* s = AsmSymbolAt(g_Equ.chipRegisterSymbols); g_Equ.chipRegisterSymbols && s;
             s = s->link ? AsmSymbolAt(s->link) : nullptr) {
            ASSERT_TRUE(s->kind == kSymSysRegister || s->kind == kSymSysRegBits) << s->GetName();
            declared[s->GetName()] = s->value;
        }
        // Two empty maps would be equal, so this makes sure that the comparison below has
        // something to compare.
        EXPECT_GT(declared.size(), 100u);
        EXPECT_EQ(listed, declared);
        // The loaded symbol file keeps the names for the disassembler, but they stay the description's registers.
        EXPECT_EQ(g_ChipSyntax.ioRegisterCount, image.ioRegisterCount);
        EXPECT_EQ(g_ChipSyntax.ioBitCount, image.ioBitCount);
        // Each name must be in the list kept for the disassembler but must not exist as an alias
        // symbol, which would compete with the register of the same name from the description.
        for (const auto& [name, value] : listed) {
            EXPECT_NE(std::find(g_ChipSyntax.names.begin(), g_ChipSyntax.names.end(), name),
                      g_ChipSyntax.names.end())
                << name;
            EXPECT_EQ(AsmFindSymbolOfKind(name.c_str(), kSymAlias), nullptr) << name;
        }
    }
}

}  // namespace

// Needs no fixture: it writes into the tables directly and calls the reset alone. Each entry is
// first given a value that differs from its default, since a table already at its default would
// prove nothing.
TEST(ChipReset, NothingOfThePreviousChipsRegistersCarriesOver)
{
    // What a description declared: a read-only register with fixed bits, and a stack-level flag.
    RegisterKind[0x50] = kRegKindReadOnly | kRegKindFixedBits;
    RegisterReadMask[0x50] = 0x0F;
    RegisterWriteMask[0x51] = 0xF0;
    RegisterWriteHighMask[0x50] = 0x80;
    RegisterWriteLowMask[0x50] = 0x7F;
    g_ChipRegisters.stackLevelFlags[3] = 1;
    ChipResetAttributes();
    EXPECT_EQ(RegisterKind[0x50], 0u);
    EXPECT_EQ(RegisterReadMask[0x50], 0u);
    EXPECT_EQ(RegisterWriteMask[0x51], 0u);
    EXPECT_EQ(RegisterWriteHighMask[0x50], 0u);
    // The one table whose default is all ones and not 0. A reset that simply zeroed every table
    // would fail here.
    EXPECT_EQ(RegisterWriteLowMask[0x50], 0xFFFFFFFFu);
    EXPECT_EQ(g_ChipRegisters.stackLevelFlags[3], 0);
}

// ---- a selection after another ------------------------------------------------------------------------------------

namespace {

// One member of the chip state, read as a number, and the value it must have after the second selection.
struct StateMember {
    // Shown when a check fails, because the checks run in a loop and the line number would not
    // tell which member is wrong.
    const char* name;
    // A function and not a stored value, as each member is read twice: once after the first build
    // and once after the second. The lambdas have no captures, so they convert to a plain pointer.
    int64_t (*read)();
    // Serves both checks: the member must differ from it after the first build and equal it after
    // the second.
    int64_t expected;
};

// What a chip selection starts afresh, with its value after the chip reset.
const StateMember kFreshMembers[] = {
    // attributes
    // The second chip gives no OTP_TEST_SIZE: its end line makes the 0 of the reset OtpBodySize - 0.
    {"OtpTestSize", [] { return int64_t{OtpTestSize}; }, 0x1000},
    {"PgmType", [] { return int64_t{PgmType}; }, 1},
    {"LongRomSize", [] { return int64_t{LongRomSize}; }, 0},
    {"LcdSize", [] { return int64_t{LcdSize}; }, 0},
    {"LcdBits", [] { return int64_t{LcdBits}; }, 0},
    {"HasLcd", [] { return int64_t{HasLcd}; }, 0},
    {"LcdStartGiven", [] { return int64_t{LcdStartGiven}; }, 0},
    {"UsbFifoSize[1]", [] { return int64_t{UsbFifoSize[1]}; }, 0},
    {"UsbFifoGiven", [] { return int64_t{UsbFifoGiven}; }, 0},
    {"MaskTestCode[3]", [] { return int64_t{MaskTestCode[3]}; }, 0},
    {"UnblankRanges[0].length", [] { return int64_t{UnblankRanges[0].length}; }, 0},
    {"OutputName", [] { return static_cast<int64_t>(OutputName.size()); }, 0},
    {"MUL", [] { return int64_t{MUL}; }, 0},
    {"INFOR_PAGE_256WORD", [] { return int64_t{INFOR_PAGE_256WORD}; }, 0},
    {"OtpDwRule", [] { return int64_t{OtpDwRule}; }, 0},
    {"AfImmediateCheck", [] { return int64_t{AfImmediateCheck}; }, 1},
    {"JumpTableNext", [] { return int64_t{JumpTableNext}; }, -1},
    {"StackLevels", [] { return int64_t{StackLevels}; }, 8},
    {"SpecialChipFlag", [] { return int64_t{SpecialChipFlag}; }, 0},
    {"g_ChipAttributes.iceChipModel", [] { return int64_t{g_ChipAttributes.iceChipModel}; }, 0},
    // per-register tables
    {"RegisterKind[0x32]", [] { return int64_t{RegisterKind[0x32]}; }, 0},
    {"RegisterWriteLowMask[0x33]", [] { return int64_t{RegisterWriteLowMask[0x33]}; }, 0xFFFFFFFF},
    {"g_ChipRegisters.stackLevelFlags[3]", [] { return int64_t{g_ChipRegisters.stackLevelFlags[3]}; }, 0},
    // code options
    {"g_CodeOptions.tables.names[0]", [] { return static_cast<int64_t>(g_CodeOptions.tables.names[0].size()); }, 0},
    {"g_CodeOptions.tables.hiddenRows[0]", [] { return static_cast<int64_t>(g_CodeOptions.tables.hiddenRows[0]); }, 0},
    {"g_CodeOptions.fixedHigh[0]", [] { return static_cast<int64_t>(g_CodeOptions.fixedHigh[0]); }, 0},
    {"g_CodeOptions.tables.virtualCount", [] { return int64_t{g_CodeOptions.tables.virtualCount}; }, 0},
    {"g_CodeOptions.tables.virtualNames[0]",
     [] { return static_cast<int64_t>(g_CodeOptions.tables.virtualNames[0].size()); }, 0},
    {"g_CodeOptions.andMask", [] { return int64_t{g_CodeOptions.andMask}; }, 0xFFFF},
    {"g_CodeOptions.orMask", [] { return int64_t{g_CodeOptions.orMask}; }, 0},
    {"g_CodeOptions.xorMask", [] { return int64_t{g_CodeOptions.xorMask}; }, 0},
    {"g_CodeOptions.swapTable[0]", [] { return int64_t{g_CodeOptions.swapTable[0]}; }, 0},
    {"g_CodeOptions.value", [] { return static_cast<int64_t>(g_CodeOptions.value); }, 0},
    {"g_CodeOptions.defined", [] { return static_cast<int64_t>(g_CodeOptions.defined); }, 0},
    {"g_CodeOptions.sourceValue", [] { return static_cast<int64_t>(g_CodeOptions.sourceValue); }, 0},
    {"g_CodeOptions.tables.currentOption", [] { return int64_t{g_CodeOptions.tables.currentOption}; }, -1},
    {"g_CodeOptions.tables.unknownSeen", [] { return int64_t{g_CodeOptions.tables.unknownSeen}; }, 0},
    {"g_CodeOptions.tables.ruleForcedBits",
     [] { return static_cast<int64_t>(g_CodeOptions.tables.ruleForcedBits); }, 0},
    {"g_CodeOptions.tables.helpIndex[5]", [] { return int64_t{g_CodeOptions.tables.helpIndex[5]}; }, kNoOptionList},
    // the chip-bound directives
    {"g_ChipBoundDirectives.fillWord", [] { return int64_t{g_ChipBoundDirectives.fillWord}; }, -1},
    {"g_ChipBoundDirectives.rollingCodeReserved", [] { return int64_t{g_ChipBoundDirectives.rollingCodeReserved}; }, 0},
    {"g_ChipBoundDirectives.rollingCodeWords", [] { return int64_t{g_ChipBoundDirectives.rollingCodeWords}; }, 0},
};

// What a selection leaves as the description before it set it, and the start of every build starts afresh: a
// description that leaves one out gets its default whatever chip the build before selected.
const StateMember kBuildFreshMembers[] = {
    {"ChipId", [] { return int64_t{ChipId}; }, 0},
    {"IHRC_VALUE", [] { return int64_t{IHRC_VALUE}; }, 0},
    {"InfoBlockSize", [] { return int64_t{InfoBlockSize}; }, 0},
    {"CO_Trim1_Bit[1]", [] { return int64_t{CO_Trim1_Bit[1]}; }, 0},
    {"LcdStart", [] { return int64_t{LcdStart}; }, 0},
    {"UsbFifoStart[1]", [] { return int64_t{UsbFifoStart[1]}; }, 0},
};

}  // namespace

// Two builds in one process: the first chip sets nearly everything, the second gives only the
// minimum, and then each listed member must be at its default. The tables look at later elements
// such as MaskTestCode[3] or UsbFifoSize[1], so a reset of the first element alone would be
// caught. When a new chip attribute is added, it belongs in one of the two tables and in the first
// description.
TEST_F(ChipSelectTest, ASelectionAfterAnotherStartsFromTheDefaults)
{
    // The first chip sets what its description can; its rows name options and fix the rest.
    Chip("QL3P7001.INC", ".ASSEMBLY INC_VER 0x0101\n"
                         ".ASSEMBLY RAM_SIZE 48\n"
                         ".ASSEMBLY OTP_BODY_SIZE 0x1000\n"
                         ".ASSEMBLY USER_ROM_SIZE 0xFF0\n"
                         ".ASSEMBLY CHIP_ID 0x77\n"
                         ".ASSEMBLY IHRC_VALUE 5\n"
                         ".ASSEMBLY InformationBlock_SIZE 64\n"
                         ".ASSEMBLY CO_Trim1_Bit 3, 6\n"
                         ".ASSEMBLY OTP_TEST_SIZE 0x10\n"
                         ".ASSEMBLY PGM_TYPE 3\n"
                         ".ASSEMBLY L_ROM_Size 0x800\n"
                         ".ASSEMBLY LCD_SIZE 8, 4\n"
                         ".ASSEMBLY LCD_Start_Address 0x300\n"
                         ".ASSEMBLY USB_FIFO_SIZE 16, 32\n"
                         ".ASSEMBLY USB_FIFO_Start_Address 0x200, 0x240\n"
                         ".ASSEMBLY MASK_TEST_CODE 1, 2, 3, 4\n"
                         ".ASSEMBLY UNBLANK_SPACE 0x100, 16\n"
                         ".ASSEMBLY OUTPUT FIRST\n"
                         ".ASSEMBLY COMMAND MUL INFOR_PAGE_256WORD\n"
                         ".ASSEMBLY OTP_TEST_FILE QL38P\n"
                         ".ASSEMBLY OTP2MSK 0x7FFF 1 2 0x10\n"
                         "RO      EQU_R   0B2H\n"
                         ".ASSEMBLY OPTION_HIDE 0 Security Enable Disable\n"
                         ".ASSEMBLY OPTION_VIRTUAL Pack A B\n"
                         ".ASSEMBLY OPTION 1:31 Fix_High\n"
                         ".ASSEMBLY OPTION 32:39 Fix_Low\n"
                         ".ASSEMBLY OPTION 0FFh\n");
    Chip("QL3P7002.INC", Description());
    Assemble("CHIP QL3P7001\n");
    ExpectClean();
    // What the first build's other writers left: the emulator link, the encoders, the description loader, the
    // option items and rules, the chip-bound directives and the option step.
    g_ChipAttributes.iceChipModel = 3;
    AfImmediateCheck = 0;
    JumpTableNext = 0x40;
    StackLevels = 4;
    SpecialChipFlag = 1;
    RegisterWriteLowMask[0x33] = 0x0F;
    g_ChipRegisters.stackLevelFlags[3] = 1;
    g_CodeOptions.value = 5;
    g_CodeOptions.defined = 1;
    g_CodeOptions.sourceValue = 4;
    g_CodeOptions.tables.currentOption = 3;
    g_CodeOptions.tables.unknownSeen = 1;
    g_CodeOptions.tables.ruleForcedBits = 2;
    g_CodeOptions.tables.helpIndex[5] = 0;
    g_ChipBoundDirectives.fillWord = 0x1234;
    g_ChipBoundDirectives.rollingCodeReserved = 1;
    g_ChipBoundDirectives.rollingCodeWords = 8;
    g_CodeOptionWord = 0x1234;
    // Guards the test itself: a member still at its default here would pass the check after the
    // second build even if nothing reset it.
    for (const StateMember& m : kFreshMembers)
        EXPECT_NE(m.read(), m.expected) << m.name << " was not set by the first build";
    for (const StateMember& m : kBuildFreshMembers)
        EXPECT_NE(m.read(), m.expected) << m.name << " was not set by the first build";

    // Assemble runs the build resets and then the selection, so the members of both tables can be
    // checked after this one call.
    Assemble("CHIP QL3P7002\n");
    ExpectClean();
    EXPECT_EQ(g_CurrentChip.name, "QL3P7002");
    for (const StateMember& m : kFreshMembers)
        EXPECT_EQ(m.read(), m.expected) << m.name;
    for (const StateMember& m : kBuildFreshMembers)
        EXPECT_EQ(m.read(), m.expected) << m.name;
    // The option word stays the image header's until an option step makes another.
    EXPECT_EQ(g_CodeOptionWord, 0x1234);
    // TearDown does not reset this global, so the test puts it back itself to keep the value from
    // reaching later tests.
    g_CodeOptionWord = 0;
}
