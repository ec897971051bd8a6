// The USB emulator's link: the open, the stream of register commands, the request packets and the register helpers.
#include <cstring>

#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_report.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usb/ice_usb_link.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

namespace {

// The fill count includes the leading 0 of the report, so a half report is that byte and 32 stream
// bytes.
constexpr int kHalfReport = 33;
constexpr int kStreamWrite = 22;
constexpr int kReadRegisters = 23;
constexpr int kRegStatus = 2;
constexpr int kRegPc = 14;
constexpr int kRegMemControl = 32;
constexpr int kRegMemAddress = 33;
constexpr int kRegMemData = 34;
constexpr char kReadDataFail[] = "USB read data fail !!";

// One result buffer serves all queries: the next query overwrites it, so a caller takes its words
// out before asking again.
int g_QueryWords[4] = {};

// Sends a request packet. Stream bytes still queued go first, so that the request never overwrites them.
int Request(std::initializer_list<int> bytes)
{
    IceUsbFlushPacket();
    uint8_t report[kIceUsbReport] = {};
    int n = 0;
    for (int b : bytes)
        if (n < kIceUsbReport)
            report[n++] = static_cast<uint8_t>(b & 0xFF);
    return IceUsbWrite(report, kIceUsbReport);
}

// Reads an answer; a failed read while the link was still up says so.
int ReadAnswer()
{
    // Cleared first, so that bytes of an earlier answer are not taken for part of this one.
    std::memset(g_IceUsb.answer, 0, sizeof g_IceUsb.answer);
    // Taken before the read: the message depends on the link's state going in, not on what the
    // read leaves there.
    const int alive = g_Ice.link.alive;
    if (IceUsbRead(g_IceUsb.answer, kIceUsbReport))
        return 1;
    if (alive)
        IceMessageBox(kReadDataFail, kMbIconQuestion);
    return 0;
}

// Word 0 is answer bytes 1 and 2: 0x12, 0x34 gives 0x1234. The result lies in 0 .. 0xFFFF, so a
// word that was read can't be mistaken for the -1 of a failed read.
int AnswerWord(int k) { return g_IceUsb.answer[1 + 2 * k] << 8 | g_IceUsb.answer[2 + 2 * k]; }

// Request code 33 is answered with four words. For the other codes one word is taken and the
// remaining three stay 0.
const int* QueryResult(int code, bool ok)
{
    std::fill(std::begin(g_QueryWords), std::end(g_QueryWords), 0);
    if (!ok) {
        g_QueryWords[0] = -1;
        return g_QueryWords;
    }
    const int words = code == 33 ? 4 : 1;
    for (int k = 0; k < words; ++k)
        g_QueryWords[k] = AnswerWord(k);
    return g_QueryWords;
}

// Queues one stream command and flushes at once, so a register write has left the queue when the
// helper returns. Bytes queued earlier go out ahead of it.
void Send(std::initializer_list<int> bytes)
{
    for (int b : bytes)
        IceUsbPutByte(static_cast<uint8_t>(b & 0xFF));
    IceUsbFlushPacket();
}

}  // namespace

// ---- opening ------------------------------------------------------------------------------------------------

int IceOpenUsbIce()
{
    const int vendor = IceUsbVendorId();
    if (!vendor || IceUsbLinkOpen(static_cast<uint16_t>(vendor), kIceUsbEmulatorProduct) != kIceUsbOpened)
        return 0;
    // Drops stream bytes left over from an earlier connect; they would otherwise lead the first
    // report to the newly opened device.
    g_IceUsb.packet = IceUsbPacket{};
    g_IceAttached = 1;
    return 1;
}

int IceFindUsbIce()
{
    g_Ice.search.detectedType = -1;
    if (!IceOpenUsbIce())
        return 0;
    g_Ice.search.detectedType = kIceUsb;
    g_Ice.link.usbLoaded = 1;
    g_Ice.link.alive = 1;
    return 1;
}

// Unlike IceOpenUsbIce, this leaves the queued stream bytes and g_IceAttached as they are.
int IceUsbReopen()
{
    if (!g_DebugSessionOpen)
        return 0;
    const int vendor = IceUsbVendorId();
    if (vendor && IceUsbLinkOpen(static_cast<uint16_t>(vendor), kIceUsbEmulatorProduct) == kIceUsbOpened)
        return 1;
    IceMessageBox("Please Connect USB ICE ,and Reset again !!!", kMbIconQuestion);
    IceUsbLinkClose();
    g_Ice.link.usbLoaded = 0;
    g_DebugSessionOpen = 0;
    return 0;
}

// ---- the stream ----------------------------------------------------------------------------------------------

void IceUsbPutByte(uint8_t byte)
{
    IceUsbPacket& p = g_IceUsb.packet;
    // A fill of 0 means an empty report. The first byte put in also places the 0 that marks a
    // stream report, so stream bytes start at index 1.
    if (p.fill == 0) {
        p.bytes[0] = 0;
        p.fill = 1;
    }
    p.bytes[p.fill++] = byte;
    // A whole report leaves at a fill of 65, which is 64 stream bytes. The flush sets the fill
    // back to 0, so the store above stays inside the buffer.
    if (!g_IceUsb.chip.halfPacket) {
        if (p.fill >= kIceUsbReport)
            IceUsbFlushPacket();
    } else if (g_IceUsb.flushNext) {
        // A one-shot request for an early flush, looked at only in half-packet mode. It is cleared
        // before the flush so that the following bytes collect normally again.
        g_IceUsb.flushNext = 0;
        IceUsbFlushPacket();
    } else if (p.fill >= kHalfReport) {
        IceUsbFlushPacket();
    }
}

