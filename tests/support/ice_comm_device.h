// The hardware at the other end of the bit-serial register link, behind the port table: a device on a printer
// port that takes the host's bits from control lines 1 and 2, acknowledges each on status line 5 (a 0) or 6 (a 1),
// and sends its own bits on those lines when the host asks with control line 1. It idles on one-bits (the
// resynchronisation), starts a byte at a 0 start bit, and knows three commands: 0 sends its four id bytes, 1 takes
// an index and sends that register's value, 2 takes an index and a value and stores it.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "ice/connect/ice_comm_link.h"
#include "support/ice_port_model.h"
#include "support/ice_recording_port_io.h"

class IceCommDevice : public IcePortModel {
public:
    explicit IceCommDevice(int base = 0x378) : base_(base) {}
    uint8_t Read(int port) override;
    void Write(int port, uint8_t value) override;

    uint8_t registers[256] = {};
    uint8_t ids[4] = {};
    // The device stops answering (no line toggles any more) once it has answered this many bits; -1 never stops.
    long answersLeft = -1;
    // The bytes the device received, in order, and the control values the host wrote.
    std::vector<uint8_t> received;
    std::vector<uint8_t> controlWrites;
    // The next acknowledgement comes with a glitch: the first status read after it shows the other line changed
    // too.
    bool glitchNextAnswer = false;
    // The data register reads back what was written (a port that passes the connect's loopback test).
    bool loopsBackData = true;
    // Changes the answer lines by themselves.
    void ToggleLines(uint8_t mask) { lines_ ^= mask; }

private:
    enum class Expect { Command, ReadIndex, WriteIndex, WriteValue };
    void HostBit(int bit);
    void HostRequest();
    void Answer(int bit);
    void ByteReceived(uint8_t value);

    int base_;
    uint8_t data_ = 0;
    uint8_t control_ = 0;
    uint8_t lines_ = 0;        // status bits 5 and 6
    uint8_t glitch_ = 0;       // shown by the next status read only
    bool inByte_ = false;
    int bits_ = 0;
    uint8_t value_ = 0;
    Expect expect_ = Expect::Command;
    uint8_t index_ = 0;
    std::deque<int> sending_;  // bits to send, first in front
};

// The device on port 0x378 as the selected port while the object lives, behind a recording transport, with a
// clock that moves 100 ms at every look, so that a wait for an answer that never comes ends after a few reads
// rather than after 1.5 s. Everything it changes is put back afterwards, and the link is down again.
class IceCommDeviceScope {
public:
    IceCommDeviceScope();
    ~IceCommDeviceScope();
    IceCommDeviceScope(const IceCommDeviceScope&) = delete;
    IceCommDeviceScope& operator=(const IceCommDeviceScope&) = delete;

    IceCommDevice device;
    IceRecordingPortIo port{&device};

private:
    int savedDirect_, savedActive_, savedPort_;
    std::int64_t (*savedClock_)();
};
