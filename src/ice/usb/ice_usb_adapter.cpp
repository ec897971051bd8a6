/*
 * Turns printer-port writes into command packets for a USB device and fetches its answers. Each
 * write is appended to g_IceAdapter.packet, equal commands in a row are folded into runs, and
 * IceAdapterFlush sends the packet when it is full, when the mode changes or when a status read
 * needs an answer. Port writes and raw bytes end with SendWhenFull, so the next one finds at least
 * one byte free. StartPacket must have run for the current quelt before anything is appended.
 */
#include "ice/usb/ice_usb_adapter.h"

#include <cstring>

#include "ice/port/ice_port_io.h"
#include "ice/usb/ice_usb_link.h"

constinit IceAdapterState g_IceAdapter;

namespace {

constexpr uint16_t kAdapterPort = 0x378;

int Capacity() { return g_IceAdapter.quelt ? kIceAdapterBytes65 : kIceAdapterBytes64; }
int HeaderBytes() { return g_IceAdapter.quelt ? 3 : 2; }
// The fill count from which a command and its data byte no longer both fit.
int NearlyFull() { return Capacity() - 1; }

// An empty packet in the current mode. The bytes after the fill count go out as zeros, never as what an earlier
// packet left there.
void StartPacket()
{
    IceAdapterPacket& p = g_IceAdapter.packet;
    std::memset(p.bytes, 0, sizeof p.bytes);
    if (g_IceAdapter.quelt)
        p.bytes[2] = g_IceAdapter.mode;
    else
        p.bytes[1] = g_IceAdapter.mode;
    p.fill = HeaderBytes();
    p.lastCommand = 0xFF;
    p.runCount = -1;
    p.controlRepeat = 0;
    p.nibble = -1;
}

void Append(uint8_t byte)
{
    IceAdapterPacket& p = g_IceAdapter.packet;
    if (p.fill < Capacity())
        p.bytes[p.fill++] = byte;
}

void SendWhenFull()
{
    if (g_IceAdapter.packet.fill >= Capacity())
        IceAdapterFlush();
}

}  // namespace

int IceAdapterWrite(const uint8_t* buffer, int length) { return IceUsbWrite(buffer, length); }

int IceAdapterRead(uint8_t* buffer, int length) { return IceUsbRead(buffer, length); }

int IceAdapterReadAnswer()
{
    std::memset(g_IceAdapter.answer, 0, sizeof g_IceAdapter.answer);
    if (g_IceAdapter.quelt) {
        uint8_t report[kIceAdapterBytes65] = {};
        if (!IceAdapterRead(report, kIceAdapterBytes65))
            return 0;
        std::memcpy(g_IceAdapter.answer, report + 1, kIceAdapterBytes65 - 1);
        return 1;
    }
    return IceAdapterRead(g_IceAdapter.answer, kIceAdapterAnswer64);
}

int IceAdapterFlush()
{
    IceAdapterPacket& p = g_IceAdapter.packet;
    if (p.fill <= HeaderBytes())
        return 0;
    // The length counts the mode byte and the commands: one data write gives 3 in both forms, fill
    // 5 less 2 or fill 4 less 1. The whole buffer goes out whatever the fill, and a failed write
    // still drops the packet.
    if (g_IceAdapter.quelt)
        p.bytes[1] = static_cast<uint8_t>(p.fill - 2);
    else
        p.bytes[0] = static_cast<uint8_t>(p.fill - 1);
    const int ok = IceAdapterWrite(p.bytes, Capacity());
    StartPacket();
    return ok;
}

void IceAdapterSetMode(int mode)
{
    IceAdapterFlush();
    g_IceAdapter.mode = static_cast<uint8_t>(mode);
    // The flush leaves an empty packet untouched, so its old mode byte is replaced here.
    StartPacket();
}

void IceAdapterPutRawByte(uint8_t byte)
{
    Append(byte);
    SendWhenFull();
}

