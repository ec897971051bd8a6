// A fixture for the clock tests: the register-model test chip with the clock model installed, the test clock
// settings (a high clock of 1,000,000 and a low clock of 8,192 instruction cycles per second), the chip reset, and helpers that tick and that
// set a register's chip masks. Everything it changes is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ide_settings.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_register_fixture.h"

// The clock settings that the clock and run tests count with: a high clock of 1,000,000 and a low clock of 8,192
// instruction cycles per second, and no register masks loaded. Apply keeps the settings it replaces; Restore puts
// them back and clears what the clock model kept between ticks.
class SimTestClockSettings {
public:
    void Apply()
    {
        savedHigh_ = g_Cfg.highClock;
        savedLow_ = g_Cfg.lowClock;
        savedMasksLoaded_ = g_ChipRegisterModel.masksLoaded;
        g_Cfg.highClock = 1000000;
        g_Cfg.lowClock = 8192;
        g_ChipRegisterModel.masksLoaded = 0;
    }

    void Restore()
    {
        g_SimOscillator = SimOscillatorState{};
        g_SimClockPlan = SimClockPlan{};
        g_SimMilliseconds = 0;
        g_SimUntickCompareMatch = 0;
        g_Cfg.highClock = savedHigh_;
        g_Cfg.lowClock = savedLow_;
        g_ChipRegisterModel.masksLoaded = savedMasksLoaded_;
    }

private:
    unsigned savedHigh_ = 0;
    unsigned savedLow_ = 0;
    int savedMasksLoaded_ = 0;
};

class SimClockFixture : public SimRegisterFixture {
protected:
    void SetUp() override
    {
        SimRegisterFixture::SetUp();
        savedExecHooks_ = g_SimExecHooks;
        clock_.Apply();
        SimInstallClockHooks();
        Reset();
    }

    void TearDown() override
    {
        g_SimExecHooks = savedExecHooks_;
        clock_.Restore();
        SimRegisterFixture::TearDown();
    }

    // The chip reset as a debug session makes it: the clock scaling, then the registers (whose OSCM write sets
    // the watchdog's clock), cycle 0.
    static void Reset()
    {
        g_SimOscillator = SimOscillatorState{};
        g_SimClock = SimClockState{};
        g_SimClockPlan = SimClockPlan{};
        SimResetClockScaling();
        SimResetRegisters();
        g_SimCpu.cycleCount = 0;
        g_StopRequest = 0;
        g_SimRunControl = SimRunControl{};
    }

    // n cycles, then the counters brought up to date for the test to read.
    static void Ticks(uint32_t n)
    {
        for (uint32_t i = 0; i < n; ++i)
            SimClockTick();
        SimClockSync();
    }

    static uint32_t Cycles() { return g_SimCpu.cycleCount; }
    static uint32_t Reg(uint32_t address) { return g_SimRam[address] & 0xFF; }

    // The chip declares the timers' mode registers, INTRQ, INTEN and the A/D registers fully writable and
    // readable; the chip reset follows (an undeclared register reads its absent bits as 1).
    static void DeclareTimers()
    {
        for (uint32_t reg : {0xD8u, 0xDAu, 0xDCu, 0xC8u, 0xC9u, 0xB1u, 0xB3u})
            Masks(reg, 0xFF, 0xFF);
        Reset();
    }

private:
    SimTestClockSettings clock_;
    SimExecHooks savedExecHooks_;
};
