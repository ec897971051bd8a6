// The breakpoint slots with an E.V. board attached: which resource a line gets, the commands that program the
// board's range slots and pass counter, chains of ranges, the counted pool's fallback to the single slot, and the
// freeing that must leave no mark behind whether the board is still attached or not.
#include <gtest/gtest.h>

#include <vector>

#include "chip/program_image.h"
#include "ice/breaks/ice_break_board.h"
#include "ice/breaks/ice_break_slots.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_kind.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_step.h"
#include "ice_t0_fixture.h"

namespace {

using Command = IceEvBoardModel::Command;
constexpr uint32_t kLimit = 0x200;
constexpr int kFile = 1;

class IceBreakBoardTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        for (uint32_t a = 0; a < kLimit; ++a)
            g_SourceRecords[a].InitNone(1);
        savedDispatch_ = IceSetDispatchTable(nullptr);
        IceInstallType0Kind();
        g_IceScanLimitHook = [] { return kLimit; };
        g_IceAttached = 1;
        g_Ice.family = 1;  // fifteen range slots, one single-address slot
        g_IceBreakPolicy.rangeCapableEv = 0;
        g_IceBreakPolicy.windowStep = 0;
        g_IceBreakPolicy.swBreaksAllowed = 1;
        IceResetBreakHardware(1);
        board.commands.clear();
    }
    void TearDown() override
    {
        IceResetBreakHardware(1);
        g_IceAttached = 0;
        g_IceScanLimitHook = nullptr;
        IceSetDispatchTable(&savedDispatch_);
        IceT0Test::TearDown();
    }

    // Code for `line` at each address (one word each).
    static void Line(int line, std::vector<uint32_t> addresses)
    {
        for (uint32_t a : addresses)
            g_SourceRecords[a].Set(kFile, static_cast<uint32_t>(line));
    }
    static int Byte(uint32_t address) { return g_SourceRecords[address].state; }
    // A range slot's programming: command 25 with the slot, command 11 with the address, low byte first. An operand
    // that is not sent leaves the data register as it was.
    static std::vector<Command> Program(int slot, int address)
    {
        return {{25, slot, slot, slot}, {11, address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF}};
    }

private:
    IceDispatchTable savedDispatch_;
};

TEST_F(IceBreakBoardTest, OneAddressTakesARangeAndSeveralBecomeSoftwareBreakpoints)
{
    Line(2, {0x40});
    Line(3, {0x50, 0x60});
    int slot = -2;
    ASSERT_EQ(IceArmHwLineBreak(kFile, 2, &slot), 1);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(Byte(0x40), 5 + 1);
    // Only the slot and its start address reach the board.
    EXPECT_EQ(board.commands, Program(1, 0x40));
    EXPECT_EQ(g_IceBreakPools.rangeStart[1], 0x40);
    EXPECT_EQ(g_IceBreakPools.rangeEnd[1], 0x40);

    board.commands.clear();
    ASSERT_EQ(IceArmHwLineBreak(kFile, 3, &slot), 1);
    EXPECT_EQ(slot, 0);
    for (uint32_t a : {0x50u, 0x60u}) {
        EXPECT_EQ(Byte(a), kBreakByteSoftware) << a;
        EXPECT_EQ(board.CodeWord(a), kIceSoftwareBreakWord) << a;
    }
    EXPECT_EQ(g_IceBreakPools.rangeSlotMask, uint64_t{1} << 1);
}

TEST_F(IceBreakBoardTest, ARangeEndNeverReachesTheBoard)
{
    IceSetHwBreakRange(3, 0x12345, 0x12350, 1);
    IceSetHwBreakRange(4, 0x100, 0x200, 0);
    IceSetHwBreakRange(0, 0x100, 0x200, 1);
    std::vector<Command> expected = Program(3, 0x12345);
    for (const Command& c : Program(4, 0xFFFFFA))
        expected.push_back(c);
    for (const Command& c : Program(0xFF, 0xFFFFFA))
        expected.push_back(c);
    EXPECT_EQ(board.commands, expected);
    // A range-capable E.V. is programmed by the E.V. itself.
    board.commands.clear();
    g_IceBreakPolicy.rangeCapableEv = 1;
    IceSetHwBreakRange(3, 0x10, 0x20, 1);
    EXPECT_TRUE(board.commands.empty());
}

