// The data tips on a built program: the text of every kind of name, with the values of the target's RAM, and
// when no tip shows.
#include <gtest/gtest.h>

#include <string>

#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "debugger/built_program_fixture.h"
#include "debugger/data_tip_text.h"
#include "debugger/tip_program.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"

namespace {

class DataTipTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("TIPS.ASM");
        BuildSource(kTipProgram);
        ClearRunSnapshot();
        g_DebugInfoLoaded = 1;
    }

    // The RAM address a typed global got from the RAM allocation.
    static uint32_t AddressOf(const char* name)
    {
        const SymbolRecord* s = AsmFindSymbolOfKind(name, kSymTypedVariable);
        return s != nullptr ? static_cast<uint32_t>(s->value) & 0xFFFF : 0xFFFFFFFF;
    }
    static void SetRam(uint32_t address, uint32_t value) { g_SimRam[address] = value; }

    std::string Tip(const std::string& text, int line = 30) { return DbgBuildHoverText(text, path_, line); }
};

std::string Format(const char* format, unsigned a)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

TEST_F(DataTipTest, EveryKindHasItsText)
{
    SetRam(0x20, 0x5A);
    SetRam(0x22, 0x01);
    SetRam(0x23, 0xC3);
    SetRam(0x25, 0x0A);  // bits 1 and 3
    const uint32_t total = AddressOf("Total");
    const uint32_t where = AddressOf("where");
    const uint32_t arr = AddressOf("arr");
    ASSERT_LT(total, 0x100u);
    ASSERT_LT(where, 0x100u);
    ASSERT_LT(arr, 0x100u);
    SetRam(total, 0x7E);
    SetRam(where + 1, 0x42);
    SetRam(where + 2, 0x0D);  // m (bits 0-2) = 5, n (bit 3) = 1
    SetRam(arr + 1, 0x99);
    struct Case {
        std::string text;
        std::string tip;
    };
    const Case cases[] = {
        {"Start", "LABEL : Start => 00000C"},
        {"Add2", "PROC : Add2 => 000008"},
        {"Later", "PROC : [Later = No defined]"},
        {"limit", "EQU : limit => 0030"},
        {"count", "RAM count (0020) => 5A"},
        {"table", "RAM table[4] (offset 0x21)"},
        {"table[2]", "RAM table[2] (0023) => C3"},
        {"table[1].0", "RAM BIT : table[1] (0022).0 => 1"},
        {"flags.3", "RAM BIT : flags (0025).3 => 1"},
        {"flags.2", "RAM BIT : flags (0025).2 => 0"},
        {"ready", "RAM BIT : [ready] => 1, adr = 25, bit = 1"},
        {"Total", Format("BYTE Total (%04X) => 7E", total)},
        {"Total.1", Format("BYTE BIT : [Total:%06X.1] => 1", total)},
        {"where", Format("STRUCT pt where (offset %06X)", where)},
        {"where.y", Format("BYTE where.y (%04X) => 42", where + 1)},
        {"where.m", Format("BYTE BIT : [where.m:%06X.0-2] => 5", where + 2)},
        {"where.n", Format("BYTE BIT : [where.n:%06X.3] => 1", where + 2)},
        {"arr", Format("BYTE arr [3] (offset %06X)", arr)},
        {"arr[1]", Format("BYTE arr [1] (%04X) => 99", arr + 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tip(c.text), c.tip) << c.text;
}

TEST_F(DataTipTest, NoTipForWhatCannotBeShown)
{
    for (const char* text : {"nothing", "table[4]", "table[x]", "count.8", "where.z", "arr[3]", "MOV", "", "[1]"})
        EXPECT_EQ(Tip(text), "") << text;
    // Nothing while a build runs or without the debug information of a build.
    g_BuildInProgress = 1;
    EXPECT_EQ(Tip("Start"), "");
    g_BuildInProgress = 0;
    g_DebugInfoLoaded = 0;
    EXPECT_EQ(Tip("Start"), "");
}

TEST_F(DataTipTest, TheLastTipGivesTheDefinition)
{
    EXPECT_EQ(Tip("Start"), "LABEL : Start => 00000C");
    EXPECT_EQ(g_CaretSymbolName, "Start");
    // Start is defined on line 27 of the source, file 0 of the build.
    EXPECT_EQ(DbgGetCaretSymbolDefinition(), 27u);
    EXPECT_EQ(Tip("nothing"), "");
    EXPECT_EQ(g_CaretSymbolName, "");
    EXPECT_EQ(DbgGetCaretSymbolDefinition(), 0u);
    // A system register's definition is not a place in the user's sources.
    Tip("R");
    EXPECT_EQ(DbgGetCaretSymbolDefinition(), 0u);
}

TEST_F(DataTipTest, ProcedureScopedNamesResolveByTheWordsLine)
{
    // sum is a local of Add2 (lines 18-23): found on a line inside it, not outside.
    const SymbolRecord* sum = AsmFindSymbolOfKind("sum", kSymProcLocal);
    ASSERT_NE(sum, nullptr);
    const uint32_t at = static_cast<uint32_t>(sum->value) & 0xFFFF;
    SetRam(at, 0x3C);
    char expected[64];
    std::snprintf(expected, sizeof expected, "BYTE sum (%04X) => 3C", at);
    EXPECT_EQ(Tip("sum", 20), expected);
    EXPECT_EQ(Tip("sum", 30), "");
}

}  // namespace
