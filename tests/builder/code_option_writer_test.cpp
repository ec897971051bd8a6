// The writer of the chosen code options back into the source: the item lines, where the block goes, the bytes of
// the rewritten file, and the rebuild request that shows the dialog in a batch build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/chipbound/code_option_writer.h"
#include "asm/directives/assembly_time_directives.h"
#include "asm/chipbound/code_options.h"
#include "link_test_support.h"
#include "platform/editor_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "support/param_names.h"

namespace linktest {
namespace {

// Rows: Osc at 0 (RC with a help text, Xtal), Watch_Dog at 1, Clk at 2-3 (the fourth value unnamed),
// Low_Voltage_Reset at 4 (a name of eight characters or more), Fix_High 5-7, Fix_Low 8-39; one virtual option,
// Package. The rules force the watchdog on with the RC oscillator.
std::string WriterChip()
{
    return ".ASSEMBLY INC_VER 0x0101\n"
           ".ASSEMBLY RAM_SIZE 48\n"
           ".ASSEMBLY OTP_BODY_SIZE 0x1000\n"
           ".ASSEMBLY USER_ROM_SIZE 0xFF0\n"
           ".ASSEMBLY PGM_TYPE 3\n"
           ".ASSEMBLY MASK_TEST_CODE 1, 2, 3, 4\n"
           ".ASSEMBLY OPTION 0 Osc RC Xtal\n"
           ".Help { RC : \"Internal RC\" }\n"
           ".ASSEMBLY OPTION 1 Watch_Dog Enable Disable\n"
           ".ASSEMBLY OPTION 2 Clk Slow Fast Medium X\n"
           ".ASSEMBLY OPTION 4 Low_Voltage_Reset Enable Disable\n"
           ".ASSEMBLY OPTION 5:7 Fix_High\n"
           ".ASSEMBLY OPTION 8:39 Fix_Low\n"
           ".ASSEMBLY OPTION_VIRTUAL Package DIP SOP\n"
           ".ASSEMBLY OPTION 0FFh\n"
           "/*\n"
           "//{{QUELT_OPTION_RULE\n"
           "IF (Osc == RC) {\n"
           "    Watch_Dog = Enable\n"
           "}\n"
           "ENDP\n"
           "*/\n";
}

// A source that sets every option: the rules change nothing, nothing is open.
constexpr const char* kCompleteChoice = "\tCHIP\tQL3PTEST\n"
                                        "//{{QUELT_CODE_OPTION\n"
                                        "\t.Code_Option Osc Xtal\n"
                                        "\t.Code_Option Watch_Dog Disable\n"
                                        "\t.Code_Option Clk Fast\n"
                                        "\t.Code_Option Low_Voltage_Reset Disable\n"
                                        "\t.Code_Option Package SOP\n"
                                        "//}}QUELT_CODE_OPTION\n"
                                        "\tDC 0x8008\n";

class CodeOptionWriterTest : public LinkFixture {
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        g_Project.open = 0;
        g_CmdLineBatch = 1;
        g_RebuildRequest = 0;
        g_LinkModuleStart = ModuleCounters{};
        g_AsmRequest.runFlags = 0;
        WriteFileBytes(program + "USE_INC2/QL3PTEST.INC", WriterChip());
        boxesBefore_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return 1;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(boxesBefore_);
        g_CmdLineBatch = 0;
        g_RebuildRequest = 0;
        g_CodeOptionServices = CodeOptionServices{};
        // A cancelled build is forgotten by the next build command, which these builds do not go through.
        g_AsmRequest.cancelled = 0;
        LinkFixture::TearDown();
    }

    std::string Path() { return SourcePath("T"); }
    bool Build(const std::string& text)
    {
        WriteFileBytes(Path(), text);
        g_TargetPath = Path();
        return BuildAssembleTarget(Path()) == 1;
    }
    std::string Source() { return ReadFileBytes(Path()); }
    std::string Pane() const { return ::testing::PrintToString(PaneLines()); }

