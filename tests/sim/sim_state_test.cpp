// The register model's state: the mapping of data addresses to cells with their access codes, the scratch cell
// and the MOVR rule, the WARNING rules and the chip set-up that re-arms them, the error texts, and the chip reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chip/chip_record.h"
#include "chip/register_model.h"
#include "sim/sim_register_fixture.h"
#include "support/param_names.h"

namespace {

// ---- mapping ------------------------------------------------------------------------------------------------------

struct MapCase {
    const char* name;
    int wide;
    uint32_t ramSize;
    int hasLcd;
    uint32_t address;
    bool scratch;       // the scratch cell rather than the address's own cell
    uint32_t code;      // the access code left for a write
};

class SimMapTest : public SimRegisterFixture, public ::testing::WithParamInterface<MapCase> {};

TEST_P(SimMapTest, MapsAddressToCellAndCode)
{
    const MapCase& c = GetParam();
    g_ChipRegisterModel.wideCore = c.wide;
    ChipAttributes::RamSize = c.ramSize;
    ChipAttributes::HasLcd = c.hasLcd;
    uint32_t* cell = SimMapRamAddress(c.address, &g_SimCpu.writtenAddress);
    if (c.scratch) {
        EXPECT_EQ(cell, &g_SimCpu.scratchCell);
        EXPECT_EQ(*cell, 0u);
    } else {
        EXPECT_EQ(cell, &g_SimRam[c.address]);
    }
    EXPECT_EQ(g_SimCpu.writtenAddress, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SimMapTest,
    ::testing::Values(
        MapCase{"Bank0", 0, 0x200, 0, 0x10, false, 256},
        MapCase{"LastBank0Cell", 0, 0x80, 0, 0x7F, false, 256},
        MapCase{"Bank0BeyondRamSize", 0, 0x30, 0, 0x40, true, 256},
        MapCase{"Bank1", 0, 0x200, 0, 0x150, false, 256},
        MapCase{"BeyondRamNoLcd", 0, 0x200, 0, 0x250, true, 256},
        MapCase{"StandardLcdRam", 0, 0x200, 1, 0xF05, false, 0xF05},
        MapCase{"StandardLcdRamEnd", 0, 0x200, 1, 0xF80, true, 256},
        MapCase{"StandardHasNoGraphicLcd", 0, 0x200, 1, 0x1202, true, 256},
        MapCase{"WideControllerCell1", 1, 0x200, 1, 0x1001, false, 256},
        MapCase{"WideDisplayData", 1, 0x200, 1, 0x1202, false, 0x1202},
        MapCase{"WideControlCell", 1, 0x200, 1, 0x1400, false, 0x1400},
        MapCase{"WideStartLineCell", 1, 0x200, 1, 0x1C02, false, 0x1C02},
        MapCase{"WideOtherControllerCell", 1, 0x200, 1, 0x1803, false, 256},
        MapCase{"WideHasNoSegmentLcd", 1, 0x200, 1, 0xF05, true, 256},
        // A chip description may claim more RAM than is simulated: the address still never leaves the memory.
        MapCase{"RamSizeBeyondMemory", 0, 0x10000, 0, 0x5000, true, 256},
        MapCase{"LastMemoryCell", 0, 0x10000, 0, 0x3FFF, false, 256},
        MapCase{"HugeAddress", 0, 0xFFFFFFFF, 1, 0xFFFFFFFF, true, 256},
        MapCase{"PlainRegister", 0, 0x200, 0, 0x80, false, 256},
        MapCase{"RegisterWithSideEffects", 0, 0x200, 0, 0xDF, false, 0xDF}),
    CaseNamed{});

TEST_F(SimRegisterFixture, ScratchCellReadsZeroAndSwallowsWrites)
{
    g_SimRam[0x250] = 0x77;  // a cell beyond RamSize: not part of the chip's memory
    Write(0x250, 0x55);
    EXPECT_EQ(g_SimRam[0x250], 0x77u);
    EXPECT_EQ(Read(0x250), 0u);
    EXPECT_EQ(g_SimCpu.scratchCell, 0u);
}

TEST_F(SimRegisterFixture, DebuggerReadOfUnmappedAddressClearsValueValid)
{
    g_Cfg.warnMovr = 0;
    EXPECT_EQ(View(0x300), 0u);
    EXPECT_EQ(g_SimViewValueValid, 0);
    EXPECT_EQ(g_SimRunControl.warningStop, 0);  // only a program's write is a MOVR matter
}

// ---- the WARNING rules ---------------------------------------------------------------------------------------------

struct RuleCase {
    int setting;
    bool firstStops;
    bool secondStops;
    bool stopsAgainAfterChipSetUp;
};

std::string RuleName(const ::testing::TestParamInfo<RuleCase>& info)
{
    static const char* const names[] = {"Enable", "Disable", "Once", "Warning"};
    return names[info.param.setting];
}

class SimMovrRuleTest : public SimRegisterFixture, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SimMovrRuleTest, UnmappedWriteFollowsSetting)
{
    const RuleCase& c = GetParam();
    g_Cfg.warnMovr = c.setting;
    auto stops = [] {
        g_SimRunControl = SimRunControl{};
        g_StopRequest = 0;
        Write(0x99, 0x12);  // an absent register
        return g_SimRunControl.warningStop == 1;
    };
    const bool first = stops();
    if (first) {
        EXPECT_EQ(g_SimRunControl.errorType, kSimErrRamAccess);
        EXPECT_EQ(g_StopRequest.load(), 1);
        EXPECT_EQ(g_SimRunControl.errorStop, 0);
        EXPECT_STREQ(SimGetErrorText(), "The ram can not be accessed !!!");
    }
    EXPECT_EQ(first, c.firstStops);
    EXPECT_EQ(stops(), c.secondStops);
    SimClearWarningLatches();
    EXPECT_EQ(stops(), c.stopsAgainAfterChipSetUp);
    // Reads never report.
    g_SimRunControl = SimRunControl{};
    EXPECT_EQ(Read(0x99), 0u);
    EXPECT_EQ(g_SimRunControl.warningStop, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SimMovrRuleTest,
                         ::testing::Values(RuleCase{0, true, true, true},      // Enable
                                           RuleCase{1, false, false, false},   // Disable
                                           RuleCase{2, true, false, true},     // Once
                                           RuleCase{3, false, false, false}),  // Warning
                         RuleName);

TEST_F(SimRegisterFixture, WarningSettingRaisesOnlyWhenItsTestApplies)
{
    g_Cfg.warnMovc = 3;
    EXPECT_EQ(SimWarnByRule(kSimRuleMovc, kSimErrUndefinedRom, false), 0);
    EXPECT_EQ(g_SimRunControl.warningStop, 0);
    EXPECT_EQ(SimWarnByRule(kSimRuleMovc, kSimErrUndefinedRom, true), 1);
    EXPECT_EQ(g_SimRunControl.errorType, kSimErrUndefinedRom);
}

TEST_F(SimRegisterFixture, OnceLatchesAreKeptPerRule)
{
    g_Cfg.warnIp16k = 2;
    g_Cfg.warnMovc = 2;
    EXPECT_EQ(SimWarnByRule(kSimRuleIp16k, kSimErrIp16k), 1);
    EXPECT_EQ(SimWarnByRule(kSimRuleIp16k, kSimErrIp16k), 0);
    EXPECT_EQ(SimWarnByRule(kSimRuleMovc, kSimErrUndefinedRom), 1);
}

// ---- errors ------------------------------------------------------------------------------------------------------

TEST(SimErrorTextTest, EveryTypeHasItsText)
{
    const struct {
        int type;
        const char* text;
    } cases[] = {
        {0, "Stack Over Range !!!"},
        {1, "Stack Under Range !!!"},
        {2, "Interrupt happen, Stack Over Range !!!"},
        {3, "The IP of RETx does not exist !!!"},
        {4, "IP Over 16K Range !!!"},
        {5, "IP jump over range !!!"},
        {6, "The ram can not be accessed !!!"},
        {7, "The ram can not be writted !!!"},
        {8, "The command access to undefined ROM !!!"},
        {9, "The code can't be decoded !!!"},
        {10, "Watch dog overflow !!!"},
        {11, "Clock can't stop, because port wake up !!!"},
        {12, "CPU be set at reserved status !!!"},
        {13, "Unknow Error happen in Simulate !!!"},
        {-1, "Unknow Error happen in Simulate !!!"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SimErrorText(c.type), c.text) << c.type;
}

TEST_F(SimRegisterFixture, HardAndSoftErrorsSetTheirStops)
{
    EXPECT_STREQ(SimGetErrorText(), "No Code Here, please check PFLAG state !!!");
    EXPECT_EQ(SimRaiseError(kSimErrStackOver), kSimErrStackOver);
    EXPECT_EQ(g_SimRunControl.stopReason, 0x10000);
    EXPECT_EQ(g_SimRunControl.errorStop, 1);
    EXPECT_EQ(g_SimRunControl.warningStop, 0);
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_STREQ(SimGetErrorText(), "Stack Over Range !!!");

    g_SimRunControl = SimRunControl{};
    g_StopRequest = 0;
    EXPECT_EQ(SimStopWithWarning(kSimErrIp16k), kSimErrIp16k);
    EXPECT_EQ(g_SimRunControl.stopReason, 0);
    EXPECT_EQ(g_SimRunControl.errorStop, 0);
    EXPECT_EQ(g_SimRunControl.warningStop, 1);
    EXPECT_EQ(g_StopRequest.load(), 1);
    EXPECT_STREQ(SimGetErrorText(), "IP Over 16K Range !!!");
}

// ---- chip reset -------------------------------------------------------------------------------------------------

struct ResetCase {
    uint32_t reg;
    uint32_t standard;  // after a reset from all cells 0xFF, standard core
    uint32_t wide;      // the same on the wide core
};

// Every cell starts at 0xFF, the chip declares no register, no page bits, bank mask 1.
const ResetCase k_ResetCases[] = {
    {0x80, 0xFF, 0xFF},  // L keeps its value
    {0x85, 0xFF, 0xFF},  // X
    {0x86, 0xFF, 0xFF},  // PFLAG: kept flags 0x07, absent page bits and bit 3 read 1
    {0x87, 0xFE, 0xFE},  // RBANK: cleared, absent bank bits read 1
    {0x8A, 0xFF, 0xFF},  // XS: kept 0x07, absent bits read 1
    {0x8B, 0xFF, 0xFF},  // RATE
    {0x97, 0xFC, 0xFC},  // PLAYF: kept 0xC0, absent bits 1, bit 0 cleared
    {0x99, 0x00, 0x00},  // absent
    {0x9B, 0xFE, 0xFE},  // PDH = 0xFF * 0xFF >> 8 (the multiplier's post-write)
    {0x9C, 0x01, 0x01},  // PDL
    {0xA2, 0xFF, 0xFF},  // SSC: kept 0x0F, absent bits 1
    {0xA3, 0xFF, 0xFF},  // SSD
    {0xA7, 0x00, 0x00},  // REV
    {0xB0, 0xFF, 0xFF},  // DAM without chip masks: every bit unreadable, reads 1
    {0xB4, 0xBF, 0xBF},  // SIOM: bit 6 cleared
    {0xB6, 0xFF, 0xFF},  // SIOB
    {0xBA, 0x00, 0x00},  // absent
    {0xC0, 0x00, 0x00},  // P0M
    {0xC1, 0x00, 0x00},  // P1M
    {0xC3, 0x00, 0xFE},  // P3M / P07MOD
    {0xC7, 0x00, 0xFC},  // P7M / XTAL
    {0xC8, 0xFF, 0xFF},  // INTRQ: no request bit writable, all read 1
    {0xCA, 0xE0, 0xE0},  // OSCM: the holding copy keeps 0xE0
    {0xCD, 0xFC, 0xFC},  // TC0R (not declared) / third PC byte
    {0xCE, 0x00, 0x00},  // PCL
    {0xD0, 0x00, 0x00},  // P0: 8 pins
    {0xD1, 0xF0, 0xF0},  // P1: 4 pins, the absent ones read 1
    {0xD3, 0xFF, 0xFF},  // P3: no pins
    {0xDF, 0x7F, 0x7F},  // STKP: 0x0F plus the forced bits, on both cores
    {0xE0, 0x00, 0x00},  // P0UR
    {0xE6, 0x00, 0x00},  // @HL
    {0xE8, 0xFC, 0xFC},  // stack bits 16-17
    {0xF0, 0xFF, 0xFF},  // stack
    {0xFF, 0xFF, 0xFF},
};

TEST_F(SimRegisterFixture, ResetGivesEachRegisterItsValue)
{
    for (int wide = 0; wide <= 1; ++wide) {
        Fresh();
        g_ChipRegisterModel.wideCore = wide;
        for (uint32_t a = 0; a < 0x200; ++a)
            g_SimRam[a] = 0xFF;
        g_SimSpecial.oscmHold = 0xFF;
        g_SimCpu.pc = 0x123;
        SimResetRegisters();
        for (const ResetCase& c : k_ResetCases)
            EXPECT_EQ(g_SimRam[c.reg], wide ? c.wide : c.standard) << std::hex << "register 0x" << c.reg
                                                                     << (wide ? " wide" : " standard");
        EXPECT_EQ(g_SimCpu.pc, 0u);
        EXPECT_EQ(g_SimCpu.bankOffset, 0u);
        EXPECT_EQ(g_SimCpu.jumpPageBase, 0u);
        EXPECT_EQ(g_SimRunControl.warningStop, 0);  // the read-only registers' post-writes run with PC 0
        // RAM outside the special registers keeps its contents.
        EXPECT_EQ(g_SimRam[0x00], 0xFFu);
        EXPECT_EQ(g_SimRam[0x7F], 0xFFu);
        EXPECT_EQ(g_SimRam[0x100], 0xFFu);
        EXPECT_EQ(g_SimRam[0x1FF], 0xFFu);
    }
}

TEST_F(SimRegisterFixture, ResetAppliesKeepMaskBeforePostWrite)
{
    g_SimPeripheralHooks.oscmPostWrite = [] {
        g_simHookLog.oscmWrites.emplace_back(g_SimRam[kRegOscm], g_SimSpecial.oscmHold);
    };
    g_SimRam[kRegOscm] = 0xF7;
    g_SimSpecial.oscmHold = 0x3F;
    SimResetRegisters();
    ASSERT_EQ(g_simHookLog.oscmWrites.size(), 1u);
    EXPECT_EQ(g_simHookLog.oscmWrites[0].first, 0xE0u);   // (0xF7 & keep 0xE0) + 0
    EXPECT_EQ(g_simHookLog.oscmWrites[0].second, 0x20u);  // holding copy & keep mask
}

TEST_F(SimRegisterFixture, ResetClearsPeripheralStateAndDerivesOffsets)
{
    g_ChipRegisterModel.romPageBits = 0x30;
    g_ChipRegisterModel.ramBankMask = 3;
    g_SimClock.prescaler[kSimTc1] = 9;
    g_SimClock.watchdogOverflows = 4;
    g_SimClock.timeBase = 0x123;
    g_SimIntVector6 = 1;
    g_SimShadowBank[3] = 0x44;
    g_SimPinStates[17] = 4;
    g_SimSpecial.lastModeWrite[9] = 0x0F;
    g_SimRam[kRegPflag] = 0x35;
    g_SimRam[kRegRbank] = 0x02;
    SimResetRegisters();
    EXPECT_EQ(g_SimClock.prescaler[kSimTc1], 0u);
    EXPECT_EQ(g_SimClock.watchdogOverflows, 0u);
    EXPECT_EQ(g_SimClock.timeBase, 0u);
    EXPECT_EQ(g_SimClock.watchdogEnable, 1u);  // standard core, no option disables it
    EXPECT_EQ(g_SimIntVector6, 0);
    EXPECT_EQ(g_SimShadowBank[3], 0u);
    EXPECT_EQ(g_SimPinStates[17], 0u);
    EXPECT_EQ(g_SimSpecial.lastModeWrite[9], 0u);
    // PFLAG keeps its flags, loses its page bits; RBANK is cleared.
    EXPECT_EQ(g_SimRam[kRegPflag], 0x05u | 0xC0u | 0x08u);
    EXPECT_EQ(g_SimCpu.jumpPageBase, 0u);
    EXPECT_EQ(g_SimRam[kRegRbank], 0xFCu);
    EXPECT_EQ(g_SimCpu.bankOffset, 0u);

    g_ChipRegisterModel.wideCore = 1;
    g_SimRam[0x1400] = 0x55;
    g_SimRam[0x1401] = 0x66;
    SimResetRegisters();
    EXPECT_EQ(g_SimClock.watchdogEnable, 0u);  // OSCM enables the wide core's watchdog later
    EXPECT_EQ(g_SimRam[0x1400], 0u);           // controller cells
    EXPECT_EQ(g_SimRam[0x1401], 0x66u);
}

TEST_F(SimRegisterFixture, WatchdogOptionDisablesStandardWatchdog)
{
    g_CodeOptions.tables = ChipOptionTables{};
    g_CodeOptions.tables.names[4] = {"Watch_Dog", "Enable", "Disable", "Always", ""};
    const uint64_t savedValue = g_CodeOptions.value;
    g_CodeOptions.value = uint64_t{1} << 4;  // value 1: Disable
    SimResetRegisters();
    EXPECT_EQ(g_SimClock.watchdogEnable, 0u);
    g_CodeOptions.value = uint64_t{2} << 4;  // Always
    SimResetRegisters();
    EXPECT_EQ(g_SimClock.watchdogEnable, 1u);
    g_CodeOptions.value = savedValue;
    g_CodeOptions.tables = ChipOptionTables{};
}

// ---- the chip set-up ----------------------------------------------------------------------------------------------

TEST_F(SimRegisterFixture, ChipSetUpRearmsOnceRules)
{
    const int saved = g_Cfg.warnMovr;
    g_Cfg.warnMovr = 2;
    SimClearWarningLatches();
    EXPECT_EQ(SimWarnByRule(kSimRuleMovr, kSimErrRamAccess), 1);
    EXPECT_EQ(SimWarnByRule(kSimRuleMovr, kSimErrRamAccess), 0);
    ChipCompleteRegisterMasks();
    EXPECT_EQ(SimWarnByRule(kSimRuleMovr, kSimErrRamAccess), 1);
    g_Cfg.warnMovr = saved;
    g_SimRunControl = SimRunControl{};
    g_StopRequest = 0;
}

}  // namespace
