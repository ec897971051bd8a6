// The pins and the stimulus of the pin file: pin levels, the rules' effects on pins and ports, key events as the
// key handler delivers them, the chip reset, port writes, the trace, and a program that reads its ports while it
// runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/pin_file.h"
#include "sim/sim_pins.h"
#include "sim/sim_run_fixture.h"
#include "sim/sim_trace.h"

namespace {

constexpr uint16_t B0MovAM(uint8_t m) { return static_cast<uint16_t>(0x2E00 | m); }

constexpr int Pin(int port, int bit) { return port * 8 + bit; }

class SimPinsFixture : public SimRunFixture {
protected:
    void SetUp() override
    {
        SimRunFixture::SetUp();
        SimClearPinProgram();
        SimInstallPinStimulusHooks();
    }

    void TearDown() override
    {
        SimClearPinProgram();
        SimRunFixture::TearDown();
    }

    // Compiles rules that must all be usable, then makes the chip reset that applies their start state.
    void Rules(const char* text)
    {
        ASSERT_EQ(SimCompilePinText(text), std::vector<std::string>{});
        Reset();
    }

    // A key message as the key handler delivers it while a run is in progress; the answer.
    static int Queue(uint32_t key, bool up = false, uint32_t modifiers = 0, uint32_t flags = 0)
    {
        const int busy = g_TargetBusy.exchange(1);
        const int taken = SimQueueStimulusKey(key, flags | (up ? kStimulusFlagKeyUp | kStimulusFlagWasDown : 0),
                                              modifiers);
        g_TargetBusy = busy;
        return taken;
    }
    // A key message queued and then applied as the run loops apply it.
    static void Press(uint32_t key, uint32_t modifiers = 0)
    {
        ASSERT_EQ(Queue(key, false, modifiers), 1);
        SimProcessStimulusKey();
    }
    static void Release(uint32_t key, uint32_t modifiers = 0)
    {
        ASSERT_EQ(Queue(key, true, modifiers), 1);
        SimProcessStimulusKey();
    }

    static int State(int pin) { return SimGetPinState(pin); }
    static uint32_t PortBit(int pin) { return g_SimRam[kRegP0 + pin / 8] >> (pin % 8) & 1; }
};

// ---- pin levels ------------------------------------------------------------------------------------------------

TEST_F(SimPinsFixture, LevelsSetTheStateAndThePortBit)
{
    struct Case {
        int level;
        uint32_t pullUp;
        uint32_t bitBefore;
        int state;
        uint32_t bit;
    };
    const Case cases[] = {
        {4, 0, 0, kPinDrivenHigh, 1}, {5, 0, 1, kPinDrivenLow, 0}, {1, 0, 0, kPinPulledHigh, 1},
        {2, 0, 1, kPinPulledLow, 0},
        // Released: a pull-up makes the pin pulled high and read 1; without one it floats and keeps its bit.
        {0, 1, 0, kPinPulledHigh, 1}, {0, 0, 0, kPinFloating, 0}, {0, 0, 1, kPinFloating, 1},
    };
    const int pin = Pin(2, 0);
    for (const Case& c : cases) {
        g_SimRam[kRegP0ur + 2] = c.pullUp;
        g_SimRam[kRegP0 + 2] = c.bitBefore | 0x80;
        SimSetPinLevel(pin, c.level);
        EXPECT_EQ(State(pin), c.state) << c.level << " " << c.pullUp;
        EXPECT_EQ(g_SimRam[kRegP0 + 2], c.bit | 0x80) << c.level << " " << c.pullUp;
    }
}

TEST_F(SimPinsFixture, PinsThatDoNotExistAreIgnored)
{
    // Port 1 has four pins, port 3 none; there are 64 pins.
    g_SimRam[kRegP0 + 1] = 0x00;
    g_SimRam[kRegP0 + 3] = 0x00;
    SimSetPinLevel(Pin(1, 4), 4);
    SimSetPinLevel(Pin(3, 0), 4);
    SimSetPinLevel(64, 4);
    SimSetPinLevel(127, 4);
    SimSetPinLevel(-1, 4);
    EXPECT_EQ(State(Pin(1, 4)), 0);
    EXPECT_EQ(State(Pin(3, 0)), 0);
    EXPECT_EQ(SimGetPinState(64), 0);
    EXPECT_EQ(SimGetPinState(127), 0);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x10, 0u);
    EXPECT_EQ(g_SimRam[kRegP0 + 3], 0u);
}

