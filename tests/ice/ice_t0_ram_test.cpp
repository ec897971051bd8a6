// Target data memory on the E.V. board: the spooled reads and writes, the host's PFLAG/RBANK/bank caches, the PC
// registers and the old boards' filler words, and the family-17 register path.
#include <gtest/gtest.h>

#include <vector>

#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_t0_ram.h"
#include "ice_t0_fixture.h"

namespace {

// Checks byte access to target RAM by comparing what IceT0ReadRamByte and IceT0WriteRamByte return
// with the instruction words the software board was made to spool and with the host's copies in
// g_SimRam and g_IceT0Board.context. The context remembers the selected bank between calls, so the
// order of accesses within a test decides which of them need a bank select. SetUp saves the
// globals involved and starts from an empty context, oldBoardBuild 0 and a four-bit bank mask;
// TearDown puts them back before the base fixture cleans up.
class IceT0RamTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedContext_ = g_IceT0Board.context;
        savedOld_ = g_IceEv.oldBoardBuild;
        savedBankMask_ = g_ChipRegisterModel.ramBankMask;
        g_IceT0Board.context = {};
        g_IceEv.oldBoardBuild = 0;
        g_ChipRegisterModel.ramBankMask = 0x0F;
        g_TestHost.pc = 0;
    }
    void TearDown() override
    {
        g_IceT0Board.context = savedContext_;
        g_IceEv.oldBoardBuild = savedOld_;
        g_ChipRegisterModel.ramBankMask = savedBankMask_;
        IceT0Test::TearDown();
    }

private:
    IceT0Context savedContext_;
    int savedOld_ = 0;
    uint32_t savedBankMask_ = 0;
};

using Words = std::vector<uint16_t>;

TEST_F(IceT0RamTest, ReadsSpoolTheLoadAndSelectABankOnlyWhenItChanges)
{
    board.ram[0x45] = 0x12;
    board.ram[0x1A5] = 0x34;
    board.ram[0x1B0] = 0x56;
    board.ram[0x2B0] = 0x78;
    // Zeroed first, so that the 0x34 found here after the read must have been stored by that read.
    g_SimRam[0x1A5] = 0;
    struct Case {
        int address;
        int value;
        Words spooled;
    } const cases[] = {
        {0x45, 0x12, {0x2E45, 0x2FCE}},
        {0x1A5, 0x34, {0x3701, 0x1EA5, 0x2FCE}},
        {0x1B0, 0x56, {0x1EB0, 0x2FCE}},  // bank 1 is still selected
        {0x2B0, 0x78, {0x3702, 0x1EB0, 0x2FCE}},
    };
    for (const Case& c : cases) {
        // The spool record is emptied between rows, but the selected bank carries over: 0x1A5
        // needs 0x3701 in front, 0x2B0 needs 0x3702, and 0x45 goes out without a select.
        board.spooled.clear();
        EXPECT_EQ(IceT0ReadRamByte(c.address), c.value) << c.address;
        EXPECT_EQ(board.spooled, c.spooled) << c.address;
        EXPECT_EQ(g_SimRam[c.address], static_cast<uint32_t>(c.value)) << "kept in the RAM image";
    }
}

TEST_F(IceT0RamTest, PflagRbankAndThePcRegistersAreServedWithoutThePort)
{
    g_IceT0Board.context.pflag = 0x21;
    g_IceT0Board.context.rbank = 0x03;
    g_TestHost.pc = 0x1234;
    EXPECT_EQ(IceT0ReadRamByte(0x86), 0x21);
    EXPECT_EQ(IceT0ReadRamByte(0x87), 0x03);
    // The PC is read as two bytes, the low half at 0xCE: 0x1234 gives 0x34 and then 0x12.
    EXPECT_EQ(IceT0ReadRamByte(0xCE), 0x34);
    EXPECT_EQ(IceT0ReadRamByte(0xCF), 0x12);
    EXPECT_TRUE(recorder.accesses.empty());

    // Writing one half keeps the other: 0x1234 becomes 0x1299 and then 0x0799.
    EXPECT_EQ(IceT0WriteRamByte(0xCE, 0x99), 1);
    EXPECT_EQ(g_TestHost.pc, 0x1299);
    EXPECT_EQ(IceT0WriteRamByte(0xCF, 0x07), 1);
    EXPECT_EQ(g_TestHost.pc, 0x0799);
    EXPECT_TRUE(recorder.accesses.empty());
}

