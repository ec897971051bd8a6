/*
 * Answers the transport's system calls from ports held in memory. The constructor installs the
 * functions below in g_IcePortSystem and points g_Kernel at itself; through that pointer they
 * reach the ports, counters and failure switches. A descriptor leads through PortOf to its port,
 * and bytes then go to the port's board, if it has one. The mode stored by PPSETMODE decides which
 * register later reads and writes use.
 */
#include "support/fake_parport_kernel.h"

#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "ice/port/ice_driver_port.h"
#include "ice/port/ice_port_system.h"
#include "ice/port/ice_ppdev.h"

namespace {

// A descriptor is this base plus the port number, so /dev/parport2 opens as 102 and PortOf
// subtracts the base again.
constexpr int kFdBase = 100;
FakeParportKernel* g_Kernel = nullptr;

std::string Hex2(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// Writes a call down; its text is only built when calls are recorded (the benchmark only counts them).
#define RECORD(text)                               \
    do {                                           \
        if (g_Kernel->recordCalls)                 \
            g_Kernel->calls.push_back(text);       \
    } while (0)

// Turns the exception for an unknown port number into null, which the callers answer with EBADF or
// ENOENT as a system call would.
FakeParportKernel::Port* PortOf(int fd)
{
    try {
        return &g_Kernel->port(fd - kFdBase);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

int Fail(int error)
{
    errno = error;
    return -1;
}

// Names the EPP mode and prints other modes as a number without the address flag: EPP with that
// flag gives "EPP|ADDR".
std::string ModeText(int mode)
{
    std::string text = (mode & IEEE1284_MODE_EPP) ? "EPP" : std::to_string(mode & ~IEEE1284_ADDR);
    if (mode & IEEE1284_ADDR)
        text += "|ADDR";
    return text;
}

// The register of an EPP transfer in the port's current mode: the address (base + 3) or the data (base + 4).
int EppRegister(const FakeParportKernel::Port& p) { return p.base + ((p.mode & IEEE1284_ADDR) ? 3 : 4); }

int FakeOpen(const char* path, int)
{
    int number = -1;
    if (std::sscanf(path, "/dev/parport%d", &number) != 1)
        return Fail(ENOENT);
    // Recorded ahead of the checks, so a refused open appears in the list too.
    RECORD(std::string("open ") + path);
    FakeParportKernel::Port* p = PortOf(kFdBase + number);
    if (!p || !p->node || p->vanished)
        return Fail(ENOENT);
    if (!p->permitted)
        return Fail(EACCES);
    return kFdBase + number;
}

int FakeIoctl(int fd, unsigned long request, void* arg)
{
    FakeParportKernel::Port* p = PortOf(fd);
    if (!p)
        return Fail(EBADF);
    ++g_Kernel->ioctls;
    // These read the argument only when called, since requests such as PPCLAIM carry none.
    auto byte = [arg] { return *static_cast<uint8_t*>(arg); };
    auto integer = [arg] { return *static_cast<int*>(arg); };
    if (request == PPCLAIM) {
        RECORD("PPCLAIM");
        if (!p->busy)
            return 0;
        return g_Kernel->onBusyClaim ? g_Kernel->onBusyClaim() : Fail(EINTR);
    }
    if (request == PPRELEASE) {
        RECORD("PPRELEASE");
        return p->vanished ? Fail(ENODEV) : 0;
    }
    if (p->vanished) {
        RECORD("ENODEV");
        return Fail(ENODEV);
    }
    // Claim and release have returned by now, so this switch leaves them unaffected.
    if (g_Kernel->failTransfers) {
        RECORD("EIO");
        return Fail(EIO);
    }
    if (request == PPWDATA) {
        RECORD("PPWDATA " + Hex2(byte()));
        p->data = byte();
        if (p->board)
            p->board->Write(p->base, byte());
    } else if (request == PPRDATA) {
        RECORD("PPRDATA");
        *static_cast<uint8_t*>(arg) = p->board ? p->board->Read(p->base) : p->data;
    } else if (request == PPRSTATUS) {
        RECORD("PPRSTATUS");
        *static_cast<uint8_t*>(arg) = p->board ? p->board->Read(p->base + 1) : 0x7F;
    } else if (request == PPWCONTROL) {
        RECORD("PPWCONTROL " + Hex2(byte()));
        // Only the four control lines are kept. The board also gets the direction as bit 5:
        // writing 0x0C with direction 1 stores 0x0C and sends 0x2C.
        p->control = byte() & 0x0F;
        if (p->board)
            p->board->Write(p->base + 2, static_cast<uint8_t>(p->control | (p->direction ? 0x20 : 0)));
    } else if (request == PPRCONTROL) {
        RECORD("PPRCONTROL");
        *static_cast<uint8_t*>(arg) = p->control;
    } else if (request == PPDATADIR) {
        RECORD("PPDATADIR " + std::to_string(integer()));
        // The board learns of a new direction with the next PPWCONTROL, not here.
        p->direction = integer() ? 1 : 0;
    } else if (request == PPSETMODE) {
        RECORD("PPSETMODE " + ModeText(integer()));
        p->mode = integer();
    } else if (request == PPSETFLAGS) {
        RECORD(integer() == PP_FASTWRITE ? "PPSETFLAGS FASTWRITE" : "PPSETFLAGS " + std::to_string(integer()));
        p->flags = integer();
    } else {
        RECORD("ioctl " + std::to_string(request));
        return Fail(EINVAL);
    }
    return 0;
}

// Reads every byte from the same EPP register, as the address does not advance. A port without a
// board yields 0xFF. Failed calls are counted and recorded as well.
long FakeRead(int fd, void* data, size_t size)
{
    FakeParportKernel::Port* p = PortOf(fd);
    if (!p)
        return Fail(EBADF);
    ++g_Kernel->transfers;
    RECORD("read " + std::to_string(size));
    if (p->vanished)
        return Fail(ENODEV);
    if (g_Kernel->failTransfers)
        return Fail(EIO);
    auto* bytes = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = p->board ? p->board->Read(EppRegister(*p)) : 0xFF;
    return static_cast<long>(size);
}

long FakeWrite(int fd, const void* data, size_t size)
{
    FakeParportKernel::Port* p = PortOf(fd);
    if (!p)
        return Fail(EBADF);
    ++g_Kernel->transfers;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Tested by hand instead of through RECORD, so the loop that builds the text is skipped when
    // recording is off.
    if (g_Kernel->recordCalls) {
        std::string text = "write";
        for (size_t i = 0; i < size; ++i) {
            text += ' ';
            text += Hex2(bytes[i]);
        }
        g_Kernel->calls.push_back(text);
    }
    if (p->vanished)
        return Fail(ENODEV);
    if (g_Kernel->failTransfers)
        return Fail(EIO);
    if (p->board) {
        // The first byte is the lowest: 34 12 becomes 0x1234. Bytes after the fourth do not enter
        // the value, though the full size is passed on.
        uint32_t value = 0;
        for (size_t i = 0; i < size && i < 4; ++i)
            value |= uint32_t{bytes[i]} << (8 * i);
        if (size == 1)
            p->board->Write(EppRegister(*p), bytes[0]);
        else
            p->board->WriteWide(EppRegister(*p), value, static_cast<int>(size));
    }
    return static_cast<long>(size);
}

int FakeClose(int fd)
{
    if (!PortOf(fd))
        return Fail(EBADF);
    RECORD("close");
    return 0;
}

bool FakeReadText(const char* path, std::string* text)
{
    int number = -1;
    char tail[32] = {};
    // Both the number and the name must match; 31 characters leave room for the terminator in
    // tail.
    if (std::sscanf(path, "/proc/sys/dev/parport/parport%d/%31s", &number, tail) != 2 ||
        std::strcmp(tail, "base-addr") != 0)
        return false;
    // The answer is two decimal numbers with a tab between them, the base and the base plus 0x400:
    // a base of 0x378 reads as 888 and 1912.
    FakeParportKernel::Port* p = PortOf(kFdBase + number);
    if (!p || p->vanished)
        return false;
    *text = std::to_string(p->base) + "\t" + std::to_string(p->base + 0x400) + "\n";
    return true;
}

int FakeIoperm(unsigned long from, unsigned long count, int)
{
    g_Kernel->ioperms.emplace_back(from, count);
    return g_Kernel->iopermResult;
}

void ResetTransport()
{
    g_IcePpdev = IcePpdevState{};
    g_IceDriver = IceDriverState{};
}

}  // namespace

FakeParportKernel::FakeParportKernel()
{
    // The previous kernel and system are saved before being replaced, so nested fakes must be
    // destroyed in reverse order of creation.
    savedKernel_ = g_Kernel;
    savedSystem_ = g_IcePortSystem;
    g_Kernel = this;
    g_IcePortSystem = IcePortSystem{FakeOpen, FakeIoctl, FakeRead, FakeWrite, FakeClose, FakeReadText, FakeIoperm};
    ResetTransport();
}

FakeParportKernel::~FakeParportKernel()
{
    ResetTransport();
    g_IcePortSystem = savedSystem_;
    g_Kernel = savedKernel_;
}

// Adding a number again keeps that port's flags and registers and replaces only base and board.
// The reference stays valid as more ports are added, because map elements do not move. The board
// is not owned and must outlive its use here.
FakeParportKernel::Port& FakeParportKernel::AddPort(int number, int base, IcePortModel* board)
{
    Port& p = ports_[number];
    p.base = base;
    p.board = board;
    return p;
}