TEST_F(IceBreakBoardTest, WithoutSoftwareBreakpointsThreeRunsMakeAChainThatIsFreedWhenThePoolRunsOut)
{
    g_IceBreakPolicy.swBreaksAllowed = 0;
    Line(5, {0x10, 0x11, 0x20, 0x30, 0x31, 0x32});
    int slot = 0;
    ASSERT_EQ(IceArmHwLineBreak(kFile, 5, &slot), 1);
    // Each run has its own slot, the last one allocated heads the chain.
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(g_IceBreakPools.rangeNext[3], 2);
    EXPECT_EQ(g_IceBreakPools.rangeNext[2], 1);
    EXPECT_EQ(g_IceBreakPools.rangeNext[1], 255);
    EXPECT_EQ((std::vector<int>{Byte(0x10), Byte(0x11), Byte(0x20), Byte(0x30), Byte(0x32)}),
              (std::vector<int>{6, 6, 7, 8, 8}));
    IceClearBreakRangeChain(slot);
    EXPECT_EQ(g_IceBreakPools.rangeSlotMask, 0u);
    for (uint32_t a : {0x10u, 0x11u, 0x20u, 0x30u, 0x32u})
        EXPECT_EQ(Byte(a), kBreakByteCode) << a;

    // A family with four range slots, two of them taken: the third run finds none.
    g_Ice.family = 12;
    g_IceBreakPools.rangeSlotMask = 0x6;
    board.commands.clear();
    ASSERT_EQ(IceArmHwLineBreak(kFile, 5, &slot), 0);
    EXPECT_EQ(g_IceBreakPools.rangeSlotMask, 0x6u);
    for (uint32_t a : {0x10u, 0x20u, 0x30u})
        EXPECT_EQ(Byte(a), kBreakByteCode) << a;
    // Slots 3 and 4 were programmed and then disabled as empty.
    std::vector<Command> expected = Program(3, 0x10);
    for (const auto& part : {Program(4, 0x20), Program(4, 0xFFFFFA), Program(3, 0xFFFFFA)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(board.commands, expected);
}

TEST_F(IceBreakBoardTest, TheThirtySecondCountedBreakpointFallsBackToTheSingleSlot)
{
    Line(7, {0x70});
    Line(8, {0x80});
    int slot = 0;
    for (int k = 1; k <= 31; ++k) {
        ASSERT_EQ(IceArmCountedLineBreak(kFile, 7, &slot), 1) << k;
        EXPECT_EQ(slot, k);
    }
    EXPECT_EQ(g_IceBreakPools.countedSlotMask, kIceCountedSlotsFull);
    ASSERT_EQ(IceArmCountedLineBreak(kFile, 8, &slot), 1);
    EXPECT_EQ(static_cast<uint32_t>(slot), 0x80000001u);
    EXPECT_EQ(Byte(0x80), 69 + 1);
    EXPECT_EQ(g_IceBreakPools.hwSlotAddress[1], 0x80);
    // The family's one single slot is taken: the next one has nothing left.
    EXPECT_EQ(IceArmCountedLineBreak(kFile, 8, &slot), 0);
}

TEST_F(IceBreakBoardTest, PassCountFiveAtTheClassifiedAddress)
{
    Line(9, {0x123});
    ASSERT_EQ(IceClassifyLineCode(kFile, 9), 3);
    IceSetBreakPassCount(5);
    EXPECT_EQ(board.commands, (std::vector<Command>{{25, 0, 0xFC, 0xFC}, {13, 0x23, 0x01, 0x00}}));
}

TEST_F(IceBreakBoardTest, ResetEmptiesTheBoardAndThePools)
{
    Line(2, {0x40});
    int slot = 0;
    ASSERT_EQ(IceArmHwLineBreak(kFile, 2, &slot), 1);
    g_IceBreakPools.countedSlotMask = 0x6;
    board.commands.clear();
    IceResetBreakHardware(0);
    EXPECT_EQ(board.commands, (std::vector<Command>{{9, 0, 0, 0}}));
    EXPECT_EQ(g_IceBreakPools.rangeSlotMask, 2u);
    board.commands.clear();
    IceResetBreakHardware(1);
    std::vector<Command> expected = {{9, 2, 2, 2}};
    for (const Command& c : Program(0xFF, 0xFFFFFA))
        expected.push_back(c);
    expected.push_back({25, 0, 0, 0});
    expected.push_back({13, 0, 0, 0});
    EXPECT_EQ(board.commands, expected);
    EXPECT_EQ(g_IceBreakPools.rangeSlotMask, 0u);
    EXPECT_EQ(g_IceBreakPools.countedSlotMask, 0u);
}

// Freeing after the board went away still clears the slot's bit and its break bytes; nothing reaches the port.
TEST_F(IceBreakBoardTest, FreeingWithoutTheBoardLeavesNoMarks)
{
    Line(2, {0x40});
    Line(8, {0x80});
    int range = 0;
    int single = 0;
    ASSERT_EQ(IceArmHwLineBreak(kFile, 2, &range), 1);
    ASSERT_EQ(IceArmCountedHwLineBreak(kFile, 8, &single), 1);
    ASSERT_EQ(single, 1);
    g_IceAttached = 0;
    board.commands.clear();
    recorder.accesses.clear();
    IceClearBreakRangeChain(range);
    IceFreeHwBreakSlot(single);
    EXPECT_EQ(g_IceBreakPools.rangeSlotMask, 0u);
    EXPECT_EQ(g_IceBreakPools.hwSlotMask, 0u);
    EXPECT_EQ(Byte(0x40), kBreakByteCode);
    EXPECT_EQ(Byte(0x80), kBreakByteCode);
    EXPECT_TRUE(recorder.accesses.empty());
}

TEST_F(IceBreakBoardTest, HardwarePoolsNeedAnAttachedBoardOfTypeZeroOrFour)
{
    struct Case {
        int attached, type, range, single;
    };
    for (const Case& c : {Case{1, 0, 1, 1}, Case{1, 4, 1, 1}, Case{1, 1, 0, 0}, Case{0, 0, 0, 0}}) {
        g_IceAttached = c.attached;
        IceUseKind(c.type);
        EXPECT_EQ(IceHasFreeBreakRange(), c.range) << c.type << c.attached;
        EXPECT_EQ(IceHasFreeHwBreakSlot(), c.single) << c.type << c.attached;
    }
    IceUseKind(kIcePrinterPort0);
    // A family without range slots has none to give.
    g_IceAttached = 1;
    g_Ice.family = 2;
    EXPECT_EQ(IceHasFreeBreakRange(), 0);
}

TEST_F(IceBreakBoardTest, RunToCursorScanKeepsTheLastRunAsAWindow)
{
    IceScanTarget found;
    Line(4, {0x30, 0x31, 0x38});
    // With software breakpoints each earlier run is planted, the last kept.
    EXPECT_EQ(IceScanLineBreak(kFile, 4, 1, &found), 2);
    EXPECT_EQ(found.start, 0x38);
    EXPECT_EQ(found.end, -1);
    EXPECT_EQ(Byte(0x30), kBreakByteSoftware);
    EXPECT_EQ(Byte(0x31), kBreakByteSoftware);
    EXPECT_EQ(Byte(0x38), kBreakByteCode);
    IceUnmarkLineBreak(kFile, 4);
    // Without the window flag every match is planted; the first stays the target.
    EXPECT_EQ(IceScanLineBreak(kFile, 4, 0, &found), 3);
    EXPECT_EQ(found.start, 0x30);
    for (uint32_t a : {0x30u, 0x31u, 0x38u})
        EXPECT_EQ(Byte(a), kBreakByteSoftware) << a;
    IceUnmarkLineBreak(kFile, 4);

    // Without them the first run is a window when the board steps in one; a second run cannot be caught.
    g_IceBreakPolicy.swBreaksAllowed = 0;
    g_IceBreakPolicy.windowStep = 1;
    Line(6, {0x50, 0x51});
    EXPECT_EQ(IceScanLineBreak(kFile, 6, 1, &found), 1);
    EXPECT_EQ(found.start, 0x50);
    EXPECT_EQ(found.end, 0x51);
    EXPECT_EQ(IceScanLineBreak(kFile, 4, 1, &found), 0);
    g_IceBreakPolicy.windowStep = 0;
    EXPECT_EQ(IceScanLineBreak(kFile, 6, 1, &found), 0);
}

}  // namespace

namespace {

// The board runs a loop of four words at 0x10 (the last jumps back); armed slots stop it where the line's code
// starts, a pass counter lets passes through first, and the reset's command 9 with 2 empties the slots.
class IceBreakBoardRunTest : public IceBreakBoardTest {
protected:
    void SetUp() override
    {
        IceBreakBoardTest::SetUp();
        board.coreRuns = true;
        board.ram[0xDF] = 7;
        for (uint32_t a = 0x10; a < 0x13; ++a)
            board.PutCode(a, 0x2D00);
        board.PutCode(0x13, 0x8010);
        Line(3, {0x12});
    }
    // Starts the core at 0x10 and waits (on the virtual clock) until it halts: the passes it made over 0x12.
    long RunToStop()
    {
        board.ram[0xCF] = 0;
        board.result = 0x10;
        const long before = board.executed;
        IceT0SendCommand(7, 0, kIceNoOperand, kIceNoOperand);
        for (int i = 0; i < 2000 && !board.halted; ++i)
            IceT0ReadStatus();
        return (board.executed - before + 2) / 4;
    }
};

TEST_F(IceBreakBoardRunTest, ARangeSlotStopsWhereTheLineStartsAndThePassCounterLetsPassesThrough)
{
    int slot = 0;
    ASSERT_EQ(IceArmHwLineBreak(kFile, 3, &slot), 1);
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(RunToStop(), 1);
    EXPECT_TRUE(board.halted);
    EXPECT_EQ(board.pc, 0x12);

    // A counted hardware breakpoint with pass count 3 on the same line: the third pass stops.
    IceClearBreakRangeChain(slot);
    ASSERT_EQ(IceArmCountedHwLineBreak(kFile, 3, &slot), 1);
    ASSERT_EQ(slot, 1);
    // The single slot is the pass counter's: its address and count go to the board together.
    IceSetBreakPassCount(3);
    EXPECT_EQ(RunToStop(), 3);
    EXPECT_EQ(board.pc, 0x12);

    // The reset's clear empties the board: the loop runs on until it is halted.
    IceResetBreakHardware(1);
    EXPECT_TRUE(board.breakSlots.address.empty());
    board.instructionsPerMs = 10;
    RunToStop();
    EXPECT_FALSE(board.halted);
    IceT0SendCommand(7, 0x80, kIceNoOperand, kIceNoOperand);
}

}  // namespace