TEST_F(SimPinsFixture, AnOutputPinFollowsItsLatch)
{
    g_SimRam[kRegP0m + 2] = 0x01;
    g_SimSpecial.outputLatch[2] = 0xFE;
    g_SimRam[kRegP0 + 2] = 0x01;
    SimSetPinLevel(Pin(2, 0), 4);
    EXPECT_EQ(State(Pin(2, 0)), kPinDrivenLow);
    EXPECT_EQ(g_SimRam[kRegP0 + 2], 0u);
    g_SimSpecial.outputLatch[2] = 0xFF;
    SimSetPinLevel(Pin(2, 0), 5);
    EXPECT_EQ(State(Pin(2, 0)), kPinDrivenHigh);
    EXPECT_EQ(g_SimRam[kRegP0 + 2], 1u);

    // Port 0 of the standard core takes the level whatever its mode bit.
    g_SimRam[kRegP0m] = 0x01;
    g_SimSpecial.outputLatch[0] = 0xFF;
    SimSetPinLevel(Pin(0, 0), 5);
    EXPECT_EQ(State(Pin(0, 0)), kPinDrivenLow);
    g_ChipRegisterModel.wideCore = 1;
    SimSetPinLevel(Pin(0, 0), 5);
    EXPECT_EQ(State(Pin(0, 0)), kPinDrivenHigh);
}

TEST_F(SimPinsFixture, PortsWithoutModeOrPullUpRegisters)
{
    // On the wide core 0xC3 is no port-mode register: P3's pins stay inputs whatever it holds.
    g_ChipRegisterModel.wideCore = 1;
    ChipAttributes::PortPins[3] = 8;
    g_SimRam[kRegP3m] = 0xFF;
    g_SimSpecial.outputLatch[3] = 0xFF;
    SimSetPinLevel(Pin(3, 1), 5);
    EXPECT_EQ(State(Pin(3, 1)), kPinDrivenLow);
    // The cells after the pull-up registers are the indirect registers: P5 (wide core), P6 and P7 have no pull-ups.
    for (int port : {5, 6, 7}) {
        g_SimRam[kRegP0ur + port] = 0xFF;
        g_SimRam[kRegP0 + port] = 0;
        SimSetPinLevel(Pin(port, 2), 0);
        EXPECT_EQ(State(Pin(port, 2)), kPinFloating) << port;
        EXPECT_EQ(g_SimRam[kRegP0 + port], 0u) << port;
    }
    g_ChipRegisterModel.wideCore = 0;
    g_SimRam[kRegP0ur + 5] = 0x04;
    SimSetPinLevel(Pin(5, 2), 0);
    EXPECT_EQ(State(Pin(5, 2)), kPinPulledHigh);
}

TEST_F(SimPinsFixture, AFallingP0PinRequestsItsExternalInterrupt)
{
    struct Case {
        int pin;
        uint32_t inten;
        uint32_t writeMask;
        int wide;
        int level;
        uint32_t intrq;
    };
    const Case cases[] = {
        {Pin(0, 1), 0x02, 0xFF, 0, 5, 0x02}, {Pin(0, 0), 0x01, 0xFF, 0, 2, 0x01}, {Pin(0, 2), 0x04, 0xFF, 0, 5, 0x04},
        {Pin(0, 1), 0x00, 0xFF, 0, 5, 0x00}, {Pin(0, 1), 0x02, 0x00, 0, 5, 0x00}, {Pin(0, 3), 0x08, 0xFF, 0, 5, 0x00},
        {Pin(0, 1), 0x02, 0xFF, 1, 5, 0x00}, {Pin(2, 1), 0x02, 0xFF, 0, 5, 0x00}, {Pin(0, 1), 0x02, 0xFF, 0, 4, 0x00},
    };
    for (const Case& c : cases) {
        g_ChipRegisterModel.wideCore = c.wide;
        Masks(kRegIntrq, 0xFF, c.writeMask);
        g_SimRam[kRegInten] = c.inten;
        g_SimRam[kRegIntrq] = 0;
        g_SimRam[kRegP0 + c.pin / 8] = 0xFF;
        SimSetPinLevel(c.pin, c.level);
        EXPECT_EQ(g_SimRam[kRegIntrq], c.intrq) << c.pin << " " << c.inten << " " << c.writeMask;
    }
    // A pin that is low already requests nothing.
    g_ChipRegisterModel.wideCore = 0;
    Masks(kRegIntrq, 0xFF, 0xFF);
    g_SimRam[kRegInten] = 0x02;
    g_SimRam[kRegIntrq] = 0;
    g_SimRam[kRegP0] = 0x00;
    SimSetPinLevel(Pin(0, 1), 5);
    EXPECT_EQ(g_SimRam[kRegIntrq], 0u);
}

