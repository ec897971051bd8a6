// The commands queued by .DBG_CMD, run when the simulator executes their marker word: BREAK stops on the word
// behind the marker, the scripted runs stop on the marker itself and start the debugger's sequence, only the
// first command queued at an address runs, and a marker without a command is a plain word. The run-log commands:
// LOG_CREATE empties the named log at its first opening only, LOG_APPEND appends, LOG_DATE stamps it, and .PRINTF
// prints the accumulator, RAM cells and constants into the log and the Log pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/directives/sim_script_directives.h"
#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/sim_command_runner.h"
#include "platform/ide_services.h"
#include "platform/run_state.h"
#include "sim/sim_debug_output.h"
#include "support/param_names.h"
#include "support/test_files.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

namespace {

std::vector<int> g_scripted;

class SimCommandRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedList_ = g_SimCommandList;
        savedCpu_ = g_SimCpu;
        savedControl_ = g_SimRunControl;
        savedScripted_ = g_DbgStartScriptedRun;
        g_DbgStartScriptedRun = [](int code) { g_scripted.push_back(code); };
        g_scripted.clear();
        g_StopRequest = 0;
        *ImgGetCodeWordPtr(kMarker) = 0x001F;
        *ImgGetCodeWordPtr(kMarker + 1) = 0x0000;
    }
    void TearDown() override
    {
        *ImgGetCodeWordPtr(kMarker) = 0;
        g_SimCommandList = savedList_;
        g_SimCpu = savedCpu_;
        g_SimRunControl = savedControl_;
        g_DbgStartScriptedRun = savedScripted_;
        g_StopRequest = 0;
    }

    static void Queue(uint32_t code) { g_SimCommandList.push_back(SimCommandEntry{kMarker, code, {}}); }
    static void ExecuteMarker()
    {
        g_SimCpu.pc = kMarker;
        EXPECT_EQ(SimDoDebugNop(), 0);
    }

    static constexpr uint32_t kMarker = 0x100;
    std::vector<SimCommandEntry> savedList_;
    SimCpuState savedCpu_;
    SimRunControl savedControl_;
    void (*savedScripted_)(int) = nullptr;
};

TEST_F(SimCommandRunnerTest, BreakStopsOnTheWordBehindTheMarker)
{
    Queue(kSimCmdBreak);
    Queue(kSimCmdAsmRun);  // a second command at the same address never runs
    ExecuteMarker();
    EXPECT_EQ(g_SimCpu.pc, kMarker + 1);
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_EQ(g_SimRunControl.breakpointResult, 1);
    EXPECT_TRUE(g_scripted.empty());
}

TEST_F(SimCommandRunnerTest, ScriptedRunsStopOnTheMarker)
{
    for (uint32_t code : {kSimCmdAsmRun, kSimCmdRstRun, kSimCmdQuitAsm}) {
        SCOPED_TRACE(code);
        g_SimCommandList.clear();
        g_scripted.clear();
        g_StopRequest = 0;
        Queue(code);
        ExecuteMarker();
        EXPECT_EQ(g_SimCpu.pc, kMarker);
        EXPECT_EQ(g_StopRequest.load(), 1);
        EXPECT_EQ(g_scripted, std::vector<int>{static_cast<int>(code)});
    }
}

TEST_F(SimCommandRunnerTest, MarkerWithoutCommandIsAPlainWord)
{
    g_SimCommandList.push_back(SimCommandEntry{kMarker + 5, kSimCmdBreak, {}});
    ExecuteMarker();
    EXPECT_EQ(g_SimCpu.pc, kMarker + 1);
    EXPECT_EQ(g_StopRequest.load(), 0);
}

// The Log pane of the headless services, with the calls that only bring it to the front counted.
class LogPaneUi : public HeadlessIdeUi {
public:
    void LogPaneWrite(const char* text) override
    {
        if (!text)
            ++selections;
        HeadlessIdeUi::LogPaneWrite(text);
    }
    int selections = 0;
};

