// Run control's own cost. "F5Go" starts Go as F5 does (the run thread, the launcher's 50 ms wait and the Run
// window's request, the breakpoint test and stop polling of a debug session) and breaks it after a fixed wall time;
// "SimulatorGo" runs the simulator's own Go on a thread for the same time. Both report simulated cycles per second:
// the first is to reach at least 90% of the second. "StepIntoToShownLine" is one Step Into from the command to the
// PC's line handed to the editor (the run thread started and joined, the stop handled), in wall time.
// "F5GoAgainstSimulatorGo" runs the two in turn and reports their ratio, by wall time and by the process's CPU time
// (the run thread's, the launcher's and the notifications' together), which a machine shared with other work
// disturbs far less than the wall time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "chip/chip_record.h"
#include "chip/instruction_set.h"
#include "chip/program_image.h"
#include "debugger/debug_frame.h"
#include "debugger/frame_notify.h"
#include "debugger/run_control.h"
#include "platform/run_state.h"
#include "sim/sim_clock.h"
#include "sim/sim_debugger_hooks.h"
#include "sim/sim_exec.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"

namespace {

constexpr int kRunMs = 300;

// A counted loop with a call, as in the simulator's own benchmark, every word a code line. The subroutine clears
// the watchdog (B0BSET OSCM.6): without it the clock model's watchdog ends the run after its period.
const uint16_t k_Main[] = {0x2D10, 0x1F20, 0x1221, 0x1321, 0x1D55, 0x4923, 0x7923, 0x0000,
                           0xC020, 0x2620, 0x8002, 0x8000};
const uint16_t k_Sub[] = {0x2724, 0x6ECA, 0x06FF, 0x0E00, 0x0E00};

// The frame services of a window that only counts the lines it is asked to show.
class CountingFrame : public ProgramDbgFrame {
public:
    void ShowSourcePosition(unsigned, unsigned) override { ++shown; }
    void ShowRunWindowForRun() override {}
    void RunWindowAfterRun() override {}
    void ArmTypingGuard() override {}
    int shown = 0;
};

void SetUpSession()
{
    std::memset(g_CodeWords, 0, kCodeAddressCount * sizeof g_CodeWords[0]);
    std::memset(static_cast<void*>(g_SourceRecords), 0, kCodeAddressCount * sizeof g_SourceRecords[0]);
    std::memcpy(g_CodeWords, k_Main, sizeof k_Main);
    std::memcpy(g_CodeWords + 0x20, k_Sub, sizeof k_Sub);
    std::memset(g_SimRam, 0, kSimRamCells * sizeof g_SimRam[0]);
    for (uint32_t a = 0; a < 0x30; ++a)
        g_SourceRecords[a].Set(0, a + 1);
    ChipAttributes::RamSize = 0x200;
    g_ChipRecord.familyIndex = kTableQl337x;
    g_ChipRecord.codeSize = 0x1000;
    g_DebuggerMode = 1;
    g_SimRunHooks = SimRunHooks{};  // no pacing: the runs go as fast as they can
    g_SimPacing.mode = kSimPaceFreeRunning;
    SimResetOpcodeMap();
    SimResetRegisters();
    SimInstallClockHooks();
    SimResetClockScaling();
    SimInstallTraceHooks();
    SimTraceReset();
    g_SimCpu.pc = 0;
    g_PcSourcePos = g_SourceRecords[0];
    g_DebugSessionOpen = 1;
    g_StopRequest = 0;
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One Go of kRunMs: `start` begins it, `stop` breaks it and waits for its end. Adds its simulated cycles, its wall
// time and (when asked) the CPU time of the process to the totals; false when the run ended by itself (an error
// stop), whose cycles of a shorter run would count over the whole time.
template <class Start, class Stop>
bool TimedRun(Start start, Stop stop, double* cycles, double* seconds, double* cpuSeconds = nullptr)
{
    const uint32_t before = g_SimCpu.cycleCount;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = ProcessCpuSeconds();
    g_StopRequest = 0;
    start();
    std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
    stop();
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (cpuSeconds)
        *cpuSeconds += ProcessCpuSeconds() - cpuBegin;
    if (g_SimRunControl.errorStop)
        return false;
    *cycles += static_cast<double>(g_SimCpu.cycleCount - before);
    return true;
}

// Runs Go for kRunMs in every iteration. Reports the simulated cycles per second of wall time.
template <class Start, class Stop>
void TimedGo(benchmark::State& state, Start start, Stop stop)
{
    double cycles = 0;
    double seconds = 0;
    for (auto _ : state) {
        if (!TimedRun(start, stop, &cycles, &seconds)) {
            state.SkipWithError(SimGetErrorText());
            break;
        }
    }
    state.counters["cycles/s"] = benchmark::Counter(cycles / seconds);
}

// Go as F5 starts it, and its break as the Break command gives it.
void StartF5Go()
{
    DbgStartLiveRoutine(SimGo);
}
void BreakF5Go()
{
    DbgBreakExecution();
    DbgJoinWorkers();
    g_PcSourcePos = *ImgGetSourceRecord(g_SimCpu.pc);  // the next Go starts from a code line
}

void BM_F5Go(benchmark::State& state)
{
    CountingFrame frame;
    SetDbgFrameServices(&frame);
    DbgInstallNotifyHandler();
    SetUpSession();
    TimedGo(state, StartF5Go, BreakF5Go);
    DbgUninstallNotifyHandler();
    SetDbgFrameServices(nullptr);
    g_DebugSessionOpen = 0;
    AppSetRunState(kRunIdle);
}
BENCHMARK(BM_F5Go)->UseRealTime()->Iterations(5);

void BM_SimulatorGo(benchmark::State& state)
{
    SetUpSession();
    std::thread run;
    TimedGo(
        state, [&run] { run = std::thread(SimGo); },
        [&run] {
            SimRequestStop();
            run.join();
        });
    g_DebugSessionOpen = 0;
    AppSetRunState(kRunIdle);
}
BENCHMARK(BM_SimulatorGo)->UseRealTime()->Iterations(5);

// Both runs in turn, each iteration one of each, so that a machine whose load changes from minute to minute still
// compares them in the same minute: "ratio" is Go through run control over the simulator's own Go.
void BM_F5GoAgainstSimulatorGo(benchmark::State& state)
{
    CountingFrame frame;
    SetDbgFrameServices(&frame);
    DbgInstallNotifyHandler();
    SetUpSession();
    double f5Cycles = 0, f5Seconds = 0, f5Cpu = 0, simCycles = 0, simSeconds = 0, simCpu = 0;
    std::thread run;
    for (auto _ : state) {
        const bool f5 = TimedRun(StartF5Go, BreakF5Go, &f5Cycles, &f5Seconds, &f5Cpu);
        const bool sim = f5 && TimedRun([&run] { run = std::thread(SimGo); },
                                        [&run] {
                                            SimRequestStop();
                                            run.join();
                                        },
                                        &simCycles, &simSeconds, &simCpu);
        if (!f5 || !sim) {
            state.SkipWithError(SimGetErrorText());
            break;
        }
    }
    if (f5Seconds > 0 && simSeconds > 0 && simCycles > 0) {
        state.counters["f5_cycles/s"] = benchmark::Counter(f5Cycles / f5Seconds);
        state.counters["sim_cycles/s"] = benchmark::Counter(simCycles / simSeconds);
        state.counters["ratio"] = benchmark::Counter((f5Cycles / f5Seconds) / (simCycles / simSeconds));
    }
    if (f5Cpu > 0 && simCpu > 0 && simCycles > 0) {
        state.counters["f5_cycles/cpu_s"] = benchmark::Counter(f5Cycles / f5Cpu);
        state.counters["sim_cycles/cpu_s"] = benchmark::Counter(simCycles / simCpu);
        state.counters["cpu_ratio"] = benchmark::Counter((f5Cycles / f5Cpu) / (simCycles / simCpu));
    }
    DbgUninstallNotifyHandler();
    SetDbgFrameServices(nullptr);
    g_DebugSessionOpen = 0;
    AppSetRunState(kRunIdle);
}
BENCHMARK(BM_F5GoAgainstSimulatorGo)->UseRealTime()->Iterations(5);

void BM_StepIntoToShownLine(benchmark::State& state)
{
    CountingFrame frame;
    SetDbgFrameServices(&frame);
    DbgInstallNotifyHandler();
    SetUpSession();
    for (auto _ : state) {
        DbgStartLiveRoutine(SimStepInto);
        DbgJoinWorkers();
    }
    if (frame.shown != static_cast<int>(state.iterations()))
        state.SkipWithError("a step's line was not shown");
    DbgUninstallNotifyHandler();
    SetDbgFrameServices(nullptr);
    g_DebugSessionOpen = 0;
    AppSetRunState(kRunIdle);
}
BENCHMARK(BM_StepIntoToShownLine)->UseRealTime();

}  // namespace
