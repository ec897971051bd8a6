// A printer port with nothing attached but its own data lines.
#pragma once

#include "support/ice_port_model.h"

// A printer port with nothing attached but a loopback of its own data lines: the data register reads back what was
// written while the lines drive outwards (control bit 5 clear) and reads the idle lines (0xFF) while they are
// turned inwards; the control register reads back what was written; the status register reads `status`. Ports of
// any other base read 0xFF and take nothing.
class IceLoopbackPort : public IcePortModel {
public:
    explicit IceLoopbackPort(int base) : base_(base) {}
    uint8_t Read(int port) override;
    void Write(int port, uint8_t value) override;

    uint8_t data = 0;
    uint8_t control = 0;
    uint8_t status = 0x7F;

private:
    int base_;
};
