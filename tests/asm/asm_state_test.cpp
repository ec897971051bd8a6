// The assembler's reset between builds: what one build left for its module file and for the debugger is not
// carried into the next, whoever runs the assembler (a project build, or the assembler on its own).
#include <gtest/gtest.h>

#include "asm/asm_state.h"
#include "asm/base/addr_refs.h"
#include "asm/base/asm_globals.h"

TEST(AsmResetBuildState, EmptiesTheTablesAModuleFileCarries)
{
    g_AddrRefTable.BeginGroup(0x120);
    g_AddrRefTable.AddRef(0x10, 1);
    g_AddrRefTable.AddLooseRef(0x14, 2);
    g_BinIncludeFiles.push_back("/tmp/wave.bin");
    g_SimCommandList.push_back(SimCommandEntry{0x20, 1, {"A", "", ""}});

    AsmResetBuildState();

    EXPECT_TRUE(g_AddrRefTable.Empty());
    EXPECT_TRUE(g_BinIncludeFiles.empty());
    EXPECT_TRUE(g_SimCommandList.empty());
}
