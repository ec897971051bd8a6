// Running the target on the older printer-port emulator against its board model: the context load and read around
// one instruction, the wake-up of a sleeping chip, the return address of an interrupt stop, and Step Into, Step
// Over, Step Out, Go and Run to Cursor through the emulator dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ice/base/ice_dispatch.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_run.h"
#include "support/ice_t1_session.h"

namespace {

// A small program on lines of file 1: a call at 0x11 to a routine at 0x40 that returns to 0x12.
class T1RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.Code(0x10, 0x2D05, 10);
        s.Code(0x11, 0xC040, 11);
        s.Code(0x12, 0x2D06, 12);
        s.Code(0x13, 0x2D07, 13);
        s.Code(0x14, 0x2D08, 14);
        s.Code(0x40, 0x2D09, 40);
        s.Code(0x41, 0x0E00, 41);
        s.board.jumps = {{0x11, 0x40}, {0x41, 0x12}};
        // The call took the stack pointer from 15 to 14; the return gives it back.
        s.board.ram[0xDF] = 0x0E;
        s.board.stackAfter = {{0x41, 0x0F}};
    }
    void Breakpoint(int address)
    {
        s.records[static_cast<size_t>(address)].state = 77;
        s.board.codeRam[static_cast<uint32_t>(address)] = kIceSoftwareBreakWord;
    }
    bool ExecutedInOrder(const std::vector<uint16_t>& words) const
    {
        return std::search(s.board.executed.begin(), s.board.executed.end(), words.begin(), words.end()) !=
               s.board.executed.end();
    }

    IceT1Session s;
};

TEST_F(T1RunTest, StepIntoLoadsTheContextRunsOneInstructionAndReadsItBack)
{
    s.host.pc = 0x10;
    s.host.a = 0x5A;
    g_IceT1.flagsCache = 0x21;
    IceStepInto();
    EXPECT_EQ(s.host.pc, 0x11);
    EXPECT_EQ(s.host.a, 0x5A);
    EXPECT_EQ(g_IceT1.flagsCache, 0x21);
    EXPECT_EQ(g_IceT1.bankCache, 0);
    // Flags, PC high and low, then A.
    EXPECT_TRUE(ExecutedInOrder({0x2D21, 0x2F86, 0x2D00, 0x2FCF, 0x2D10, 0x2FCE, 0x2D5A}));
    // The context read: A, the flag register, the PC's high cell, the bank register, each through the PC's low cell.
    EXPECT_TRUE(ExecutedInOrder({0x2FCE, 0x2E86, 0x2FCE, 0x2ECF, 0x2FCE, 0x2E87, 0x2FCE}));
    EXPECT_EQ(s.host.runBegins, 1);
    EXPECT_EQ(s.host.runEnds, 1);
    EXPECT_EQ(s.host.latches, 1);
    EXPECT_EQ(s.host.previousPcs.front(), 0x10);
    EXPECT_TRUE(s.boxes.empty());
}

TEST_F(T1RunTest, ASleepingChipIsWokenUpAndStillStepped)
{
    s.host.pc = 0x10;
    s.board.haltState = 0;
    IceStepInto();
    EXPECT_EQ(s.BoxesWith("The ICE will wake up the chip !!"), 1);
    EXPECT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.host.pc, 0x11);
}

TEST_F(T1RunTest, AChipLeftInASpoolStateIsFedNoOperationsBeforeItsContextIsRead)
{
    for (uint8_t state : {0x40, 0x80}) {
        s.board.haltState = state;
        s.board.executed.clear();
        s.host.pc = 0x10;
        EXPECT_EQ(IceT1StepHw(), 1);
        EXPECT_EQ(s.host.pc, 0x11);
        EXPECT_TRUE(ExecutedInOrder(std::vector<uint16_t>(64, 0)));
        EXPECT_FALSE(ExecutedInOrder(std::vector<uint16_t>(65, 0)));
        EXPECT_TRUE(s.boxes.empty());
    }
}

TEST_F(T1RunTest, AStopRequestHaltsAFreeRunWhereverItIs)
{
    // Round and round without a breakpoint: the chip is three instructions on (0x11, into the routine at 0x40, 0x41)
    // when the stop comes.
    s.board.jumps[0x14] = 0x10;
    s.board.runSteps = 3;
    int polls = 0;
    s.board.whileRunning = [&] {
        if (++polls == 5)
            g_StopRequest = 1;
    };
    s.host.pc = 0x10;
    IceGo();
    EXPECT_EQ(polls, 5);
    EXPECT_EQ(s.host.pc, 0x41);
    EXPECT_EQ(s.host.runEnds, 1);
    EXPECT_TRUE(s.boxes.empty());
}

