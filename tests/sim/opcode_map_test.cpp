// The opcode map: what each family's rows and completion build, the chip hooks they install, and the handlers the
// chip's instruction rows are bound to.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "chip/instruction_set.h"
#include "sim/opcode_map.h"
#include "sim/sim_exec_fixture.h"

namespace {

using Map = std::array<SimOpcodeHandler, kSimOpcodeCount>;

// The entries every family completes the same way: B0MOV M,#I from 0x30 over 0x31-0x37, the bit groups over
// their eight bit numbers, JMP over 0x80-0xBF and CALL over 0xC0-0xFF.
void Spread(Map& map)
{
    for (int e = 0x31; e <= 0x37; ++e)
        map[e] = map[0x30];
    for (int g = 0x40; g <= 0x78; g += 8)
        for (int e = g + 1; e < g + 8; ++e)
            map[e] = map[g];
    for (int e = 0x81; e <= 0xBF; ++e)
        map[e] = map[0x80];
    for (int e = 0xC1; e <= 0xFF; ++e)
        map[e] = map[0xC0];
}

Map Invalid()
{
    Map map;
    map.fill(SimInvalidOpcode);
    return map;
}

// The native instructions by their opcode bytes, as the instruction table gives them.
void SetNative(Map& m)
{
    m[0x00] = SimOpNop, m[0x02] = SimOpB0Xch, m[0x03] = SimOpB0Add, m[0x04] = SimOpPush, m[0x05] = SimOpPop;
    m[0x06] = SimOpCmprsAI, m[0x07] = SimOpCmprsAM, m[0x08] = SimOpRrc, m[0x09] = SimOpRrcm;
    m[0x0A] = SimOpRlc, m[0x0B] = SimOpRlcm, m[0x0C] = SimOpDaa, m[0x0D] = SimOpMovc, m[0x0E] = SimOpRet;
    m[0x0F] = SimOpReti, m[0x10] = SimOpAdcAM, m[0x11] = SimOpAdcMA, m[0x12] = SimOpAddAM, m[0x13] = SimOpAddMA;
    m[0x14] = SimOpAddAI, m[0x15] = SimOpIncs, m[0x16] = SimOpIncms, m[0x17] = SimOpSwap, m[0x18] = SimOpOrAM;
    m[0x19] = SimOpOrMA, m[0x1A] = SimOpOrAI, m[0x1B] = SimOpXorAM, m[0x1C] = SimOpXorMA, m[0x1D] = SimOpXorAI;
    m[0x1E] = SimOpMovAM, m[0x1F] = SimOpMovMA, m[0x20] = SimOpSbcAM, m[0x21] = SimOpSbcMA;
    m[0x22] = SimOpSubAM, m[0x23] = SimOpSubMA, m[0x24] = SimOpSubAI, m[0x25] = SimOpDecs, m[0x26] = SimOpDecms;
    m[0x27] = SimOpSwapm, m[0x28] = SimOpAndAM, m[0x29] = SimOpAndMA, m[0x2A] = SimOpAndAI, m[0x2B] = SimOpClr;
    m[0x2C] = SimOpXch, m[0x2D] = SimOpMovAI, m[0x2E] = SimOpB0MovAM, m[0x2F] = SimOpB0MovMA;
    m[0x30] = SimOpB0MovMI, m[0x38] = SimOpMul, m[0x3A] = SimOpSjmp, m[0x3B] = SimOpSjmp, m[0x3C] = SimOpScall;
    m[0x3D] = SimOpScall, m[0x3F] = SimOpRetlw, m[0x40] = SimOpBclr, m[0x48] = SimOpBset, m[0x50] = SimOpBts0;
    m[0x58] = SimOpBts1, m[0x60] = SimOpB0Bclr, m[0x68] = SimOpB0Bset, m[0x70] = SimOpB0Bts0;
    m[0x78] = SimOpB0Bts1, m[0x80] = SimOpJmp, m[0xC0] = SimOpCall;
}

// Family 38: every entry set by its hook, SMOV and the two gaps left invalid.
Map ExpectedVariant()
{
    Map m = Invalid();
    SetNative(m);
    Spread(m);
    return m;
}

// Family 39: the PIC-style rows, the PIC hook's native additions, then the base fill (0x31-0x3F from 0x30, which
// no row sets) with MUL and RETLW when the chip has them.
Map ExpectedPic(bool mul, bool retlw)
{
    Map m = Invalid();
    m[0x24] = SimOpSubAI, m[0x14] = SimOpAddAI, m[0x12] = SimOpAddAM, m[0x13] = SimOpAddMA;
    m[0x2A] = SimOpAndAI, m[0x28] = SimOpAndAM, m[0x29] = SimOpAndMA, m[0x1A] = SimOpOrAI;
    m[0x18] = SimOpOrAM, m[0x19] = SimOpOrMA, m[0x1D] = SimOpXorAI, m[0x1B] = SimOpXorAM, m[0x1C] = SimOpXorMA;
    m[0x17] = SimOpSwap, m[0x27] = SimOpSwapm, m[0x2D] = SimOpMovAI, m[0x1F] = SimOpMovMA, m[0x1E] = SimOpMovAM;
    m[0x00] = SimOpNop, m[0x15] = SimOpIncs, m[0x16] = SimOpIncms, m[0x25] = SimOpDecs, m[0x26] = SimOpDecms;
    m[0x0A] = SimOpRlc, m[0x0B] = SimOpRlcm, m[0x08] = SimOpRrc, m[0x09] = SimOpRrcm;
    m[0x40] = SimOpBclr, m[0x48] = SimOpBset, m[0x50] = SimOpBts0, m[0x58] = SimOpBts1, m[0x2B] = SimOpClr;
    m[0x0F] = SimOpReti, m[0x0E] = SimOpRet, m[0x80] = SimOpJmp, m[0xC0] = SimOpCall;
    m[0x2C] = SimOpXch, m[0x02] = SimOpB0Xch, m[0x22] = SimOpSubAM, m[0x23] = SimOpSubMA;
    m[0x2E] = SimOpB0MovAM, m[0x2F] = SimOpB0MovMA, m[0x03] = SimOpB0Add, m[0x60] = SimOpB0Bclr;
    m[0x68] = SimOpB0Bset, m[0x70] = SimOpB0Bts0, m[0x78] = SimOpB0Bts1;
    if (mul)
        m[0x38] = SimOpMul;
    if (retlw)
        m[0x3F] = SimOpRetlw;
    Spread(m);
    return m;
}

// Family 37: the native rows (SMOV included), then the base fill copies 0x30 over 0x31-0x3F, which also covers
// the short jumps, with MUL and RETLW restored when the chip has them.
Map ExpectedBase(bool mul, bool retlw)
{
    Map m = Invalid();
    SetNative(m);
    m[0x01] = SimOpSmov;
    for (int e = 0x31; e <= 0x3F; ++e)
        m[e] = SimOpB0MovMI;
    if (mul)
        m[0x38] = SimOpMul;
    if (retlw)
        m[0x3F] = SimOpRetlw;
    Spread(m);
    return m;
}

class OpcodeMapTest : public SimExecFixture {
protected:
    void ExpectMap(int family, const Map& expected)
    {
        g_ChipRecord.familyIndex = family;
        BuildMap();
        for (int e = 0; e < kSimOpcodeCount; ++e)
            EXPECT_EQ(k_SimOpcodeHandlers[e], expected[e]) << "family " << family << " entry " << std::hex << e;
    }
};

TEST_F(OpcodeMapTest, EachFamilyFillsItsEntries)
{
    ExpectMap(kTableQl337x, ExpectedVariant());
    for (int mul = 0; mul <= 1; ++mul)
        for (int retlw = 0; retlw <= 1; ++retlw) {
            SCOPED_TRACE(mul * 10 + retlw);
            ChipAttributes::MUL = mul;
            ChipAttributes::RETLW = retlw;
            ExpectMap(kTablePic2Ql3, ExpectedPic(mul, retlw));
            ExpectMap(kTableQl33Base, ExpectedBase(mul, retlw));
        }
}

TEST_F(OpcodeMapTest, NoInstructionSetLeavesEveryEntryInvalid)
{
    ExpectMap(0, Invalid());             // no chip selected (also the index of the ALLCPU directive table)
    ExpectMap(kTableQl33Base - 1, Invalid());  // a keyword table that holds no instruction set
}

TEST_F(OpcodeMapTest, ResetReplacesTheMapOfAnotherFamily)
{
    ExpectMap(kTableQl337x, ExpectedVariant());
    ExpectMap(kTablePic2Ql3, ExpectedPic(false, false));
    EXPECT_EQ(k_SimOpcodeHandlers[0x0D], SimInvalidOpcode);  // MOVC is no PIC-style instruction
}

TEST_F(OpcodeMapTest, HooksAreInstalledWithTheMap)
{
    g_SimChipHooks = SimChipHooks{};
    g_SimExecHooks.undoInstruction = [](uint32_t) {};
    BuildMap();
    EXPECT_EQ(g_SimChipHooks.reset, &SimResetRegisters);
    EXPECT_EQ(g_SimChipHooks.enterInterrupt, &SimEnterInterrupt);
    EXPECT_EQ(g_SimChipHooks.isInterruptPending, &SimIsInterruptPending);
    EXPECT_EQ(g_SimChipHooks.undo, g_SimExecHooks.undoInstruction);
}

// ---- installing rows ---------------------------------------------------------------------------------------------

TEST(InstructionRowsTest, RowsCarryTheirOpcodesAndHandlers)
{
    const ChipInstructionSet* base = ChipFindInstructionSet(kTableQl33Base);
    const ChipInstructionSet* variant = ChipFindInstructionSet(kTableQl337x);
    const ChipInstructionSet* pic = ChipFindInstructionSet(kTablePic2Ql3);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(variant, nullptr);
    ASSERT_NE(pic, nullptr);
    EXPECT_STREQ(base->name, "QL33BASE");
    EXPECT_STREQ(variant->name, "QL337X");
    EXPECT_STREQ(pic->name, "PIC2QL3");
    EXPECT_EQ(variant->rowCount, 0u);  // the variant set has no rows of its own
    for (const ChipInstructionSet* set : {base, variant, pic})
        EXPECT_EQ(set->parent, -1);
    const ChipInstructionRow* mov = ChipFindInstructionRow(base, "MOV");
    ASSERT_NE(mov, nullptr);
    EXPECT_EQ(mov->installType, 2);
    EXPECT_EQ(ChipRowOpcode(mov, 0), 0x1E00u);
    EXPECT_EQ(ChipRowOpcode(mov, 1), 0x1F00u);
    EXPECT_EQ(ChipRowOpcode(mov, 2), 0x2D00u);
    EXPECT_EQ(ChipRowOpcode(mov, 3), 0u);
    const ChipInstructionRow* adc = ChipFindInstructionRow(base, "ADC");
    ASSERT_NE(adc, nullptr);
    EXPECT_EQ(ChipRowOpcode(adc, 2), 0u);  // two forms only
    const ChipInstructionRow* daa = ChipFindInstructionRow(base, "DAA");
    ASSERT_NE(daa, nullptr);
    EXPECT_EQ(daa->value, 0x0C66);
    EXPECT_EQ(SimRowHandler(daa), &SimOpDaa);
    EXPECT_EQ(ChipRowOpcodeList(daa), nullptr);
    const ChipInstructionRow* movcs = ChipFindInstructionRow(base, "MOVCS");
    ASSERT_NE(movcs, nullptr);
    EXPECT_EQ(movcs->installType, 0);
    EXPECT_EQ(movcs->value, 0x0D03);
    const ChipInstructionRow* clrwdt = ChipFindInstructionRow(pic, "CLRWDT");
    ASSERT_NE(clrwdt, nullptr);
    EXPECT_EQ(clrwdt->value, 0x6ECA);
    EXPECT_EQ(clrwdt->installType, 0);
    EXPECT_EQ(ChipFindInstructionRow(pic, "MOV"), nullptr);
    EXPECT_EQ(ChipFindInstructionRow(pic, "-1"), nullptr);
}

TEST(InstructionRowsTest, RowsOutsideTheMapChangeNothing)
{
    // A row whose opcode lies beyond the 256 entries once shifted, and a row whose opcode byte encodes no
    // instruction.
    const ChipInstructionRow rows[] = {
        {kChipRowInstruction, "FAR", 0x1234, ChipEncoder::None, kInstallSingle, nullptr},
        {kChipRowInstruction, "NONE", 0x3900, ChipEncoder::None, kInstallSingle, nullptr},
    };
    const int savedShift = g_OpcodeShift;
    g_OpcodeShift = 4;
    const Map before = k_SimOpcodeHandlers;
    SimInstallOpcodeRows(&rows[0], 1);
    g_OpcodeShift = savedShift;
    SimInstallOpcodeRows(&rows[1], 1);
    EXPECT_EQ(k_SimOpcodeHandlers, before);
}

}  // namespace
