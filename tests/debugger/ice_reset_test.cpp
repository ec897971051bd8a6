// The debugger's reset with an E.V. board on the printer port, through the emulator link's own connect and the
// board's row of the dispatch: the session opens on the board with the program in its code RAM, and the next reset
// of the open session reuses the port without a search.
#include <gtest/gtest.h>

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
    for (uint32_t a : {0u, 0x3Fu})
        EXPECT_EQ(attached.board.CodeWord(a), 0x2000 + a) << a;
}

}  // namespace