// ---- rules and keys ----------------------------------------------------------------------------------------------

TEST_F(SimPinsFixture, AKeyDrivesAPinWhileItIsHeld)
{
    Rules("P10 VSS A\nP11 VSS -B\n");
    g_SimRam[kRegP0ur + 1] = 0x03;
    SimApplyPinStimulus(Pin(1, 0), 0x03);
    EXPECT_EQ(State(Pin(1, 0)), kPinPulledHigh);
    EXPECT_EQ(PortBit(Pin(1, 0)), 1u);

    Press('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenLow);
    EXPECT_EQ(PortBit(Pin(1, 0)), 0u);
    Release('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinPulledHigh);
    EXPECT_EQ(PortBit(Pin(1, 0)), 1u);

    // Inverted: driven low from the release of B until B is pressed again.
    EXPECT_EQ(State(Pin(1, 1)), kPinPulledHigh);
    Press('B');
    EXPECT_EQ(State(Pin(1, 1)), kPinPulledHigh);
    Release('B');
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenLow);
    Press('B');
    EXPECT_EQ(State(Pin(1, 1)), kPinPulledHigh);
}

TEST_F(SimPinsFixture, AToggleFlipsOnEachRelease)
{
    Rules("P10 VCC ^A\nP10 PL TRUE\n");
    EXPECT_EQ(State(Pin(1, 0)), kPinPulledLow);
    Press('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinPulledLow);
    Release('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenHigh);
    Press('A');
    Release('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinPulledLow);
}

TEST_F(SimPinsFixture, EarlierRulesWin)
{
    struct Case {
        const char* rules;
        int state;
    };
    // Both keys held: the first driven or released value wins; pulls count only without one, the earlier first.
    const Case cases[] = {
        {"P20 VSS A\nP20 VCC B\n", kPinDrivenLow},
        {"P20 VCC A\nP20 VSS B\n", kPinDrivenHigh},
        {"P20 PH A\nP20 VSS B\n", kPinDrivenLow},
        {"P20 PL A\nP20 PH B\n", kPinPulledLow},
        {"P20 PH A\nP20 PL B\n", kPinPulledHigh},
        {"P20 END A\nP20 VSS B\n", kPinFloating},
        {"P20 PH A\nP20 END B\n", kPinFloating},
        {"P20 VSS A\nP20 END B\n", kPinDrivenLow},
    };
    for (const Case& c : cases) {
        Rules(c.rules);
        Press('A');
        Press('B');
        EXPECT_EQ(State(Pin(2, 0)), c.state) << c.rules;
        Release('A');
        Release('B');
    }
}

TEST_F(SimPinsFixture, ShiftAndControlMakeTheirOwnKeys)
{
    Rules("P10 VSS SHIFT+A\nP11 VSS CTRL+1\n");
    // Without rules for the plain key it is not taken.
    EXPECT_EQ(Queue('A'), 0);
    EXPECT_EQ(Queue('1'), 0);
    Press('A', kStimulusShift);
    EXPECT_EQ(g_SimPinProgram.held, std::vector<uint32_t>{113});
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenLow);
    Press('1', kStimulusControl);
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenLow);
    // Shift goes before Control.
    EXPECT_EQ(Queue('1', false, kStimulusShift | kStimulusControl), 0);
}

TEST_F(SimPinsFixture, WhichKeyMessagesAreTaken)
{
    Rules("P10 VSS A\nP11 VSS SPACE\nP12 VSS LEFT\n");
    // A repeated key-down is taken and dropped.
    EXPECT_EQ(Queue('A', false, 0, kStimulusFlagWasDown), 1);
    EXPECT_EQ(SimStimulusKeyPending(), 0);
    // Only letters and digits are queued: the named keys' rules never fire from the keyboard.
    EXPECT_EQ(Queue(' '), 0);
    EXPECT_EQ(Queue(37), 0);
    EXPECT_EQ(Queue('B'), 0);
    // Not while no run is in progress.
    EXPECT_EQ(SimQueueStimulusKey('A', 0), 0);
    // Nothing without a program.
    SimClearPinProgram();
    EXPECT_EQ(Queue('A'), 0);
    EXPECT_EQ(Queue('A', false, 0, kStimulusFlagWasDown), 0);
}

TEST_F(SimPinsFixture, AFullRingDropsTheNewestEvent)
{
    Rules("P10 VSS A\n");
    for (uint32_t i = 0; i < kStimulusKeyRingSize; ++i)
        ASSERT_EQ(Queue('A', i % 2 == 1), 1);
    EXPECT_EQ(Queue('A'), 1);
    int events = 0;
    while (SimStimulusKeyPending()) {
        SimProcessStimulusKey();
        ++events;
    }
    EXPECT_EQ(events, static_cast<int>(kStimulusKeyRingSize));
    // The ring takes events again.
    EXPECT_EQ(Queue('A'), 1);
    EXPECT_EQ(SimStimulusKeyPending(), 1);
}

TEST_F(SimPinsFixture, AHeldKeyIsPressedOnceAndReleasedByTheRunsEnd)
{
    Rules("P10 VCC ^A\n");
    Press('A');
    Press('A');
    EXPECT_EQ(g_SimPinProgram.held, std::vector<uint32_t>{'A'});
    SimReleaseHeldKeys();
    EXPECT_TRUE(g_SimPinProgram.held.empty());
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenHigh);
    // The key-up of a key that is no longer held does nothing.
    Release('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenHigh);
}

// ---- dependent pins --------------------------------------------------------------------------------------------

TEST_F(SimPinsFixture, ACopyFollowsItsSourcePin)
{
    Rules("P11 P10 TRUE\nP10 VSS A\n");
    g_SimRam[kRegP0ur + 1] = 0x01;
    SimApplyPinStimulus(Pin(1, 0), 0x01);
    EXPECT_EQ(State(Pin(1, 1)), kPinPulledHigh);
    EXPECT_EQ(PortBit(Pin(1, 1)), 1u);
    // A key's change of P1.0 reaches P1.1 too.
    Press('A');
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenLow);
    EXPECT_EQ(PortBit(Pin(1, 1)), 0u);
    Release('A');
    EXPECT_EQ(State(Pin(1, 1)), kPinPulledHigh);
}

TEST_F(SimPinsFixture, PortWritesMoveTheirDependents)
{
    // P1.0 an output; P1.1 copies it, P1.2 is driven high while it is high, P1.3 while it is low.
    Rules("P11 P10 TRUE\nP12 VCC P10\nP13 VCC -P10\n");
    Write(kRegP0m + 1, 0x01);
    Write(kRegP0 + 1, 0x01);
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenHigh);
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenHigh);
    EXPECT_EQ(State(Pin(1, 2)), kPinDrivenHigh);
    EXPECT_EQ(State(Pin(1, 3)), kPinFloating);
    EXPECT_EQ(Read(kRegP0 + 1) & 0x07, 0x07u);
    Write(kRegP0 + 1, 0x00);
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenLow);
    EXPECT_EQ(State(Pin(1, 2)), kPinFloating);
    EXPECT_EQ(State(Pin(1, 3)), kPinDrivenHigh);
    // P1.2 floats and keeps its bit.
    EXPECT_EQ(PortBit(Pin(1, 2)), 1u);
    EXPECT_EQ(Read(kRegP0 + 1) & 0x0F, 0x0Cu);
}

