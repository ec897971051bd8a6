// What a run on the E.V. board reaches of the debugger and the simulator once the start-up wiring filled the link's
// interface: the previous PC, the run errors, the cycle counter and rate, the source position Run to Cursor runs
// to, the PC line shown in the main window (and whether it is minimised), the breakpoint test, the emulator's run
// to a source line.
#include <gtest/gtest.h>

#include <vector>

#include "chip/program_image.h"
#include "debugger/core_install.h"
#include "debugger/debugger_ice_host.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_run.h"
#include "platform/notify.h"
#include "sim/sim_host.h"
#include "sim/sim_pacing.h"
#include "sim/sim_state.h"

TEST(IceRunHooksTest, TheRunOnTheBoardReachesTheDebuggerAndTheSimulator)
{
    CoreInstall();
    ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
    ASSERT_EQ(IceCurrentHost(), &DbgIceHost());
    IceHost& h = *IceCurrentHost();
    const SimCpuState savedCpu = g_SimCpu;
    const SimRunControl savedControl = g_SimRunControl;

    h.SetPreviousPc(0x234);
    EXPECT_EQ(g_SimCpu.previousPc, 0x234u);
    g_SimRunControl.stopReason = 0;
    h.AddRunErrors(0x10001);
    EXPECT_EQ(g_SimRunControl.stopReason, 0x10001);
    h.SetCycles(1000, 250);
    EXPECT_EQ(g_SimCpu.cycleCount, 1000u);
    EXPECT_EQ(g_SimMeasuredRate.load(), 250);
    h.SetCycles(0xFFFFFFFFu, 0xFFFFFFF0u);  // a rate past what the window shows is capped
    EXPECT_EQ(g_SimMeasuredRate.load(), kSimMeasuredRateCap);
    EXPECT_EQ(h.CursorPosition(), &g_PcSourcePos);

    // The PC line goes to the main frame as code 5; the minimised state is the one the shell gives the pacing.
    std::vector<int> codes;
    const NotifyHandler savedHandler =
        SetNotifyHandler(NotifyTarget::MainFrame, [&codes](const Notification& n) {
            codes.push_back(n.code);
            return std::intptr_t{0};
        });
    h.ShowPcLine();
    SetNotifyHandler(NotifyTarget::MainFrame, savedHandler);
    EXPECT_EQ(codes, std::vector<int>{5});
    const auto savedMinimised = g_SimPacingHooks.mainWindowMinimised;
    g_SimPacingHooks.mainWindowMinimised = nullptr;
    EXPECT_FALSE(h.MainWindowMinimised());
    g_SimPacingHooks.mainWindowMinimised = [] { return 1; };
    EXPECT_TRUE(h.MainWindowMinimised());
    g_SimPacingHooks.mainWindowMinimised = savedMinimised;

    // The breakpoint test reads the PC's break byte: 3 is code, 77 a software breakpoint.
    AddressSourceRecord& record = g_SourceRecords[0x120];
    const AddressSourceRecord savedRecord = record;
    g_SimCpu.pc = 0x120;
    record.Set(0, 5);
    EXPECT_EQ(h.ShouldBreakAtPc(), 0);
    record.state = 77;
    EXPECT_NE(h.ShouldBreakAtPc(), 0);
    record = savedRecord;

    EXPECT_EQ(g_IceRunToSourceLine, &IceT0RunSourceLineOnBoard);
    g_SimCpu = savedCpu;
    g_SimRunControl = savedControl;
}
