// Debugger mode: the assembler's tables serve the simulator's target. A family's keyword install fills the
// opcode map instead of the keyword hash, and the map's completion reads the assembler's symbols.
#include <gtest/gtest.h>

#include "asm/base/asm_globals.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "platform/run_state.h"
#include "sim/sim_exec.h"
#include "sim/sim_exec_fixture.h"

namespace {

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
        SymbolTableFixture::TearDown();
    }
    ChipRecord savedRecord_;
};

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

class OpcodeMapTest : public SimExecFixture {
protected:
    void BuildMapOf(int family)
    {
        g_ChipRecord.familyIndex = family;
        BuildMap();
    }
};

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
    BuildMapOf(kTableQl337x);
    EXPECT_EQ(g_nameTable, g_LabelByAddress);
    EXPECT_EQ(g_nameCount, 0x40);
    EXPECT_EQ(g_nameMode, 2);
    ChipAttributes::RamSize = 0x300;
    BuildMapOf(kTableQl337x);
    EXPECT_EQ(g_nameCount, 128);
}

}  // namespace
