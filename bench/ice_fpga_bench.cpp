// Configuring the emulator FPGA from a 128 KB bitstream into the tests' software board: two port writes per bit,
// about a million bits. The board answers at once, so the figures are the host's own work; on a real port every
// write costs about a microsecond and the port sets the pace. Aim: well under 100 ms of host time per
// configuration.
//
// Counters: writes_per_bit, the board's accesses per configuration bit; ms_per_configure, host time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_services.h"
#include "platform/paths.h"
#include "support/ice_board_table.h"
#include "support/ice_ev_board_model.h"

namespace {

IceEvBoardModel*& g_Board = g_BenchBoard;
const IcePortIoTable& kBoardTable = kBenchBoardTable;

void Configure(benchmark::State& state)
{
    const std::string savedFolder = g_ProgramFolder;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k7_fpga_bench";
    std::filesystem::create_directories(dir / "BIT");
    AppSetProgramFolder(dir.string());
    std::string stream(kIceFpgaMaxBytes, '\0');
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<char>(i * 37 + 11);
    stream[0] = '\xFF';
    if (std::FILE* f = std::fopen((dir / "BIT" / "bench.bit").c_str(), "wb")) {
        std::fwrite(stream.data(), 1, stream.size(), f);
        std::fclose(f);
    }
    EvKindEntry row = k_IceEvKinds[0];
    row.file = "bench.bit";

    const IcePortIoTable savedTable = g_IcePort.io;
    const int savedType = g_Ice.Type();
    IceUseKind(kIcePrinterPort0);
    g_IcePort.io = kBoardTable;
    IceSetPort(0x378);
    double ms = 0;
    long runs = 0;
    long accesses = 0;
    for (auto _ : state) {
        IceEvBoardModel board;
        board.configured = false;
        board.expectedStream.assign(stream.begin(), stream.end());
        g_Board = &board;
        const auto start = std::chrono::steady_clock::now();
        const int done = IceFpgaConfigure(row);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        accesses = board.accesses;
        ++runs;
        if (!done)
            state.SkipWithError("the board did not report DONE");
        g_Board = nullptr;
    }
    state.counters["ms_per_configure"] = runs ? ms / static_cast<double>(runs) : 0;
    state.counters["writes_per_bit"] = static_cast<double>(accesses) / (8.0 * static_cast<double>(stream.size()));
    g_IcePort.io = savedTable;
    IceUseKind(savedType);
    AppSetProgramFolder(savedFolder);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(Configure)->Unit(benchmark::kMillisecond);
