#include "ice/port/ice_ppdev.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_port_system.h"
#include "ice/base/ice_report.h"
#include "platform/message_box.h"

IcePpdevState g_IcePpdev;

namespace {

// Registers of a port, counted from its base.
enum : int { kRegData = 0, kRegStatus = 1, kRegControl = 2, kRegEppAddress = 3, kRegEppData = 4, kRegEppLast = 7 };
constexpr uint8_t kControlDirection = 0x20;  // set: the data lines read from outside
constexpr uint8_t kControlLines = 0x0F;      // the control lines the device drives

std::string Hex(int value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value);
    return "0x" + text;
}

std::string DevicePath(int number) { return "/dev/parport" + std::to_string(number); }

void Tell(IcePortProblem problem, const std::string& text)
{
    if (g_IcePpdev.told & problem)
        return;
    g_IcePpdev.told |= problem;
    IceMessageBox(text, kMbIconQuestion);
}

// The number N of the device /dev/parportN that serves the port `base`, and the port's own base; -1 when none.
int FindDevice(int base, int* portBase)
{
    for (int n = 0; n < kIcePpdevMaxPorts; ++n) {
        const std::string path = "/proc/sys/dev/parport/parport" + std::to_string(n) + "/base-addr";
        std::string text;
        if (!g_IcePortSystem.readText(path.c_str(), &text))
            continue;
        const int deviceBase = IcePpdevParseBaseAddr(text);
        if (deviceBase >= 0 && base >= deviceBase && base < deviceBase + 8) {
            *portBase = deviceBase;
            return n;
        }
    }
    return -1;
}

int Ioctl(unsigned long request, void* arg)
{
    const int rc = g_IcePortSystem.ioctl(g_IcePpdev.fd, request, arg);
    if (rc < 0)
        g_IcePpdev.lastError = errno;
    return rc;
}

bool SetMode(int mode)
{
    if (g_IcePpdev.mode == mode)
        return true;
    if (Ioctl(PPSETMODE, &mode) < 0)
        return false;
    g_IcePpdev.mode = mode;
    if (!g_IcePpdev.fastWrite) {
        int flags = PP_FASTWRITE;
        if (Ioctl(PPSETFLAGS, &flags) < 0)
            return false;
        g_IcePpdev.fastWrite = true;
    }
    return true;
}

int EppMode(int reg) { return reg == kRegEppAddress ? (IEEE1284_MODE_EPP | IEEE1284_ADDR) : IEEE1284_MODE_EPP; }

bool IsEpp(int reg) { return reg >= kRegEppAddress && reg <= kRegEppLast; }

bool WriteEpp(int reg, const uint8_t* bytes, int n)
{
    if (!SetMode(EppMode(reg)))
        return false;
    if (g_IcePortSystem.write(g_IcePpdev.fd, bytes, static_cast<size_t>(n)) == n)
        return true;
    g_IcePpdev.lastError = errno;
    return false;
}

// One byte written to a register of the port. The status register takes no writes; a register the device does not
// reach takes nothing.
bool WriteRegister(int reg, uint8_t value)
{
    switch (reg) {
    case kRegData:
        return Ioctl(PPWDATA, &value) >= 0;
    case kRegStatus:
        return true;
    case kRegControl: {
        const int direction = (value & kControlDirection) ? 1 : 0;
        if (direction != g_IcePpdev.direction) {
            int dir = direction;
            if (Ioctl(PPDATADIR, &dir) < 0)
                return false;
            g_IcePpdev.direction = direction;
        }
        uint8_t lines = value & kControlLines;
        if (Ioctl(PPWCONTROL, &lines) < 0)
            return false;
        g_IcePpdev.control = value;
        return true;
    }
    default:
        return IsEpp(reg) ? WriteEpp(reg, &value, 1) : true;
    }
}

// A word or double word: one wide write to the EPP data register; elsewhere its bytes go to the registers from
// `reg` on, as a wide write splits on the port's byte-wide registers.
bool WriteWide(int reg, const uint8_t* bytes, int n)
{
    if (reg >= kRegEppData && reg <= kRegEppLast)
        return WriteEpp(reg, bytes, n);
    for (int i = 0; i < n; ++i)
        if (!WriteRegister(reg + i, bytes[i]))
            return false;
    return true;
}

// The byte read from a register; -1 when the device failed. A register the device does not reach reads 0.
int ReadRegister(int reg)
{
    uint8_t value = 0;
    switch (reg) {
    case kRegData:
        return Ioctl(PPRDATA, &value) < 0 ? -1 : value;
    case kRegStatus:
        return Ioctl(PPRSTATUS, &value) < 0 ? -1 : value;
    case kRegControl:
        return g_IcePpdev.control;
    default:
        if (!IsEpp(reg))
            return 0;
        if (!SetMode(EppMode(reg)))
            return -1;
        if (g_IcePortSystem.read(g_IcePpdev.fd, &value, 1) != 1) {
            g_IcePpdev.lastError = errno;
            return -1;
        }
        return value;
    }
}

