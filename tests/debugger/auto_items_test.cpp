// The Auto items: the operands of up to three source lines from an address, each listed once, named by the
// symbols of the build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/symbols.h"
#include "debugger/auto_items.h"
#include "debugger/built_program_fixture.h"
#include "debugger/symbol_names.h"
#include "debugger/target_session.h"
#include "debugger/target_values.h"
#include "debugger/tip_program.h"
#include "debugger/watch_items.h"
#include "platform/run_state.h"
#include "sim/sim_host.h"
#include "sim/sim_state.h"

namespace {

class AutoItemTest : public DebuggerModeProgramFixture {
protected:
    void SetUp() override { SetUpBuilt("AUTO.ASM", kTipProgram); }

    // The code address of the first word of a source line (file 0).
    static uint32_t AddressOfLine(uint32_t line)
    {
        for (uint32_t a = 0; a < 0x100; ++a)
            if (g_SourceRecords[a].line == line && g_SourceRecords[a].IsCodeLine())
                return a;
        return 0xFFFFFFFF;
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const WatchItem& item : g_AutoItems) {
            std::string name;
            int info = 0;
            DbgReadWatchItem(item, &name, &info);
            names.push_back(std::to_string(item.GetKind()) + " " + name);
        }
        return names;
    }
};

TEST_F(AutoItemTest, OperandsOfThreeLinesFromTheAddress)
{
    struct Case {
        uint32_t line;
        std::vector<std::string> items;  // kind and name, in the order the operands are met
    };
    const Case cases[] = {
        // MOV A,#0x11 / MOV count,A / B0BSET ready
        {27, {"5 count", "2 ready"}},
        // B0BSET ready / MOV Total,A / MOV A,where.y: typed globals by their member paths
        {29, {"2 ready", "25 Total", "25 where.y"}},
        // MOV A,where.y / MOV arr[2],A / MOV A,0x60: a RAM byte no symbol names is a plain address
        {31, {"25 where.y", "25 arr[0x2]", "0 RAM[0060]"}},
    };
    for (const Case& c : cases) {
        const uint32_t at = AddressOfLine(c.line);
        ASSERT_LT(at, 0x100u) << c.line;
        DbgCollectAutoItems(at);
        EXPECT_EQ(Names(), c.items) << c.line;
    }
    // Collection stops at an address without a source line.
    DbgCollectAutoItems(0x800);
    EXPECT_TRUE(g_AutoItems.empty());
}

TEST_F(AutoItemTest, TheScopeProcedureNamesItsLocals)
{
    SymbolRecord* add2 = DbgProcAt(8);
    ASSERT_NE(add2, nullptr);
    // MOV A,x / ADD A,y / MOV sum,A inside Add2: its parameters and its local by name.
    DbgSetScope(add2, 8);
    EXPECT_EQ(g_ScopeProc.address, 8u);
    EXPECT_EQ(g_ScopeProc.liveLocals.size(), 3u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"25 x", "25 y", "25 sum"}));
    // Outside the procedure the list of locals goes.
    DbgSetScope(nullptr, AddressOfLine(27));
    EXPECT_TRUE(g_ScopeProc.liveLocals.empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"5 count", "2 ready"}));
}

TEST_F(AutoItemTest, AStopSetsTheScopeAtItsPc)
{
    g_DebugSessionOpen = 1;
    for (const uint32_t pc : {AddressOfLine(27), 9u}) {
        g_SimCpu.pc = pc;
        g_PcSourcePos = g_SourceRecords[pc];
        DbgHandleTargetStop();
        EXPECT_EQ(g_ScopeProc.address, pc);
        EXPECT_EQ(g_SymbolLookup.address, pc);
    }
    // At 9 the PC is inside Add2: its locals are live and the Auto items name them.
    EXPECT_EQ(g_ScopeProc.procedure, AsmSymbolOffset(DbgProcAt(8)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"25 y", "25 sum"}));
    g_DebugSessionOpen = 0;
    g_SimCpu.pc = 0;
    g_SymbolLookup.address = 0;
}

TEST_F(AutoItemTest, RamOutsideTheChipIsListedOnlyOnThePcLine)
{
    bool add = false;
    const WatchItem first = DbgAutoItemForRam(0x3FF0, true, &add);
    EXPECT_TRUE(add);
    EXPECT_EQ(first.GetKind(), kWiNotFound);
    EXPECT_EQ(first.target, 0x3FF0u);
    DbgAutoItemForRam(0x3FF0, false, &add);
    EXPECT_FALSE(add);
    // Inside the chip's RAM a plain address is listed on any line.
    const WatchItem ram = DbgAutoItemForRam(0x60, false, &add);
    EXPECT_TRUE(add);
    EXPECT_EQ(ram.GetKind(), kWiAddress);
    // An element of a data array carries its index.
    const WatchItem element = DbgAutoItemForRam(0x23, false, &add);
    EXPECT_TRUE(add);
    EXPECT_EQ(element.GetKind(), kWiElement);
    EXPECT_EQ(element.index, 2);
    // A bit no symbol names is a one-bit field in binary.
    const WatchItem bit = DbgAutoItemForBit(0x61, 4);
    EXPECT_EQ(bit.GetKind(), kWiAddress);
    EXPECT_EQ(bit.target, TargetBitField(0x61, 4, 1));
    EXPECT_EQ(bit.GetFormat(), kWfBinary);
}

TEST_F(AutoItemTest, AnItemIsListedOnce)
{
    g_AutoItems.clear();
    bool add = false;
    const WatchItem count = DbgAutoItemForRam(0x20, true, &add);
    DbgAddAutoItem(count);
    DbgAddAutoItem(count);
    DbgAddAutoItem(DbgAutoItemForBit(0x25, 1));
    DbgAddAutoItem(DbgAutoItemForBit(0x25, 1));
    EXPECT_EQ(Names(), (std::vector<std::string>{"5 count", "2 ready"}));
}

class AutoItemExampleTest : public DebuggerModeProgramFixture {
protected:
    void SetUp() override
    {
        SetUpBuilt("PROCS7077.ASM", ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/PROCS7077.ASM"));
    }
};

TEST_F(AutoItemExampleTest, AtChosenPcsOfTheExample)
{
    struct Case {
        const char* procedure;
        std::vector<std::string> names;  // the first items, by name
    };
    // The first words of Add2 (MOV A,x / ADD A,y / MOV sum,A) and of Pulse (MOV A,len).
    const Case cases[] = {{"Add2", {"x", "y", "sum"}}, {"Pulse", {"len"}}};
    for (const Case& c : cases) {
        SymbolRecord* proc = AsmFindSymbolOfKind(c.procedure, kSymProc);
        ASSERT_NE(proc, nullptr) << c.procedure;
        DbgSetScope(proc, static_cast<uint32_t>(proc->value));
        std::vector<std::string> names;
        for (size_t i = 0; i < g_AutoItems.size() && i < c.names.size(); ++i) {
            std::string name;
            int info = 0;
            DbgReadWatchItem(g_AutoItems[i], &name, &info);
            // Parameters and locals of the scope's procedure are named by their member paths.
            names.push_back(name);
            EXPECT_EQ(g_AutoItems[i].GetKind(), kWiMemberPath) << name;
        }
        EXPECT_EQ(names, c.names) << c.procedure;
    }
}

}  // namespace
