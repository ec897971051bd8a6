// The device behind the batched printer-port transport: the kernel's parallel-port device /dev/parportN. The
// command buffer of ice_driver_port.h is decoded here and each port access becomes one call on the device:
// data PPWDATA/PPRDATA; status PPRSTATUS (the register as it reads, bit 7 included); control PPWCONTROL with bits
// 0-3, bit 5 (data direction) through PPDATADIR when it changes, and control reads from the last value written;
// the EPP address (base + 3) and data (base + 4 to 7) registers through read() and write() in EPP mode, wide
// writes in one write() with the fast-write flag so that the kernel may use one wide cycle.
#pragma once

#include <cstdint>
#include <string>

constexpr int kIcePpdevMaxPorts = 16;              // /dev/parport0 to /dev/parport15
constexpr int kIcePpdevClaimMilliseconds = 2000;   // a claim not granted by then: the port is in use

// Why the port could not be used; each is told once per run.
enum IcePortProblem : int {
    kIcePortNoDevice = 1,     // no parallel-port device serves the port
    kIcePortNoPermission = 2, // the device is there but the user may not open it
    kIcePortInUse = 4,        // another program (or driver) holds the port
    kIcePortOpenFailed = 8,   // any other failure
};

// The open device; a reset is an assignment of IcePpdevState{} (with the device closed).
struct IcePpdevState {
    int fd = -1;
    int number = -1;        // N of /dev/parportN
    int portBase = 0;       // the base of the port that the device serves
    int rangeLow = 0;       // the command offsets count from here
    uint8_t control = 0;    // the control register as last written
    int direction = -1;     // the data direction last set (0 out, 1 in); -1 not yet set
    int mode = -1;          // the transfer mode last set; -1 the mode of the claim
    bool fastWrite = false;
    int told = 0;           // IcePortProblem bits already told since the last connect
    int lastError = 0;      // errno of the call that failed the last send; 0 for a buffer that cannot be decoded
};
extern IcePpdevState g_IcePpdev;

// The base of a port as the kernel's base-addr file gives it: its first decimal number; -1 when there is none.
int IcePpdevParseBaseAddr(const std::string& text);

// Opens and claims the device that serves the ports from `base` and checks that it answers the identify command.
// On failure the user is told why (once per run and reason) and the result is 0.
int IceDriverOpenDevice(int base, int length);
bool IceDriverDeviceOpen();
// Whether a parallel-port device serves the ports from `base`.
bool IceDriverDeviceServes(int base);
// Performs the buffer's commands: the number of bytes taken (count), or -1 when the device failed or a command
// cannot be decoded. A read leaves its value in bytes[0]; the identify command leaves 0x57 0x8D in bytes[0..1], so
// the buffer has room for two bytes even when it holds one command.
int IceDriverSend(uint8_t* bytes, int count);
// Why the last send failed, naming the port, its device and the error's text.
std::string IcePpdevFailureText();
// Releases and closes the device: 1 when one was open and closed cleanly, else 0.
int IceDriverCloseDevice();
