/*
 * Runs the assembler's error and warning reporters and checks what they leave behind: the text of
 * the message file, the entries of the build pane, and the state in g_Report and g_ReportCounts.
 * The fixture sets up two source names and a reader position and opens the message file; a test
 * then calls a reporter and, where the text matters, reads it back through CloseErrFile. Reporters
 * that abandon a statement run inside AsmWithRecovery, whose result tells how the statement was
 * left. Position, validity, stop flag and expected message id are shared globals, so tests that
 * need particular values set them before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/report.h"
#include "support/asm_fixture.h"

namespace {

class ReportTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        // A position holds an index into this list. File 1 is DEFS.INC, where the reader stands,
        // and file 0 is MAIN.ASM, so an expected text shows whether the reader position or an
        // explicit one was used.
        g_AsmSourceFiles = {"/src/proj/MAIN.ASM", "/src/proj/inc/DEFS.INC"};
        g_Reader.curFile = 1;
        g_Reader.curLine = 42;
        // The statement's last token was its end, so nothing is left to skip.
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = 10;
        OpenErrFile();
    }
};

// A final newline does not produce an extra empty entry: "a\nb\n" gives two entries and an empty
// string gives none. Empty lines in the middle are kept, so the size equals the number of lines
// written.
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t end = s.find('\n', pos);
        if (end == std::string::npos)
            end = s.size();
        out.push_back(s.substr(pos, end - pos));
        // When no newline was found this is one past the size, which ends the loop.
        pos = end + 1;
    }
    return out;
}

TEST_F(ReportTest, ErrorGoesToMessageFileAndPaneWithPosition)
{
    AsmError(msg::Undef_Symbol);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_ReportCounts.errorCount, 1);
    ASSERT_EQ(PaneLines().size(), 1u);
    // The pane shows the full path, while the message file shows the bare file name and a severity
    // word.
    EXPECT_EQ(PaneLines()[0], "/src/proj/inc/DEFS.INC(42): Undefined Symbol !!!");
    EXPECT_EQ(CloseErrFile(), "DEFS.INC(42) : error : Undefined Symbol !!!\n");
}

TEST_F(ReportTest, WarningKeepsOutputValidAndUsesCurrentStatement)
{
    g_Report.reportPos = {7, 0};
    AsmWarning(msg::Over_Range);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(g_ReportCounts.warningCount, 1);
    EXPECT_EQ(g_ReportCounts.errorCount, 0);
    EXPECT_EQ(g_Report.reportPos.line, 7u);  // the warning does not move the report position
    EXPECT_EQ(CloseErrFile(), "DEFS.INC(42) : warning : The value over range !!!\n");
}

TEST_F(ReportTest, EmptyReportPositionWritesBareError)
{
    g_Report.reportPos = {};
    AsmReportKeepPosition(msg::No_Chip);
    EXPECT_EQ(CloseErrFile(), "error : missing CHIP QLxxx at head of program !!!\n");
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].file, "");
    EXPECT_EQ(PaneLines()[0], "missing CHIP QLxxx at head of program !!!");
}

TEST_F(ReportTest, ThreeHundredErrorsCapThePaneAndStopAtTheFirstRefusedOne)
{
    for (int i = 0; i < 300; ++i) {
        g_Reader.curLine = static_cast<uint32_t>(i + 1);
        AsmError(msg::Syntax_Error);
        // Calls 0 to 249 fill the 250 pane entries without stopping. Call 250 is the first one
        // refused and sets asmStopped, which then stays set for the rest of the loop.
        if (i < kBuildPaneLineLimit)
            EXPECT_EQ(g_Report.asmStopped, 0) << i;
        else
            EXPECT_EQ(g_Report.asmStopped, 1) << i;
    }
    EXPECT_EQ(ui.buildPane.size(), 250u);
    EXPECT_EQ(g_ReportCounts.errorCount, 250);
    EXPECT_EQ(g_ReportCounts.buildLinesPosted, 250);
    // The message file is not capped: it receives a line for all 300 errors, although the pane and
    // the error count end at 250.
    EXPECT_EQ(SplitLines(CloseErrFile()).size(), 300u);
}

TEST_F(ReportTest, WarningsPastTheCapAreNotCounted)
{
    // Setting the counter by hand puts the pane at its limit without posting 250 lines first.
    g_ReportCounts.buildLinesPosted = kBuildPaneLineLimit;
    AsmWarning(msg::Over_Range);
    EXPECT_EQ(g_ReportCounts.warningCount, 0);
    EXPECT_TRUE(ui.buildPane.empty());
    EXPECT_EQ(g_Report.asmStopped, 0);  // only an error with a position stops
}

TEST_F(ReportTest, CaughtErrorWritesNothingButFailsTheBuild)
{
    // An expected id swallows one matching report and is then reset to NULL_CATCH, which is why
    // the second identical error reaches the pane.
    g_Report.expectedMessageId = msg::Undef_Symbol;
    AsmError(msg::Undef_Symbol);
    EXPECT_TRUE(ui.buildPane.empty());
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Report.expectedMessageId, msg::NULL_CATCH);
    // The next one is reported again.
    AsmError(msg::Undef_Symbol);
    EXPECT_EQ(ui.buildPane.size(), 1u);
}

TEST_F(ReportTest, CaughtReportfWithFlagFourLeavesBuildValid)
{
    g_Report.expectedMessageId = msg::Over_Def_Range;
    // Unlike a caught AsmError, a caught AsmReportf leaves asmOutputValid at 1 even with
    // kReportInvalid. The same flag does clear it when the message is not caught, as
    // ReportfFormatsArgumentsByFlags shows.
    AsmReportf(kReportInvalid, msg::Over_Def_Range, 0, 0xFF);
    EXPECT_TRUE(ui.buildPane.empty());
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(g_Report.expectedMessageId, msg::NULL_CATCH);
}

TEST_F(ReportTest, WarningDoesNotCatch)
{
    // The id matches the warning, yet the warning is still posted and the expectation stays armed
    // for a later error.
    g_Report.expectedMessageId = msg::Over_Range;
    AsmWarning(msg::Over_Range);
    EXPECT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(g_Report.expectedMessageId, msg::Over_Range);
}

TEST_F(ReportTest, ReportfFormatsArgumentsByFlags)
{
    g_Report.reportPos = {};
    // kReportHere copies the reader position into reportPos, which is why the line goes from 0 to
    // 42. kReportInvalid clears the output flag.
    AsmReportf(kReportHere | kReportInvalid, msg::Over_Def_Range, 0x10, 0x3F);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Report.reportPos.line, 42u);
    ASSERT_EQ(PaneLines().size(), 1u);
    EXPECT_EQ(PaneLines()[0], "/src/proj/inc/DEFS.INC(42): The value must limit 0x10 - 0x3F !!!");
}

TEST_F(ReportTest, ReportfFlagZeroIsAWarningAtTheReportPosition)
{
    // The fields are line, then file index, so {3, 0} prints as MAIN.ASM(3) although the reader is
    // in DEFS.INC.
    g_Report.reportPos = {3, 0};
    AsmReportf(kReportWarning, msg::SymName_Redef, "LOOP");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(g_ReportCounts.warningCount, 1);
    EXPECT_EQ(CloseErrFile(), "MAIN.ASM(3) : warning : The Symbol 'LOOP' has been defined !!!\n");
}

// A warning about the whole program has no position: it is written as an error without one is, with no file name
// and no line 0.
TEST_F(ReportTest, ReportfWarningWithAnEmptyPositionNamesNoLine)
{
    g_Report.reportPos = {};
    AsmReportf(kReportWarning, msg::Msg_LossIntr);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(g_ReportCounts.warningCount, 1);
    EXPECT_EQ(CloseErrFile(), "warning : No find interrupt-routine at ORG 8\n");
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].file, "");
    EXPECT_EQ(PaneLines()[0], "No find interrupt-routine at ORG 8");
}

TEST_F(ReportTest, ReportWithDeclarationNamesTheDeclarationAfterTheMessage)
{
    // The arguments after the message are the declaration's line and file index, the name, and the
    // parameter number. The call ends by jumping to the recovery point, so it has to run inside
    // AsmWithRecovery.
    int result = AsmWithRecovery([] { AsmReportWithDeclaration(msg::Param_TypeDiff, 7, 0, "DELAY", 2); });
    EXPECT_EQ(result, msg::Error_Return);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(PaneLines(),
              (std::vector<std::string>{
                  "/src/proj/inc/DEFS.INC(42): second ASM linkage of overloaded function not allowed : parameter 2",
                  "/src/proj/MAIN.ASM(7):          see declaration of 'DELAY'"}));

    // Without a declaration position only the message; a caught message writes nothing, and the build fails all
    // the same.
    ui.buildPane.clear();
    result = AsmWithRecovery([] { AsmReportWithDeclaration(msg::Param_Redef_Def, 0, 0, "DELAY", 3); });
    EXPECT_EQ(result, msg::Error_Return);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"redefinition of default parameter : parameter 3"});
    ui.buildPane.clear();
    // The earlier reports already cleared this flag. Without setting it back to 1, the check below
    // would pass even if the caught report left it alone.
    g_Report.asmOutputValid = 1;
    g_Report.expectedMessageId = msg::Param_Redef_Def;
    result = AsmWithRecovery([] { AsmReportWithDeclaration(msg::Param_Redef_Def, 7, 0, "DELAY", 3); });
    EXPECT_EQ(result, msg::Error_Return);
    EXPECT_TRUE(PaneTexts().empty());
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Report.expectedMessageId, msg::NULL_CATCH);
}

// Which reporters abandon the statement, stop the assembly, and clear the output.
struct ReporterCase {
    const char* name;
    void (*report)(int);
    // True when the reporter jumps to the recovery point instead of returning to its caller.
    bool abandons;
    // True when asmStopped gets set. This is independent of abandoning: ErrorStop stops the
    // assembly but still returns, while ErrorAbort jumps without stopping it.
    bool stops;
    bool clearsValid;
};

class ReporterEffects : public ReportTest, public ::testing::WithParamInterface<ReporterCase> {};

TEST_P(ReporterEffects, EndTheStatementAsDocumented)
{
    const ReporterCase& c = GetParam();
    bool reachedEnd = false;
    // The flag set after the report tells whether the reporter returned, and a non-zero result
    // tells that it jumped. Both must agree with the table row.
    int result = AsmWithRecovery([&] {
        c.report(msg::Syntax_Error);
        reachedEnd = true;
    });
    EXPECT_EQ(reachedEnd, !c.abandons);
    EXPECT_EQ(result != 0, c.abandons);
    EXPECT_EQ(g_Report.asmStopped != 0, c.stops);
    EXPECT_EQ(g_Report.asmOutputValid == 0, c.clearsValid);
    // Depth -1 means no recovery point is left, so the point is removed whether the statement
    // finished or was abandoned.
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
    EXPECT_EQ(ui.buildPane.size(), 1u);
}

// The last argument turns the row's name into the test name suffix, so names must be unique and
// use characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Reporters, ReporterEffects,
    ::testing::Values(ReporterCase{"Error", AsmError, false, false, true},
                      ReporterCase{"ErrorAbort", AsmErrorAbort, true, false, true},
                      ReporterCase{"ErrorStop", AsmErrorStop, false, true, true},
                      ReporterCase{"Fatal", AsmFatal, true, true, true},
                      ReporterCase{"ErrorSkipLine", AsmErrorSkipLine, false, false, true},
                      ReporterCase{"KeepPosition", AsmReportKeepPosition, false, false, true},
                      ReporterCase{"SkipStatement", AsmErrorSkipStatement, true, false, true},
                      ReporterCase{"Recover", AsmErrorRecover, true, false, true},
                      ReporterCase{"Warning", AsmWarning, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportTest, SkipStatementJumpsWithTheMessageId)
{
    // For the same message, skipping the statement returns the message id to the recovery point,
    // while aborting returns the general Error_Return.
    int result = AsmWithRecovery([] { AsmErrorSkipStatement(msg::Need_Value); });
    EXPECT_EQ(result, msg::Need_Value);
    result = AsmWithRecovery([] { AsmErrorAbort(msg::Need_Value); });
    EXPECT_EQ(result, msg::Error_Return);
}

TEST_F(ReportTest, AbandonWithoutRecoveryPointStopsInsteadOfThrowing)
{
    ASSERT_EQ(g_Report.errorJmpStack.depth, -1);
    // With no recovery point to jump to, the call returns here and asmStopped is set instead.
    AsmErrorAbort(msg::Syntax_Error);
    EXPECT_EQ(g_Report.asmStopped, 1);
}

TEST_F(ReportTest, RecoveryPointsBeyondTheStackAreRefusedWithOverStack)
{
    int deepest = -1;
    int innerResult = 0;
    // The recursion has no end of its own. It stops because AsmWithRecovery refuses a new point
    // once the stack is full. A std::function is used so that the lambda can call itself by name.
    std::function<void(int)> nest = [&](int level) {
        deepest = std::max(deepest, g_Report.errorJmpStack.depth);
        innerResult = AsmWithRecovery([&] { nest(level + 1); });
    };
    int result = AsmWithRecovery([&] { nest(1); });
    // Depth is an index, so a full stack of kErrorJmpStackSize points has its top at one less.
    EXPECT_EQ(deepest, kErrorJmpStackSize - 1);
    EXPECT_EQ(g_Report.errorJmpStack.depth, -1);
    EXPECT_NE(result, -1);
    (void)innerResult;
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_FALSE(ui.buildPane.empty());
    EXPECT_EQ(ui.buildPane.back().text, "Over Stack, Please check your program for loop-include !!!");
}

TEST_F(ReportTest, ErrorTextOrStopOutsideRecoveryPostsWithoutPosition)
{
    g_Report.reportPos = {5, 0};
    // The two outputs differ here: the pane entry has no file, while the message file still uses
    // reportPos and prints MAIN.ASM(5).
    AsmErrorTextOrStop("cannot open");
    EXPECT_EQ(g_Report.asmStopped, 1);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].file, "");
    EXPECT_EQ(CloseErrFile(), "MAIN.ASM(5) : error : cannot open\n");
}

TEST_F(ReportTest, OutputPrintfAndErrorf)
{
    AsmOutputPrintf("Compile %s ...", "MAIN.ASM");
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    // Both calls write plain lines without a position or severity word, but this one also counts
    // as an error and clears asmOutputValid.
    AsmOutputErrorf("Cannot open the file %s", "X.LST");
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_ReportCounts.errorCount, 1);
    EXPECT_EQ(CloseErrFile(), "Compile MAIN.ASM ...\nCannot open the file X.LST\n");
}

TEST_F(ReportTest, SeverityWordsInMessageFile)
{
    struct Case {
        int severity;
        // 7 stands for a value outside 0 to 2, which must produce "undef" rather than fail.
        const char* word;
    } cases[] = {{2, "error"}, {1, "warning"}, {0, "message"}, {7, "undef"}};
    for (const auto& c : cases)
        AsmWriteErrFileLine(9, 0, "t", c.severity);
    EXPECT_EQ(CloseErrFile(), "MAIN.ASM(9) : error : t\nMAIN.ASM(9) : warning : t\nMAIN.ASM(9) : message : t\n"
                              "MAIN.ASM(9) : undef : t\n");
}

}  // namespace
