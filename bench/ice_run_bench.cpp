// Running the target on the tests' software E.V. board.
//
// FreeRun: a 10-second free run on the real clock (the link's own sleeps and paced polls), the target looping all
// the while; the CPU time the process used against the time that passed. Aim: under 1 % of one core (one status
// read per poll, four more accesses about once a second).
// StepInto: one source-line step per iteration on an older board (address window) and on family 17 (instruction
// by instruction). Counter port_accesses_per_step: the board's port accesses per step, preamble and stop analysis
// included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/board/ice_t0_spool.h"
#include "ice/t0/ice_t0_step.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"
#include "support/cpu_time.h"
#include "support/ice_board_table.h"
#include "support/ice_ev_board_model.h"

namespace {

// 0x100-0x1FE one word per source line, 0x1FF a jump back to 0x100: in the image and in the board's code RAM.
void LoopProgram(IceEvBoardModel& board)
{
    for (int a = 0x100; a < 0x200; ++a) {
        const uint16_t word = a == 0x1FF ? 0x8100 : 0x0000;
        g_CodeWords[a] = word;
        g_SourceRecords[a].Set(0, static_cast<uint32_t>(a - 0xFF));
        board.PutCode(static_cast<uint32_t>(a), word);
    }
}

// The link on the board: type 0 at 0x378, the port table onto it; put back afterwards.
class OnBoard {
public:
    explicit OnBoard(IceEvBoardModel& board) : savedTable_(g_IcePort.io), savedType_(g_Ice.Type())
    {
        board.configured = true;
        board.coreRuns = true;
        board.afterReset = true;
        board.ram[0xDF] = 7;
        g_BenchBoard = &board;
        IceUseKind(kIcePrinterPort0);
        g_IcePort.io = kBenchBoardTable;
        IceSetPort(0x378);
        g_StopRequest = 0;
        g_IceT0Board.cachedPc = -1;
        g_SimCpu.pc = 0x100;
    }
    ~OnBoard()
    {
        g_IcePort.io = savedTable_;
        IceUseKind(savedType_);
        g_IceRun.family17 = 0;
        g_StopRequest = 0;
        g_BenchBoard = nullptr;
    }
    OnBoard(const OnBoard&) = delete;
    OnBoard& operator=(const OnBoard&) = delete;

private:
    IcePortIoTable savedTable_;
    int savedType_;
};

void FreeRun(benchmark::State& state)
{
    if (!(ImgImageReady() || ImgAllocateImage())) {
        state.SkipWithError("no image");
        return;
    }
    static constexpr int kRunSeconds = 10;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        IceEvBoardModel board;
        OnBoard on(board);
        LoopProgram(board);
        std::thread stopper([] {
            std::this_thread::sleep_for(std::chrono::seconds(kRunSeconds));
            g_StopRequest = 1;
        });
        const double cpuStart = BenchCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        IceT0Go();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += BenchCpuSeconds() - cpuStart;
        stopper.join();
        state.counters["port_accesses"] = static_cast<double>(board.accesses);
    }
    state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(FreeRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void StepInto(benchmark::State& state)
{
    if (!(ImgImageReady() || ImgAllocateImage())) {
        state.SkipWithError("no image");
        return;
    }
    const bool family17 = state.range(0) != 0;
    IceEvBoardModel board;
    OnBoard on(board);
    board.family17 = family17;
    board.stopLines = family17 ? 0 : 1;
    g_IceRun.family17 = family17 ? 1 : 0;
    LoopProgram(board);
    long steps = 0;
    for (auto _ : state) {
        IceT0StepInto(0);
        ++steps;
    }
    state.counters["port_accesses_per_step"] = steps ? static_cast<double>(board.accesses) / steps : 0;
}
BENCHMARK(StepInto)->Arg(0)->Arg(1)->ArgNames({"family17"});

}  // namespace
