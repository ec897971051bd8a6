// The instruction-set tables: the opcode map each family's rows and head hook build, the chip hooks they install,
// and the rows the assembler gets in its keyword hash.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "asm/symbols.h"
#include "chip/chip_select.h"
#include "chip/instruction_set.h"
#include "sim/sim_exec_fixture.h"

#include "../asm/symbol_table_fixture.h"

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
    ExpectMap(0, Invalid());
    ExpectMap(kTableAllCpu, Invalid());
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

int g_nameCount = -1;
int g_nameMode = -1;
SymbolRecord* const* g_nameTable = nullptr;

TEST_F(OpcodeMapTest, RegisterNamesAreRebuiltFromTheFirstRamAddresses)
{
    g_SimExecHooks.buildRegisterNames = [](SymbolRecord* const* labels, int count, int mode) {
        g_nameTable = labels;
        g_nameCount = count;
        g_nameMode = mode;
    };
    ChipAttributes::RamSize = 0x40;
    BuildMap();
    EXPECT_EQ(g_nameTable, g_LabelByAddress);
    EXPECT_EQ(g_nameCount, 0x40);
    EXPECT_EQ(g_nameMode, 2);
    ChipAttributes::RamSize = 0x300;
    BuildMap();
    EXPECT_EQ(g_nameCount, 128);
}

// ---- installing rows ---------------------------------------------------------------------------------------------

TEST(InstructionRowsTest, RowsCarryTheirOpcodesAndHandlers)
{
    KeywordEntry* base = k_KeywordTables[kTableQl33Base];
    KeywordEntry* variant = k_KeywordTables[kTableQl337x];
    KeywordEntry* pic = k_KeywordTables[kTablePic2Ql3];
    ASSERT_NE(base, nullptr);
    ASSERT_NE(variant, nullptr);
    ASSERT_NE(pic, nullptr);
    EXPECT_STREQ(base->name, "QL33BASE");
    EXPECT_STREQ(variant->name, "QL337X");
    EXPECT_STREQ(pic->name, "PIC2QL3");
    EXPECT_EQ(variant + 1, pic);  // the variant set has no rows of its own
    for (KeywordEntry* head : {base, variant, pic}) {
        EXPECT_EQ(head->kind, kSymTableEnd);
        EXPECT_EQ(head->handler.parentIndex, -1);
    }
    auto find = [](KeywordEntry* head, const char* name) -> const KeywordEntry* {
        for (KeywordEntry* row = head + 1; row->kind != kSymTableEnd; ++row)
            if (AsmNameEquals(row->name, name))
                return row;
        return nullptr;
    };
    const KeywordEntry* mov = find(base, "MOV");
    ASSERT_NE(mov, nullptr);
    EXPECT_EQ(mov->installType, 2);
    EXPECT_EQ(ChipRowOpcode(mov, 0), 0x1E00u);
    EXPECT_EQ(ChipRowOpcode(mov, 1), 0x1F00u);
    EXPECT_EQ(ChipRowOpcode(mov, 2), 0x2D00u);
    EXPECT_EQ(ChipRowOpcode(mov, 3), 0u);
    const KeywordEntry* adc = find(base, "ADC");
    ASSERT_NE(adc, nullptr);
    EXPECT_EQ(ChipRowOpcode(adc, 2), 0u);  // two forms only
    const KeywordEntry* daa = find(base, "DAA");
    ASSERT_NE(daa, nullptr);
    EXPECT_EQ(daa->value, 0x0C66);
    EXPECT_EQ(ChipRowHandler(daa), &SimOpDaa);
    EXPECT_EQ(ChipRowOpcodeList(daa), nullptr);
    const KeywordEntry* movcs = find(base, "MOVCS");
    ASSERT_NE(movcs, nullptr);
    EXPECT_EQ(movcs->installType, 0);
    EXPECT_EQ(movcs->value, 0x0D03);
    const KeywordEntry* clrwdt = find(pic, "CLRWDT");
    ASSERT_NE(clrwdt, nullptr);
    EXPECT_EQ(clrwdt->value, 0x6ECA);
    EXPECT_EQ(clrwdt->installType, 0);
    EXPECT_EQ(find(pic, "MOV"), nullptr);
    EXPECT_EQ(find(pic, "-1"), nullptr);  // the closing row ends the PIC-style rows
}

TEST(InstructionRowsTest, RowsOutsideTheMapChangeNothing)
{
    // A row whose opcode lies beyond the 256 entries, and a row without a handler.
    KeywordEntry rows[4];
    rows[0].InitTableHead(-2, -1, "TEST", nullptr);
    rows[1] = KeywordEntry::KeywordRow(5, "FAR", 0x1234, nullptr);
    rows[1].installType = 3;
    rows[1].second.routine = reinterpret_cast<KeywordRoutine>(&SimOpNop);
    rows[2] = KeywordEntry::KeywordRow(5, "NONE", 0x0100, nullptr);
    rows[2].installType = 1;
    rows[3] = KeywordEntry::ClosingRow();
    const Map before = k_SimOpcodeHandlers;
    ChipInstallOpcodeRows(&rows[0]);
    EXPECT_EQ(k_SimOpcodeHandlers, before);
}

