// The software E.V. board's run engine as the command layer reaches it: start and halt, the break word, the cycle
// counter and PC reads, the trace and its write position, the stepping window and the stop reasons.
#include <gtest/gtest.h>

#include "ice/command/ice_t0_command.h"
#include "ice_t0_fixture.h"

namespace {

class IceEvBoardRunTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        board.coreRuns = true;
        board.ram[0xDF] = 7;
    }
    // The PC the next start resumes from, as the resume state leaves it in the chip.
    void ResumeAt(int pc)
    {
        board.ram[0xCF] = static_cast<uint8_t>(pc >> 8);
        board.result = pc & 0xFF;
    }
    void Run(int ms)
    {
        for (int i = 0; i < ms * 10 && !board.halted; ++i)
            IceT0ReadStatus();
    }
};

TEST_F(IceEvBoardRunTest, RunsUntilTheBreakWordAndReportsWhereItStopped)
{
    // 0x100: two plain words, a call to 0x200, the break word; 0x200: one word and a return.
    board.PutCode(0x100, 0x2D01);
    board.PutCode(0x101, 0x2D02);
    board.PutCode(0x102, 0xC200);
    board.PutCode(0x103, 0x0010);
    board.PutCode(0x200, 0x2D03);
    board.PutCode(0x201, 0x0E00);
    ResumeAt(0x100);
    IceT0SendCommand(9, 0x20, kIceNoOperand, kIceNoOperand);
    IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
    Run(10);
    ASSERT_TRUE(board.halted);
    EXPECT_EQ(board.pc, 0x103);
    EXPECT_EQ(board.stopWords[2], 0x104);
    EXPECT_EQ(board.StackLevel(), 7);
    EXPECT_EQ(board.executed, 5);
    EXPECT_NE(IceT0ReadStatus() & kIceStatusDone, 0);
    // The PC (four nibbles after (5, 9)) and the cycles (eight nibbles after (7, 1)): 1 + 1 + 2 + 1 + 2 cycles.
    EXPECT_EQ(IceT0Transact(kIceCtlCommand, 9, 4), 0x103u);
    EXPECT_EQ(IceT0Transact(kIceCtlOp1, 1, 8) >> 2, 7u);
    IceT0Transact(kIceCtlOp2, 0, kIceTxEnd);
    // The trace: five entries; the last one selected by command 10 is the return at 0x201.
    EXPECT_EQ(IceT0Transact(kIceCtlCommand, 10, 4), 5u);
    IceT0SendCommand(10, kIceNoOperand, 4, 0);
    EXPECT_EQ(IceT0ReadNibbles(4), 0x201);
}

TEST_F(IceEvBoardRunTest, TraceWritePositionWrapsAtTheFourHundredthEntry)
{
    board.PutCode(0x10, 0x8010);  // a jump to itself
    ResumeAt(0x10);
    IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
    const struct {
        long executed;
        int position;
    } cases[] = {{0x3FF, 0x3FF}, {0x400, 0x400}, {0x401, 0x401}, {0x800, 0x400}};
    board.instructionsPerMs = 1;
    for (const auto& c : cases) {
        while (board.executed < c.executed) {
            board.nowUs += 1000;
            board.Advance();
        }
        EXPECT_EQ(board.tracePosition, c.position) << c.executed;
    }
}

TEST_F(IceEvBoardRunTest, WindowStopsTheCoreWhenThePcLeavesOrWhenArmedEntersIt)
{
    // 0x20..0x22 plain words, 0x23 a call to 0x30, 0x24 plain, 0x25 a jump back to 0x20; 0x30 a return.
    for (int a = 0x20; a <= 0x22; ++a)
        board.PutCode(a, 0x2D00);
    board.PutCode(0x23, 0xC030);
    board.PutCode(0x24, 0x2D00);
    board.PutCode(0x25, 0x8020);
    board.PutCode(0x30, 0x0E00);
    struct Case {
        const char* what;
        int command14;
        int start, end, mode, stopPc;
    } const cases[] = {
        {"into the call", 14, 0x20, 0x24, 0x10, 0x30},
        {"over the call", 14, 0x20, 0x24, 4, 0x25},
        {"armed at 0x24", 142, 0x24, 0x24, 0x10, 0x24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board.ram[0xDF] = 7;
        ResumeAt(0x20);
        IceT0SendCommand(c.command14, c.start & 0xFF, c.start >> 8, 0);
        IceT0SendCommand(15, c.end & 0xFF, c.end >> 8, 0);
        IceT0SendCommand(9, c.mode, kIceNoOperand, kIceNoOperand);
        IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
        Run(10);
        ASSERT_TRUE(board.halted);
        EXPECT_EQ(board.pc, c.stopPc);
    }
}

TEST_F(IceEvBoardRunTest, StepOutRunsUntilAReturnLeavesTheStartingLevel)
{
    board.PutCode(0x40, 0xC050);  // in a subroutine: a nested call, then a return
    board.PutCode(0x41, 0x0E00);
    board.PutCode(0x50, 0x0E00);
    board.ram[0xDF] = 6;          // one level deep, returning to 0x77
    board.ram[224 + 2 * 7] = 0x77;
    ResumeAt(0x40);
    IceT0SendCommand(9, 0x0C, kIceNoOperand, kIceNoOperand);
    IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
    Run(10);
    ASSERT_TRUE(board.halted);
    EXPECT_EQ(board.pc, 0x77);
    EXPECT_EQ(board.StackLevel(), 7);
}

TEST_F(IceEvBoardRunTest, MovcOfTheBreakWordIsAStopReasonWhenDetectionIsOn)
{
    board.PutCode(0x60, 0x0D00);
    board.PutCode(0x61, 0x8061);
    board.PutCode(0x300, 0x0010);
    board.ram[0x83] = 0x00;
    board.ram[0x84] = 0x03;
    IceT0SendCommand(22, 0, 0x10, 4);
    ResumeAt(0x60);
    IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
    Run(10);
    ASSERT_TRUE(board.halted);
    EXPECT_EQ(board.pc, 0x61);
    EXPECT_EQ(IceT0Transact(kIceCtlCommand, 22, 1), 4u);
    IceT0Transact(kIceCtlOp1, 0, kIceTxEnd);
    EXPECT_EQ(board.stopReasons, 0);
}

TEST_F(IceEvBoardRunTest, SingleStepRunsOneInstructionAndHaltCommandStopsAFreeRun)
{
    board.PutCode(0x70, 0x8070);
    ResumeAt(0x70);
    IceT0SendCommand(7, 0x0A, kIceNoOperand, kIceNoOperand);
    EXPECT_EQ(board.stepped, 1);
    EXPECT_EQ(board.executed, 1);
    EXPECT_TRUE(board.halted);
    IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
    Run(1);
    EXPECT_FALSE(board.halted);
    IceT0SendCommand(7, 0x80, kIceNoOperand, kIceNoOperand);
    EXPECT_TRUE(board.halted);
    const long ran = board.executed;
    for (int i = 0; i < 10; ++i)
        IceT0ReadStatus();
    EXPECT_EQ(board.executed, ran);
}

}  // namespace
