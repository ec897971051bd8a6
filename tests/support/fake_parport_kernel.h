// A fake of the kernel's parallel-port devices behind g_IcePortSystem: the /proc files that give each port's base,
// the device nodes /dev/parportN with their permission and claim, and the ioctl, read and write calls of the
// device, carried to a port model (a loopback port or an emulator board). Every call is written down in a short
// text ("PPWDATA 55", "write 34 12") and counted. While one exists it is the system; its destructor puts the system
// calls back, forgets the transport's device and empties its buffer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ice/port/ice_port_system.h"
#include "support/ice_port_model.h"

class FakeParportKernel {
public:
    struct Port {
        int base = 0;
        bool node = true;       // /dev/parportN exists (ppdev loaded)
        bool permitted = true;  // the user may open it
        bool busy = false;      // another driver holds it: the claim blocks
        // The device is gone (its adapter unplugged, its module unloaded): no node and no /proc entry, and every
        // call on a descriptor still open fails with ENODEV.
        bool vanished = false;
        IcePortModel* board = nullptr;
        // The kernel's view of the port.
        uint8_t data = 0;
        uint8_t control = 0;
        int direction = 0;
        int mode = 0;
        int flags = 0;
    };

    FakeParportKernel();
    ~FakeParportKernel();
    FakeParportKernel(const FakeParportKernel&) = delete;
    FakeParportKernel& operator=(const FakeParportKernel&) = delete;

    // A parallel port parportN at `base`, with a board on it (none: the lines read as the kernel last set them).
    Port& AddPort(int number, int base, IcePortModel* board = nullptr);
    Port& port(int number) { return ports_.at(number); }

    std::vector<std::string> calls;  // every call, in order (unless recordCalls is off)
    bool recordCalls = true;
    long ioctls = 0;     // ioctl calls on a device
    long transfers = 0;  // read and write calls on a device
    bool failTransfers = false;  // from now on every ioctl, read and write of a claimed device fails (EIO)
    // Runs when a busy port is claimed, in place of the immediate EINTR (a test that blocks in it checks that the
    // claim is cut short). Its result is the claim's.
    std::function<int()> onBusyClaim;
    int iopermResult = -1;  // what ioperm answers (-1: refused)
    std::vector<std::pair<unsigned long, unsigned long>> ioperms;  // the ranges asked for

private:
    std::map<int, Port> ports_;
    // What was there before (a fake may stand in front of another for a while).
    IcePortSystem savedSystem_{};
    FakeParportKernel* savedKernel_ = nullptr;
};
