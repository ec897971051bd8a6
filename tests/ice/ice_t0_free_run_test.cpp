// The free run on the E.V. board (polls, Halt, the PC followed to new source lines) and the board's stop reasons
// (the trace entry of the stop, the MOVC of a software breakpoint's word).
#include <gtest/gtest.h>

#include <algorithm>

#include "ice/board/ice_t0_run_host.h"
#include "ice/breaks/ice_stop_cause.h"
#include "ice/base/ice_run_state.h"
#include "ice_t0_run_fixture.h"
#include "platform/ide_settings.h"

namespace {

using Command = IceEvBoardModel::Command;

class IceT0FreeRunTest : public IceT0RunTest {
protected:
    long CountOf(const Command& c) const { return std::count(board.commands.begin(), board.commands.end(), c); }
    // 0x200-0x20F on lines 1-16, then a jump back: the PC moves over many lines while the target runs.
    void Loop()
    {
        for (int a = 0x200; a < 0x210; ++a)
            Code(a, 0x0000, a - 0x1FF);
        Code(0x210, 0x8200, 17);
        g_TestHost.pc = 0x200;
    }
};

TEST_F(IceT0FreeRunTest, EveryFourthPacedPollFollowsThePcUnlessTheMainWindowIsMinimised)
{
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "shown");
        board.commands.clear();
        g_StopRequest = 0;
        FreshHost();
        g_TestHost.minimised = minimised;
        Loop();
        board.instructionsPerMs = 10;
        g_TestHost.onCycles = [] {
            if (g_TestHost.cycleReads == 3)
                g_StopRequest = 1;
        };
        IceT0Go();
        EXPECT_EQ(g_TestHost.cycleReads, 3);
        // Three polls of every four send command 9 with 0; the fourth reads the PC (5, 9) and the cycles (7, 1).
        EXPECT_EQ(CountOf({9, 0, 0, 0}), 9);
        EXPECT_EQ(CountOf({9, 1, 0, 0}), 3);
        // The PC went to lines with source: the link followed it; the main window was told unless minimised.
        EXPECT_GE(g_TestHost.pcs.size(), 2u);
        if (minimised)
            EXPECT_EQ(g_TestHost.shownPcLines, 0);
        else
            EXPECT_GE(g_TestHost.shownPcLines, 1);
        ASSERT_FALSE(g_TestHost.windowStates.empty());
        EXPECT_EQ(g_TestHost.windowStates.front(), kRunWindowStateRun);
        EXPECT_EQ(std::count(g_TestHost.windowStates.begin(), g_TestHost.windowStates.end(), kRunWindowStateCycles), 3);
        // The stop request halted the target.
        EXPECT_TRUE(board.halted);
        EXPECT_EQ(CountOf({7, 0x80, 0x80, 0x80}), 1);
    }
}

TEST_F(IceT0FreeRunTest, PeriodicLcdRefreshHaltsReadsAndResumesTheTargetAtEveryPacedPoll)
{
    for (const bool lcdShown : {true, false}) {
        SCOPED_TRACE(lcdShown ? "LCD shown" : "LCD not shown");
        board.commands.clear();
        g_StopRequest = 0;
        FreshHost();
        Loop();
        board.instructionsPerMs = 10;
        g_TestHost.lcdPeriodic = true;
        g_TestHost.lcdShown = lcdShown;
        g_TestHost.onCycles = [] { g_StopRequest = 1; };  // at the fourth paced poll
        const long started = board.started;
        IceT0Go();
        EXPECT_EQ(g_TestHost.cycleReads, 1);
        // Each of the four paced polls halts the target, analyses the stop, gives it its state back and starts it
        // again; the end of the run halts it once more.
        const int refreshes = lcdShown ? 4 : 0;
        EXPECT_EQ(board.started - started, 1 + refreshes);
        EXPECT_EQ(CountOf({7, 0x80, 0x80, 0x80}), 1 + refreshes);
        EXPECT_EQ(CountOf({9, 1, 1, 1}), 1 + refreshes);
        EXPECT_TRUE(board.halted);
    }
}

