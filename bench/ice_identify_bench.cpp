// One full identification of an E.V. board against the tests' software board: the command layer's identification
// (resync, data-path test, id word) and the E.V. identification with its generation probe and the spooling of a
// register image with a mask for every register. The board answers at once, so the figures are the host's own
// work; on a real port each access costs about a microsecond and the accesses dominate. Aim: well under 10 ms of
// host time per identification.
//
// "Direct": the board behind a plain port table. "Driver": behind the kernel driver's batched encoding and the
// tests' fake kernel. Counters: port_accesses, the board's accesses in one identification; ms_per_identify, host time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "ice/port/ice_driver_port.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_identify.h"
#include "platform/app_popup.h"
#include "support/fake_parport_kernel.h"
#include "support/ice_board_table.h"
#include "support/ice_ev_board_model.h"

namespace {

IceEvBoardModel*& g_Board = g_BenchBoard;
const IcePortIoTable& kBoardTable = kBenchBoardTable;

// A mask for every register, changing every 16 registers, and a list of eight preset registers.
void FullRegisterMap(int* writeMask, int* values, int capacity)
{
    for (int r = 0; r < kIceRegisterMapSize; ++r)
        writeMask[r] = (r >> 4) | 0x0F;
    for (int i = 0; i < 8 && 2 * i + 2 < capacity; ++i) {
        values[2 * i] = 0x80 + i;
        values[2 * i + 1] = i;
        values[2 * i + 2] = 0;
    }
}

void RunIdentify(benchmark::State& state, bool driver)
{
    const IcePortIoTable savedTable = g_IcePort.io;
    const IceRegisterMapHooks savedMap = g_IceRegisterMapHooks;
    const int savedModel = g_ChipAttributes.iceChipModel;
    const std::string savedChip = g_CurrentChip.name;
    const int savedType = g_Ice.Type();
    IceUseKind(kIcePrinterPort0);
    IceSetPort(0x378);
    g_CurrentChip.name = "QL3BENCH";
    g_ChipAttributes.iceChipModel = 1;
    g_IceRegisterMapHooks.builtinMap = FullRegisterMap;
    g_IceEv.chip.iceMode = 1;

    IceEvBoardModel board;
    board.idWord = 0x8811;
    FakeParportKernel kernel;
    kernel.recordCalls = false;
    kernel.AddPort(0, 0x378, &board);
    g_Board = &board;
    if (driver) {
        if (!IceUseDriverPortIo()) {
            state.SkipWithError("the port did not open on the fake kernel");
            return;
        }
    } else {
        g_IcePort.io = kBoardTable;
    }

    long identifications = 0;
    long accesses = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        board.accesses = 0;
        board.spooled.clear();
        board.commands.clear();
        const int ok = IceT0IdentifyBoard(0) && IceEvIdentifyBoard();
        if (!ok) {
            state.SkipWithError("the identification failed");
            break;
        }
        AppTakePopupText();
        ++identifications;
        accesses = board.accesses;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["ms_per_identify"] = identifications ? ms / static_cast<double>(identifications) : 0;
    state.counters["port_accesses"] = static_cast<double>(accesses);
    if (driver)
        g_IcePort.io.close();
    g_IcePort.io = savedTable;
    g_IceRegisterMapHooks = savedMap;
    g_ChipAttributes.iceChipModel = savedModel;
    g_CurrentChip.name = savedChip;
    g_IceEv.chip = {};
    IceUseKind(savedType);
}

void Direct(benchmark::State& state) { RunIdentify(state, false); }
void Driver(benchmark::State& state) { RunIdentify(state, true); }

}  // namespace

BENCHMARK(Direct)->Unit(benchmark::kMillisecond);
BENCHMARK(Driver)->Unit(benchmark::kMillisecond);
