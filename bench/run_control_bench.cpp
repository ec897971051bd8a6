// Run control's own cost. "F5Go" starts Go as F5 does (the run thread, the launcher's 50 ms wait and the Run
// window's request, the breakpoint test and stop polling of a debug session) and breaks it after a fixed wall time;
// "SimulatorGo" runs the simulator's own Go on a thread for the same time. Both report simulated cycles per second:
// the first is to reach at least 90% of the second. "StepIntoToShownLine" is one Step Into from the command to the
// PC's line handed to the editor (the run thread started and joined, the stop handled), in wall time.
// "F5GoAgainstSimulatorGo" runs the two in turn and reports their ratio, by wall time, by the process's CPU time
// (the run thread's, the launcher's and the notifications' together), which a machine shared with other work
// disturbs far less than the wall time, and by the CPU time of the run thread alone (the loop's own cost, apart from
// the threads around it); "best_ratio" is that of the fastest run of each by wall time, which on a loaded machine
// comes closest to what each does undisturbed.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "sim/sim_host.h"
#include "sim/sim_exec.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"
#include "sim/sim_state.h"
#include "sim/sim_trace.h"
#include "support/cpu_time.h"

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

// The CPU time that the run threads spent in Go, added by each run thread before it ends (and read once the thread
// that added it has been joined).
double g_runThreadCpu = 0;

// Go on the thread that runs it, its CPU time counted.
void SimGoCountingCpu()
{
    const double begin = BenchCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    SimGo();
    g_runThreadCpu += BenchCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - begin;
}

// What one timed run took: simulated cycles, wall time, the process's CPU time and the run thread's.
struct RunCost {
    double cycles = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double runCpuSeconds = 0;

    void Add(const RunCost& run)
    {
        cycles += run.cycles;
        seconds += run.seconds;
        cpuSeconds += run.cpuSeconds;
        runCpuSeconds += run.runCpuSeconds;
    }
};

// One Go of kRunMs: `start` begins it, `stop` breaks it and waits for its end. Its cost goes to `run`; false when
// the run ended by itself (an error stop), whose cycles of a shorter run would count over the whole time.
template <class Start, class Stop>
bool TimedRun(Start start, Stop stop, RunCost* run)
{
    const uint32_t before = g_SimCpu.cycleCount;
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = BenchCpuSeconds();
    const double runCpuBegin = g_runThreadCpu;
    g_StopRequest = 0;
    start();
    std::this_thread::sleep_for(std::chrono::milliseconds(kRunMs));
    stop();
    run->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run->cpuSeconds = BenchCpuSeconds() - cpuBegin;
    run->runCpuSeconds = g_runThreadCpu - runCpuBegin;
    run->cycles = static_cast<double>(g_SimCpu.cycleCount - before);
    return !g_SimRunControl.errorStop;
}

// Runs Go for kRunMs in every iteration. Reports the simulated cycles per second of wall time.
template <class Start, class Stop>
void TimedGo(benchmark::State& state, Start start, Stop stop)
{
    RunCost total;
    for (auto _ : state) {
        RunCost run;
        if (!TimedRun(start, stop, &run)) {
            state.SkipWithError(SimGetErrorText());
            break;
        }
        total.Add(run);
    }
    state.counters["cycles/s"] = benchmark::Counter(total.cycles / total.seconds);
}

// Go as F5 starts it, and its break as the Break command gives it.
void StartF5Go()
{
    DbgStartLiveRoutine(SimGoCountingCpu);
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
        state, [&run] { run = std::thread(SimGoCountingCpu); },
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
    RunCost f5, sim;
    double bestF5 = 0, bestSim = 0;
    std::thread run;
    for (auto _ : state) {
        RunCost f5Run, simRun;
        const bool f5Ok = TimedRun(StartF5Go, BreakF5Go, &f5Run);
        const bool simOk = f5Ok && TimedRun([&run] { run = std::thread(SimGoCountingCpu); },
                                            [&run] {
                                                SimRequestStop();
                                                run.join();
                                            },
                                            &simRun);
        if (!f5Ok || !simOk) {
            state.SkipWithError(SimGetErrorText());
            break;
        }
        f5.Add(f5Run);
        sim.Add(simRun);
        bestF5 = std::max(bestF5, f5Run.cycles / f5Run.seconds);
        bestSim = std::max(bestSim, simRun.cycles / simRun.seconds);
    }
    // Each ratio is Go through run control over the simulator's own Go, both measured by the same clock.
    auto ratio = [&](const char* name, double f5Time, double simTime) {
        if (f5Time > 0 && simTime > 0 && sim.cycles > 0)
            state.counters[name] = benchmark::Counter((f5.cycles / f5Time) / (sim.cycles / simTime));
    };
    if (f5.seconds > 0 && sim.seconds > 0) {
        state.counters["f5_cycles/s"] = benchmark::Counter(f5.cycles / f5.seconds);
        state.counters["sim_cycles/s"] = benchmark::Counter(sim.cycles / sim.seconds);
    }
    ratio("ratio", f5.seconds, sim.seconds);
    ratio("cpu_ratio", f5.cpuSeconds, sim.cpuSeconds);
    ratio("run_cpu_ratio", f5.runCpuSeconds, sim.runCpuSeconds);
    if (bestSim > 0)
        state.counters["best_ratio"] = benchmark::Counter(bestF5 / bestSim);
    if (f5.runCpuSeconds > 0 && sim.runCpuSeconds > 0) {
        state.counters["f5_cycles/run_cpu_s"] = benchmark::Counter(f5.cycles / f5.runCpuSeconds);
        state.counters["sim_cycles/run_cpu_s"] = benchmark::Counter(sim.cycles / sim.runCpuSeconds);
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
