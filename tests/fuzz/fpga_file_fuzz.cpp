// The emulator FPGA's configuration files and the E.V. FPGA's .BIT file. The input's first byte picks the form
// (even: a bitstream, odd: a text stream of "%d," values), the rest is the file. Whatever the file holds, a
// bitstream clocks at most 0x20000 bytes per attempt from its first 0xFF (its first byte without the .BIT name);
// a text stream ends; and the E.V. FPGA receives exactly the bytes from the first 0xFF on, one command each.
#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <string>

#include "fuzz_env.h"
#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_services.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/paths.h"

namespace {

long g_ClockWrites = 0;  // control writes that raise the configuration clock (bit 1)
long g_Commands = 0;     // control code 5 writes: command cycles
int g_LastControl = 0;

int Write(uint16_t port, uint8_t value)
{
    if (port == g_IcePort.control) {
        if ((value & 2) && !(g_LastControl & 2))
            ++g_ClockWrites;
        if ((value & 0x0F) == 5)
            ++g_Commands;
        g_LastControl = value;
    }
    return 1;
}
// INIT answers the PROG pulse at once and DONE never comes: both attempts run.
int Read(uint16_t port) { return port == g_IcePort.status ? 0x00 : 0xFF; }
int Flush() { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    if (size == 0)
        return 0;
    fuzz::ClearBoxes();
    const bool text = (data[0] & 1) != 0;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* name = text ? "fuzz.txt" : "fuzz.bit";
    std::filesystem::create_directories(env.program + "BIT");
    fuzz::WriteFile(env.program + "BIT/" + name, file);

    const IcePortIoTable saved = g_IcePort.io;
    g_IcePort.io.readByte2 = Read;
    g_IcePort.io.writeByte2 = Write;
    g_IcePort.io.flush = Flush;
    IceUseKind(kIcePrinterPort0);

    EvKindEntry row = k_IceEvKinds[9];  // the control-port wiring
    row.file = name;
    row.kind = text ? 1 : 2;
    g_ClockWrites = 0;
    FUZZ_CHECK(IceFpgaConfigure(row) == 0, "DONE never came");
    if (!text) {
        const size_t start = file.find('\xFF');
        const long bytes = start == std::string::npos ? 0 : static_cast<long>(file.size() - start);
        const long sent = bytes < kIceFpgaMaxBytes ? bytes : kIceFpgaMaxBytes;
        FUZZ_CHECK(g_ClockWrites == 2 * 8 * sent, "each attempt clocks the stream from its first 0xFF, cut at the limit");
    }

    g_IceT0.bitFilePath = env.program + "BIT/" + name;
    g_Commands = 0;
    FUZZ_CHECK(IceT0SendBitFile() == 1, "the file is there");
    const size_t start = file.find('\xFF');
    const long expected = start == std::string::npos ? 0 : static_cast<long>(file.size() - start);
    FUZZ_CHECK(g_Commands == expected, "one command per byte from the first 0xFF");

    g_IcePort.io = saved;
    IceUseKind(kIceNone);
    return 0;
}
