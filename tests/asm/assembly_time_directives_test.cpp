// The directives that act while assembling: .ASM_CMD names, empties or stamps the assembly-time log, .ASM_PRINTF
// writes the addresses of code labels into it (the target's NAME.LOG when no log was named), and .EXEC hands its
// command line to the command interpreter. The statements they refuse, with their messages.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "asm/directives/assembly_time_directives.h"
#include "asm/front/keyword_tables.h"
#include "asm/directives/sim_script_directives.h"
#include "asm/base/symbols.h"
#include "platform/paths.h"
#include "source_pass_fixture.h"
#include "support/param_names.h"

namespace {

// Collects the command lines that .EXEC hands over, in order. It sits at namespace scope because
// the runner is a plain function pointer, so the lambda in SetUp cannot capture the fixture.
std::vector<std::string> g_commands;

// Assembles a source text in the temporary folder, after which a test reads back the logs, the
// pane texts and g_commands. The target path and the command runner are globals, so SetUp saves
// them and TearDown puts them back.
class AssemblyTimeDirectivesTest : public SourcePassFixture {
protected:
    void SetUp() override
    {
        SourcePassFixture::SetUp();
        AsmInstallDirectiveTables();
        savedTarget_ = g_AsmRequest.targetPath;
        savedRunner_ = g_AsmRunCommandLine;
        // The log used when none was named takes its name from the target, so here it is MAIN.LOG
        // in the temporary folder, where Log() finds it.
        g_AsmRequest.targetPath = tempDir + "/MAIN.ASM";
        g_AsmRunCommandLine = [](const char* line) {
            g_commands.emplace_back(line);
            return 0;
        };
        g_commands.clear();
        // The open log is global state: one still open from earlier would take this test's text.
        AsmCloseCmdLog();
        // Two code labels, which .ASM_PRINTF accepts, and the plain value V, which it must refuse.
        Define("L1", kSymCodeLabel, 0x0123);
        Define("L2", kSymCodeLabel, 0x0ABC);
        Define("V", kSymEqu, 5);
    }
    void TearDown() override
    {
        AsmCloseCmdLog();
        g_AsmRequest.targetPath = savedTarget_;
        g_AsmRunCommandLine = savedRunner_;
        g_SimCommandList.clear();
        g_SimScript = SimScriptState{};
        SourcePassFixture::TearDown();
    }
    void Assemble(const std::string& text)
    {
        const std::string path = Write("MAIN.ASM", text);
        AsmAssembleFile(path.c_str(), kPassSource);
        // Closing the log puts all its text into the file before a test reads it with Log().
        AsmCloseCmdLog();
    }
    std::string Log(const char* name) { return ReadFileBytes(tempDir + "/" + name); }

