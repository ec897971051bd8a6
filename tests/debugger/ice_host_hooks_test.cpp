// The emulator link's reach upwards, as the start-up wiring fills it: its failure reporter ends the debug session,
// its build check marks the build as not done, it reads and writes the target's A and PC, and a stop that asks for a
// reset clears the session's ready flag.
#include <gtest/gtest.h>

#include <string>

#include "builder/build_globals.h"
#include "debugger/core_install.h"
#include "debugger/target_session.h"
#include "ice/board/ice_ev_identify.h"
#include "debugger/debugger_ice_host.h"
#include "ice/base/ice_report.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "sim/sim_state.h"
#include "support/test_files.h"

TEST(DebuggerIceHostTest, TheLinkReachesTheSessionTheBuildAndTheTarget)
{
    CoreInstall();
    ASSERT_EQ(IceCurrentHost(), &DbgIceHost());
    IceHost& host = *IceCurrentHost();
    std::vector<std::string> texts;
    const MessageBoxHandler saved = SetMessageBoxHandler([&texts](const std::string& text, const std::string&,
                                                                  unsigned type) {
        texts.push_back(text);
        return MessageBoxDefaultAnswer(type);
    });
    const std::string savedIni = g_IdeIniPath;
    g_IdeIniPath = MakeTempDir() + "/K7ASM.INI";

    g_DebugSessionOpen = 1;
    g_IceAttached = 1;
    g_StopRequest = 0;
    IceReportError("CPU can't spool !!!", kMbIconQuestion);
    EXPECT_EQ(g_DebugSessionOpen.load(), 0);
    EXPECT_EQ(g_IceAttached.load(), 0);
    EXPECT_EQ(g_StopRequest.load(), 1);

    g_LastBuildOk = 1;
    g_IceEv.oldBoardBuild = 0;
    EXPECT_EQ(IceEvCheckBuildVersion(0), 0);
    EXPECT_EQ(g_LastBuildOk, 0);

    host.SetAccumulator(0x5A);
    host.SetPc(0x123);
    EXPECT_EQ(g_SimCpu.a, 0x5Au);
    EXPECT_EQ(g_SimCpu.pc, 0x123u);
    EXPECT_EQ(host.Pc(), 0x123);
    EXPECT_EQ(texts.size(), 2u);

    // A stop that asks for a reset clears the session's ready flag: the next Step or Go resets first.
    g_TargetReady = 1;
    host.SetTargetReady(false);
    EXPECT_EQ(g_TargetReady.load(), 0);
    host.SetTargetReady(true);
    EXPECT_EQ(g_TargetReady.load(), 1);

    g_StopRequest = 0;
    g_IceEv.oldBoardBuild = 0;
    g_SimCpu.pc = 0;
    g_SimCpu.a = 0;
    g_IdeIniPath = savedIni;
    SetMessageBoxHandler(saved);
}
