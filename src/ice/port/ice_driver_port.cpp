#include "ice/port/ice_driver_port.h"

#include <cstring>

#include "ice/port/ice_port_io.h"
#include "ice/port/ice_ppdev.h"
#include "ice/base/ice_report.h"

IceDriverState g_IceDriver;

namespace {

void EmptyBuffer()
{
    g_IceDriver.count = 0;
    g_IceDriver.lastCommand = kIceDriverNoCommand;
    g_IceDriver.runCountAt = -1;
}

void Append(uint8_t byte) { g_IceDriver.buffer[g_IceDriver.count++] = byte; }

// The offset of a port in the open range, opening the device for the port's range when needed; -1 when the port
// cannot be reached. A device closed by a failed send stays closed until the user's Reset connects again: the send
// lost the link (IceReportLinkLost) and nothing of the connection can be trusted. A device that did not open stays
// closed until the next port selection asks again (IceUseDriverPortIo), so that a port held by another program
// costs one bounded claim and not one per access.
int Offset(uint16_t port)
{
    int p = port;
    if (!IceDriverDeviceOpen()) {
        if (!g_IceDriver.reopen || IceLinkLost())
            return -1;
        g_IceDriver.reopen = false;
        if (!IceDriverOpenRange(port))
            return -1;
    }
    return IceDriverMapPort(p) ? p : -1;
}

int Write(uint16_t port, uint8_t op, uint32_t value, int n)
{
    const int offset = Offset(port);
    if (offset < 0)
        return 0;
    IceDriverPutCommand(static_cast<uint8_t>(offset + op), n);
    for (int i = 0; i < n; ++i)
        Append(static_cast<uint8_t>(value >> (8 * i)));
    if (g_IceDriver.count >= kIceDriverFlushAt)
        IceDriverFlush();
    return 1;
}

}  // namespace

void IceDriverPutCommand(uint8_t command, int n)
{
    IceDriverState& d = g_IceDriver;
    if (command != d.lastCommand) {
        d.lastCommand = command;
        d.runCountAt = -1;
        Append(command);
    } else if (d.runCountAt >= 0) {
        if (++d.buffer[d.runCountAt] == kIceDriverRunMaxCount)
            d.lastCommand = kIceDriverNoCommand;
    } else {
        // The previous write of this command becomes a run: its data moves up by one for the count byte.
        const int countAt = d.count - n;
        std::memmove(d.buffer + countAt + 1, d.buffer + countAt, static_cast<size_t>(n));
        d.buffer[countAt] = 0;
        d.buffer[countAt - 1] |= kIceDriverRunFlag;
        d.runCountAt = countAt;
        ++d.count;
    }
}

int IceDriverWriteByte(uint16_t port, uint8_t value) { return Write(port, kIceDriverOpWriteByte, value, 1); }
int IceDriverWriteWord(uint16_t port, uint16_t value) { return Write(port, kIceDriverOpWriteWord, value, 2); }
int IceDriverWriteDword(uint16_t port, uint32_t value) { return Write(port, kIceDriverOpWriteDword, value, 4); }

int IceDriverReadByte(uint16_t port)
{
    const int offset = Offset(port);
    if (offset < 0)
        return 0;
    Append(static_cast<uint8_t>(offset + kIceDriverOpRead));
    // A send that failed leaves nothing read: the buffer's first byte is then still a command of ours.
    if (!IceDriverFlush())
        return 0;
    return g_IceDriver.buffer[0];
}

int IceDriverFlush()
{
    if (g_IceDriver.count == 0)
        return 0;
    const int count = g_IceDriver.count;
    EmptyBuffer();
    if (g_IceDriver.sendObserver)
        g_IceDriver.sendObserver(g_IceDriver.buffer, count);
    if (IceDriverSend(g_IceDriver.buffer, count) != count) {
        const std::string cause = IcePpdevFailureText();
        IceDriverCloseDevice();
        g_IceDriver.reopen = true;
        IceReportLinkLost(cause + "\n" + kIceLinkLostAdvice);
        return 0;
    }
    return 1;
}

int IceCloseDriverHandle()
{
    if (!IceDriverDeviceOpen())
        return 0;
    // Writes still in the buffer are the last the board was meant to get: they go out before the device closes.
    IceDriverFlush();
    EmptyBuffer();
    g_IceDriver.reopen = false;
    return IceDriverDeviceOpen() ? IceDriverCloseDevice() : 0;  // a failed send has closed it already
}

int IceDriverMapPort(int& port)
{
    if (!IceDriverDeviceOpen())
        return 0;
    if ((port < g_IceDriver.rangeLow || port >= g_IceDriver.rangeEnd) && !IceDriverOpenRange(port))
        return 0;
    port -= g_IceDriver.rangeLow;
    return 1;
}

int IceDriverEnsurePort(int port)
{
    int p = port;
    return IceDriverMapPort(p) ? 1 : IceDriverOpenRange(port);
}

int IceDriverOpenRange(int port)
{
    const int low = port & 0xFFFC;
    int end = (low + 15) & ~15;
    if (end == low)
        end = low + 8;
    // A port that no parallel-port device serves (the extended control register, a card the kernel does not
    // know) cannot be reached; the device in use stays open for the ports it does serve.
    if (IceDriverDeviceOpen() && !IceDriverDeviceServes(low))
        return 0;
    g_IceDriver.rangeLow = low;
    g_IceDriver.rangeEnd = end;
    if (IceDriverDeviceOpen()) {
        IceDriverFlush();
        IceDriverCloseDevice();
    }
    EmptyBuffer();
    return IceDriverOpenDevice(low, end - low);
}

int IceUseDriverPortIo()
{
    if (!IceDriverEnsurePort(g_IceDriver.rangeLow))
        return 0;
    // The buffer starts empty; writes still pending from before go out rather than being lost.
    IceDriverFlush();
    g_IcePort.io = IcePortIoTable{IceDriverReadByte,  IceDriverWriteByte, IceDriverReadByte,   IceDriverWriteByte,
                                 IceDriverFlush,     IceDriverWriteWord, IceDriverWriteDword, IceCloseDriverHandle};
    return 1;
}
