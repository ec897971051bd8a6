// A 64K-word ROM download into the USB emulator's model on the fake USB bus: the words travel in full stream
// reports (64 bytes, 32 words each), never a transfer per byte, beside about a dozen request packets.
//
// Counters: reports (stream reports and requests out), requests (request packets alone), ms_per_download, the
// host's time (the model answers at once; a real device takes a USB frame per report).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/connect/ice_connect.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "platform/settings_files.h"
#include "support/usb_bench_setup.h"
#include "support/usb_ice_model.h"

namespace {

constexpr uint32_t kWords = kUsbBenchWords;

void DownloadToUsbEmulator(benchmark::State& state)
{
    if (!UsbBenchFillImage(state))
        return;
    const UsbBenchSettings settings("k7_usb_ice_bench", "USB_VENDOR", "1d57");
    const uint32_t savedRom = g_ChipRecord.romSize;
    const int32_t savedChipId = ChipAttributes::ChipId;
    g_ChipRecord.romSize = kWords;
    ChipAttributes::ChipId = 0x2850;
    double ms = 0;
    long runs = 0;
    size_t reports = 0;
    size_t requests = 0;
    {
        UsbFakeBus bus;
        for (auto _ : state) {
            UsbIceModel ice(0x1D57, kIceUsbEmulatorProduct);
            ice.evChipId = 0x2850;
            bus.devices = {&ice};
            if (!IceFindUsbIce()) {
                state.SkipWithError("the emulator did not open");
                break;
            }
            const auto start = std::chrono::steady_clock::now();
            const int ok = IceUsbDownloadImage();
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            reports = ice.reports.size();
            requests = ice.requests.size();
            ++runs;
            if (!ok || ice.rom.size() != 2 * kWords)
                state.SkipWithError("the download failed");
            IceUsbLinkClose();
        }
    }
    state.counters["ms_per_download"] = runs ? ms / static_cast<double>(runs) : 0;
    state.counters["reports"] = static_cast<double>(reports);
    state.counters["requests"] = static_cast<double>(requests);
    g_ChipRecord.romSize = savedRom;
    ChipAttributes::ChipId = savedChipId;
    g_Ice.link.usbLoaded = 0;
    g_Ice.link.alive = 0;
    g_IceAttached = 0;
}

}  // namespace

BENCHMARK(DownloadToUsbEmulator)->Unit(benchmark::kMillisecond);
