// Debugger mode: the assembler's tables serve the simulator's target. A family's keyword install fills the
// opcode map instead of the keyword hash, and the map's completion reads the assembler's symbols.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "platform/run_state.h"
#include "debugger/debugger_sim_host.h"
#include "debugger/target_values_pages.h"
#include "sim/sim_exec.h"
#include "sim/sim_exec_fixture.h"
#include "support/sim_test_host.h"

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

// The debugger as the simulator's host, with the counts of the register-name rebuilds kept.
class RegisterNameCounts : public DebuggerSimHost {
public:
    void BuildRegisterNames(int count) override
    {
        counts.push_back(count);
        DebuggerSimHost::BuildRegisterNames(count);
    }
    std::vector<int> counts;
};

TEST_F(OpcodeMapTest, RegisterNamesAreRebuiltFromTheFirstRamAddresses)
{
    RegisterNameCounts host;
    SimHostScope scope(&host);
    ChipAttributes::RamSize = 0x40;
    BuildMapOf(kTableQl337x);
    // The page: the chip's name on a line of its own, then rows of eight whose heads carry 2.
    const std::string& text = g_RegisterNameText;
    const size_t firstRow = g_CurrentChip.name.empty() ? 0 : g_CurrentChip.name.size() + 1;
    ASSERT_GT(text.size(), firstRow + 2);
    EXPECT_EQ(text[firstRow + 1], 2);
    ChipAttributes::RamSize = 0x300;
    BuildMapOf(kTableQl337x);
    EXPECT_EQ(host.counts, (std::vector<int>{0x40, 128}));
}

}  // namespace