    std::string savedTarget_;
    int (*savedRunner_)(const char*) = nullptr;
};

const std::string kSyntax = "Syntax error happen !!!";

// One source and the content of both logs around it. OUT.LOG starts as `before` and MAIN.LOG as
// "main:", so text added to a log, a log emptied and a log left alone all look different.
struct LogCase {
    const char* name;
    const char* before;  // OUT.LOG before the assembly
    const char* source;
    const char* out;      // OUT.LOG afterwards
    const char* mainLog;  // MAIN.LOG afterwards (the target's log)
};

class AsmLogTest : public AssemblyTimeDirectivesTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(AsmLogTest, WritesTheLog)
{
    const LogCase& c = GetParam();
    Write("OUT.LOG", c.before);
    Write("MAIN.LOG", "main:");
    Assemble(c.source);
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(Log("OUT.LOG"), c.out);
    EXPECT_EQ(Log("MAIN.LOG"), c.mainLog);
}

// The addresses show the formats at work: 0x0123 prints as 0123 with %04X and 291 with %d, 0x0ABC
// as abc with %x and 2748 with %d. In the last case "a" goes to the target's log, then LOG_APPEND
// switches files and "b" lands behind "old".
INSTANTIATE_TEST_SUITE_P(
    Statements, AsmLogTest,
    ::testing::Values(
        LogCase{"CreateEmptiesTheLog", "old", "        .ASM_CMD LOG_CREATE OUT.LOG\n"
                                              "        .ASM_PRINTF(\"L1=%04X \", L1)\n"
                                              "        .ASM_PRINTF(\"L2=%x\", L2)\n",
                "L1=0123 L2=abc", "main:"},
        LogCase{"AppendKeepsTheLog", "old", "        .asm_cmd log_append OUT.LOG\n"
                                            "        .ASM_PRINTF(\"[%d,%d]\", L1, L2)\n",
                "old[291,2748]", "main:"},
        LogCase{"WithoutANameTheTargetsLog", "old", "        .ASM_PRINTF(\"%X\", L2)\n        .ASM_PRINTF(\"-\")\n",
                "old", "main:ABC-"},
        LogCase{"ANewLogClosesTheOldOne", "old", "        .ASM_PRINTF(\"a\")\n        .ASM_CMD LOG_APPEND OUT.LOG\n"
                                                 "        .ASM_PRINTF(\"b\")\n",
                "oldb", "main:a"}),
    CaseNamed());

// No log is named and MAIN.LOG does not exist yet, so the first LOG_DATE has to create the
// target's log and the second has to add to it.
TEST_F(AssemblyTimeDirectivesTest, DateStampsTheTargetsLog)
{
    Assemble("        .ASM_CMD LOG_DATE\n        .ASM_CMD LOG_DATE\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    // Each stamp: two line ends, a tab and the 24-character date and time, then two line ends (the date's own
    // and the format's).
    const std::string stamp = "\n\n\t[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n";
    // regex_match must cover the whole file, so a missing stamp or one extra character fails. The
    // day may start with a blank, as in "Jan  5".
    EXPECT_TRUE(std::regex_match(Log("MAIN.LOG"), std::regex(stamp + stamp))) << Log("MAIN.LOG");
}

struct RefusedCase {
    const char* name;
    const char* source;
    std::vector<std::string> messages;
};

class AsmRefusedTest : public AssemblyTimeDirectivesTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AsmRefusedTest, ReportsTheStatement)
{
    // The old text lets LOG_APPEND succeed in the .ASM_PRINTF cases and shows afterwards that the
    // refused statement added nothing.
    Write("OUT.LOG", "old");
    Assemble(GetParam().source);
    EXPECT_EQ(PaneTexts(), GetParam().messages);
    EXPECT_EQ(Log("OUT.LOG"), "old") << "a refused statement writes nothing";
    EXPECT_TRUE(g_commands.empty());
}

// Each case breaks one rule. With eleven labels there are also eleven conversions, so the counts
// agree and only the number of labels can be the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(
    Statements, AsmRefusedTest,
    ::testing::Values(
        RefusedCase{"UnknownCommand", "        .ASM_CMD BREAK_IT OUT.LOG\n", {kSyntax}},
        RefusedCase{"RunCommandsAreNotLogCommands", "        .ASM_CMD BREAK\n", {kSyntax}},
        RefusedCase{"NoCommand", "        .ASM_CMD\n", {kSyntax}},
        RefusedCase{"NoFileName", "        .ASM_CMD LOG_APPEND\n", {kSyntax}},
        RefusedCase{"PrintfOfANumber", "        .ASM_CMD LOG_APPEND OUT.LOG\n        .ASM_PRINTF(\"%X\", 5)\n",
                    {kSyntax}},
        RefusedCase{"PrintfOfAValueSymbol", "        .ASM_CMD LOG_APPEND OUT.LOG\n        .ASM_PRINTF(\"%X\", V)\n",
                    {kSyntax}},
        RefusedCase{"PrintfCountsDisagree", "        .ASM_CMD LOG_APPEND OUT.LOG\n"
                                            "        .ASM_PRINTF(\"%X %X\", L1)\n",
                    {kSyntax}},
        RefusedCase{"PrintfElevenLabels", "        .ASM_CMD LOG_APPEND OUT.LOG\n"
                                          "        .ASM_PRINTF(\"%X%X%X%X%X%X%X%X%X%X%X\", L1, L1, L1, L1, L1, L1, "
                                          "L1, L1, L1, L1, L1)\n",
                    {kSyntax}},
        RefusedCase{"ExecWithoutCommand", "        .EXEC\n", {"File name format error, stop compile !!!"}},
        RefusedCase{"ExecWithAComma", "        .EXEC tool a, b\n", {"Not need char here !!!"}}),
    CaseNamed());

TEST_F(AssemblyTimeDirectivesTest, LogThatCannotBeOpenedIsAnError)
{
    Assemble("        .ASM_CMD LOG_CREATE NO_SUCH_FOLDER/OUT.LOG\n");
    // An assertion rather than an expectation, because the next line indexes the first text. The
    // message shows that the log name was taken relative to the target's folder.
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_EQ(PaneTexts()[0], "Can't open the log file " + tempDir + "/NO_SUCH_FOLDER/OUT.LOG");
}

TEST_F(AssemblyTimeDirectivesTest, ExecRunsItsCommandLine)
{
    // `$:` stands for the program folder. The command line reaches the runner with the two blanks
    // between the words reduced to one and the comment cut off.
    AppSetProgramFolder(tempDir + "/prog/");
    Assemble("        .EXEC $:tool.sh one  two ; a comment\n        .EXEC echo\n");
    // The fixture does not restore the program folder, so the test empties it itself.
    AppSetProgramFolder("");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_commands, (std::vector<std::string>{tempDir + "/prog/tool.sh one two", "echo"}));
}

TEST_F(AssemblyTimeDirectivesTest, ExecWithoutInterpreterIsRefused)
{
    // A null runner means that there is no interpreter; the statement must then report it instead
    // of calling through the pointer. TearDown restores the saved runner.
    g_AsmRunCommandLine = nullptr;
    Assemble("        .EXEC echo\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"No command interpreter to run .EXEC"});
}

}  // namespace