int IceUsbFlushPacket()
{
    IceUsbPacket& p = g_IceUsb.packet;
    if (p.fill == 0)
        return 0;
    // The bytes after the fill count are zeros, never what an earlier report left there. (A packet is flushed when
    // it is full, so the fill never passes the report's size.)
    if (p.fill < kIceUsbReport)
        std::memset(p.bytes + p.fill, 0, static_cast<size_t>(kIceUsbReport - p.fill));
    const int ok = IceUsbWrite(p.bytes, kIceUsbReport);
    // The packet is emptied whether or not the write worked: a failed report is not sent again,
    // and the caller learns of it from the result.
    p = IceUsbPacket{};
    return ok;
}

int IceUsbReadAck(int expected)
{
    if (!ReadAnswer())
        return -1;
    return g_IceUsb.answer[1] == expected ? 1 : 0;
}

// ---- request packets -------------------------------------------------------------------------------------------

const int* IceUsbQuery(int code, int a)
{
    // The address goes low byte first, and Request cuts each entry to 8 bits: 0x012345 is sent as
    // 0x45, 0x23, 0x01.
    Request({0, code, a, a >> 8, a >> 16});
    return QueryResult(code, ReadAnswer() != 0);
}

const int* IceUsbQueryEx(int code, int a, int b, int c)
{
    Request({0, code, a, a >> 8, a >> 16, b, b >> 8, c});
    return QueryResult(code, ReadAnswer() != 0);
}

// The five values go high byte first, the opposite of the low-first order in the queries and in
// IceUsbStartTransfer.
void IceUsbSendParams(int code, int b, const int values[5])
{
    Request({0, code, b, values[0] >> 8, values[0], values[1] >> 8, values[1], values[2] >> 8, values[2],
             values[3] >> 8, values[3], values[4] >> 8, values[4]});
}

void IceUsbSendCommand(int code) { Request({0, code}); }

void IceUsbStartTransfer(int a, int b) { Request({0, 24, a, a >> 8, a >> 16, b, b >> 8}); }

int IceUsbCommand25(int a, int b, int c)
{
    Request({0, 25, a, b, c, c >> 8});
    return ReadAnswer();
}

int IceUsbReadBlock28(int a, int b)
{
    Request({0, 28, a, b});
    return ReadAnswer();
}

int IceUsbReadRegisters(int count, int reg)
{
    Request({0, kReadRegisters, count, reg});
    return ReadAnswer();
}

int IceUsbWriteRegAck(int value)
{
    Request({0, 17, 1, 4, value});
    return IceUsbReadAck(1);
}

// ---- registers -------------------------------------------------------------------------------------------------

void IceUsbWriteRegister(int reg, int value) { Send({kStreamWrite, 1, reg, value}); }

// For example, 0x1234 to register r is sent as 22, 2, r, 0x12, 0x34.
void IceUsbWriteRegister16(int reg, int value) { Send({kStreamWrite, 2, reg, value >> 8, value}); }

int IceUsbReadMemory(int address)
{
    // Bit 0x80 is left out when readSpace is set, so the control value is 0xA0 normally and 0x20
    // then.
    const int ctrl = (g_IceUsb.readSpace ? 0 : 0x80) | 0x20;
    IceUsbWriteRegister(kRegMemControl, ctrl);
    IceUsbWriteRegister16(kRegMemAddress, address);
    // The request flushes the stream first, so control and address reach the emulator before the
    // data register is read.
    if (!IceUsbReadRegisters(1, kRegMemData))
        return -1;
    const int value = g_IceUsb.answer[1];
    IceUsbWriteRegister(kRegMemControl, 0);
    g_IceUsb.ctrl32 = 0;
    return value;
}

void IceUsbWriteMemory(int address, int value)
{
    // Control opens the access, the address and the data follow, and writing 0 closes it. ctrl32
    // is set to 0 at the end to agree with the register.
    IceUsbWriteRegister(kRegMemControl, g_IceUsb.ctrl32 | 0x80);
    IceUsbWriteRegister16(kRegMemAddress, address);
    IceUsbWriteRegister(kRegMemData, value);
    IceUsbWriteRegister(kRegMemControl, 0);
    g_IceUsb.ctrl32 = 0;
}

int IceUsbReadStatus()
{
    // While armed, each status read is preceded by a write of 128 to the same register.
    // IceUsbHandshake arms it for its polling.
    if (g_IceUsb.statusArmed)
        IceUsbWriteRegister(kRegStatus, 128);
    return IceUsbReadRegisters(1, kRegStatus) ? g_IceUsb.answer[1] : -1;
}

// A register value is 0 .. 255, so -1 can only mean a failed read.
int IceUsbReadRegister(int reg) { return IceUsbReadRegisters(1, reg) ? g_IceUsb.answer[1] : -1; }

int IceUsbReadPc()
{
    if (!IceUsbReadRegisters(2, kRegPc))
        return -1;
    // The PC comes high byte first, and bits of PCH outside the chip's PC are masked off: with a
    // mask of 0x1F, the bytes 0xE1, 0x23 give 0x0123.
    return g_IceUsb.answer[2] + (g_IceUsb.answer[1] & g_IceUsb.chip.pcHighMask) * 256;
}