class SimRunLogTest : public SimCommandRunnerTest {
protected:
    void SetUp() override
    {
        SimCommandRunnerTest::SetUp();
        SetIdeUiServices(&ui);
        dir = MakeTempDir();
        savedName_ = g_SimRunLogName;
        savedMode_ = g_SimRunLogMode;
        g_SimRunLogName = dir + "/T.LOG";
        g_SimRunLogMode = "at";
        SimCloseDebugOutput();
        savedRamSize_ = ChipAttributes::RamSize;
        ChipAttributes::RamSize = 0x100;
    }
    void TearDown() override
    {
        SimCloseDebugOutput();
        ChipAttributes::RamSize = savedRamSize_;
        std::filesystem::remove_all(dir);
        SetIdeUiServices(nullptr);
        g_SimRunLogName = savedName_;
        g_SimRunLogMode = savedMode_;
        SimCommandRunnerTest::TearDown();
    }
    // Runs the commands in turn, each alone at the marker.
    void RunEach(const std::vector<SimCommandEntry>& commands)
    {
        for (const SimCommandEntry& c : commands) {
            g_SimCommandList.assign(1, c);
            g_SimCommandList[0].address = kMarker;
            ExecuteMarker();
            EXPECT_EQ(g_SimCpu.pc, kMarker + 1) << "a log command does not stop the run";
        }
        SimCloseDebugOutput();
    }
    static SimCommandEntry Printf(const char* format, const char* values, const char* kinds)
    {
        return SimCommandEntry{kMarker, kSimCmdPrintf, {format, values, kinds}};
    }
    std::string File(const char* name) const { return ReadFileBytes(dir + "/" + name); }

    std::string dir;
    LogPaneUi ui;
    std::string savedName_, savedMode_;
    uint32_t savedRamSize_ = 0;
};

struct RunLogCase {
    const char* name;
    const char* before;  // N.LOG before the commands
    uint32_t code;       // LOG_CREATE or LOG_APPEND
    const char* after;
};

class SimRunLogModeTest : public SimRunLogTest, public ::testing::WithParamInterface<RunLogCase> {};

