// A printer-port board as the emulator-link tests see it: the registers of the ports it sits on. The loopback
// port, the emulator board models and the fakes that carry accesses to them (the recording transport, the fake
// kernel) all meet here.
#pragma once

#include <cstdint>

class IcePortModel {
public:
    virtual ~IcePortModel() = default;
    // A byte read from, or written to, a port address (base + register).
    virtual uint8_t Read(int port) = 0;
    virtual void Write(int port, uint8_t value) = 0;
    // A word or double word written at a port: its bytes, low first, to the port and the ones after it, as a wide
    // write lands on byte-wide registers.
    virtual void WriteWide(int port, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            Write(port + i, static_cast<uint8_t>(value >> (8 * i)));
    }
};
