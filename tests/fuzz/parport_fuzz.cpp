// The kernel's base-addr file of a parallel port, and the command buffer that the device then performs. The input's
// first line is taken as the file of parport0 (any bytes: the kernel's form is "888\t1912\n"), the rest as a
// command buffer. Whatever the file holds, the port base read from it is a port address or none, and the device
// opens exactly when that base serves the port asked for. Whatever the buffer holds, performing it takes all of it
// or fails as a whole, never reads past its end, and an answer lands only in its first two bytes.
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_port_system.h"
#include "ice/port/ice_ppdev.h"

namespace {

constexpr int kFd = 7;
std::string g_BaseAddr;

int OpenPort(const char* path, int) { return std::strcmp(path, "/dev/parport0") == 0 ? kFd : (errno = ENOENT, -1); }
int Ioctl(int, unsigned long request, void* arg)
{
    if (request == PPRDATA || request == PPRSTATUS || request == PPRCONTROL)
        *static_cast<uint8_t*>(arg) = 0x5A;
    return 0;
}
long ReadPort(int, void* data, size_t size)
{
    std::memset(data, 0xA5, size);
    return static_cast<long>(size);
}
long WritePort(int, const void*, size_t size)
{
    return static_cast<long>(size);
}
int ClosePort(int) { return 0; }
bool ReadText(const char* path, std::string* text)
{
    if (std::strcmp(path, "/proc/sys/dev/parport/parport0/base-addr") != 0)
        return false;
    *text = g_BaseAddr;
    return true;
}
int Ioperm(unsigned long, unsigned long, int) { return -1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Setup();
    fuzz::ClearBoxes();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    g_BaseAddr = input.substr(0, lineEnd == std::string::npos ? input.size() : lineEnd + 1);
    std::string commands = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    commands.resize(std::min<size_t>(commands.size(), kIceDriverBufferSize - 2));

    const int base = IcePpdevParseBaseAddr(g_BaseAddr);
    FUZZ_CHECK(base >= -1 && base <= 0xFFFF, "a base is a port address or none");

    const IcePortSystem saved = g_IcePortSystem;
    g_IcePortSystem = IcePortSystem{OpenPort, Ioctl, ReadPort, WritePort, ClosePort, ReadText, Ioperm};
    g_IcePpdev = IcePpdevState{};
    const bool serves = base >= 0 && 0x378 >= base && 0x378 < base + 8;
    const int opened = IceDriverOpenDevice(0x378, 8);
    FUZZ_CHECK(opened == (serves ? 1 : 0), "the device opens exactly when its base serves the port");
    FUZZ_CHECK(opened || fuzz::Boxes().size() == 1, "a port that cannot be had is explained");

    if (opened && !commands.empty()) {
        // The buffer lies at the end of its allocation with room for the two answer bytes only, so that a read
        // past them is caught.
        std::vector<uint8_t> bytes(commands.begin(), commands.end());
        bytes.resize(bytes.size() + 2, 0xEE);
        const std::vector<uint8_t> before = bytes;
        const int count = static_cast<int>(commands.size());
        const int taken = IceDriverSend(bytes.data(), count);
        FUZZ_CHECK(taken == count || taken == -1, "a buffer is performed whole or fails");
        FUZZ_CHECK(std::equal(bytes.begin() + 2, bytes.end(), before.begin() + 2), "only the answer bytes change");
    }
    IceDriverCloseDevice();
    g_IcePpdev = IcePpdevState{};
    g_IcePortSystem = saved;
    return 0;
}