// Opens and claims /dev/parportN; false (and the user told why) when it cannot be had.
bool OpenAndClaim(int number, int base)
{
    const std::string path = DevicePath(number);
    const int fd = g_IcePortSystem.open(path.c_str(), O_RDWR);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            Tell(kIcePortNoPermission, "Can not open " + path + " for the parallel port " + Hex(base) +
                                           ": permission denied.\nAdd your user to the group that owns " + path +
                                           " (lp on Debian) and log in again.");
        else if (error == ENOENT || error == ENODEV || error == ENXIO)
            Tell(kIcePortNoDevice, "No parallel-port device " + path + " for the port " + Hex(base) +
                                       ".\nLoad the kernel modules parport_pc and ppdev (modprobe ppdev).");
        else
            Tell(kIcePortOpenFailed, "Can not open " + path + " (error " + std::to_string(error) + ").");
        return false;
    }
    g_IcePpdev.fd = fd;
    if (IceIoctlWithin(fd, PPCLAIM, nullptr, kIcePpdevClaimMilliseconds) < 0) {
        const int error = errno;
        g_IcePortSystem.close(fd);
        g_IcePpdev.fd = -1;
        if (error == EINTR)
            Tell(kIcePortInUse, "The parallel port " + Hex(base) + " (" + path +
                                    ") is in use by another program.");
        else
            Tell(kIcePortOpenFailed, "Can not claim " + path + " (error " + std::to_string(error) + ").");
        return false;
    }
    return true;
}

}  // namespace

int IcePpdevParseBaseAddr(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    long value = -1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = (value < 0 ? 0 : value) * 10 + (text[i] - '0');
        if (value > 0xFFFF)
            return -1;  // no port lies there
    }
    return static_cast<int>(value);
}

bool IceDriverDeviceOpen() { return g_IcePpdev.fd >= 0; }

bool IceDriverDeviceServes(int base)
{
    int portBase = 0;
    return FindDevice(base, &portBase) >= 0;
}

int IceDriverOpenDevice(int base, int length)
{
    if (IceDriverDeviceOpen())
        IceDriverCloseDevice();
    int portBase = 0;
    const int number = FindDevice(base, &portBase);
    if (number < 0) {
        Tell(kIcePortNoDevice, "No parallel-port device for the port " + Hex(base) +
                                   ".\nLoad the kernel modules parport_pc and ppdev (modprobe parport_pc ppdev).");
        return 0;
    }
    const int told = g_IcePpdev.told;
    g_IcePpdev = IcePpdevState{};
    g_IcePpdev.told = told;
    if (!OpenAndClaim(number, base))
        return 0;
    g_IcePpdev.number = number;
    g_IcePpdev.portBase = portBase;
    g_IcePpdev.rangeLow = base;
    uint8_t control = 0;
    if (Ioctl(PPRCONTROL, &control) >= 0)
        g_IcePpdev.control = control;
    // The identify command from a buffer whose next two bytes are 0: a device that does not answer 0x8D57 is not
    // the device the encoding was meant for.
    uint8_t probe[3] = {kIceDriverIdentify, 0, 0};
    if (IceDriverSend(probe, 1) != 1 || (probe[0] | probe[1] << 8) != kIceDriverIdentifyAnswer) {
        IceDriverCloseDevice();
        return 0;
    }
    return 1;
}

std::string IcePpdevFailureText()
{
    std::string text = "The parallel port " + Hex(g_IcePpdev.portBase) + " (" + DevicePath(g_IcePpdev.number) + ")";
    const int error = g_IcePpdev.lastError;
    if (error == 0)
        return text + " was sent commands it cannot take.";
    // The error's own description, which does not follow the locale (the message's other words do not either).
    const char* description = strerrordesc_np(error);
    return text + " failed: " + (description ? description : "unknown error") + " (error " + std::to_string(error) +
           ").";
}

int IceDriverSend(uint8_t* bytes, int count)
{
    g_IcePpdev.lastError = 0;
    if (!IceDriverDeviceOpen())
        return -1;
    const int offsetBase = g_IcePpdev.rangeLow - g_IcePpdev.portBase;
    int read = -1;
    bool identified = false;
    int i = 0;
    while (i < count) {
        const uint8_t command = bytes[i++];
        if (command == kIceDriverIdentify) {
            identified = true;
            continue;
        }
        int items = 1;
        if (command & kIceDriverRunFlag) {
            if (i >= count)
                return -1;
            items = bytes[i++] + 2;
        }
        const int reg = offsetBase + (command & 0x0F);
        const uint8_t op = command & 0xE0;
        const int size = op == kIceDriverOpRead        ? 0
                         : op == kIceDriverOpWriteByte ? 1
                         : op == kIceDriverOpWriteWord ? 2
                         : op == kIceDriverOpWriteDword ? 4
                                                        : -1;
        // A read is never part of a run: only one value can come back.
        if (size < 0 || (size == 0 && items > 1) || count - i < items * size)
            return -1;
        for (int k = 0; k < items; ++k, i += size) {
            bool ok;
            if (size == 0) {
                read = ReadRegister(reg);
                ok = read >= 0;
            } else {
                ok = size == 1 ? WriteRegister(reg, bytes[i]) : WriteWide(reg, bytes + i, size);
            }
            if (!ok)
                return -1;
        }
    }
    // The answers go where the caller looks for them, once every command has been taken from the buffer.
    if (identified) {
        bytes[0] = static_cast<uint8_t>(kIceDriverIdentifyAnswer & 0xFF);
        bytes[1] = static_cast<uint8_t>(kIceDriverIdentifyAnswer >> 8);
    }
    if (read >= 0)
        bytes[0] = static_cast<uint8_t>(read);
    return count;
}

int IceDriverCloseDevice()
{
    if (!IceDriverDeviceOpen())
        return 0;
    const int fd = g_IcePpdev.fd;
    g_IcePpdev.fd = -1;
    const bool released = g_IcePortSystem.ioctl(fd, PPRELEASE, nullptr) >= 0;
    const bool closed = g_IcePortSystem.close(fd) == 0;
    return released && closed ? 1 : 0;
}