TEST_F(SimPinsFixture, AFollowCopiesOnlyWhileItsConditionHolds)
{
    Rules("P21 P20 A\nP20 VSS B\n");
    g_SimRam[kRegP0ur + 2] = 0x01;
    SimApplyPinStimulus(Pin(2, 0), 0x01);
    Press('A');
    EXPECT_EQ(State(Pin(2, 1)), kPinPulledHigh);
    Press('B');
    EXPECT_EQ(State(Pin(2, 1)), kPinDrivenLow);
    Release('A');
    EXPECT_EQ(State(Pin(2, 1)), kPinFloating);
    // No longer following.
    Release('B');
    EXPECT_EQ(State(Pin(2, 1)), kPinFloating);
    Press('A');
    EXPECT_EQ(State(Pin(2, 1)), kPinPulledHigh);
}

TEST_F(SimPinsFixture, PinsThatCopyEachOtherSettle)
{
    // Two pins that copy each other hold what one of them was last driven to, as a wire loop would.
    Rules("P10 VSS A\nP11 VCC B\nP10 P11 TRUE\nP11 P10 TRUE\nP12 P12 TRUE\n");
    Press('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenLow);
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenLow);
    Release('A');
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenLow);
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenLow);
    Press('B');
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenHigh);
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenHigh);
    SimApplyPinStimulus(0, 0xFFFFFFFF);
    SimApplyPinStimulus(Pin(1, 0), 0x07);
    EXPECT_EQ(State(Pin(1, 0)), kPinDrivenHigh);
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenHigh);
    EXPECT_EQ(State(Pin(1, 2)), kPinFloating);
}

