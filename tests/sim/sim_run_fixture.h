// A fixture for the run-loop tests: the execution fixture's chip and map, the test clock settings, the run
// services cleared, the debugger installed as the simulator's host, and the chip reset made on a run thread as the
// debugger makes it; helpers that place program
// words with their source lines and run a routine on the thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/run_state.h"
#include "debugger/debugger_sim_host.h"
#include "debugger/run_services.h"
#include "sim/sim_host.h"
#include "sim/sim_clock_fixture.h"
#include "sim/sim_exec_fixture.h"
#include "sim/sim_run.h"
#include "support/sim_run_harness.h"

// Program words by the instruction table's opcodes.
inline constexpr uint16_t Nop() { return 0x0000; }
inline constexpr uint16_t MovAI(uint8_t i) { return static_cast<uint16_t>(0x2D00 | i); }
inline constexpr uint16_t B0MovMA(uint8_t m) { return static_cast<uint16_t>(0x2F00 | m); }
inline constexpr uint16_t B0Bset(uint8_t m, int bit) { return static_cast<uint16_t>(0x6800 | bit << 8 | m); }
inline constexpr uint16_t B0Bclr(uint8_t m, int bit) { return static_cast<uint16_t>(0x6000 | bit << 8 | m); }
inline constexpr uint16_t Incms(uint8_t m) { return static_cast<uint16_t>(0x1600 | m); }
inline constexpr uint16_t Decms(uint8_t m) { return static_cast<uint16_t>(0x2600 | m); }
inline constexpr uint16_t Jmp(uint16_t target) { return static_cast<uint16_t>(0x8000 | target); }
inline constexpr uint16_t Call(uint16_t target) { return static_cast<uint16_t>(0xC000 | target); }
inline constexpr uint16_t Ret() { return 0x0E00; }
inline constexpr uint16_t Reti() { return 0x0F00; }
inline constexpr uint16_t DebugCommand() { return 0x001F; }

inline constexpr uint32_t kFile = 1;
inline constexpr uint8_t kBreakMark = 4;

class SimRunFixture : public SimExecFixture {
protected:
    void SetUp() override
    {
        SimExecFixture::SetUp();
        clock_.Apply();
        g_SimRunHooks = SimRunHooks{};
        hostBefore_ = SimSetHost(&DbgSimHost());
        g_DbgCountTriggerHook = nullptr;
        g_PcSourcePos.Clear();
        Reset();
    }

    void TearDown() override
    {
        g_SimRunHooks = SimRunHooks{};
        SimSetHost(hostBefore_);
        g_DbgCountTriggerHook = nullptr;
        clock_.Restore();
        g_RunState = 0;
        g_TargetBusy = 0;
        g_StopRequest = 0;
        SimExecFixture::TearDown();
    }

    // The debug session's chip reset, on the run thread as the debugger makes it.
    void Reset()
    {
        ASSERT_TRUE(harness.Run(SimResetChip));
        g_StopRequest = 0;
    }

    // Places words from `at` on, as instruction starts with consecutive lines from `line` on.
    static void Code(uint32_t at, std::initializer_list<uint16_t> words, uint32_t line)
    {
        for (uint16_t w : words) {
            g_CodeWords[at] = w;
            g_SourceRecords[at].Set(kFile, line++);
            ++at;
        }
    }
    // Places words from address 0 on, each on a line of its own (the address + 1).
    static void CodeFromZero(const std::vector<uint16_t>& words)
    {
        uint32_t at = 0;
        for (uint16_t w : words) {
            Code(at, {w}, at + 1);
            ++at;
        }
    }
    static void MarkBreakpoint(uint32_t at) { g_SourceRecords[at].state = kBreakMark; }

    bool Run(SimRunHarness::Routine routine) { return harness.Run(routine); }

    static uint32_t Pc() { return g_SimCpu.pc; }
    static uint32_t Cycles() { return g_SimCpu.cycleCount; }

    SimRunHarness harness;

private:
    SimTestClockSettings clock_;
    SimHost* hostBefore_ = nullptr;
};

// The debugger as the simulator's host, with the commands a source queued given to the test instead.
class SimCommandHost : public DebuggerSimHost {
public:
    explicit SimCommandHost(void (*run)(uint32_t address)) : run_(run) {}
    void RunSimulatorCommand(uint32_t address) override { run_(address); }

private:
    void (*run_)(uint32_t address);
};
