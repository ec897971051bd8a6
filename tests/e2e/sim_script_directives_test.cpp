// `k7asm /a` on the directives that script the simulator: the command marker of .DBG_CMD (two words for BREAK),
// and the debug-output blocks of .MONITOR, .LOG, .MONITOR_XY and .SAVE_TO_DATA: the marker, a jump over the
// operand words, then the operand words (data addresses); .PRINTF's one marker word; the assembly-time log of
// .ASM_CMD and .ASM_PRINTF beside the source; and .EXEC, whose command runs while the source is assembled.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/words_fixture.h"
#include "support/param_names.h"
#include "support/program_runner.h"

namespace {

constexpr uint16_t kRet = 0x0E00;

class SimScriptWords : public WordsFixture {};

TEST_P(SimScriptWords, AssembleToTheseWords)
{
    ExpectTheCaseWords();
}

INSTANTIATE_TEST_SUITE_P(
    Markers, SimScriptWords,
    ::testing::Values(
        WordsCase{"BreakTakesTwoWords", "        .DBG_CMD BREAK\n        RET\n", {0x001F, 0x0000, kRet}},
        WordsCase{"OtherCommandsOneWord", "        .DBG_CMD rst_run\n        .DBG_CMD LOG_DATE\n        RET\n",
                  {0x001F, 0x001F, kRet}},
        WordsCase{"MonitorJumpsOverItsOperands", "        .MONITOR 0x20, 0x21\n        RET\n",
                  {0x0011, 0x8004, 0x0020, 0x0021, kRet}},
        WordsCase{"LogKeepsTheLow16Bits", "        RET\n        .LOG 0x10040\n", {kRet, 0x0012, 0x8004, 0x0040}},
        WordsCase{"MonitorXy", "        .MONITOR_XY 1, 2\n", {0x0013, 0x8004, 1, 2}},
        WordsCase{"SaveToDataHasNoOperands", "        .SAVE_TO_DATA\n        RET\n", {0x0014, 0x8002, kRet}},
        WordsCase{"PrintfOneWord", "        .PRINTF(\"%X %X\", A, 0x20)\n        RET\n", {0x001F, kRet}}),
    CaseNamed());

class SimScriptErrors : public SharedProgramFolderTest, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(SimScriptErrors, FailTheBuild)
{
    WriteFileBytes(Work("W.ASM"), std::string("        CHIP    QL3P7077\n") + GetParam().body);
    const ProgramRun run = Run({"/a", "W.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_NE(run.exitCode, 0) << ReadFileBytes(Work("W.ERR"));
}

INSTANTIATE_TEST_SUITE_P(
    Bad, SimScriptErrors,
    ::testing::Values(WordsCase{"UnknownCommand", "        .DBG_CMD STOPIT\n", {}},
                      WordsCase{"NoCommand", "        .DBG_CMD\n", {}},
                      WordsCase{"OperandsNeedCommas", "        .MONITOR 1 2\n", {}},
                      WordsCase{"OutsideCode", ".DATA\n        .MONITOR 1\n", {}},
                      WordsCase{"PrintfCountsDisagree", "        .PRINTF(\"%X\", A, 1)\n", {}},
                      WordsCase{"AsmPrintfOfANumber", "        .ASM_PRINTF(\"%X\", 1)\n", {}}),
    CaseNamed());

class AssemblyTimeCommands : public ProgramFolderTest {};

TEST_F(AssemblyTimeCommands, LogAndCommandBesideTheSource)
{
    WriteFileBytes(Work("W.LOG"), "before:");
    WriteFileBytes(Work("W.ASM"), "        CHIP    QL3P7077\n"
                                  "        JMP     main\n"
                                  "        ORG     0x10\n"
                                  "main:   .ASM_PRINTF(\"main=%04X\", main)\n"
                                  "        .EXEC   touch EXEC_RAN.TXT\n"
                                  "        RET\n");
    const ProgramRun run = program.Run({"/a", "W.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << ReadFileBytes(Work("W.ERR"));
    EXPECT_EQ(ReadFileBytes(Work("W.LOG")), "before:main=0010");
    EXPECT_TRUE(std::filesystem::exists(Work("EXEC_RAN.TXT")));
}

}  // namespace