TEST_F(IceT0RamTest, WritesSpoolTheirSequences)
{
    // The rows build on one another. Bank 1, selected for 0x1A5, still holds for 0x1B1 although
    // the writes to 0x46 and 0x47 came between, so these low addresses leave the selection alone.
    // The old-board rows carry one more word between the load and the store.
    struct Case {
        int oldBoard;
        int address;
        int value;
        Words spooled;
    } const cases[] = {
        {0, 0x45, 0x12, {0x2D12, 0x2F45}},
        {0, 0x1A5, 0x34, {0x3701, 0x2D34, 0x1FA5}},
        {0, 0x1B0, 0x56, {0x2D56, 0x1FB0}},
        {1, 0x46, 0x77, {0x2D77, 0x1400, 0x2F46}},
        {1, 0x47, 0xAF, {0x2DAE, 0x1401, 0x2F47}},  // no 0xAF operand: 0xAE plus 1
        {1, 0x1B1, 0x01, {0x2D01, 0x1400, 0x1FB1}},
        {1, 0x2C3, 0xAF, {0x3702, 0x2DAE, 0x1401, 0x1FC3}},
        {0, 0x48, 0xAF, {0x2DAF, 0x2F48}},
    };
    for (const Case& c : cases) {
        g_IceEv.oldBoardBuild = c.oldBoard;
        board.spooled.clear();
        EXPECT_EQ(IceT0WriteRamByte(c.address, c.value), 1);
        EXPECT_EQ(board.spooled, c.spooled) << c.address;
        EXPECT_EQ(board.ram[c.address], c.value) << c.address;
    }
}

TEST_F(IceT0RamTest, RbankWriteKeepsTheBankTheChipAccepted)
{
    // 0x13 goes out whole in 0x3713, then the register is read back and the host keeps the 0x03 it
    // got. The bank offset follows from that value: 3 * 0x100 = 0x300.
    ASSERT_EQ(IceT0WriteRamByte(0x87, 0x13), 1);
    EXPECT_EQ(board.spooled, (Words{0x3713, 0x2E87, 0x2FCE}));
    EXPECT_EQ(g_IceT0Board.context.rbank, 0x03);
    EXPECT_EQ(g_IceT0Board.context.bankOffset, 0x300);
    recorder.accesses.clear();
    EXPECT_EQ(IceT0ReadRamByte(0x87), 0x03);
    EXPECT_TRUE(recorder.accesses.empty());

    board.spooled.clear();
    ASSERT_EQ(IceT0WriteRamByte(0x86, 0x40), 1);
    EXPECT_EQ(board.spooled, (Words{0x3640, 0x2E86, 0x2FCE}));
    EXPECT_EQ(g_IceT0Board.context.pflag, 0x40);
}

TEST_F(IceT0RamTest, AFailedSpoolIsReportedAndLeavesTheImageCell)
{
    // A marker that has to survive the failed read.
    g_SimRam[0x45] = 0x66;
    board.spoolHangs = true;
    EXPECT_EQ(IceT0ReadRamByte(0x45), kIceReadFailed);
    EXPECT_EQ(g_SimRam[0x45], 0x66u);
    // One message: the board stopped answering, and nothing more goes to it until the next connect.
    const size_t accesses = recorder.accesses.size();
    EXPECT_EQ(IceT0ReadRamByte(0x1A5), kIceReadFailed);
    EXPECT_EQ(IceT0WriteRamByte(0x45, 1), 0);
    ExpectBox("CPU can't spool !!!");
    EXPECT_EQ(recorder.accesses.size(), accesses);
    board.spoolHangs = false;
    // After the user's Reset (the connect forgets the lost link) the bank select of the failed read did not count:
    // the next read selects bank 1 again.
    g_IceLinkFault = IceLinkFaultState{};
    board.spooled.clear();
    IceT0ReadRamByte(0x1A5);
    EXPECT_EQ(board.spooled, (Words{0x3701, 0x1EA5, 0x2FCE}));
}

TEST_F(IceT0RamTest, Family17UsesTheBoardRegisters)
{
    g_IceRun.family17 = 1;
    board.boardWords[0x45] = 0x5A;
    board.boardWords[0x87] = 0x02;
    g_TestHost.pc = 0x0456;
    EXPECT_EQ(IceT0ReadRamByte(0x45), 0x5A);
    EXPECT_EQ(g_SimRam[0x45], 0x5Au);
    EXPECT_EQ(IceT0ReadRamByte(0xCF), 0x04);
    EXPECT_EQ(IceT0WriteRamByte(0x46, 0x11), 1);
    EXPECT_EQ(board.boardBytes[0x46], 0x11);
    // The host takes over what the board reports, not what was sent: 0x0A is written, but
    // boardWords[0x87] still holds 0x02, so the bank offset becomes 0x200.
    EXPECT_EQ(IceT0WriteRamByte(0x87, 0x0A), 1);
    EXPECT_EQ(board.boardBytes[0x87], 0x0A);
    EXPECT_EQ(g_IceT0Board.context.rbank, 0x02);
    EXPECT_EQ(g_IceT0Board.context.bankOffset, 0x200);
    EXPECT_TRUE(board.spooled.empty());
}

}  // namespace