TEST_F(SimPinsFixture, AWebOfCopiesPassesABoundedNumberOfChanges)
{
    // Every pin of three ports copies every other one; a key drives the first.
    std::string rules = "P20 VSS A\n";
    std::vector<std::string> pins;
    for (int port : {2, 4, 5})
        for (int bit = 0; bit < 8; ++bit)
            pins.push_back("P" + std::to_string(port) + std::to_string(bit));
    for (const std::string& a : pins)
        for (const std::string& b : pins)
            if (a != b)
                rules += a + " " + b + " TRUE\n";
    Rules(rules.c_str());
    Press('A');
    EXPECT_LE(g_SimPinProgram.passes, kPinMaxPasses);
    EXPECT_EQ(State(Pin(2, 0)), kPinDrivenLow);
    EXPECT_EQ(State(Pin(5, 7)), kPinDrivenLow);
    Release('A');
    EXPECT_EQ(g_SimPinProgram.passing, 0u);
}

// ---- reset, halts and the trace --------------------------------------------------------------------------------

TEST_F(SimPinsFixture, TheChipResetAppliesTheStartState)
{
    Rules("P20 VSS TRUE\nP21 PH TRUE\nP22 P20 TRUE\nP23 VSS A\n");
    EXPECT_EQ(State(Pin(2, 0)), kPinDrivenLow);
    EXPECT_EQ(State(Pin(2, 1)), kPinPulledHigh);
    EXPECT_EQ(State(Pin(2, 2)), kPinDrivenLow);
    EXPECT_EQ(State(Pin(2, 3)), kPinFloating);
    EXPECT_EQ(g_SimRam[kRegP0 + 2] & 0x07, 0x02u);
}

TEST_F(SimPinsFixture, AKeyWakesAHaltedChip)
{
    Rules("P00 VSS A\n");
    g_SimRam[kRegP0] = 0xFF;
    g_SimRam[kRegOscm] = 0x04;
    g_RunState = kRunHalted;
    Press('A');
    EXPECT_EQ(g_RunState.load(), kRunRunning);
    EXPECT_EQ(g_SimRam[kRegOscm] & 0x0E, 0u);
}

TEST_F(SimPinsFixture, APortChangeWakesAStoppedHalt)
{
    // P0.0 is driven low while P2.0 (an output) is high.
    Rules("P00 VSS P20\n");
    g_SimRam[kRegP0] = 0xFF;
    Write(kRegP0m + 2, 0x01);
    EXPECT_EQ(State(Pin(0, 0)), kPinFloating);
    g_RunState = kRunHaltStopped;
    Write(kRegP0 + 2, 0x01);
    EXPECT_EQ(State(Pin(0, 0)), kPinDrivenLow);
    EXPECT_EQ(g_RunState.load(), kRunStopped);
}

class SimPinsTraceTest : public SimPinsFixture {
protected:
    void SetUp() override
    {
        SimPinsFixture::SetUp();
        g_DebuggerMode = 1;
        g_DebugSessionOpen = 1;
    }
    void TearDown() override
    {
        g_SimChipHooks.undo = nullptr;
        SimTraceReset();
        SimPinsFixture::TearDown();
    }
    static void Back(int n = 1) { SimTraceStepCommand(0, n); }
    static void Forward(int n = 1) { SimTraceStepCommand(1, n); }
};

