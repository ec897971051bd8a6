// A connect with nothing attached, as every debug reset of a simulator user makes one: it should end in well under
// 100 ms. "NoPortDevice": the kernel serves no printer port (the common machine) and no USB device answers.
// "BarePorts": the kernel serves 0x378 and 0x278, both loop back, but no emulator answers on either, so the whole
// search with its loopback tests and both kinds' detection runs. The counter ms_per_connect is the time of one
// connect; each must fail.
#include <benchmark/benchmark.h>

#include <chrono>

#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/port/ice_port_io.h"
#include "ice/t0/ice_t0_kind.h"
#include "platform/message_box.h"
#include "support/fake_parport_kernel.h"
#include "support/ice_loopback_port.h"

namespace {

void Connect(benchmark::State& state, bool barePorts)
{
    FakeParportKernel kernel;
    kernel.recordCalls = false;
    IceLoopbackPort first{0x378};
    IceLoopbackPort second{0x278};
    if (barePorts) {
        kernel.AddPort(0, 0x378, &first);
        kernel.AddPort(1, 0x278, &second);
    }
    const IcePortIoTable savedTable = g_IcePort.io;
    const int savedDirect = g_IcePort.directIo;
    g_IcePort.directIo = 0;
    const MessageBoxHandler savedBox = SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) {
        return kIdOk;
    });
    const IceDispatchTable savedDispatch = IceSetDispatchTable(nullptr);
    IceInstallType0Kind();
    long connects = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        g_Ice.search.portMask = 0xFF;
        IceSetActivePort(0);
        IceUseKind(kIceNone);
        if (IceConnect() != 0) {
            state.SkipWithError("a connect found an emulator where there is none");
            break;
        }
        ++connects;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["ms_per_connect"] = connects ? ms / static_cast<double>(connects) : 0.0;
    IceSetDispatchTable(&savedDispatch);
    SetMessageBoxHandler(savedBox);
    g_IcePort.io = savedTable;
    g_IcePort.directIo = savedDirect;
    g_Ice.search.portMask = 0xFF;
}

void NoPortDevice(benchmark::State& state) { Connect(state, false); }
void BarePorts(benchmark::State& state) { Connect(state, true); }

}  // namespace

BENCHMARK(NoPortDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePorts)->Unit(benchmark::kMicrosecond);
