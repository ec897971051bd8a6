// A 64K-word download and its verification to the tests' software board through the USB-to-printer-port adapter
// (64-byte form) on the fake USB bus. Mode 0 packs the port stream into full packets, and only a status read
// forces a transfer, so the transfers per word are what a real adapter would see; the host's time per transfer
// must be negligible beside the 1 ms USB frame.
//
// Counters: usb_transfers_per_1000_words (packets out and answers in), us_host_per_transfer, ms_per_download.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_buffer_ram.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_epp.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/ide_settings.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "support/ice_ev_board_model.h"
#include "support/usb_adapter_model.h"
#include "support/usb_bench_setup.h"
#include "support/usb_fake_bus.h"

namespace {

constexpr uint32_t kWords = kUsbBenchWords;

void DownloadOverAdapter(benchmark::State& state)
{
    if (!UsbBenchFillImage(state))
        return;
    const UsbBenchSettings settings("k7_usb_adapter_bench", "USB_ADAPTER", "04b4:1002");
    const IcePortIoTable savedTable = g_IcePort.io;
    const int savedType = g_Ice.Type();
    const uint32_t savedRom = g_ChipRecord.romSize;
    const int savedLoad = g_Cfg.iceLoad;
    const int savedFamily = g_Ice.family;
    IceUseKind(kIcePrinterPort0);
    g_ChipRecord.romSize = kWords;
    g_Cfg.iceLoad = 3;  // the whole ROM, verified
    g_IceRun.sessionLoad = -1;
    g_IceRun.family17 = 1;
    g_Ice.family = kIceFamily17;
    const IceBufferRamKind& kind = k_IceBufferRamKinds[k_IceFamilyTable[g_Ice.family].board];
    double ms = 0;
    long runs = 0;
    double transfers = 0;
    {
        UsbFakeBus bus;
        for (auto _ : state) {
            IceEvBoardModel board;
            board.family17 = true;
            board.ramBase = 2 * kind.base;
            board.ramSpan = kind.chipBytes;
            board.ramChips.assign(static_cast<size_t>(kind.chips), {});
            for (IceEvBoardModel::RamChip& c : board.ramChips)
                c.size = kind.chipBytes;
            UsbAdapterModel adapter(0x04B4, 0x1002, false, &board);
            adapter.ev = &board;
            bus.devices = {&adapter};
            if (!IceOpenUsbAdapter()) {
                state.SkipWithError("the adapter did not open");
                break;
            }
            const size_t before = adapter.written.size() + static_cast<size_t>(adapter.reads);
            const auto start = std::chrono::steady_clock::now();
            const int ok = IceT0DownloadImage() && IceT0VerifyImage();
            g_IcePort.io.flush();
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            transfers = static_cast<double>(adapter.written.size() + static_cast<size_t>(adapter.reads) - before);
            ++runs;
            if (!ok || board.CodeWord(kWords - 1) != g_CodeWords[kWords - 1])
                state.SkipWithError("the download failed");
            IceUsbLinkClose();
        }
    }
    const double msPer = runs ? ms / static_cast<double>(runs) : 0;
    state.counters["ms_per_download"] = msPer;
    state.counters["usb_transfers_per_1000_words"] = transfers * 1000.0 / kWords;
    state.counters["us_host_per_transfer"] = transfers > 0 ? msPer * 1000.0 / transfers : 0;
    g_IcePort.io = savedTable;
    IceUseKind(savedType);
    g_ChipRecord.romSize = savedRom;
    g_Cfg.iceLoad = savedLoad;
    g_Ice.family = savedFamily;
    g_IceRun.family17 = 0;
    g_IceAttached = 0;
    g_Ice.link.lptOverUsb = 0;
    g_Ice.link.alive = 0;
}

}  // namespace

BENCHMARK(DownloadOverAdapter)->Unit(benchmark::kMillisecond);
