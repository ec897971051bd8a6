// Printer-port accesses through the batched transport: the command encoding and its replay onto the kernel's
// parallel-port device, here the tests' fake kernel, which only counts its calls. A real port access at ISA speed
// takes about a microsecond, so the host's own work per access should stay well below that (aim: under 100 ns),
// and every access should cost exactly one call on the device.
//
// Each benchmark runs one million accesses per iteration: "Writes" data-register writes (runs of equal commands,
// sent when the buffer fills), "WritesAndControl" writes alternating between data and control (no runs),
// "StatusReads" reads (each sends the buffer at once) and "WriteThenRead" the handshake of a board protocol. The
// counters: ns_per_access, the host time of one access; calls_per_access, device calls (ioctl, read, write) per
// access.
#include <benchmark/benchmark.h>

#include <chrono>

#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_port_io.h"
#include "support/fake_parport_kernel.h"

namespace {

constexpr int kAccesses = 1000000;

enum class Pattern { Writes, WritesAndControl, StatusReads, WriteThenRead };

void RunPattern(benchmark::State& state, Pattern pattern)
{
    FakeParportKernel kernel;
    kernel.recordCalls = false;
    kernel.AddPort(0, 0x378);
    const IcePortIoTable saved = g_IcePort.io;
    if (!IceEnsurePortAccess()) {
        state.SkipWithError("the port did not open on the fake kernel");
        return;
    }
    // The control register's first write also sets the data direction: done here, so that the loop sees only the
    // accesses of a running protocol.
    g_IcePort.io.writeByte2(0x37A, 0x04);
    g_IcePort.io.flush();
    kernel.ioctls = 0;
    kernel.transfers = 0;
    long accesses = 0;
    int sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kAccesses; ++i) {
            const auto value = static_cast<uint8_t>(i);
            switch (pattern) {
            case Pattern::Writes:
                g_IcePort.io.writeByte2(0x378, value);
                break;
            case Pattern::WritesAndControl:
                g_IcePort.io.writeByte2((i & 1) ? 0x37A : 0x378, static_cast<uint8_t>(value & 0x0F));
                break;
            case Pattern::StatusReads:
                sink += g_IcePort.io.readByte2(0x379);
                break;
            case Pattern::WriteThenRead:
                if (i & 1)
                    sink += g_IcePort.io.readByte2(0x379);
                else
                    g_IcePort.io.writeByte2(0x378, value);
                break;
            }
        }
        g_IcePort.io.flush();
        accesses += kAccesses;
    }
    benchmark::DoNotOptimize(sink);
    // The loop's own time per access, as a plain number of nanoseconds.
    state.counters["ns_per_access"] =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(accesses);
    state.counters["calls_per_access"] =
        static_cast<double>(kernel.ioctls + kernel.transfers) / static_cast<double>(accesses);
    g_IcePort.io.close();
    g_IcePort.io = saved;
}

void Writes(benchmark::State& state) { RunPattern(state, Pattern::Writes); }
void WritesAndControl(benchmark::State& state) { RunPattern(state, Pattern::WritesAndControl); }
void StatusReads(benchmark::State& state) { RunPattern(state, Pattern::StatusReads); }
void WriteThenRead(benchmark::State& state) { RunPattern(state, Pattern::WriteThenRead); }

}  // namespace

BENCHMARK(Writes)->Unit(benchmark::kMillisecond);
BENCHMARK(WritesAndControl)->Unit(benchmark::kMillisecond);
BENCHMARK(StatusReads)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteThenRead)->Unit(benchmark::kMillisecond);
