// Simulated instructions per second: a small program of the usual mix (moves, arithmetic with flags, bit tests
// and skips, a counted loop, a call and return, a table read) runs free, one program word per call, as the run
// loop executes it, with no pacing.
//
// The plain run has the opcode map of the chip's family only (a cycle is only counted). "WithClock" adds the clock
// model's tick per machine cycle, as a debug session installs it. "WithTraceStandIn" adds a stand-in for the
// trace's record of every instruction (three words per record into a ring of 4,096 records) to show what that
// recording costs through the execution hooks; the real trace ring is not part of the tree yet.
#include <benchmark/benchmark.h>

#include <cstring>

#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "chip/program_image.h"
#include "platform/run_state.h"
#include "sim/sim_clock.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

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
//  22h: CMPRS A,#0FFh  06FF
//  23h: RET            0E00
const uint16_t k_Main[] = {0x2D10, 0x1F20, 0x1221, 0x1321, 0x1D55, 0x4923, 0x7923, 0x0000,
                           0xC020, 0x2620, 0x8002, 0x0D00, 0x8000};
const uint16_t k_Sub[] = {0x2724, 0x6ECA, 0x06FF, 0x0E00};

// A stand-in for the trace ring: the three words of a normal record per instruction.
uint32_t g_ring[0x3000];
uint32_t g_head;

void RingAppend(uint32_t saved)
{
    g_ring[g_head] = g_SimCpu.pc;
    g_ring[g_head + 1] = saved;
    g_ring[g_head + 2] = g_SimCpu.cycleCount << 24 | (g_SimRam[kRegPflag] & 0xFF) << 16 |
                         (g_SimRam[kRegIntrq] & 0xFF) << 8 | (g_SimRam[kRegStkp] & 0x80);
    g_head += 3;
    if (g_head >= 0x3000)
        g_head = 0;
}

void RingSaveCell()
{
    RingAppend(*g_SimCpu.currentCell & 0xFF);
}

void SetUpChip()
{
    std::memset(g_CodeWords, 0, kCodeAddressCount * sizeof g_CodeWords[0]);
    std::memset(static_cast<void*>(g_SourceRecords), 0, kCodeAddressCount * sizeof g_SourceRecords[0]);
    std::memcpy(g_CodeWords, k_Main, sizeof k_Main);
    std::memcpy(g_CodeWords + 0x20, k_Sub, sizeof k_Sub);
    for (uint32_t a = 0; a < 0x30; ++a)
        g_SourceRecords[a].state = 3;
    g_CodeWords[0x0100] = 0x1234;
    g_SourceRecords[0x0100].state = 1;

    ChipAttributes::RamSize = 0x200;
    g_RamBankMask = 1;
    g_ChipRecord.familyIndex = kTableQl337x;
    g_ChipRecord.codeSize = 0x1000;
    g_DebuggerMode = 1;
    SimResetOpcodeMap();
    SimResetRegisters();
    g_SimCpu.pc = 0;
    g_SimCpu.cycleCount = 0;
    g_SimRam[kRegY] = 0x01;
    g_SimRam[kRegZ] = 0x00;
    g_StopRequest = 0;
}

void Run(benchmark::State& state)
{
    constexpr int kBatch = 4096;
    int64_t executed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            SimExecuteInstruction();
        executed += kBatch;
    }
    if (g_StopRequest.load() != 0)
        state.SkipWithError(SimGetErrorText());
    state.SetItemsProcessed(executed);
    state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(executed), benchmark::Counter::kIsRate);
}

void BM_SimExecute(benchmark::State& state)
{
    SetUpChip();
    g_SimExecHooks = SimExecHooks{};
    Run(state);
}
BENCHMARK(BM_SimExecute);

void BM_SimExecuteWithTraceStandIn(benchmark::State& state)
{
    SetUpChip();
    g_SimExecHooks = SimExecHooks{};
    g_SimExecHooks.traceAppendStep = RingAppend;
    g_SimExecHooks.traceSaveCell = RingSaveCell;
    g_head = 0;
    Run(state);
    g_SimExecHooks = SimExecHooks{};
}
BENCHMARK(BM_SimExecuteWithTraceStandIn);

void BM_SimExecuteWithClock(benchmark::State& state)
{
    SetUpChip();
    g_SimExecHooks = SimExecHooks{};
    SimInstallClockHooks();
    SimResetClockScaling();
    Run(state);
    g_SimExecHooks = SimExecHooks{};
}
BENCHMARK(BM_SimExecuteWithClock);

// The clock with every counter running: the three timers' modes (TC0 reloading from 0xF0), the time base's
// request enabled and the watchdog on (the program clears it). GIE stays clear, so the requests stay pending and
// the program's path is the same as in the other runs.
void RunWithTimers(benchmark::State& state, uint32_t t0m, uint32_t tc0m, uint32_t tc1m)
{
    SetUpChip();
    g_SimExecHooks = SimExecHooks{};
    SimInstallClockHooks();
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
    Run(state);
    g_SimExecHooks = SimExecHooks{};
    ChipClearRegisterMasks();
}

// Rates as a program commonly sets them: T0 as a tick at a 64th of the instruction clock, TC0 reloading at a 16th
// (a PWM or buzzer period of 16 counts), TC1 at a 256th.
void BM_SimExecuteWithTimersRunning(benchmark::State& state)
{
    RunWithTimers(state, 0xA0, 0xC4, 0x80);
}
BENCHMARK(BM_SimExecuteWithTimersRunning);

// The worst case: T0 and TC0 count every second cycle, TC1 every eighth.
void BM_SimExecuteWithTimersAtFastestRates(benchmark::State& state)
{
    RunWithTimers(state, 0xF0, 0xF4, 0xD4);
}
BENCHMARK(BM_SimExecuteWithTimersAtFastestRates);

void BM_SimExecuteWithClockAndTraceStandIn(benchmark::State& state)
{
    SetUpChip();
    g_SimExecHooks = SimExecHooks{};
    SimInstallClockHooks();
    SimResetClockScaling();
    g_SimExecHooks.traceAppendStep = RingAppend;
    g_SimExecHooks.traceSaveCell = RingSaveCell;
    g_head = 0;
    Run(state);
    g_SimExecHooks = SimExecHooks{};
}
BENCHMARK(BM_SimExecuteWithClockAndTraceStandIn);

}  // namespace
