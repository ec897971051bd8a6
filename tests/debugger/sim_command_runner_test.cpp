// The commands queued by .DBG_CMD, run when the simulator executes their marker word: BREAK stops on the word
// behind the marker, the scripted runs stop on the marker itself and start the debugger's sequence, only the
// first command queued at an address runs, and a marker without a command is a plain word.
#include <gtest/gtest.h>

#include <vector>

#include "asm/asm_globals.h"
#include "asm/sim_script_directives.h"
#include "chip/program_image.h"
#include "debugger/sim_command_runner.h"
#include "platform/run_state.h"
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

}  // namespace
