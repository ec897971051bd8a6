// The special registers' behaviours: what a program's write leaves in the cells (forced bits, merges, the
// multiplier, the shifter, the bit reverser, the ports), the offsets derived from PFLAG and RBANK, the timers' mode
// registers, the PC registers, the indirect registers and their bounds, and what the neighbouring parts are told.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/sim_register_fixture.h"
#include "support/param_names.h"

namespace {

using Cells = std::vector<std::pair<uint32_t, uint32_t>>;

struct MaskSet {
    uint32_t reg, read, write;
};

struct SideEffectCase {
    const char* name;
    int wide;
    std::vector<MaskSet> masks;  // chip masks beyond the defaults
    Cells before;                // cells set directly after the reset
    Cells writes;                // a program's writes, in order
    Cells expect;                // cells afterwards
};

class SimSideEffectTest : public SimRegisterFixture, public ::testing::WithParamInterface<SideEffectCase> {};

TEST_P(SimSideEffectTest, WriteLeavesCells)
{
    const SideEffectCase& c = GetParam();
    g_ChipRegisterModel.wideCore = c.wide;
    // The chip declares its peripheral registers fully, and interrupt requests 0, 4 and 5.
    for (uint32_t reg : {0xB0u, 0xB1u, 0xB2u, 0xB3u, 0xB4u, 0xB5u, 0xCBu, 0xCCu, 0xDEu})
        Masks(reg, 0xFF, 0xFF);
    Masks(0xD8, 0xF0, 0xF0);
    Masks(0xDA, 0xF8, 0xF8);
    Masks(0xDC, 0xFC, 0xFC);
    Masks(0xC8, 0x31, 0x31);
    Masks(0xC9, 0x31, 0x31);
    for (const MaskSet& m : c.masks)
        Masks(m.reg, m.read, m.write);
    SimResetRegisters();
    for (const auto& [address, value] : c.before)
        g_SimRam[address] = value;
    for (const auto& [address, value] : c.writes)
        Write(address, value);
    for (const auto& [address, value] : c.expect)
        EXPECT_EQ(g_SimRam[address], value) << std::hex << "cell 0x" << address;
}

INSTANTIATE_TEST_SUITE_P(
    Registers, SimSideEffectTest,
    ::testing::Values(
        SideEffectCase{"Multiplier", 1, {}, {}, {{0x9D, 0x12}, {0x9E, 0x34}}, {{0x9B, 0x03}, {0x9C, 0xA8}}},
        SideEffectCase{"ShifterCombinesHighAndLow", 1, {}, {}, {{0xA2, 0x03}, {0xA0, 0x12}, {0xA1, 0x34}},
                       {{0xA3, 0x46}, {0xA2, 0xF3}}},
        SideEffectCase{"ShifterPassesHighWithBit3", 1, {}, {}, {{0xA2, 0x08}, {0xA0, 0x9A}, {0xA1, 0x34}},
                       {{0xA3, 0x9A}}},
        SideEffectCase{"ShifterCountZeroGivesLow", 1, {}, {}, {{0xA2, 0x00}, {0xA0, 0x12}, {0xA1, 0x34}},
                       {{0xA3, 0x34}}},
        SideEffectCase{"BitReverser", 1, {}, {}, {{0xA7, 0x12}}, {{0xA7, 0x48}}},
        SideEffectCase{"PlayFlags", 1, {}, {}, {{0x97, 0xC3}}, {{0x97, 0xFE}}},
        SideEffectCase{"PlayFlagsBit0Cleared", 1, {}, {}, {{0x97, 0x01}}, {{0x97, 0x3C}}},
        SideEffectCase{"XForcedHighBitsOnWideCore", 1, {}, {}, {{0x85, 0x02}}, {{0x85, 0xFA}}},
        SideEffectCase{"XPlainOnStandardCore", 0, {}, {}, {{0x85, 0x02}}, {{0x85, 0x02}}},
        SideEffectCase{"X1AbsentBitsReadOne", 1, {}, {}, {{0x8E, 0x02}}, {{0x8E, 0xFA}}},
        SideEffectCase{"StackHighBitsReadOne", 1, {}, {}, {{0xE9, 0x01}}, {{0xE9, 0xFD}}},
        SideEffectCase{"WideRegisterAbsentOnStandardCore", 0, {}, {}, {{0x9D, 0x12}, {0x9E, 0x34}},
                       {{0x9D, 0x00}, {0x9E, 0x00}, {0x9C, 0x00}}},
        SideEffectCase{"ProductIsReadOnly", 1, {}, {{0x9B, 0x77}}, {{0x9B, 0x55}}, {{0x9B, 0x77}}},
        SideEffectCase{"StackPointerStandard", 0, {}, {}, {{0xDF, 0x00}}, {{0xDF, 0x70}}},
        SideEffectCase{"StackPointerWide", 1, {}, {}, {{0xDF, 0x00}}, {{0xDF, 0x78}}},
        SideEffectCase{"StackPointerKeepsGie", 0, {}, {}, {{0xDF, 0x8E}}, {{0xDF, 0xFE}}},
        SideEffectCase{"InterruptRequestsUnwritableReadOne", 0, {}, {}, {{0xC8, 0x00}, {0xC9, 0x10}},
                       {{0xC8, 0xCE}, {0xC9, 0xDE}}},
        SideEffectCase{"MaskedMerge", 0, {{0xB2, 0xFF, 0x0F}}, {{0xB2, 0xA5}}, {{0xB2, 0x3C}}, {{0xB2, 0xAC}}},
        SideEffectCase{"MaskedUnreadableBitsReadOne", 0, {{0xB2, 0x0F, 0x0F}}, {{0xB2, 0x05}}, {{0xB2, 0x0A}},
                       {{0xB2, 0xFA}}},
        SideEffectCase{"MaskedWithoutMasksIsAbsent", 0, {{0xB5, 0, 0}}, {{0xB5, 0x12}}, {{0xB5, 0x34}},
                       {{0xB5, 0x12}}},
        SideEffectCase{"SerialModeClearsBit6", 0, {}, {}, {{0xB4, 0xFF}}, {{0xB4, 0xBF}}},
        SideEffectCase{"LcdModeForcedBitsOnWide", 1, {}, {}, {{0xCB, 0x00}}, {{0xCB, 0x23}}},
        SideEffectCase{"LcdModeStandard", 0, {}, {}, {{0xCB, 0x00}}, {{0xCB, 0x00}}},
        // TC0R is the wide core's register: a standard-core program cannot write it, whatever the chip's masks.
        SideEffectCase{"ReloadRegisterWithChipMasks", 0, {{0xCD, 0xFF, 0xFF}}, {{0xCD, 0x5C}}, {{0xCD, 0xF0}},
                       {{0xCD, 0x5C}}},
        SideEffectCase{"ReloadRegisterStandardCore", 0, {}, {{0xCD, 0x5C}}, {{0xCD, 0xF0}}, {{0xCD, 0x5C}}},
        SideEffectCase{"ThirdPcByteWide", 1, {}, {}, {{0xCD, 0x01}}, {{0xCD, 0xFD}}},
        SideEffectCase{"P07ModWide", 1, {}, {}, {{0xC3, 0x00}}, {{0xC3, 0xFE}}},
        SideEffectCase{"XtalWide", 1, {}, {}, {{0xC7, 0x01}}, {{0xC7, 0xFD}}},
        SideEffectCase{"PortModeKeepsItsPins", 0, {}, {}, {{0xC1, 0xFF}}, {{0xC1, 0x0F}}},
        SideEffectCase{"PullUpKeepsItsPins", 0, {}, {}, {{0xE1, 0xFF}}, {{0xE1, 0x0F}}},
        SideEffectCase{"AbsentPortUntouched", 0, {}, {{0xD3, 0x12}, {0xC3, 0x00}}, {{0xD3, 0x55}, {0xC3, 0xFF}},
                       {{0xD3, 0x12}, {0xC3, 0x00}}},
        // Outputs (P1M bits 0-1) follow the written latch; inputs keep their levels; absent pins read 1.
        SideEffectCase{"PortFlipsChangedOutputsOnly", 0, {}, {}, {{0xC1, 0x03}, {0xD1, 0x55}}, {{0xD1, 0xF1}}},
        SideEffectCase{"PortAllOutputs", 0, {}, {}, {{0xC1, 0x0F}, {0xD1, 0x55}}, {{0xD1, 0xF5}}},
        SideEffectCase{"PortInputsOnly", 0, {}, {}, {{0xC1, 0x00}, {0xD1, 0x55}}, {{0xD1, 0xF0}}},
        SideEffectCase{"AbsentRegister", 0, {}, {}, {{0x99, 0x55}}, {{0x99, 0x00}}},
        SideEffectCase{"PlainStackCell", 0, {}, {}, {{0xF3, 0x5A}}, {{0xF3, 0x5A}}}),
    CaseNamed{});

// ---- offsets -------------------------------------------------------------------------------------------------------

TEST_F(SimRegisterFixture, RbankBeyondItsBitsKeepsBankOffsetInRange)
{
    g_ChipRegisterModel.ramBankMask = 0x01;
    Write(kRegRbank, 0xFF);
    EXPECT_EQ(g_SimRam[kRegRbank], 0xFFu);
    EXPECT_EQ(g_SimCpu.bankOffset, 0x100u);

    // A bank mask wider than six bits (no chip has one) still leaves the offset inside the data memory.
    g_ChipRegisterModel.ramBankMask = 0xFFFF;
    Write(kRegRbank, 0xFF);
    EXPECT_EQ(g_SimCpu.bankOffset, 0x3F00u);
}

TEST_F(SimRegisterFixture, PflagSetsJumpPageAndForcedBits)
{
    g_ChipRegisterModel.romPageBits = 0x30;
    Write(kRegPflag, 0x35);
    EXPECT_EQ(g_SimRam[kRegPflag], 0xFDu);  // absent page bits 6-7 and bit 3 read 1
    EXPECT_EQ(g_SimCpu.jumpPageBase, 0x30u << 10);
    Write(kRegPflag, 0x00);
    EXPECT_EQ(g_SimRam[kRegPflag], 0xC8u);
    EXPECT_EQ(g_SimCpu.jumpPageBase, 0u);
}

TEST_F(SimRegisterFixture, PostWriteKeepsCellToOneByte)
{
    // Writers that store whole words (the debugger, direct register stores) never leave more than a byte.
    for (uint32_t reg : {0x85u, 0x86u, 0x87u, 0x8Au, 0xC8u, 0xDFu}) {
        g_ChipRegisterModel.wideCore = 1;
        g_SimRam[reg] = 0x1234;
        SimAfterRamWrite(reg);
        EXPECT_LE(g_SimRam[reg], 0xFFu) << std::hex << reg;
    }
    g_SimRam[kRegRbank] = 0xFFFFFFFF;
    SimAfterRamWrite(kRegRbank);
    EXPECT_LE(g_SimCpu.bankOffset, 0x3F00u);
}

TEST_F(SimRegisterFixture, PortPinCountFromDescriptionIsBounded)
{
    ChipAttributes::PortPins[2] = 40;
    ChipAttributes::PortPins[4] = -3;
    EXPECT_EQ(SimPortPinCount(2), 8u);
    EXPECT_EQ(SimPortPinMask(2), 0xFFu);
    EXPECT_EQ(SimPortPinCount(4), 0u);
    EXPECT_EQ(SimPortPinMask(4), 0u);
    Write(0xC2, 0xFF);
    EXPECT_EQ(g_SimRam[0xC2], 0xFFu);
}

// ---- timers and the A/D converter ------------------------------------------------------------------------------

TEST_F(SimRegisterFixture, TimerModeRegistersConfigureTimers)
{
    Masks(0xD8, 0xF0, 0xF0);
    Masks(0xDA, 0xFC, 0xFC);  // a chip whose TC0 can reload
    Masks(0xDC, 0xFC, 0x7C);  // TC1's enable bit is not writable on this chip
    const struct {
        uint32_t reg;
        int timer;
        uint32_t value;
        uint32_t mask, enable, external, reload;
    } cases[] = {
        {0xD8, kSimT0, 0x80, 0xFF, 1, 0, 0},   // rate 0: every 256 cycles
        {0xD8, kSimT0, 0xF0, 0x01, 1, 0, 0},   // rate 7
        {0xD8, kSimT0, 0x50, 0x07, 0, 0, 0},
        {0xDA, kSimTc0, 0x8C, 0xFF, 1, 1, 1},
        {0xDA, kSimTc0, 0xB4, 0x1F, 1, 0, 1},
        {0xDC, kSimTc1, 0x8C, 0xFF, 0, 1, 1},  // enable masked away
    };
    for (const auto& c : cases) {
        Write(c.reg, c.value);
        EXPECT_EQ(g_SimClock.prescalerMask[c.timer], c.mask) << std::hex << c.reg << " " << c.value;
        EXPECT_EQ(g_SimClock.enable[c.timer], c.enable) << std::hex << c.reg << " " << c.value;
        EXPECT_EQ(g_SimClock.externalClock[c.timer], c.external) << std::hex << c.reg << " " << c.value;
        EXPECT_EQ(g_SimClock.autoReload[c.timer], c.reload) << std::hex << c.reg << " " << c.value;
    }
    // The unwritable bit 7 keeps its old level; the unreadable bits 0-1 read 1.
    EXPECT_EQ(g_SimRam[0xDC], 0x0Fu);
}

TEST_F(SimRegisterFixture, AdcModeStartsAndCancelsConversion)
{
    Masks(0xB1, 0xFF, 0xFF);
    Masks(0xB3, 0xFF, 0xFF);
    Write(0xB1, 0xC0);
    EXPECT_EQ(g_SimClock.conversionCountdown, 13u);
    Write(0xB1, 0x80);
    EXPECT_EQ(g_SimClock.conversionCountdown, 0u);
    Write(0xB3, 0x20);
    Write(0xB1, 0xC0);
    EXPECT_EQ(g_SimClock.conversionCountdown, 17u);
    // The wide core has no conversion countdown.
    g_SimClock.conversionCountdown = 0;
    g_ChipRegisterModel.wideCore = 1;
    Write(0xB1, 0xC0);
    EXPECT_EQ(g_SimClock.conversionCountdown, 0u);
}

// ---- errors of read-only registers ---------------------------------------------------------------------------------

TEST_F(SimRegisterFixture, WritingReadOnlyRegisterStopsOutsideReset)
{
    g_ChipRegisterModel.wideCore = 1;
    for (uint32_t reg : {0x98u, 0x9Bu, 0x9Cu, 0xA3u}) {
        g_SimRunControl = SimRunControl{};
        g_SimCpu.pc = 0;
        Write(reg, 0x12);
        EXPECT_EQ(g_SimRunControl.warningStop, 0) << std::hex << reg;
        g_SimCpu.pc = 0x40;
        Write(reg, 0x12);
        EXPECT_EQ(g_SimRunControl.warningStop, 1) << std::hex << reg;
        EXPECT_STREQ(SimGetErrorText(), "The ram can not be writted !!!");
    }
}

// ---- PC registers --------------------------------------------------------------------------------------------------

TEST_F(SimRegisterFixture, ReadingPclGivesCurrentPc)
{
    g_SimCpu.pc = 0x1234;
    EXPECT_EQ(Read(kRegPcl), 0x34u);
    EXPECT_EQ(Read(kRegPch), 0x12u);
    EXPECT_EQ(g_SimCpu.readAddress, kSimCodePcWritten);
}

TEST_F(SimRegisterFixture, WritingPclJumps)
{
    g_SimCpu.pc = 0x12FF;
    // A write access sees PC + 1, so a computed jump adds to the next address.
    uint32_t* cell = SimWriteCell(kRegPcl);
    EXPECT_EQ(*cell, 0x00u);
    EXPECT_EQ(g_SimRam[kRegPch], 0x13u);
    EXPECT_EQ(g_SimCpu.writtenAddress, kSimCodePcWritten);

    g_SimCpu.pc = 0x1200;
    EXPECT_EQ(Write(kRegPcl, 0x80), kSimCodePcWritten);
    EXPECT_EQ(g_SimCpu.pc, 0x1280u);
}

TEST_F(SimRegisterFixture, WideCorePcRegistersCarryBits16And17)
{
    g_ChipRegisterModel.wideCore = 1;
    g_SimCpu.pc = 0x2FFFF;
    EXPECT_EQ(Read(kRegPcl), 0xFFu);
    EXPECT_EQ(g_SimRam[kRegTc0r], 2u);
    Write(kRegPcl, 0x10);  // PC + 1 = 0x30000
    EXPECT_EQ(g_SimCpu.pc, 0x30010u);
    // The standard core's PC has 16 bits.
    g_ChipRegisterModel.wideCore = 0;
    g_SimCpu.pc = 0xFFFF;
    Write(kRegPch, 0x05);
    EXPECT_EQ(g_SimCpu.pc, 0x0500u);
}

// ---- indirect registers -------------------------------------------------------------------------------------------

struct IndirectCase {
    const char* name;
    int wide;
    uint32_t reg;      // the indirect register used
    uint32_t high;     // H or Y
    uint32_t low;      // L or Z
    uint32_t target;   // the address reached; 0 = the scratch cell
};

class SimIndirectTest : public SimRegisterFixture, public ::testing::WithParamInterface<IndirectCase> {};

TEST_P(SimIndirectTest, ReachesTargetOrScratch)
{
    const IndirectCase& c = GetParam();
    g_ChipRegisterModel.wideCore = c.wide;
    const bool yz = c.reg == kRegAtYz;
    g_SimRam[yz ? kRegY : kRegH] = c.high;
    g_SimRam[yz ? kRegZ : kRegL] = c.low;
    if (c.target)
        g_SimRam[c.target] = 0x5A;
    EXPECT_EQ(Read(c.reg), c.target ? 0x5Au : 0u);
    EXPECT_EQ(g_SimRam[c.reg], c.target ? 0x5Au : 0u);  // the indirect register shows the target's value

    uint32_t* cell = SimWriteCell(c.reg);
    if (c.target) {
        EXPECT_EQ(cell, &g_SimRam[c.target]);
        EXPECT_EQ(g_SimCpu.effectiveAddress, c.target);
    } else {
        EXPECT_EQ(cell, &g_SimCpu.scratchCell);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SimIndirectTest,
    ::testing::Values(IndirectCase{"HlBank1", 0, kRegAtHl, 0x01, 0x23, 0x123},
                      IndirectCase{"YzBank0", 0, kRegAtYz, 0x00, 0x40, 0x040},
                      IndirectCase{"HighBitsOfHIgnored", 0, kRegAtHl, 0xE1, 0x23, 0x123},
                      IndirectCase{"BeyondRam", 0, kRegAtHl, 0x1F, 0xFF, 0},
                      IndirectCase{"BeyondRamWide", 1, kRegAtYz, 0x0F, 0x00, 0},
                      IndirectCase{"ToItself", 0, kRegAtHl, 0x00, 0xE6, 0},
                      IndirectCase{"YzToHl", 0, kRegAtYz, 0x00, 0xE6, 0},
                      IndirectCase{"YzToItself", 0, kRegAtYz, 0x00, 0xE7, 0},
                      IndirectCase{"WideE5IsIndirect", 1, kRegE5, 0x01, 0x10, 0x110},
                      IndirectCase{"WideToE5", 1, kRegAtHl, 0x00, 0xE5, 0}),
    CaseNamed{});

TEST_F(SimRegisterFixture, IndirectWriteRunsTargetSideEffects)
{
    g_ChipRegisterModel.wideCore = 1;
    g_SimRam[kRegY] = 0;
    g_SimRam[kRegZ] = kRegMua;
    Write(kRegMub, 0x10);
    EXPECT_EQ(Write(kRegAtYz, 0x20), static_cast<uint32_t>(kRegMua));
    EXPECT_EQ(g_SimRam[kRegMua], 0x20u);
    EXPECT_EQ(g_SimRam[kRegPdh], 0x02u);
    EXPECT_EQ(g_SimRam[kRegPdl], 0x00u);
}

TEST_F(SimRegisterFixture, StandardE5IsPullUpRegister)
{
    Write(kRegE5, 0xFF);
    EXPECT_EQ(g_SimRam[kRegE5], 0xFFu);  // port 5 has 8 pins
    ChipAttributes::PortPins[5] = 2;
    Write(kRegE5, 0xFF);
    EXPECT_EQ(g_SimRam[kRegE5], 0x03u);
}

// ---- ports and what the pin stimulus is told ---------------------------------------------------------------------

TEST_F(SimRegisterFixture, PortWriteUpdatesLatchAndTellsStimulus)
{
    InstallRecordingHooks();
    SimResetRegisters();
    g_simHookLog = SimHookLog{};
    Write(0xC1, 0x03);
    ASSERT_EQ(g_simHookLog.portChanges.size(), 1u);
    EXPECT_EQ(g_simHookLog.portChanges[0], (std::pair<int, uint32_t>{1, 0x03}));
    Write(0xC1, 0x03);  // the same value again: nothing changed
    EXPECT_EQ(g_simHookLog.portChanges.size(), 1u);

    EXPECT_EQ(Write(0xD1, 0x55), 0xD1u);
    EXPECT_EQ(g_SimCpu.portWriteFlag, 1u);
    EXPECT_EQ(g_SimSpecial.outputLatch[1], 0xF5u);
    EXPECT_EQ(g_SimSpecial.portHoldPort, 1u);
    ASSERT_EQ(g_simHookLog.portChanges.size(), 2u);
    EXPECT_EQ(g_simHookLog.portChanges[1], (std::pair<int, uint32_t>{1, 0x01}));
    EXPECT_EQ(g_SimRam[0xD1], 0xF1u);
}

TEST_F(SimRegisterFixture, PortP0WriteWakesHaltedCpu)
{
    InstallRecordingHooks();
    ChipAttributes::PortPins[0] = 4;
    SimResetRegisters();
    g_RunState = kRunHaltStopped;
    // The wake-up is a change of run state like any other: the status bar's listener hears it.
    static int heard;
    heard = 0;
    SetRunStateListener([] { ++heard; });
    Write(kRegP0, 0xFF);  // every existing bit 1: no wake-up
    EXPECT_EQ(g_simHookLog.wakeUps, 0);
    EXPECT_EQ(g_RunState.load(), kRunHaltStopped);
    EXPECT_EQ(heard, 0);
    Write(kRegP0, 0xF7);  // bit 3 is 0
    SetRunStateListener(nullptr);
    EXPECT_EQ(g_simHookLog.wakeUps, 1);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
    EXPECT_EQ(heard, 1);
    g_RunState = kRunHaltStopped;
    Write(kRegP0, 0x0F);  // only absent bits are 0
    EXPECT_EQ(g_simHookLog.wakeUps, 1);
}

TEST_F(SimRegisterFixture, P0mOfStandardCoreDependsOnEmulatorModel)
{
    ChipAttributes::PortPins[0] = 4;
    EXPECT_EQ(Write(kRegP0m, 0xFF), kSimCodeNoEffect);  // a plain register
    EXPECT_EQ(g_SimRam[kRegP0m], 0xFFu);
    g_SimRam[kRegP0m] = 0;
    g_ChipAttributes.iceChipModel = 2;
    Write(kRegP0m, 0xFF);
    EXPECT_EQ(g_SimRam[kRegP0m], 0u);  // absent
    g_ChipRegisterModel.wideCore = 1;  // the wide core's P0M is a port-mode register
    Write(kRegP0m, 0xFF);
    EXPECT_EQ(g_SimRam[kRegP0m], 0x0Fu);
}

// ---- OSCM, the LCD and sound ------------------------------------------------------------------------------------

TEST_F(SimRegisterFixture, OscmWriteGoesThroughHoldingCopy)
{
    g_SimRam[kRegOscm] = 0x11;
    uint32_t* cell = SimWriteCell(kRegOscm);
    EXPECT_EQ(cell, &g_SimSpecial.oscmHold);
    EXPECT_EQ(g_SimCpu.writtenAddress, kSimCodeOscm);
    EXPECT_EQ(*cell, 0x11u);
    // Without the clock's post-write OSCM simply takes the value.
    Write(kRegOscm, 0x55);
    EXPECT_EQ(g_SimRam[kRegOscm], 0x55u);
    // The clock's post-write sees the old cell and the new value.
    g_SimPeripheralHooks.oscmPostWrite = [] {
        g_simHookLog.oscmWrites.emplace_back(g_SimRam[kRegOscm], g_SimSpecial.oscmHold);
    };
    Write(kRegOscm, 0x08);
    ASSERT_EQ(g_simHookLog.oscmWrites.size(), 1u);
    EXPECT_EQ(g_simHookLog.oscmWrites[0], (std::pair<uint32_t, uint32_t>{0x55, 0x08}));
}

TEST_F(SimRegisterFixture, LcdModeAndDacTellTheirThreads)
{
    InstallRecordingHooks();
    Masks(0xCB, 0xFF, 0xFF);
    Masks(0xB0, 0xFF, 0xFF);
    Write(0xCB, 0x08);
    EXPECT_EQ(g_simHookLog.redraws, std::vector<int>{0});
    Write(0xB0, 0x41);
    EXPECT_EQ(g_simHookLog.soundSamples, std::vector<uint32_t>{0x82});
}

TEST_F(SimRegisterFixture, StandardLcdRamWriteRequestsRefreshWhenDisplayOn)
{
    InstallRecordingHooks();
    ChipAttributes::HasLcd = 1;
    Write(0xF10, 0x12);
    EXPECT_TRUE(g_simHookLog.redraws.empty());  // LCDM does not enable the display
    g_SimRam[kRegLcdm] = 0x08;
    Write(0xF10, 0x13);
    EXPECT_EQ(g_simHookLog.redraws, std::vector<int>{0});
    g_SimClock.lowOscillatorOn = 0;
    Write(0xF10, 0x14);
    EXPECT_EQ(g_simHookLog.redraws.size(), 1u);
    EXPECT_EQ(g_SimRam[0xF10], 0x14u);
}

TEST_F(SimRegisterFixture, WideLcdControllerCells)
{
    InstallRecordingHooks();
    g_ChipRegisterModel.wideCore = 1;
    ChipAttributes::HasLcd = 1;
    for (uint32_t a = 0x1400; a < 0x1800; ++a)
        g_SimRam[a] = 0x77;
    Write(0x1402, 0xFF);  // start line: six bits
    EXPECT_EQ(g_SimRam[0x1402], 0x3Fu);
    Write(0x1400, 0x30 | 0x08 | 0x01);  // clear both halves of the display memory
    EXPECT_EQ(g_SimRam[0x1600], 0u);
    EXPECT_EQ(g_SimRam[0x16FF], 0u);
    EXPECT_EQ(g_SimRam[0x1700], 0u);
    EXPECT_EQ(g_SimRam[0x17FF], 0u);
    EXPECT_EQ(g_SimRam[0x15FF], 0x77u);
    EXPECT_EQ(g_SimRam[0x1400], 0x09u);  // kept bits 0xCD
    Write(0x1400, 0xCB);                // bit 1: the cell becomes 0
    EXPECT_EQ(g_SimRam[0x1400], 0u);
    EXPECT_EQ(g_simHookLog.redraws.size(), 3u);
    // Display data refreshes only while the controller and LCDM are on.
    g_SimRam[0x1400] = 0x08;
    g_SimRam[kRegLcdm] = 0x08;
    Write(0x1650, 0x01);
    EXPECT_EQ(g_simHookLog.redraws.size(), 4u);
    g_SimRam[0x1400] = 0x09;
    Write(0x1650, 0x02);
    EXPECT_EQ(g_simHookLog.redraws.size(), 4u);
}

// ---- the debugger's reads ----------------------------------------------------------------------------------------

TEST_F(SimRegisterFixture, DebuggerReadsDuringARunUseTheirOwnHoldingCells)
{
    Masks(0xB2, 0xFF, 0xFF);
    g_SimRam[0xB2] = 0x42;
    g_SimRam[0xD2] = 0x24;
    g_SimSpecial.maskedHold = 0x99;
    g_SimSpecial.portHold = 0x88;
    g_TargetBusy = 1;
    EXPECT_EQ(View(0xB2), 0x42u);
    EXPECT_EQ(View(0xD2), 0x24u);
    g_TargetBusy = 0;
    EXPECT_EQ(g_SimSpecial.maskedHold, 0x99u);
    EXPECT_EQ(g_SimSpecial.portHold, 0x88u);
    EXPECT_EQ(g_SimCpu.portWriteFlag, 0u);
}

// Between runs the debugger stores a register's value through the cell its read gave, then runs the register's
// post-write (as its memory and register pages do): the value takes effect as a program's write would.
TEST_F(SimRegisterFixture, ADebuggerStoreBetweenRunsReachesTheRegistersPostWrite)
{
    InstallRecordingHooks();
    ChipAttributes::PortPins[0] = 4;
    SimResetRegisters();
    g_RunState = kRunHaltStopped;
    EXPECT_EQ(View(kRegP0), g_SimRam[kRegP0] & 0xFF);
    *SimMapRamAddress(kRegP0, &g_SimCpu.viewAddress) = 0xF7;  // bit 3 is 0
    SimAfterRamWrite(g_SimCpu.viewAddress);
    EXPECT_EQ(g_SimSpecial.outputLatch[0], 0xF7u);
    EXPECT_EQ(g_simHookLog.wakeUps, 1);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

}  // namespace
