// Simulated instructions per second: a small program of the usual mix (moves, arithmetic with flags, bit tests
// and skips, a counted loop, a call and return, a table read, a watchdog clear) runs in Go's loop as a debug session
// runs it, with no pacing, in batches of steps.
//
// "Bare" has the opcode map of the chip's family only (a cycle is only counted). "WithClock" adds the clock model,
// "WithTrace" the trace ring (every instruction recorded), "WithClockAndTrace" both, as a debug session installs
// them; the timer runs add running timers to that. "SingleSteps" executes one word per call, as Step Into and trace
// replay do (without the debugger as the simulator's host: the row measures execution, not the debugger's ring of
// RAM accesses that Step Into feeds). "PacedIdleLoop" runs a program that only jumps to itself at a clock of 1,000,000 cycles per second in
// real time and reports the share of one core that the run thread used (cpu_share).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>

#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_host.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

namespace {

// The program, at address 0:
//   0: MOV A,#10h      2D10        loop counter
//   1: MOV 20h,A       1F20
//   2: ADD A,21h       1221        loop: arithmetic with flags
//   3: ADD 21h,A       1321
//   4: XOR A,#55h      1D55
//   5: BSET 23h.1      4923
//   6: B0BTS1 23h.1    7923        always skips
//   7: NOP             0000        skipped
//   8: CALL 20h        C020
//   9: DECMS 20h       2620        counts down, skips at zero
//  10: JMP 2           8002
//  11: MOVC            0D00        table read (Y:Z = 0100h, a data word)
//  12: JMP 0           8000
//  20h: SWAPM 24h      2724        subroutine
//  21h: B0BSET OSCM.6  6ECA        clears the watchdog
//  22h: CMPRS A,#0FFh  06FF        skips when A happens to be 0FFh ...
//  23h: RET            0E00
//  24h: RET            0E00        ... so both ways return
const uint16_t k_Main[] = {0x2D10, 0x1F20, 0x1221, 0x1321, 0x1D55, 0x4923, 0x7923, 0x0000,
                           0xC020, 0x2620, 0x8002, 0x0D00, 0x8000};
const uint16_t k_Sub[] = {0x2724, 0x6ECA, 0x06FF, 0x0E00, 0x0E00};

void SetUpChip()
{
    std::memset(g_CodeWords, 0, kCodeAddressCount * sizeof g_CodeWords[0]);
    std::memset(static_cast<void*>(g_SourceRecords), 0, kCodeAddressCount * sizeof g_SourceRecords[0]);
    std::memcpy(g_CodeWords, k_Main, sizeof k_Main);
    std::memcpy(g_CodeWords + 0x20, k_Sub, sizeof k_Sub);
    // Every benchmark starts from the same RAM, whatever the one before it left.
    std::memset(g_SimRam, 0, kSimRamCells * sizeof g_SimRam[0]);
    for (uint32_t a = 0; a < 0x30; ++a)
        g_SourceRecords[a].state = 3;
    g_CodeWords[0x0100] = 0x1234;
    g_SourceRecords[0x0100].state = 1;

    ChipAttributes::RamSize = 0x200;
    g_ChipRegisterModel.ramBankMask = 1;
    g_ChipRecord.familyIndex = kTableQl337x;
    g_ChipRecord.codeSize = 0x1000;
    g_DebuggerMode = 1;
    g_SimExecHooks = SimExecHooks{};
    g_SimRunHooks = SimRunHooks{};
    SimResetOpcodeMap();
    SimResetRegisters();
    SimTraceReset();
    g_SimCpu.pc = 0;
    g_SimCpu.cycleCount = 0;
    g_SimRam[kRegY] = 0x01;
    g_SimRam[kRegZ] = 0x00;
    g_StopRequest = 0;
}

// The services of a debug session: the clock model, the trace ring, or both.
void Install(bool clock, bool trace)
{
    if (clock) {
        SimInstallClockHooks();
        SimResetClockScaling();
    }
    if (trace) {
        SimInstallTraceHooks();
        SimTraceReset();
    }
}

void Report(benchmark::State& state, int64_t executed)
{
    if (g_StopRequest.load() != 0)
        state.SkipWithError(SimGetErrorText());
    state.SetItemsProcessed(executed);
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}

// Go's loop in batches of steps, framed as one run.
void RunGo(benchmark::State& state)
{
    constexpr uint64_t kBatch = 4096;
    int64_t executed = 0;
    SimRunBegin();
    // Go's flag, as Go sets it: the debugger's ring of RAM accesses is not fed while Go runs.
    SimSetSoundEnabled(1);
    for (auto _ : state) {
        const uint64_t steps = SimGoSteps(kBatch);
        executed += static_cast<int64_t>(steps);
        if (steps != kBatch) {
            state.SkipWithError("the run stopped");
            break;
        }
    }
    SimSetSoundEnabled(0);
    SimRunEnd();
    Report(state, executed);
    g_SimExecHooks = SimExecHooks{};
    g_RunState = 0;
}

void BM_SimGoBare(benchmark::State& state)
{
    SetUpChip();
    RunGo(state);
}
BENCHMARK(BM_SimGoBare);

void BM_SimGoWithClock(benchmark::State& state)
{
    SetUpChip();
    Install(true, false);
    RunGo(state);
}
BENCHMARK(BM_SimGoWithClock);

void BM_SimGoWithTrace(benchmark::State& state)
{
    SetUpChip();
    Install(false, true);
    RunGo(state);
}
BENCHMARK(BM_SimGoWithTrace);

void BM_SimGoWithClockAndTrace(benchmark::State& state)
{
    SetUpChip();
    Install(true, true);
    RunGo(state);
}
BENCHMARK(BM_SimGoWithClockAndTrace);

// The clock and the trace with every counter running: the three timers' modes (TC0 reloading from 0xF0), the time
// base's request enabled and the watchdog on (the program clears it). GIE stays clear, so the requests stay
// pending and the program's path is the same as in the other runs.
void RunWithTimers(benchmark::State& state, uint32_t t0m, uint32_t tc0m, uint32_t tc1m)
{
    SetUpChip();
    Install(true, true);
    for (uint32_t reg : {kRegT0m, kRegTc0m, kRegTc1m, kRegIntrq, kRegInten}) {
        RegisterReadMask[reg - 0x80] = 0xFF;
        RegisterWriteMask[reg - 0x80] = 0xFF;
    }
    SimResetClockScaling();
    SimResetRegisters();
    auto write = [](uint32_t reg, uint32_t value) {
        *SimWriteCell(reg) = value;
        SimAfterRamWrite(g_SimCpu.writtenAddress);
    };
    g_SimRam[kRegTc0r] = 0xF0;
    write(kRegT0m, t0m);
    write(kRegTc0m, tc0m);
    write(kRegTc1m, tc1m);
    write(kRegInten, 0x80);
    g_SimCpu.pc = 0;
    g_SimCpu.cycleCount = 0;
    g_SimRam[kRegY] = 0x01;
    g_SimRam[kRegZ] = 0x00;
    if (!g_SimClock.enable[kSimT0] || !g_SimClock.enable[kSimTc0] || !g_SimClock.enable[kSimTc1] ||
        !g_SimClock.watchdogEnable)
        state.SkipWithError("the timers did not start");
    RunGo(state);
    ChipClearRegisterMasks();
}

// Rates as a program commonly sets them: T0 as a tick at a 64th of the instruction clock, TC0 reloading at a 16th
// (a PWM or buzzer period of 16 counts), TC1 at a 256th.
void BM_SimGoWithTimersRunning(benchmark::State& state)
{
    RunWithTimers(state, 0xA0, 0xC4, 0x80);
}
BENCHMARK(BM_SimGoWithTimersRunning);

// The worst case: T0 and TC0 count every second cycle, TC1 every eighth.
void BM_SimGoWithTimersAtFastestRates(benchmark::State& state)
{
    RunWithTimers(state, 0xF0, 0xF4, 0xD4);
}
BENCHMARK(BM_SimGoWithTimersAtFastestRates);

// One word per call through the opcode map, with the clock and the trace.
void BM_SimSingleStepsWithClockAndTrace(benchmark::State& state)
{
    constexpr int kBatch = 4096;
    SetUpChip();
    Install(true, true);
    SimHost* const host = SimSetHost(nullptr);
    int64_t executed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            SimExecuteInstruction();
        executed += kBatch;
    }
    SimSetHost(host);
    Report(state, executed);
    g_SimExecHooks = SimExecHooks{};
}
BENCHMARK(BM_SimSingleStepsWithClockAndTrace);

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// JMP $ at 1,000,000 cycles per second, paced in real time: a fifth of a second per iteration.
void BM_SimGoPacedIdleLoop(benchmark::State& state)
{
    SetUpChip();
    g_CodeWords[0] = 0x8000;
    const unsigned savedHigh = g_Cfg.highClock;
    g_Cfg.highClock = 1000000;
    Install(true, true);
    SimInstallPacingHooks();
    constexpr uint64_t kSteps = 100000;  // two cycles each
    double cpu = 0;
    double real = 0;
    SimRunBegin();
    SimSetSoundEnabled(1);
    for (auto _ : state) {
        const double cpu0 = ThreadCpuSeconds();
        timespec t0{};
        clock_gettime(CLOCK_MONOTONIC, &t0);
        SimGoSteps(kSteps);
        timespec t1{};
        clock_gettime(CLOCK_MONOTONIC, &t1);
        cpu += ThreadCpuSeconds() - cpu0;
        real += static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
    }
    SimSetSoundEnabled(0);
    SimRunEnd();
    state.counters["cpu_share"] = real > 0 ? cpu / real : 0;
    state.counters["simulated_s_per_s"] = real > 0 ? static_cast<double>(state.iterations()) * 0.2 / real : 0;
    g_SimExecHooks = SimExecHooks{};
    g_SimRunHooks = SimRunHooks{};
    g_Cfg.highClock = savedHigh;
    g_RunState = 0;
}
BENCHMARK(BM_SimGoPacedIdleLoop)->UseRealTime()->Iterations(5);

}  // namespace
