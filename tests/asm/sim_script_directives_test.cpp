// The simulator-script directives in the source pass: the commands .DBG_CMD queues with their marker addresses,
// the count of .LOG directives, the block over the 16K boundary, the chip with a long ROM that cannot take a debug
// block, and .SIMULATE's clock settings with their format messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/keyword_tables.h"
#include "asm/messages.h"
#include "asm/sim_script_directives.h"
#include "platform/ide_settings.h"
#include "source_pass_fixture.h"

namespace {

class SimScriptDirectivesTest : public SourcePassFixture {
protected:
    void SetUp() override
    {
        SourcePassFixture::SetUp();
        savedHigh_ = g_CfgHighClock;
        savedLow_ = g_CfgLowClock;
        savedLongRom_ = ChipAttributes::LongRomSize;
        savedList_ = g_SimCommandList;
        AsmClearSimulatorCommands();
        AsmInstallDirectiveTables();
    }
    void TearDown() override
    {
        g_CfgHighClock = savedHigh_;
        g_CfgLowClock = savedLow_;
        ChipAttributes::LongRomSize = savedLongRom_;
        AsmClearSimulatorCommands();
        g_SimCommandList = savedList_;
        SourcePassFixture::TearDown();
    }
    std::string Assemble(const std::string& text)
    {
        const std::string path = Write("MAIN.ASM", text);
        AsmAssembleFile(path.c_str(), kPassSource);
        return path;
    }

    unsigned savedHigh_ = 0, savedLow_ = 0;
    uint32_t savedLongRom_ = 0;
    std::vector<SimCommandEntry> savedList_;
};

TEST_F(SimScriptDirectivesTest, CommandsAreQueuedAtTheirMarkerAddresses)
{
    Write("RUN.TXT", "");
    const std::string path = Assemble("        .DBG_CMD BREAK\n        .DBG_CMD Asm_Run\n        .DBG_CMD LOG_CREATE RUN.TXT\n"
                                      "        .LOG 1\n        .LOG 2\n        .Ram_EndAdr 0x7F\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(g_SimCommandList.size(), 3u);
    EXPECT_EQ(g_SimCommandList[0].address, 0u);
    EXPECT_EQ(g_SimCommandList[0].code, static_cast<uint32_t>(kSimCmdBreak));
    EXPECT_EQ(g_SimCommandList[1].address, 2u);
    EXPECT_EQ(g_SimCommandList[1].code, static_cast<uint32_t>(kSimCmdAsmRun));
    EXPECT_EQ(g_SimCommandList[2].address, 3u);
    EXPECT_EQ(g_SimCommandList[2].code, static_cast<uint32_t>(kSimCmdLogCreate));
    EXPECT_EQ(g_SimCommandList[2].text[0], tempDir + "/RUN.TXT");
    EXPECT_EQ(g_LogDirectiveCount, 2);
    EXPECT_EQ(g_RamEndAdrEnabled, 1);
    EXPECT_EQ(g_RamEndAdr, 0x7Fu);
    const uint16_t words[] = {0x001F, 0x0000, 0x001F, 0x001F, 0x0012, 0x8007, 0x0001, 0x0012, 0x800A, 0x0002};
    for (uint32_t a = 0; a < 10; ++a)
        EXPECT_EQ(g_CodeWords[a], words[a]) << a;
    AsmClearSimulatorCommands();
    EXPECT_TRUE(g_SimCommandList.empty());
    EXPECT_EQ(g_LogDirectiveCount, 0);
    EXPECT_EQ(g_RamEndAdrEnabled, 0);
}

TEST_F(SimScriptDirectivesTest, ALongRomChipRefusesDebugBlocks)
{
    ChipAttributes::LongRomSize = 0x2000;
    Assemble("        .MONITOR 0x20\n");
    ASSERT_EQ(PaneTexts().size(), 1u);
    EXPECT_NE(PaneTexts()[0].find("long ROM"), std::string::npos) << PaneTexts()[0];
    EXPECT_EQ(g_CodeWords[0], 0u);
    EXPECT_EQ(g_CodeWords[1], 0u);
}

TEST_F(SimScriptDirectivesTest, SimulateSetsTheClocksOrShowsItsFormat)
{
    g_CfgHighClock = 1000;
    g_CfgLowClock = 100;
    Assemble("        .SIMULATE HCLK 2000\n        .SIMULATE LCLK 200\n        .SIMULATE MCLK\n");
    EXPECT_EQ(g_CfgHighClock, 1000u);
    EXPECT_EQ(g_CfgLowClock, 100u);
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"Format : .Simulate HCLK clk(>3000)",
                                                     "Format : .Simulate LCLK clk(>300)",
                                                     "Format : .Simulate HCLK/LCLK .."}));
    Assemble("        .SIMULATE hclk 4000000\n        .SIMULATE LCLK 32768\n");
    EXPECT_EQ(g_CfgHighClock, 1000000u);
    EXPECT_EQ(g_CfgLowClock, 8192u);
}

}  // namespace
