// A transport for g_IcePort.io that records every access (slot, port, value) and hands it to a port model. While
// one exists it is the table; its destructor puts the table back as it was.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "ice/port/ice_port_io.h"
#include "support/ice_port_model.h"

struct IcePortAccess {
    int slot;
    int port;        // 0 for the slots without a port (4 and 7)
    uint32_t value;  // the value written, or the value a read returned
    bool operator==(const IcePortAccess&) const = default;
};
std::ostream& operator<<(std::ostream& out, const IcePortAccess& access);

class IceRecordingPortIo {
public:
    // Without a model reads return 0xFF (an open port).
    explicit IceRecordingPortIo(IcePortModel* model = nullptr);
    ~IceRecordingPortIo();
    IceRecordingPortIo(const IceRecordingPortIo&) = delete;
    IceRecordingPortIo& operator=(const IceRecordingPortIo&) = delete;

    std::vector<IcePortAccess> accesses;
    IcePortModel* model;
    // Every access counted; kept in `accesses` only while `keep` is set (a benchmark's millions of accesses are
    // only counted).
    long count = 0;
    bool keep = true;

private:
    IcePortIoTable saved_;
};
