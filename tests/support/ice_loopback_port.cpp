/*
 * Decodes a port by its offset from the base; a write to the status register at base + 1 is
 * dropped, so `status` changes only when code sets the member.
 */
#include "support/ice_loopback_port.h"

uint8_t IceLoopbackPort::Read(int port)
{
    switch (port - base_) {
    case 0:
        return (control & 0x20) ? 0xFF : data;
    case 1:
        return status;
    case 2:
        return control;
    default:
        return 0xFF;
    }
}

void IceLoopbackPort::Write(int port, uint8_t value)
{
    if (port == base_)
        data = value;
    else if (port == base_ + 2)
        control = value;
}
