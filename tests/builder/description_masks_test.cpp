// The chip description's register masks: what the selection's mask step completes once a description has been
// assembled (the masks of registers declared as a whole, fixed bits, stack levels, the chip flag), the fixed-bit
// failure it reports, and finding and assembling a description for its masks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "asm/pass/chip_select.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "chip/chip_record.h"
#include "chip/register_model.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"

namespace {

// Sets register kinds, fixed-bit masks and stack flags by hand in the global chip tables, runs
// ChipApplyIncRegisterMasks, and checks the read and write masks, kinds and report it leaves. The
// last test reaches the same step through SimLoadIncRegisterMasks and a description file on disk.
// Because these tables are global, the fixture clears the masks and stack flags before and after
// each test and puts back the stack depth, chip name and family index it saved.
class SimIncMaskTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        ChipClearRegisterMasks();
        std::memset(g_ChipRegisters.stackLevelFlags, 0, sizeof g_ChipRegisters.stackLevelFlags);
        savedStackLevels_ = ChipAttributes::StackLevels;
        savedChipName_ = g_CurrentChip.name;
        savedFamily_ = g_ChipRecord.familyIndex;
    }
    void TearDown() override
    {
        ChipClearRegisterMasks();
        std::memset(g_ChipRegisters.stackLevelFlags, 0, sizeof g_ChipRegisters.stackLevelFlags);
        ChipAttributes::StackLevels = savedStackLevels_;
        g_CurrentChip.name = savedChipName_;
        g_ChipRecord.familyIndex = savedFamily_;
        AsmReportFixture::TearDown();
    }
    int32_t savedStackLevels_ = 0;
    std::string savedChipName_;
    int32_t savedFamily_ = 0;
};

TEST_F(SimIncMaskTest, KindsOpenTheirMasks)
{
    // The position in this table is also the register index, so row 2 (kind 4) is checked at
    // RegisterReadMask[2].
    const struct {
        uint32_t kind;
        uint32_t read, write;
    } cases[] = {{1, 0xFF, 0xFF}, {32, 0xFF, 0xFF}, {4, 0xFF, 0x00}, {8, 0x00, 0xFF}, {0, 0x00, 0x00},
                 // Registers whose bits were declared keep the declared bits only.
                 {1 | 2, 0x00, 0x00}, {4 | 2, 0x00, 0x00}};
    for (size_t i = 0; i < std::size(cases); ++i)
        RegisterKind[i] = cases[i].kind;
    ChipApplyIncRegisterMasks();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(RegisterReadMask[i], cases[i].read) << i;
        EXPECT_EQ(RegisterWriteMask[i], cases[i].write) << i;
    }
    EXPECT_EQ(g_ChipRegisterModel.masksLoaded, 1);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
}

TEST_F(SimIncMaskTest, FixedBitsMarkTheKind)
{
    RegisterKind[0x10] = 4;  // read-only: no writable bit can conflict
    RegisterWriteLowMask[0x10] = 0xFE;
    RegisterKind[0x11] = 1;
    RegisterKind[0x12] = 0;
    // A bit fixed at 1 marks the kind just as a bit fixed at 0 does: kind 0 becomes 0x10 although
    // the register opens neither mask.
    RegisterWriteHighMask[0x12] = 0x01;
    ChipApplyIncRegisterMasks();
    EXPECT_EQ(RegisterKind[0x10], 4u | 0x10u);
    EXPECT_EQ(RegisterKind[0x11], 1u);
    EXPECT_EQ(RegisterKind[0x12], 0x10u);
    EXPECT_EQ(g_Report.asmOutputValid, 1);
}

TEST_F(SimIncMaskTest, WritableFixedBitFailsAndStopsTheWalk)
{
    // The index is the RAM address less 0x80, so entry 0x05 is reported as 0x85.
    RegisterKind[0x05] = 1;               // 0x85 writable ...
    RegisterWriteLowMask[0x05] = 0x7F;    // ... but bit 7 must stay 0
    RegisterKind[0x06] = 1;               // not examined any more
    // The failure leaves the mask step early, so the call runs under AsmWithRecovery, which hands
    // back the message id.
    const int id = AsmWithRecovery([] { ChipApplyIncRegisterMasks(); });
    EXPECT_EQ(id, msg::Error_Return);
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, ".INC fail at RAM 0x85");
    EXPECT_EQ(ui.buildPane[0].line, 0);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Report.asmPassDone, 1);
    // Kind 1 would have opened this mask to 0xFF; it is still 0 because the walk ended at the
    // entry before.
    EXPECT_EQ(RegisterReadMask[0x06], 0u);
}

TEST_F(SimIncMaskTest, StackLevelsAndChipFlag)
{
    g_ChipRegisters.stackLevelFlags[3] = 1;
    g_ChipRegisters.stackLevelFlags[5] = 1;
    g_CurrentChip.name = "QL3P5991";
    ChipApplyIncRegisterMasks();
    // The depth is the highest flagged index plus one, 5 + 1 = 6, not the number of flags, which
    // is 2.
    EXPECT_EQ(ChipAttributes::StackLevels, 6);
    EXPECT_EQ(g_ChipRegisterModel.chipQl3p5991, 1);

    // Without this the flags at 3 and 5 would give 6 again and hide the depth set below.
    std::memset(g_ChipRegisters.stackLevelFlags, 0, sizeof g_ChipRegisters.stackLevelFlags);
    g_CurrentChip.name = "QL3P0001";
    ChipAttributes::StackLevels = 8;
    ChipApplyIncRegisterMasks();
    EXPECT_EQ(ChipAttributes::StackLevels, 8);  // no flag: the reset's depth stays
    EXPECT_EQ(g_ChipRegisterModel.chipQl3p5991, 0);
}

TEST_F(SimIncMaskTest, LoadFindsTheDescription)
{
    namespace fs = std::filesystem;
    const std::string program = tempDir + "/prog";
    fs::create_directories(program + "/SPC_REQ");
    WriteFileBytes(program + "/SPC_REQ/TESTCHIP.INC", "; an empty description\n");
    AppSetProgramFolder(program);
    BuildResetAssembler();
    EXPECT_EQ(SimLoadIncRegisterMasks("NOSUCHCHIP"), 0);
    // Cleared so that the 1 checked below can only come from the load that follows.
    g_ChipRegisterModel.masksLoaded = 0;
    // The description is empty, so the opened mask comes from this kind, which has to survive the
    // load.
    RegisterKind[0x48] = 1;
    EXPECT_EQ(SimLoadIncRegisterMasks("TESTCHIP"), 1);
    EXPECT_EQ(g_ChipRegisterModel.masksLoaded, 1);
    EXPECT_EQ(RegisterWriteMask[0x48], 0xFFu);
    AppSetProgramFolder("");
}

}  // namespace