TEST_F(IceT0FreeRunTest, RunWindowShowsHaltWithoutTheRunFlagOrWhileTheBoardShowsIt)
{
    struct Case {
        int runFlag;
        bool haltLine;
        std::vector<int> states;
    } const cases[] = {
        {1, false, {kRunWindowStateRun}},
        {0, false, {kRunWindowStateRun, kRunWindowStateHalt}},
        {1, true, {kRunWindowStateRun, kRunWindowStateHalt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "run flag " << c.runFlag << " halt line " << c.haltLine);
        // A hundred words and then a break word: at one instruction a millisecond the target stops after the
        // short polls, in the first paced one.
        for (int a = 0x100; a < 0x164; ++a)
            Code(a, 0x0000, 1);
        Code(0x164, 0x0000, 2);
        board.PutCode(0x164, 0x0010);
        board.instructionsPerMs = 1;
        board.haltLine = c.haltLine;
        g_TestHost.pc = 0x100;
        g_TestHost.windowStates.clear();
        ASSERT_TRUE(IceT0LoadResumeState());
        IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
        EXPECT_EQ(IceT0FreeRun(c.runFlag), 1);
        EXPECT_EQ(g_TestHost.windowStates, c.states);
        EXPECT_EQ(g_TestHost.pc, 0x164);
    }
}

TEST_F(IceT0FreeRunTest, StopCauseTakesThePcFromTheTraceEntryBeforeTheWritePosition)
{
    struct Case {
        int position;
        Command select;  // command 10 with the entry's low and high byte
        int pc;
    } const cases[] = {
        {0x0001, {10, 10, 0x00, 0x00}, 0x0456},  // entry 0
        {0x0400, {10, 10, 0xFF, 0x07}, 0x1234},  // the trace just wrapped: entry 0x3FF, wrap bit set
        {0x0401, {10, 10, 0x00, 0x04}, 0x0456},  // entry 0 again, wrap bit set
        {0x0000, {10, 10, 0x00, 0x00}, 0x0345},  // nothing traced: the board's own PC, not the reset vector
    };
    board.trace[0] = 0x0456;
    board.trace[0x3FF] = 0x1234;
    board.pc = 0x0345;
    g_IceRun.controlFlags = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "position 0x" << std::hex << c.position);
        board.commands.clear();
        board.tracePosition = c.position;
        board.stopReasons = 1;
        g_TestHost.runErrors = 0;
        EXPECT_EQ(IceT0ReadStopCause(0), 1);
        EXPECT_EQ(g_TestHost.pc, c.pc);
        EXPECT_EQ(g_TestHost.runErrors, 0x10001);
        EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), c.select), board.commands.end());
        // The read of the reason cleared it on the board.
        EXPECT_EQ(board.stopReasons, 0);
    }
    // A reason the control flags do not enable is no stop.
    g_IceRun.controlFlags = 2;
    board.stopReasons = 1;
    g_TestHost.pc = 0x77;
    EXPECT_EQ(IceT0ReadStopCause(0), 0);
    EXPECT_EQ(g_TestHost.pc, 0x77);
}

TEST_F(IceT0FreeRunTest, MovcOfASoftwareBreakpointWarnsOnceThenResumesWithOneStep)
{
    // 0x60 MOVC of the table word at 0x300, which holds a software breakpoint; then a word and a jump back.
    Code(0x60, 0x0D00, 1);
    Code(0x61, 0x0000, 2);
    Code(0x62, 0x8060, 3);
    Code(0x300, 0x1234, 4);
    SoftwareBreak(0x300);
    board.ram[0x83] = 0x00;
    board.ram[0x84] = 0x03;
    const int savedMode = g_Cfg.swBreakMode;
    g_Cfg.swBreakMode = 1;
    IceT0ApplySwBreakMode();
    g_Cfg.swBreakMode = savedMode;
    EXPECT_EQ(board.controlFlags, 4);
    g_TestHost.pc = 0x60;

    IceT0GoCommand(0);
    const ShownBox warning{"When you read ROM at 0x60,\nsome pattern match to S/W Breakpoint,\nand it will reduce the "
                           "speed at free-run,\nAnd warning just one time.",
                           kMbIconQuestion};
    EXPECT_EQ(boxes, std::vector<ShownBox>{warning});
    EXPECT_EQ(g_TestHost.pc, 0x61);
    EXPECT_EQ(board.stepped, 0);
    // The target gets the image's word in place of the break word it read: low byte in A, high byte in 0x82.
    EXPECT_EQ(g_TestHost.a, 0x34);
    EXPECT_EQ(board.ram[0x82], 0x12);

    // The next pattern read is not shown again: the run goes on with one instruction step (the test stops it there).
    g_TestHost.onOperand = [] { g_StopRequest = 1; };
    IceT0GoCommand(0);
    EXPECT_EQ(boxes, std::vector<ShownBox>{warning});
    EXPECT_EQ(board.stepped, 1);
    EXPECT_EQ(g_IceBreakPolicy.swBreakResume, 0);
}

}  // namespace

namespace {

TEST_F(IceT0FreeRunTest, ControlFlagsReachTheBoardsControlRegister)
{
    struct Case {
        const char* what;
        int flags;
        int swBreakMode;  // -1: the watchdog stop is switched off instead
        int sent;
    } const cases[] = {
        {"watchdog stop off", 7, -1, 5},
        {"pattern detection on", 1, 1, 5},
        {"pattern bypassed", 5, 2, 1},
        {"pattern detection off", 4, 0, 0},
    };
    const int savedMode = g_Cfg.swBreakMode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.commands.clear();
        g_IceRun.controlFlags = c.flags;
        if (c.swBreakMode < 0) {
            IceT0DisableWatchdogStop();
        } else {
            g_Cfg.swBreakMode = c.swBreakMode;
            IceT0ApplySwBreakMode();
        }
        EXPECT_EQ(g_IceRun.controlFlags, c.sent);
        EXPECT_EQ(board.commands, (std::vector<Command>{{22, 0, 0x10, c.sent}}));
        EXPECT_EQ(board.controlFlags, c.sent);
    }
    g_Cfg.swBreakMode = savedMode;
    // The register breakpoint goes to the E.V. board only.
    board.commands.clear();
    IceT0SendRegisterBreak(0x12, 0x34, 0x56);
    IceUseKind(4);
    IceT0SendRegisterBreak(1, 2, 3);
    IceUseKind(kIcePrinterPort0);
    EXPECT_EQ(board.commands, (std::vector<Command>{{8, 0x12, 0x34, 0x56}}));
}

}  // namespace
