// The bit-serial register link against the tests' device model behind the port table (accesses counted only): per
// register read and per register write, the port accesses and the host's time, and the bits per second the host
// side could carry. A real printer port takes about a microsecond per access, so the host side should stay far
// above one million bits per second and let the port set the pace.
#include <benchmark/benchmark.h>

#include <vector>

#include "chip/program_image.h"
#include "ice/connect/ice_comm_link.h"
#include "ice/connect/ice_connect.h"
#include "ice/port/ice_port_io.h"
#include "platform/run_state.h"
#include "support/ice_comm_device.h"
#include "support/ice_recording_port_io.h"

namespace {


// One register command per iteration; `write` chooses the write (which reads the value back) over the read.
void RunRegister(benchmark::State& state, bool write)
{
    IceCommDevice device;
    IceRecordingPortIo port(&device);
    port.keep = false;
    g_IcePort.directIo = 1;
    g_Ice.link.activePort = 0x378;
    IceSetPort(0x378);
    std::vector<uint32_t> ram(kSimRamCells, 0);
    uint32_t* savedRam = g_SimRam;
    g_SimRam = ram.data();
    IceCommResync();
    if (!g_CommLinkUp.load()) {
        state.SkipWithError("the link did not come up");
        return;
    }
    port.count = 0;
    long commands = 0;
    for (auto _ : state) {
        const uint32_t index = 0x80 + static_cast<uint32_t>(commands & 0x7F);
        ram[index] = static_cast<uint32_t>(commands);
        benchmark::DoNotOptimize(write ? IceCommWriteRegister(index) : IceCommReadRegister(index));
        ++commands;
        // The model's logs would grow without end.
        device.controlWrites.clear();
        device.received.clear();
    }
    // A read moves 2 bytes out and 1 back, a write 3 out and then the read: 9 bits a byte.
    const double bits = static_cast<double>(commands) * 9.0 * (write ? 6 : 3);
    state.counters["accesses_per_command"] = static_cast<double>(port.count) / static_cast<double>(commands);
    state.counters["bits_per_second"] = benchmark::Counter(bits, benchmark::Counter::kIsRate);
    g_CommLinkUp = 0;
    g_SimRam = savedRam;
    g_Ice.link.activePort = 0;
}

void BM_RegisterRead(benchmark::State& state) { RunRegister(state, false); }
void BM_RegisterWrite(benchmark::State& state) { RunRegister(state, true); }

BENCHMARK(BM_RegisterRead);
BENCHMARK(BM_RegisterWrite);

}  // namespace
