/*
 * Exchanges register values over the printer port one bit at a time, where a bit is a change of a
 * line and not its level. The shadows in g_CommLink hold the last known levels, so IceCommOpenPort
 * must load them before the first bit. A missing or wrong answer clears `healthy`, which cuts the
 * byte loops short; IceCommReadRegister then calls IceCommResync, which decides anew whether the
 * link is up.
 */
#include "ice/connect/ice_comm_link.h"

#include "ice/base/ice_report.h"
#include "chip/program_image.h"
#include "ice/connect/ice_connect.h"
#include "ice/port/ice_port_io.h"
#include "ice/command/ice_t0_command.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

IceCommLink g_CommLink;

namespace {

int ReadStatus()
{
    return g_IcePort.io.readByte2(static_cast<uint16_t>(g_IcePort.status));
}

uint32_t* CommCell(uint32_t index)
{
    return &g_SimRam[index & (kSimRamCells - 1)];
}

}  // namespace

void IceLptToggleControl(int bit)
{
    // A 1 flips control bit 2 and a 0 flips bit 1; the shadow carries the other control bits
    // through unchanged.
    g_CommLink.controlShadow ^= bit ? 4 : 2;
    g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.control), static_cast<uint8_t>(g_CommLink.controlShadow));
}

int IceCommWaitEdge()
{
    const std::int64_t start = g_IceClockMs();
    bool passedDouble = false;
    for (;;) {
        const int changed = (ReadStatus() ^ g_CommLink.statusShadow) & kCommLines;
        // Both lines at once, the first time in a wait, is the other line's late edge of the bit before: not yet
        // this bit's answer.
        if (changed == kCommLines && !passedDouble) {
            passedDouble = true;
        } else if (changed) {
            // Only the lines that changed are taken into the shadow, so the next wait starts from
            // the levels just answered.
            g_CommLink.statusShadow ^= changed;
            return changed;
        }
        if (g_CommLink.yield)
            SleepMs(0);
        if (g_IceClockMs() - start > kCommEdgeTimeoutMs) {
            g_IcePort.io.readByte(static_cast<uint16_t>(g_IcePort.status));
            // 0 matches neither line, so both the sender and the receiver treat a time-out as a
            // failed bit.
            return 0;
        }
    }
}

void IceCommSendBit(int bit)
{
    IceLptToggleControl(bit);
    if (!g_CommLink.healthy)
        return;
    // The answer must come on the line that matches the bit; both lines together also count as a
    // failure.
    if (IceCommWaitEdge() != (bit ? kCommLine1 : kCommLine0))
        g_CommLink.healthy = 0;
}

int IceCommReceiveBit()
{
    switch (IceCommWaitEdge()) {
    case kCommLine0: return 0;
    case kCommLine1: return 1;
    default:
        g_CommLink.healthy = 0;
        return 0;
    }
}

void IceCommSendByte(uint8_t value)
{
    // A leading 0 bit precedes the eight data bits, highest first: 0xA5 goes out as 0, then 1 0 1
    // 0 0 1 0 1.
    IceCommSendBit(0);
    for (int bit = 7; bit >= 0 && g_CommLink.healthy; --bit)
        IceCommSendBit(value >> bit & 1);
}

uint8_t IceCommReceiveByte()
{
    uint8_t result = 0;
    for (int i = 0; i < 8 && g_CommLink.healthy; ++i) {
        // Toggling the 0 line asks for the next bit; the line that answers carries its value.
        IceLptToggleControl(0);
        result = static_cast<uint8_t>(result << 1 | IceCommReceiveBit());
    }
    return result;
}

int IceCommOpenPort()
{
    if (!IceSelectPort()) {
        IceMessageBox("Print port not detected !!!", kMbOk | kMbIconQuestion);
        return 0;
    }
    g_CommLink.statusShadow = g_IcePort.io.readByte(static_cast<uint16_t>(g_IcePort.status));
    g_CommLink.controlShadow = g_IcePort.io.readByte(static_cast<uint16_t>(g_IcePort.control)) & 0xDF;
    return 1;
}

void IceCommResync()
{
    g_CommLink.ids[0] = 0;
    if (!IceCommOpenPort()) {
        AppSetCommLinkUp(0);
        return;
    }
    for (int i = 0; i < 65; ++i) {
        // Set again for each bit, so early failures do not stop the series. The link comes up only
        // if the 65th bit and the one after the loop are both answered.
        g_CommLink.healthy = 1;
        IceCommSendBit(1);
    }
    IceCommSendBit(1);
    // A snapshot, not a second copy: the link stays up until the next resynchronisation, whatever a later exchange
    // does to `healthy` (a failed register read resynchronises at once).
    AppSetCommLinkUp(g_CommLink.healthy);
}

uint32_t* IceCommReadRegister(uint32_t index)
{
    uint32_t* cell = CommCell(index);
    if (!g_CommLinkUp.load())
        return cell;
    IceCommSendByte(1);
    IceCommSendByte(static_cast<uint8_t>(index));
    const uint8_t value = IceCommReceiveByte();
    // The cell changes only after a complete exchange; a failed one leaves the old value for the
    // caller.
    if (g_CommLink.healthy) {
        *cell = value;
        return cell;
    }
    IceCommResync();
    AppSetRunState(g_TargetBusy.load() ? kRunRunning : kRunStopped);
    return cell;
}

uint32_t* IceCommWriteRegister(uint32_t index)
{
    if (!g_CommLinkUp.load())
        return nullptr;
    IceCommSendByte(2);
    IceCommSendByte(static_cast<uint8_t>(index));
    IceCommSendByte(static_cast<uint8_t>(*CommCell(index)));
    // Reading the register back leaves in the cell what the other side reports, which may differ
    // from the value sent.
    return IceCommReadRegister(index);
}
