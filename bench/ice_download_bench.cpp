// Downloading and verifying a full 64K-word image into the tests' software board, on a family-17 board (one block
// write, one strobed block read), on an older one (each byte framed by data bit 7, four control strobes and four
// status reads per word on the read-back) and through the EPP data path (two words per port access, written twice:
// once plain, once with the board's check per 4096 words). The board answers at once, so the figures are the host's
// own work; on a real port every access costs about a microsecond and the port sets the pace. Aim: well under
// 100 ms of host time per download.
//
// Counters: port_calls_per_word, the board's accesses per code word (buffer RAM test included); ms_per_download.
#include <benchmark/benchmark.h>

#include <chrono>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_buffer_ram.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_epp.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "support/ice_board_table.h"
#include "support/ice_ev_board_model.h"

namespace {

constexpr uint32_t kWords = 0x10000;

void Download(benchmark::State& state)
{
    const bool family17 = state.range(0) != 0;
    const bool epp = state.range(1) != 0;
    if (!(ImgImageReady() || ImgAllocateImage())) {
        state.SkipWithError("no image");
        return;
    }
    for (uint32_t i = 0; i < kWords; ++i)
        g_CodeWords[i] = static_cast<uint16_t>(i * 40503u ^ 0x9E37);
    const IcePortIoTable savedTable = g_IcePort.io;
    const int savedType = g_Ice.Type();
    const uint32_t savedRom = g_ChipRecord.romSize;
    const int savedLoad = g_Cfg.iceLoad;
    const int savedFamily = g_Ice.family;
    const int savedKind = g_IceEv.kindFlags;
    const int savedEpp = g_IceT0.eppState;
    const int savedEppFirst = g_IceT0.eppFirstCheck;
    // The EPP test of the first download in a run is left out: it runs once.
    g_IceEv.kindFlags = epp ? 0x100 : 0;
    g_IceT0.eppState = epp ? 1 : -1;
    g_IceT0.eppFirstCheck = 0;
    IceUseKind(kIcePrinterPort0);
    g_IcePort.io = kBenchBoardTable;
    IceSetPort(0x378);
    g_ChipRecord.romSize = kWords;
    g_Cfg.iceLoad = 3;  // the whole ROM, verified
    g_IceRun.sessionLoad = -1;
    g_IceRun.family17 = family17 ? 1 : 0;
    g_Ice.family = family17 ? kIceFamily17 : 1;
    const IceBufferRamKind& kind = k_IceBufferRamKinds[k_IceFamilyTable[g_Ice.family].board];
    double ms = 0;
    long runs = 0;
    long accesses = 0;
    for (auto _ : state) {
        IceEvBoardModel board;
        board.family17 = family17;
        board.ramBase = family17 ? 2 * kind.base : kind.base;
        board.ramSpan = kind.chipBytes;
        board.ramChips.assign(static_cast<size_t>(kind.chips), {});
        for (IceEvBoardModel::RamChip& c : board.ramChips)
            c.size = kind.chipBytes;
        g_BenchBoard = &board;
        const auto start = std::chrono::steady_clock::now();
        const int ok = IceT0DownloadImage();
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        accesses = board.accesses;
        ++runs;
        if (!ok || board.CodeWord(kWords - 1) != g_CodeWords[kWords - 1])
            state.SkipWithError("the download failed");
        g_BenchBoard = nullptr;
    }
    state.counters["ms_per_download"] = runs ? ms / static_cast<double>(runs) : 0;
    state.counters["port_calls_per_word"] = static_cast<double>(accesses) / kWords;
    g_IcePort.io = savedTable;
    IceUseKind(savedType);
    g_ChipRecord.romSize = savedRom;
    g_Cfg.iceLoad = savedLoad;
    g_Ice.family = savedFamily;
    g_IceEv.kindFlags = savedKind;
    g_IceT0.eppState = savedEpp;
    g_IceT0.eppFirstCheck = savedEppFirst;
    g_IceRun.family17 = 0;
    g_IceAttached = 0;
}

}  // namespace

BENCHMARK(Download)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->ArgNames({"family17", "epp"})
    ->Unit(benchmark::kMillisecond);