TEST_F(T1RunTest, AStopAtTheInterruptVectorTakesTheReturnAddressBackByOne)
{
    struct Case {
        uint8_t low, high, lowAfter, highAfter;
    };
    for (const Case& c : {Case{0x34, 0x12, 0x33, 0x12}, Case{0x00, 0x12, 0xFF, 0x11}}) {
        s.board.jumps[0x10] = 8;
        s.board.ram[0xDF] = 0x07;  // the next level, 8, has bit 3: its return cells are 0xF0 and 0xF1
        s.board.ram[0xF0] = c.low;
        s.board.ram[0xF1] = c.high;
        s.host.pc = 0x10;
        EXPECT_EQ(IceT1StepHw(), 1);
        EXPECT_EQ(s.host.pc, 8);
        EXPECT_EQ(s.board.ram[0xF0], c.lowAfter);
        EXPECT_EQ(s.board.ram[0xF1], c.highAfter);
    }
    // A stack level without bit 3 leaves the cells alone.
    s.board.ram[0xDF] = 0x02;
    s.host.pc = 0x10;
    EXPECT_EQ(IceT1StepHw(), 1);
    EXPECT_EQ(s.board.ram[0xF0], 0xFF);
}

TEST_F(T1RunTest, StepOverRunsOverACallAndPutsTheWordAfterItBack)
{
    s.host.pc = 0x11;
    IceStepOver();
    EXPECT_EQ(s.host.pc, 0x12);
    EXPECT_EQ(s.board.codeRam[0x12], 0x2D06);
    // The routine ran on the board, not step by step: one free run.
    EXPECT_EQ(s.host.runBegins, 1);
    EXPECT_EQ(s.host.runEnds, 1);
    // A plain line is one instruction.
    s.host.pc = 0x12;
    IceStepOver();
    EXPECT_EQ(s.host.pc, 0x13);
}

TEST_F(T1RunTest, GoStopsAtTheNextBreakpointAndStepsOffTheOneAtThePc)
{
    Breakpoint(0x12);
    Breakpoint(0x14);
    s.host.pc = 0x10;
    IceGo();
    EXPECT_EQ(s.host.pc, 0x12);
    IceGo();
    EXPECT_EQ(s.host.pc, 0x14);
    // The breakpoint stepped off is in place again.
    EXPECT_EQ(s.board.codeRam[0x12], kIceSoftwareBreakWord);
    EXPECT_EQ(s.host.runEnds, 2);
}

TEST_F(T1RunTest, RunToCursorMarksTheLineGoesAndClearsItAgain)
{
    s.host.cursor.Set(1, 13);
    s.host.pc = 0x10;
    IceRunToCursor();
    EXPECT_EQ(s.host.pc, 0x13);
    EXPECT_EQ(s.records[0x13].state, 3);
    EXPECT_EQ(s.board.codeRam[0x13], 0x2D07);
    EXPECT_EQ(s.host.runEnds, 1);
    // On the cursor line already: one step off it first, then a run that comes round to the line again.
    s.board.jumps[0x14] = 0x10;
    s.host.pc = 0x13;
    IceRunToCursor();
    EXPECT_EQ(s.host.pc, 0x13);
    EXPECT_EQ(s.host.previousPcs.back(), 0x13);
    EXPECT_EQ(s.records[0x13].state, 3);
    EXPECT_EQ(s.host.runEnds, 2);
}

TEST_F(T1RunTest, StepOutRunsToTheReturnThatLeavesTheRoutine)
{
    s.host.pc = 0x40;
    IceStepOut();
    EXPECT_EQ(s.host.pc, 0x12);
    EXPECT_EQ(s.host.runEnds, 1);
}

TEST_F(T1RunTest, AStepOutWhoseReturnStepFailsStillEndsTheRun)
{
    s.board.hangAt = 0x41;
    s.host.pc = 0x40;
    IceStepOut();
    EXPECT_EQ(s.BoxesWith("Chip can't wakeup !!!"), 1);
    EXPECT_EQ(s.host.runBegins, 1);
    EXPECT_EQ(s.host.runEnds, 1);
    EXPECT_EQ(s.host.latches, 1);
}

}  // namespace
