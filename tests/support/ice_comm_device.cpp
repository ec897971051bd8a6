#include "support/ice_comm_device.h"

#include "ice/connect/ice_connect.h"
#include "ice/port/ice_port_io.h"
#include "ice/command/ice_t0_command.h"
#include "platform/run_state.h"

namespace {

// Never set back, so time keeps rising from one scope to the next.
std::int64_t g_fakeNow = 0;

}  // namespace

IceCommDeviceScope::IceCommDeviceScope()
    : savedDirect_(g_IcePort.directIo), savedActive_(g_Ice.link.activePort), savedPort_(g_IcePort.base),
      savedClock_(g_IceClockMs)
{
    g_IcePort.directIo = 1;
    g_Ice.link.activePort = 0x378;
    IceSetPort(0x378);
    g_IceClockMs = [] { return g_fakeNow += 100; };
    g_CommLink = IceCommLink{};
    g_CommLinkUp = 0;
}

IceCommDeviceScope::~IceCommDeviceScope()
{
    g_CommLinkUp = 0;
    g_CommLink = IceCommLink{};
    g_IceClockMs = savedClock_;
    IceSetPort(savedPort_);
    g_Ice.link.activePort = savedActive_;
    g_IcePort.directIo = savedDirect_;
}

uint8_t IceCommDevice::Read(int port)
{
    if (port == base_)
        return loopsBackData ? data_ : 0xFF;
    if (port == base_ + 1) {
        // The glitch is mixed into one read and then dropped, so a second status read shows the
        // true lines.
        const uint8_t lines = lines_ ^ glitch_;
        glitch_ = 0;
        return static_cast<uint8_t>(lines | (control_ & 4 ? 0 : 0x80) | 0x07);
    }
    if (port == base_ + 2)
        return control_;
    return 0xFF;
}

void IceCommDevice::Write(int port, uint8_t value)
{
    if (port == base_) {
        data_ = value;
        return;
    }
    if (port != base_ + 2)
        return;
    controlWrites.push_back(value);
    // A signal is a change of level, not a level: 0 to 2 and 2 to 0 each count as one event, and
    // rewriting the same value does nothing.
    const uint8_t changed = (value ^ control_) & 6;
    control_ = value;
    if (changed & 4)
        HostBit(1);
    if (changed & 2) {
        if (sending_.empty())
            HostBit(0);
        else
            HostRequest();
    }
}

void IceCommDevice::Answer(int bit)
{
    if (answersLeft == 0)
        return;
    // A negative count is left alone and so never runs out. At zero the lines stay still, but
    // HostBit goes on decoding what the host sends.
    if (answersLeft > 0)
        --answersLeft;
    lines_ ^= bit ? 0x40 : 0x20;
    if (glitchNextAnswer) {
        glitchNextAnswer = false;
        glitch_ = bit ? 0x20 : 0x40;
    }
}

void IceCommDevice::HostRequest()
{
    const int bit = sending_.front();
    sending_.pop_front();
    Answer(bit);
}

void IceCommDevice::HostBit(int bit)
{
    // A one-bit while sending abandons the rest: the host is resynchronising.
    sending_.clear();
    Answer(bit);
    if (!inByte_) {
        if (bit == 0) {
            inByte_ = true;
            bits_ = 0;
            value_ = 0;
        }
        return;
    }
    // Bits arrive highest first after the start bit, so 0x02 is sent as 0, then 0 0 0 0 0 0 1 0.
    value_ = static_cast<uint8_t>(value_ << 1 | bit);
    if (++bits_ == 8) {
        inByte_ = false;
        ByteReceived(value_);
    }
}

void IceCommDevice::ByteReceived(uint8_t value)
{
    received.push_back(value);
    const auto send = [this](uint8_t byte) {
        for (int b = 7; b >= 0; --b)
            sending_.push_back(byte >> b & 1);
    };
    // Bytes 2, 0x10, 0xAB store 0xAB in register 0x10 and return to waiting for a command; an
    // unknown command stays there. An index is one byte, so it cannot leave the 256 registers.
    switch (expect_) {
    case Expect::Command:
        if (value == 0)
            for (uint8_t id : ids)
                send(id);
        else if (value == 1)
            expect_ = Expect::ReadIndex;
        else if (value == 2)
            expect_ = Expect::WriteIndex;
        break;
    case Expect::ReadIndex:
        send(registers[value]);
        expect_ = Expect::Command;
        break;
    case Expect::WriteIndex:
        index_ = value;
        expect_ = Expect::WriteValue;
        break;
    case Expect::WriteValue:
        registers[index_] = value;
        expect_ = Expect::Command;
        break;
    }
}