class ChipKeywordsTest : public symtest::SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        savedRecord_ = g_ChipRecord;
    }
    void TearDown() override
    {
        g_ChipRecord = savedRecord_;
        for (int i = 0; i < kChipEncoderCount; ++i)
            g_ChipEncoders[i] = nullptr;
        SymbolTableFixture::TearDown();
    }
    ChipRecord savedRecord_;
};

void FakeEncoder() {}

TEST_F(ChipKeywordsTest, PicStyleSetDefinesItsWords)
{
    ChipEncoderSlot(ChipEncoder::AsmEmitOpcode) = FakeEncoder;
    AsmInstallChipKeywords(kTablePic2Ql3);
    const KeywordEntry* clrwdt = AsmFindKeyword("clrwdt");
    ASSERT_NE(clrwdt, nullptr);
    EXPECT_EQ(clrwdt->kind, 5);
    EXPECT_EQ(clrwdt->value, 0x6ECA);
    EXPECT_EQ(clrwdt->handler.routine, &FakeEncoder);
    const KeywordEntry* high = AsmFindKeyword("HIGH");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->kind, 18);
    EXPECT_EQ(high->value, 11);
    const KeywordEntry* low = AsmFindKeyword("LOW");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->value, 12);
    const KeywordEntry* a = AsmFindKeyword("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, kSymAccumulator);
    // An encoder whose slot is empty leaves the row without one.
    const KeywordEntry* movlw = AsmFindKeyword("MOVLW");
    ASSERT_NE(movlw, nullptr);
    EXPECT_EQ(movlw->handler.routine, nullptr);
    EXPECT_EQ(ChipEncoderOf(movlw), ChipEncoder::AsmEncodePicLiteralOp);
    EXPECT_EQ(g_ChipRecord.rootFamilyIndex, kTablePic2Ql3);
    EXPECT_EQ(AsmFindKeyword("DAA"), nullptr);  // native rows are not part of it
}

// The sizes are the chip's, whatever its instruction set: every family gets the value symbols.
TEST_F(ChipKeywordsTest, ValueSymbolsTakeTheirLiveValuesInEveryFamily)
{
    for (int family : {kTableQl33Base, kTableQl337x, kTablePic2Ql3}) {
        SCOPED_TRACE(family);
        AsmClearKeywordHash();
        g_ChipRecord.codeSize = 0x0FF0;
        g_ChipRecord.romSize = 0x1000;
        ChipAttributes::RamSizeAsGiven = 256;
        ChipAttributes::LcdSize = 32;
        ChipAttributes::LcdBits = 8;
        g_UsedSize = 0x123;
        AsmInstallChipKeywords(family);
        struct Value {
            const char* name;
            int32_t value;
        };
        for (const Value& v : {Value{"@CODE_SIZE", 0x0FF0}, Value{"@ROM_SIZE", 0x1000}, Value{"@RAM_SIZE", 256},
                               Value{"@USED_SIZE", 0x123}, Value{"@LCD_SIZE", 32}, Value{"@LCD_BITS", 8}}) {
            const KeywordEntry* row = AsmFindKeyword(v.name);
            ASSERT_NE(row, nullptr) << v.name;
            EXPECT_EQ(row->kind, kSymEqu) << v.name;
            EXPECT_EQ(row->value, v.value) << v.name;
        }
        for (const char* name : {"MOV", "SMOV", "MOVC1"})
            EXPECT_EQ(AsmFindKeyword(name) != nullptr, family == kTableQl33Base) << name;
    }
    ChipAttributes::RamSizeAsGiven = 0;
    ChipAttributes::LcdSize = 0;
    ChipAttributes::LcdBits = 0;
    g_UsedSize = 0;
}

TEST_F(ChipKeywordsTest, DebuggerModeFillsTheMapInstead)
{
    g_DebuggerMode = 1;
    k_SimOpcodeHandlers.fill(SimOpNop);
    AsmInstallChipKeywords(kTablePic2Ql3);
    g_DebuggerMode = 0;
    EXPECT_EQ(AsmFindKeyword("CLRWDT"), nullptr);
    EXPECT_EQ(k_SimOpcodeHandlers[0x24], &SimOpSubAI);
    EXPECT_EQ(k_SimOpcodeHandlers[0x0D], &SimInvalidOpcode);  // nothing of the earlier map survives
    k_SimOpcodeHandlers.fill(SimInvalidOpcode);
}

TEST_F(ChipKeywordsTest, VariantHookMakesTheSymbolAAnAccumulator)
{
    SymbolRecord* a = AsmDefineSymbol("A");
    ASSERT_NE(a, nullptr);
    a->kind = kSymEqu;
    a->value = 0x55;
    g_DebuggerMode = 1;
    AsmInstallChipKeywords(kTableQl337x);
    g_DebuggerMode = 0;
    EXPECT_EQ(a->kind, kSymAccumulator);
    EXPECT_EQ(a->value, 0);
    k_SimOpcodeHandlers.fill(SimInvalidOpcode);
}

TEST_F(ChipKeywordsTest, ChipSelectionInstallsTheFamily)
{
    ASSERT_NE(g_ChipSelectHooks.installChipKeywords, nullptr);
    g_ChipSelectHooks.installChipKeywords(kTablePic2Ql3);
    EXPECT_NE(AsmFindKeyword("BTFSS"), nullptr);
}

}  // namespace