TEST_F(SimPinsTraceTest, BackStepTakesAKeyBack)
{
    Rules("P10 VSS A\n");
    Reset();  // the trace installed by the reset, the rules applied
    g_SimRam[kRegP0 + 1] = 0x0F;
    Code(0, {Nop(), B0MovAM(kRegP0 + 1), B0MovMA(0x20), Nop(), Jmp(3)}, 1);
    SimStepInto();
    // The key comes between the NOP and the read, as the run loops take it.
    ASSERT_EQ(Queue('A'), 1);
    g_TargetBusy = 1;
    SimRunBegin();
    SimGoSteps(2);
    SimRunEnd();
    g_TargetBusy = 0;
    ASSERT_EQ(Pc(), 3u);
    EXPECT_EQ(g_SimRam[0x20], 0x0Eu);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x0F, 0x0Eu);

    Back(2);
    EXPECT_EQ(Pc(), 1u);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x0F, 0x0Eu);
    // Back over the NOP before the key: the key's change is gone.
    Back(1);
    EXPECT_EQ(Pc(), 0u);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x0F, 0x0Fu);
    // Forward again: the key's change comes back before the read.
    Forward(1);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x0F, 0x0Fu);
    Forward(1);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x0F, 0x0Eu);
    EXPECT_EQ(g_SimCpu.a & 0x0F, 0x0Eu);
}

TEST_F(SimPinsTraceTest, APortWriteOfARunRecordsThePortsAfterIt)
{
    Rules("P11 P10 TRUE\n");
    Reset();
    Write(kRegP0m + 1, 0x01);
    Code(0, {MovAI(0x01), B0MovMA(kRegP0 + 1), Nop()}, 1);
    g_TargetBusy = 1;
    SimRunBegin();
    SimGoSteps(2);
    SimRunEnd();
    g_TargetBusy = 0;
    ASSERT_EQ(g_SimRam[kRegP0 + 1] & 0x03, 0x03u);
    EXPECT_EQ(g_SimTraceRing[g_SimTrace.head - 1] & kSimTraceKindMask, static_cast<uint32_t>(kSimTraceAfter));
    Back(1);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x03, 0x00u);
    Forward(1);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x03, 0x03u);
}

// ---- a running program -----------------------------------------------------------------------------------------

// Waits until the cell holds the value (the program copies P1 there on every turn of its loop).
bool WaitForCell(uint32_t address, uint32_t mask, uint32_t value)
{
    const int64_t end = MilliCounter() + SimRunHarness::kDefaultTimeoutMs;
    while (MilliCounter() < end) {
        if ((g_SimRam[address] & mask) == value)
            return true;
        SleepMs(1);
    }
    return false;
}

TEST_F(SimPinsFixture, ARunningProgramReadsTheKeys)
{
    Rules("P10 VSS A\nP11 P10 TRUE\nP12 VCC ^SHIFT+B\n");
    g_SimRam[kRegP0ur + 1] = 0x03;
    SimApplyPinStimulus(Pin(1, 0), 0x03);
    Code(0, {B0MovAM(kRegP0 + 1), B0MovMA(0x20), Jmp(0)}, 1);
    harness.Start(SimGo);
    ASSERT_TRUE(harness.WaitUntilRunning());
    ASSERT_TRUE(WaitForCell(0x20, 0x07, 0x03));

    ASSERT_EQ(SimQueueStimulusKey('A', 0), 1);
    EXPECT_TRUE(WaitForCell(0x20, 0x07, 0x00));
    ASSERT_EQ(SimQueueStimulusKey('B', 0, kStimulusShift), 1);
    ASSERT_EQ(SimQueueStimulusKey('B', kStimulusFlagKeyUp | kStimulusFlagWasDown, kStimulusShift), 1);
    EXPECT_TRUE(WaitForCell(0x20, 0x07, 0x04));
    EXPECT_EQ(State(Pin(1, 1)), kPinDrivenLow);

    // A is still held when the run ends: Go's end releases it.
    harness.Break();
    ASSERT_TRUE(harness.Wait());
    EXPECT_TRUE(g_SimPinProgram.held.empty());
    EXPECT_EQ(State(Pin(1, 0)), kPinPulledHigh);
    EXPECT_EQ(State(Pin(1, 1)), kPinPulledHigh);
    EXPECT_EQ(g_SimRam[kRegP0 + 1] & 0x07, 0x07u);
    // After the run no key is taken.
    EXPECT_EQ(SimQueueStimulusKey('A', 0), 0);
}

}  // namespace