    std::vector<std::string> boxes;

private:
    MessageBoxHandler boxesBefore_;
};

// ---- where the block goes --------------------------------------------------------------------------------------

TEST_F(CodeOptionWriterTest, ASourceWithoutItemsGetsAFramedBlockAfterItsChipLine)
{
    ASSERT_TRUE(Build("\tCHIP\tQL3PTEST\n\tDC 0x8008\n")) << Pane();
    // Inserted lines end as the source's own lines do (LF here); top to bottom: the start marker, the new virtual
    // option, the open options from the highest row down (Watch_Dog is forced by the rules, so it is not open),
    // the end marker.
    EXPECT_EQ(Source(),
              "\tCHIP\tQL3PTEST\n"
              "//{{QUELT_CODE_OPTION\n"
              "\t.Code_Option\tPackage\t\tDIP\n"
              "\t.Code_Option\tLow_Voltage_Reset\tEnable\n"
              "\t.Code_Option\tClk\t\tSlow\n"
              "\t.Code_Option\tOsc\t\tRC\t\t; Internal RC\n"
              "//}}QUELT_CODE_OPTION\n"
              "\tDC 0x8008\n");

    // Built again, the source sets every open option: nothing more is written.
    const std::string once = Source();
    ASSERT_TRUE(BuildAssembleTarget(Path()) == 1) << Pane();
    EXPECT_EQ(Source(), once);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

TEST_F(CodeOptionWriterTest, AnItemTheRulesChangedIsRewrittenAndTheOpenOnesFollowTheLastItem)
{
    ASSERT_TRUE(Build("\tCHIP\tQL3PTEST\n"
                      "//{{QUELT_CODE_OPTION\n"
                      "\t.Code_Option Osc RC\n"
                      "\t.Code_Option Watch_Dog Disable\n"
                      "//}}QUELT_CODE_OPTION\n"
                      "\tDC 0x8008\n"))
        << Pane();
    // The rules set Watch_Dog to Enable over the source's Disable: its line is replaced (keeping its own line
    // end); the source has an end marker, so none is added, and no start marker either.
    EXPECT_EQ(Source(),
              "\tCHIP\tQL3PTEST\n"
              "//{{QUELT_CODE_OPTION\n"
              "\t.Code_Option Osc RC\n"
              "\t.Code_Option\tWatch_Dog\tEnable\n"
              "\t.Code_Option\tPackage\t\tDIP\n"
              "\t.Code_Option\tLow_Voltage_Reset\tEnable\n"
              "\t.Code_Option\tClk\t\tSlow\n"
              "//}}QUELT_CODE_OPTION\n"
              "\tDC 0x8008\n");
}

TEST_F(CodeOptionWriterTest, AStartMarkerWithoutItemsIsTheAnchorAndGetsItsEndMarker)
{
    ASSERT_TRUE(Build("\tCHIP\tQL3PTEST\n"
                      "//{{QUELT_CODE_OPTION\n"
                      "\tDC 0x8008\n"))
        << Pane();
    EXPECT_EQ(Source(),
              "\tCHIP\tQL3PTEST\n"
              "//{{QUELT_CODE_OPTION\n"
              "\t.Code_Option\tPackage\t\tDIP\n"
              "\t.Code_Option\tLow_Voltage_Reset\tEnable\n"
              "\t.Code_Option\tClk\t\tSlow\n"
              "\t.Code_Option\tOsc\t\tRC\t\t; Internal RC\n"
              "//}}QUELT_CODE_OPTION\n"
              "\tDC 0x8008\n");
}

TEST_F(CodeOptionWriterTest, ACompleteChoiceLeavesTheSourceAlone)
{
    const std::string text = kCompleteChoice;
    ASSERT_TRUE(Build(text)) << Pane();
    EXPECT_EQ(Source(), text);
    EXPECT_EQ(ChipWriteCodeOptionBlock(0, 0), 0);
}

// ---- failures ---------------------------------------------------------------------------------------------------

TEST_F(CodeOptionWriterTest, ASourceThatCannotBeRewrittenIsReportedAndNotTakenForChanged)
{
    g_CodeOptionServices.editSource = [](const SourceEditBatch&, std::string* error) {
        *error = "no space left";
        return false;
    };
    const std::string text = "\tCHIP\tQL3PTEST\n\tDC 0x8008\n";
    ASSERT_TRUE(Build(text)) << Pane();
    EXPECT_EQ(Source(), text);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The code options can't be written into " + Path() + " (no space left).");
    // A direct call says so too.
    EXPECT_EQ(ChipWriteCodeOptionBlock(ChipOptionFieldMask(0), 0), -1);
}

TEST_F(CodeOptionWriterTest, AProtectedSourceIsNotRewrittenAsPlainText)
{
    const std::string path = project + "P.SCR";
    WriteFileBytes(path, "scrambled bytes");
    std::string error;
    EXPECT_FALSE(ChipApplySourceEdits(SourceEditBatch{path, {{1, 0, "//}}QUELT_CODE_OPTION"}}}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadFileBytes(path), "scrambled bytes");
    EXPECT_FALSE(ChipApplySourceEdits(SourceEditBatch{project + "missing.asm", {{1, 0, "x"}}}, &error));
}

// ---- the dialog's place in the step -------------------------------------------------------------------------------

int g_dialogCalls = 0;
int g_dialogEditable = -1;

TEST_F(CodeOptionWriterTest, TheRebuildRequestShowsTheDialogInABatchBuild)
{
    g_dialogCalls = 0;
    g_CodeOptionServices.runDialog = [](int editable) {
        ++g_dialogCalls;
        g_dialogEditable = editable;
        return 1;
    };
    const std::string text = kCompleteChoice;
    ASSERT_TRUE(Build(text)) << Pane();
    EXPECT_EQ(g_dialogCalls, 0);
    g_RebuildRequest = 1;
    ASSERT_TRUE(Build(text)) << Pane();
    EXPECT_EQ(g_dialogCalls, 1);
    EXPECT_EQ(g_dialogEditable, 0);  // nothing needs attention: read-only
    // Suppressed in the source, the request still shows it.
    ASSERT_TRUE(Build(".NO_CODE_OPTION_WINDOW\n" + text)) << Pane();
    EXPECT_EQ(g_dialogCalls, 2);
}

TEST_F(CodeOptionWriterTest, CancelInTheDialogBreaksTheBuildOffAndWritesNothing)
{
    g_CmdLineBatch = 0;
    g_CodeOptionServices.runDialog = [](int) { return 2; };
    const std::string text = "\tCHIP\tQL3PTEST\n\tDC 0x8008\n";
    EXPECT_FALSE(Build(text));
    EXPECT_TRUE(PaneHas("Assembly be breaked !!!")) << Pane();
    EXPECT_EQ(Source(), text);
}

// ---- a build that inserts the block -------------------------------------------------------------------------------

int g_assemblies = 0;

class CodeOptionInsertionTest : public CodeOptionWriterTest {
protected:
    void SetUp() override
    {
        CodeOptionWriterTest::SetUp();
        // Each assembly of the source runs its .EXEC once: the runner counts the assemblies.
        g_assemblies = 0;
        runnerBefore_ = g_AsmRunCommandLine;
        g_AsmRunCommandLine = [](const char*) {
            ++g_assemblies;
            return 0;
        };
        g_dialogCalls = 0;
        g_CodeOptionServices.runDialog = [](int) {
            ++g_dialogCalls;
            return 1;
        };
        g_RebuildRequest = 1;  // the dialog is asked in this batch build too
        OpenErrFile();
    }
    void TearDown() override
    {
        g_AsmRunCommandLine = runnerBefore_;
        CodeOptionWriterTest::TearDown();
    }
    int PaneCount(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : PaneLines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    static uint32_t LabelLine(const char* name)
    {
        const SymbolRecord* s = AsmFindSymbolIf(name, [](const SymbolRecord&) { return true; });
        return s ? AsmPositionLine(s->position) : 0;
    }

private:
    int (*runnerBefore_)(const char*) = nullptr;
};

// The block's six lines go in after the CHIP line, so the label's line 3 becomes 9 and ECHO's line 4 becomes 10:
// the line table, the label and the messages of the build name the lines as the file now holds them, each
// message once, and the dialog was asked once.
TEST_F(CodeOptionInsertionTest, TheBuildRecordsTheLinesAsTheSourceNowHoldsThem)
{
    ASSERT_TRUE(Build("\tCHIP\tQL3PTEST\n"
                      "\t.EXEC count\n"
                      "start:\tDC 0x8008\n"
                      "\tECHO here\n"))
        << Pane();
    EXPECT_EQ(Source(),
              "\tCHIP\tQL3PTEST\n"
              "//{{QUELT_CODE_OPTION\n"
              "\t.Code_Option\tPackage\t\tDIP\n"
              "\t.Code_Option\tLow_Voltage_Reset\tEnable\n"
              "\t.Code_Option\tClk\t\tSlow\n"
              "\t.Code_Option\tOsc\t\tRC\t\t; Internal RC\n"
              "//}}QUELT_CODE_OPTION\n"
              "\t.EXEC count\n"
              "start:\tDC 0x8008\n"
              "\tECHO here\n");
    EXPECT_EQ(g_assemblies, 2);  // once more after the insertion, no more
    EXPECT_EQ(g_dialogCalls, 1);
    ASSERT_NE(g_SourceRecords, nullptr);
    EXPECT_EQ(g_SourceRecords[0].line, 9u);
    EXPECT_EQ(g_SourceRecords[0].file, 0u);
    EXPECT_EQ(LabelLine("start"), 9u);
    EXPECT_EQ(PaneCount("here"), 1) << Pane();
    const std::string err = CloseErrFile();
    EXPECT_NE(err.find("T.ASM(10) : message : here\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("here", err.find("here") + 1), std::string::npos) << err;
}

// A source that holds its block is assembled once, and its messages are delivered as they come.
TEST_F(CodeOptionInsertionTest, ASourceThatHoldsItsBlockIsAssembledOnce)
{
    const std::string text = std::string(kCompleteChoice) + "\t.EXEC count\n\tECHO here\n";
    ASSERT_TRUE(Build(text)) << Pane();
    EXPECT_EQ(Source(), text);
    EXPECT_EQ(g_assemblies, 1);
    EXPECT_EQ(g_dialogCalls, 1);
    EXPECT_EQ(PaneCount("here"), 1) << Pane();
    EXPECT_NE(CloseErrFile().find("T.ASM(11) : message : here\n"), std::string::npos);
}

// A build whose options need no new line (an item rewritten in place) keeps its numbering and is not repeated.
TEST_F(CodeOptionInsertionTest, AnItemRewrittenInPlaceDoesNotRepeatTheAssembly)
{
    // With the RC oscillator the rules turn the source's Watch_Dog Disable into Enable; every option is set.
    std::string text = kCompleteChoice;
    text.replace(text.find("Osc Xtal"), 8, "Osc RC");
    ASSERT_TRUE(Build(text + "\t.EXEC count\n")) << Pane();
    EXPECT_NE(Source().find("\t.Code_Option\tWatch_Dog\tEnable\n"), std::string::npos) << Source();
    EXPECT_EQ(g_assemblies, 1);
}

// The reports of a build that is not repeated come through whole: an assembly with errors writes no block.
TEST_F(CodeOptionInsertionTest, AFailedAssemblyReportsItsErrorsOnce)
{
    EXPECT_FALSE(Build("\tCHIP\tQL3PTEST\n\t.EXEC count\n\tERROR broken\n"));
    EXPECT_EQ(g_assemblies, 1);
    EXPECT_EQ(PaneCount("broken"), 1) << Pane();
    EXPECT_NE(CloseErrFile().find("T.ASM(3) : error : broken\n"), std::string::npos);
    EXPECT_EQ(Source(), "\tCHIP\tQL3PTEST\n\t.EXEC count\n\tERROR broken\n");
}

// ---- the item lines ---------------------------------------------------------------------------------------------

class CodeOptionItemLines : public ::testing::Test {
protected:
    void SetUp() override { g_CodeOptions.tables = ChipOptionTables{}; }
    void TearDown() override
    {
        g_CodeOptions.tables = ChipOptionTables{};
        g_CodeOptions.value = 0;
    }
    static void SetValue(int row, uint32_t value) { ChipStoreOptionRowValue(row, value); }
    static int AddAux(OptionNameList list)
    {
        g_CodeOptions.tables.auxLists[g_CodeOptions.tables.auxCount] = std::move(list);
        return g_CodeOptions.tables.auxCount++;
    }
};

TEST_F(CodeOptionItemLines, FollowTheNameAndValueWidths)
{
    g_CodeOptions.tables.names[0] = {"Osc", "RC", "Xtal"};
    g_CodeOptions.tables.names[1] = {"Watch_Dog", "Enable", "Disabled_All"};
    g_CodeOptions.tables.names[2] = {"Clk", "Slow", "Fast", "Medium", ""};
    g_CodeOptions.tables.names[4] = {"Noise", "On", "Off"};
    SetValue(0, 1);
    SetValue(1, 1);
    SetValue(2, 3);
    EXPECT_EQ(ChipCodeOptionItemLine(0), "\t.Code_Option\tOsc\t\tXtal");
    EXPECT_EQ(ChipCodeOptionItemLine(1), "\t.Code_Option\tWatch_Dog\tDisabled_All");
    EXPECT_EQ(ChipCodeOptionItemLine(2), "\t.Code_Option\tClk\t\t#3");  // an unnamed value

    // Help texts: after a short value text two tabs, after a long one one; line ends become blanks.
    g_CodeOptions.tables.helpIndex[0] = static_cast<uint8_t>(AddAux({"Osc", "", "Crystal\r\nup to 8 MHz"}));
    g_CodeOptions.tables.helpIndex[1] = static_cast<uint8_t>(AddAux({"Watch_Dog", "", "Off\nin every mode"}));
    EXPECT_EQ(ChipCodeOptionItemLine(0), "\t.Code_Option\tOsc\t\tXtal\t\t; Crystal up to 8 MHz");
    EXPECT_EQ(ChipCodeOptionItemLine(1), "\t.Code_Option\tWatch_Dog\tDisabled_All\t; Off in every mode");
    // A value without a help text has no comment.
    SetValue(0, 0);
    EXPECT_EQ(ChipCodeOptionItemLine(0), "\t.Code_Option\tOsc\t\tRC");

    // A display list: the index, then the list's name and the shown name.
    SetValue(2, 1);
    g_CodeOptions.tables.displayIndex[2] = static_cast<uint8_t>(AddAux({"Speed", "Low", "High", "Mid", ""}));
    EXPECT_EQ(ChipCodeOptionItemLine(2), "\t.Code_Option\tClk\t\t#1     ; Speed = High");
    g_CodeOptions.tables.helpIndex[2] = static_cast<uint8_t>(AddAux({"Clk", "", "4 MHz", "", ""}));
    EXPECT_EQ(ChipCodeOptionItemLine(2), "\t.Code_Option\tClk\t\t#1     ; Speed = High\t; 4 MHz");
}

TEST_F(CodeOptionItemLines, VirtualOptionsUseTheirOwnValue)
{
    g_CodeOptions.tables.virtualNames[0] = {"Package", "DIP", "SOP"};
    g_CodeOptions.tables.virtualCount = 1;
    g_CodeOptions.tables.virtualValue[0] = 1;
    EXPECT_EQ(ChipCodeOptionItemLine(ChipOptionRowCount()), "\t.Code_Option\tPackage\t\tSOP");
    EXPECT_EQ(ChipCodeOptionItemLine(ChipOptionRowCount() + 1), "");  // no such option
}

// ---- line edits on the bytes of a file --------------------------------------------------------------------------

struct EditCase {
    const char* name;
    const char* before;
    std::vector<SourceLineEdit> edits;
    const char* after;
};
std::ostream& operator<<(std::ostream& os, const EditCase& c) { return os << c.name; }
class LineEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEdits, KeepEveryUntouchedByte)
{
    EXPECT_EQ(ChipApplyLineEdits(GetParam().before, GetParam().edits), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEdits,
    ::testing::Values(
        // Inserted lines take the file's own line end: LF in an LF file, CR LF in a CR LF file, never a mix.
        EditCase{"InsertBeforeALine", "a\nb\n", {{2, 0, "x"}}, "a\nx\nb\n"},
        EditCase{"InsertBeforeACrLfLine", "a\r\nb\r\n", {{2, 0, "x"}}, "a\r\nx\r\nb\r\n"},
        EditCase{"LaterInsertionsStandAbove", "a\nb\n", {{2, 0, "x"}, {2, 0, "y"}}, "a\ny\nx\nb\n"},
        EditCase{"ReplaceKeepsTheLineEnd", "a\r\nb\r\nc", {{2, 1, "B"}}, "a\r\nB\r\nc"},
        EditCase{"ReplaceTheLastLineWithoutEnd", "a\nb", {{2, 1, "B"}}, "a\nB"},
        EditCase{"InsertAfterALastLineWithoutEnd", "a\nb", {{3, 0, "x"}}, "a\nb\nx\n"},
        EditCase{"InsertAfterACrLfLastLineWithoutEnd", "a\r\nb", {{3, 0, "x"}}, "a\r\nb\r\nx\r\n"},
        // A file without any line end gets LF, as a new file does.
        EditCase{"InsertIntoAnEmptyFile", "", {{1, 0, "x"}}, "x\n"},
        EditCase{"InsertIntoAFileOfOneLineWithoutEnd", "a", {{2, 0, "x"}}, "a\nx\n"},
        EditCase{"AFileThatBeginsWithAnEmptyLineIsAnLfFile", "\na\r\n", {{2, 0, "x"}}, "\nx\na\r\n"},
        EditCase{"PastTheEndAppends", "a\n", {{9, 0, "x"}}, "a\nx\n"},
        EditCase{"AReplacePastTheEndIsIgnored", "a\n", {{5, 1, "x"}, {0, 0, "y"}}, "a\n"},
        EditCase{"HighBytesStay", "a\xff\nb\n", {{2, 0, "x"}}, "a\xff\nx\nb\n"},
        // Each edit counts lines as the edits before it left them.
        EditCase{"AReplaceAfterAnInsertion", "a\nb\nc\n", {{2, 0, "x"}, {3, 1, "B"}}, "a\nx\nB\nc\n"},
        EditCase{"ReplaceAnInsertedLine", "a\nb\n", {{2, 0, "x"}, {2, 1, "y"}}, "a\ny\nb\n"},
        EditCase{"MixedEditsAcrossTheFile", "a\r\nb", {{1, 1, "A"}, {4, 0, "z"}, {2, 0, "y"}},
                 "A\r\ny\r\nb\r\nz\r\n"},
        EditCase{"InsertInTheMiddleOfALongFile", "1\n2\n3\n4\n5\n6\n", {{4, 0, "x"}, {6, 1, "F"}, {7, 0, "y"}},
                 "1\n2\n3\nx\n4\nF\ny\n6\n"}),
    CaseNamed());

}  // namespace
}  // namespace linktest
