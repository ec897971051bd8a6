// The debugger's reset with an E.V. board on the printer port, through the emulator link's own connect and the
// board's row of the dispatch: the session opens on the board, which is set up and given the program.
#include <gtest/gtest.h>

#include <algorithm>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/dbg_core_fixture.h"
#include "ice/ice_connect.h"
#include "ice/ice_dispatch.h"
#include "ice/ice_t0_row.h"
#include "support/ice_attached_board.h"

namespace {

class IceResetTest : public DbgCoreFixture {
protected:
    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        IceSetDispatchTable(nullptr);
        IceInstallType0Row();
        savedRom_ = g_ChipRecord.romSize;
        savedUsed_ = g_UsedSize;
        g_ChipRecord.romSize = 0x1000;
        g_UsedSize = 0x40;
        for (uint32_t a = 0; a < 0x40; ++a)
            g_CodeWords[a] = static_cast<uint16_t>(0x2000 + a);
    }
    void TearDown() override
    {
        g_ChipRecord.romSize = savedRom_;
        g_UsedSize = savedUsed_;
        DbgCoreFixture::TearDown();
    }
    IceAttachedBoard attached;

private:
    uint32_t savedRom_ = 0;
    uint32_t savedUsed_ = 0;
};

TEST_F(IceResetTest, TheSessionOpensOnTheBoard)
{
    DbgResetTarget();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(g_IceAttached, 1);
    EXPECT_EQ(g_IceType, kIcePrinterPort0);
    EXPECT_EQ(g_IceActivePort, 0x378);
    EXPECT_EQ(g_DebugSessionOpen, 1);
    EXPECT_EQ(g_TargetAttached, 1);
    // The download began on the board (command 9 with 2 opens it) after the set-up's last command (17).
    const auto& sent = attached.board.commands;
    const auto setupEnd = std::find(sent.begin(), sent.end(), IceEvBoardModel::Command{17, 0, 0, 0});
    ASSERT_NE(setupEnd, sent.end());
    EXPECT_NE(std::find(setupEnd, sent.end(), IceEvBoardModel::Command{9, 2, 2, 2}), sent.end());
}

}  // namespace