void IceAdapterPutCommand(int command, int n)
{
    IceAdapterPacket& p = g_IceAdapter.packet;
    if (command != p.lastCommand) {
        if (p.fill >= NearlyFull())
            IceAdapterFlush();
        Append(static_cast<uint8_t>(command));
        p.lastCommand = command;
        p.runCount = -1;
        return;
    }
    // In an open run only the count grows, and the caller's value lands behind the earlier ones.
    // The count is one byte, so at 255 the command is forgotten and the next write starts afresh.
    if (p.runCount >= 0) {
        if (++p.bytes[p.runCount] == 255)
            p.lastCommand = 0xFF;
        return;
    }
    if (p.fill >= NearlyFull()) {
        IceAdapterFlush();
        Append(static_cast<uint8_t>(command));
        p.lastCommand = command;
        return;
    }
    // The command byte and the n data bytes of the write before it become a run of two.
    const int commandAt = p.fill - n - 1;
    // For data writes 10 and 20 (hex) the packet holds 01 10; the shift makes room for the count,
    // giving 09 02 10, and the caller then appends 20.
    std::memmove(p.bytes + commandAt + 2, p.bytes + commandAt + 1, static_cast<size_t>(n));
    p.bytes[commandAt] = static_cast<uint8_t>(command | kIceAdapterRepeat);
    p.bytes[commandAt + 1] = 2;
    p.runCount = commandAt + 1;
    ++p.fill;
}

void IceAdapterPutControl(int command, int value)
{
    IceAdapterPacket& p = g_IceAdapter.packet;
    const int v = value & 0x0F;
    if (command != p.lastCommand) {
        p.lastCommand = command;
        p.runCount = -1;
        p.controlRepeat = 1;
        Append(static_cast<uint8_t>(command | v << 4));
        return;
    }
    ++p.controlRepeat;
    if (p.runCount < 0 && p.controlRepeat <= 3) {
        Append(static_cast<uint8_t>(command | v << 4));
        return;
    }
    if (p.runCount < 0) {
        // The three single writes before this one and this one become a run of four, two values to a byte.
        const int first = p.fill - 3;
        const int v1 = p.bytes[first] >> 4;
        const int v2 = p.bytes[first + 1] >> 4;
        const int v3 = p.bytes[first + 2] >> 4;
        // Control values 1, 2, 3, 4 turn the bytes 14 24 34 (hex) into 0C 04 21 43. A run of only
        // three would take four bytes instead of three.
        p.bytes[first] = static_cast<uint8_t>(command | kIceAdapterRepeat);
        p.bytes[first + 1] = 4;
        p.bytes[first + 2] = static_cast<uint8_t>(v2 << 4 | v1);
        p.bytes[first + 3] = static_cast<uint8_t>(v << 4 | v3);
        p.runCount = first + 1;
        p.nibble = -1;
        ++p.fill;
        return;
    }
    const int count = ++p.bytes[p.runCount];
    // An odd count opens a new byte with the value in its low nibble, an even one fills the high
    // nibble: after four values, 5 and 6 give 05 and then 65 (hex).
    if (count & 1) {
        p.nibble = p.fill;
        Append(static_cast<uint8_t>(v));
    } else if (p.nibble >= 0) {
        p.bytes[p.nibble] = static_cast<uint8_t>(p.bytes[p.nibble] | v << 4);
    }
    if (count == 255)
        p.lastCommand = 0xFF;
}

int IceAdapterReadByte(uint16_t port)
{
    if (port != g_IcePort.status)
        return 0;
    Append(kIceAdapterStatus);
    IceAdapterFlush();
    // A failed flush needs no test: it clears g_Ice.link.alive, on which the read gives 0 at once.
    if (!IceAdapterReadAnswer())
        return 0;
    return g_IceAdapter.answer[0];
}

int IceAdapterWriteByte(uint16_t port, uint8_t value)
{
    // Any command to the board may change the target's RAM: cached bytes are read again.
    IceAdapterClearRamCache();
    if (port == g_IcePort.data) {
        IceAdapterPutCommand(kIceAdapterData, 1);
        Append(value);
    } else if (port == g_IcePort.control) {
        IceAdapterPutControl(kIceAdapterControl, value);
    } else {
        return 0;
    }
    SendWhenFull();
    return 0;
}

int IceAdapterWriteWord(uint16_t, uint16_t) { return 0; }
int IceAdapterWriteDword(uint16_t, uint32_t) { return 0; }
int IceAdapterClose() { return 0; }

void IceUseAdapterPortIo()
{
    g_IcePort.io = IcePortIoTable{IceAdapterReadByte, IceAdapterWriteByte, IceAdapterReadByte, IceAdapterWriteByte,
                                 IceAdapterFlush,    IceAdapterWriteWord, IceAdapterWriteDword, IceAdapterClose};
    IceSetPort(kAdapterPort);
    // The header size depends on quelt, which must therefore be set before this call.
    StartPacket();
}

// One increment outdates every stamp without touching the arrays.
void IceAdapterClearRamCache()
{
    // A generation that wrapped to 0 would make the stamps of a fresh cache valid.
    if (++g_IceAdapter.ramCache.generation == 0)
        g_IceAdapter.ramCache = IceAdapterRamCache{};
}