TEST_P(SimRunLogModeTest, NamedLogKeepsEveryLineOfTheRun)
{
    const RunLogCase& c = GetParam();
    WriteFileBytes(dir + "/N.LOG", c.before);
    WriteFileBytes(dir + "/T.LOG", "target");
    const std::string named = dir + "/N.LOG";
    RunEach({SimCommandEntry{kMarker, c.code, {named, "", ""}}, Printf("one", "", ""), Printf("two", "", ""),
             Printf("three", "", "")});
    EXPECT_EQ(File("N.LOG"), c.after);
    EXPECT_EQ(File("T.LOG"), "target");
    EXPECT_EQ(g_SimRunLogName, named);
    EXPECT_EQ(g_SimRunLogMode, "at");
    EXPECT_EQ(ui.logPane, (std::vector<std::string>{"one\n", "two\n", "three\n"}));
    // The pane is brought to the front each time the log was not open: here only before the first line.
    EXPECT_EQ(ui.selections, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, SimRunLogModeTest,
                         ::testing::Values(RunLogCase{"CreateEmptiesOnce", "old", kSimCmdLogCreate, "onetwothree"},
                                           RunLogCase{"AppendKeeps", "old", kSimCmdLogAppend, "oldonetwothree"}),
                         CaseNamed());

TEST_F(SimRunLogTest, PrintfTakesTheAccumulatorRamAndConstants)
{
    g_SimCpu.a = 0x3C;
    g_SimRam[0x20] = 0x5A;
    g_SimRam[0x21] = 0x07;
    RunEach({Printf("A=%02X M=%X L=%04X d=%d", "0,20,123,21,", "0,2,1,2,")});
    EXPECT_EQ(File("T.LOG"), "A=3C M=5A L=0123 d=7");
    EXPECT_EQ(ui.logPane, std::vector<std::string>{"A=3C M=5A L=0123 d=7\n"});
}

TEST_F(SimRunLogTest, PrintfOfAListItDoesNotKnowPrintsZeros)
{
    // A module file can carry any text: a list that the assembler did not write, or a format with more
    // conversions than values, never reads past the ten values.
    RunEach({Printf("%X %X %X|%X%X%X%X%X%X%X%X%X%X%X", "1,zz,", "1,1,"), Printf("%s%d", "", "")});
    EXPECT_EQ(File("T.LOG"), "1 0 0|00000000000%s0");
}

TEST_F(SimRunLogTest, DateStampsTheLog)
{
    RunEach({SimCommandEntry{kMarker, kSimCmdLogDate, {}}, SimCommandEntry{kMarker, kSimCmdLogDate, {}}});
    const std::string stamp = "\n\n\t[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n\n";
    EXPECT_TRUE(std::regex_match(File("T.LOG"), std::regex(stamp + stamp))) << File("T.LOG");
    EXPECT_TRUE(ui.logPane.empty());
}

TEST_F(SimRunLogTest, DebugOutputWritesIntoTheOpenRunLog)
{
    // .LOG's dump goes into the log that a command opened, not into the target's.
    WriteFileBytes(dir + "/N.LOG", "");
    g_SimCommandList.assign({SimCommandEntry{kMarker, kSimCmdLogAppend, {dir + "/N.LOG", "", ""}}});
    ExecuteMarker();
    g_SimCommandList.assign({Printf("p", "", "")});
    ExecuteMarker();
    ASSERT_NE(g_SimRunLogFile, nullptr);
    *ImgGetCodeWordPtr(kMarker + 2) = 0x0040;
    g_SimRam[0x40] = 0x99;
    SimDebugOutput(3, kMarker + 2, kMarker + 3);
    SimCloseDebugOutput();
    EXPECT_EQ(File("N.LOG"), "p\n\nIP:00100   99");
    *ImgGetCodeWordPtr(kMarker + 2) = 0;
}

TEST_F(SimRunLogTest, LogStaysOpenUntilItsNameChanges)
{
    // Each line is on disk when it has been written, and the next line goes into the same open file: moved away
    // between two lines, the file takes the second line where it now is, and nothing is made under the old name.
    // A new name opens that file instead.
    const std::string named = dir + "/N.LOG";
    g_SimCommandList.assign({SimCommandEntry{kMarker, kSimCmdLogCreate, {named, "", ""}}});
    ExecuteMarker();
    g_SimCommandList.assign({Printf("one", "", "")});
    ExecuteMarker();
    EXPECT_EQ(File("N.LOG"), "one");
    std::filesystem::rename(named, dir + "/M.LOG");
    g_SimCommandList.assign({SimCommandEntry{kMarker, kSimCmdLogDate, {}}});
    ExecuteMarker();
    g_SimCommandList.assign({Printf("two", "", "")});
    ExecuteMarker();
    EXPECT_TRUE(File("M.LOG").starts_with("one\n\n\t")) << File("M.LOG");
    EXPECT_TRUE(File("M.LOG").ends_with("\ntwo")) << File("M.LOG");
    EXPECT_FALSE(std::filesystem::exists(named));
    g_SimCommandList.assign({SimCommandEntry{kMarker, kSimCmdLogAppend, {dir + "/O.LOG", "", ""}}});
    ExecuteMarker();
    g_SimCommandList.assign({Printf("three", "", "")});
    ExecuteMarker();
    EXPECT_EQ(File("O.LOG"), "three");
    EXPECT_TRUE(File("M.LOG").ends_with("\ntwo"));
    // The pane is brought to the front only when no log was open.
    EXPECT_EQ(ui.selections, 1);
    SimCloseDebugOutput();
}

TEST_F(SimRunLogTest, LogThatCannotBeOpenedOnlyReachesThePane)
{
    g_SimRunLogName = dir + "/NO_FOLDER/X.LOG";
    RunEach({Printf("x", "", "")});
    EXPECT_EQ(ui.logPane, std::vector<std::string>{"x\n"});
    EXPECT_EQ(g_SimRunLogFile, nullptr);
}

}  // namespace
