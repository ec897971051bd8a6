/*
 * Swaps the transport table in g_IcePort.io for one whose entries record each access under its
 * slot number and pass port accesses on to the recorder's model. The entries carry no object of
 * their own, so they find the recorder through one global pointer. One recorder may therefore
 * exist at a time, and it must outlive the accesses made through its table.
 */
#include "support/ice_recording_port_io.h"

#include <iomanip>

namespace {

IceRecordingPortIo* g_Recorder = nullptr;

void Keep(const IcePortAccess& access)
{
    ++g_Recorder->count;
    if (g_Recorder->keep)
        g_Recorder->accesses.push_back(access);
}

int Read(int slot, uint16_t port)
{
    // The model answers before the access is kept, because the record holds the value returned.
    const int value = g_Recorder->model ? g_Recorder->model->Read(port) : 0xFF;
    Keep({slot, port, static_cast<uint32_t>(value)});
    return value;
}

int Write(int slot, uint16_t port, uint32_t value, int bytes)
{
    // A write is kept whole and before the model sees it: a 4-byte write counts as one access,
    // whatever byte writes the model makes of it.
    Keep({slot, port, value});
    if (g_Recorder->model) {
        if (bytes == 1)
            g_Recorder->model->Write(port, static_cast<uint8_t>(value));
        else
            g_Recorder->model->WriteWide(port, value, bytes);
    }
    return 1;
}

int Other(int slot)
{
    Keep({slot, 0, 0});
    return 1;
}

// An entry's place in the table must match the slot number it passes, since tests compare accesses
// by that number.
const IcePortIoTable kRecordingTable = {
    [](uint16_t port) { return Read(0, port); },
    [](uint16_t port, uint8_t value) { return Write(1, port, value, 1); },
    [](uint16_t port) { return Read(2, port); },
    [](uint16_t port, uint8_t value) { return Write(3, port, value, 1); },
    [] { return Other(4); },
    [](uint16_t port, uint16_t value) { return Write(5, port, value, 2); },
    [](uint16_t port, uint32_t value) { return Write(6, port, value, 4); },
    [] { return Other(7); },
};

}  // namespace

std::ostream& operator<<(std::ostream& out, const IcePortAccess& access)
{
    return out << "{slot " << access.slot << ", port 0x" << std::hex << access.port << ", value 0x" << access.value
               << std::dec << "}";
}

// The initialiser copies the current table before the body overwrites it; the destructor depends
// on that copy.
IceRecordingPortIo::IceRecordingPortIo(IcePortModel* portModel) : model(portModel), saved_(g_IcePort.io)
{
    g_Recorder = this;
    g_IcePort.io = kRecordingTable;
}

IceRecordingPortIo::~IceRecordingPortIo()
{
    g_IcePort.io = saved_;
    g_Recorder = nullptr;
}
