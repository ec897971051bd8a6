#include "ice/port/ice_port_direct.h"

#include <cstring>

#include "ice/port/ice_port_system.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define K7_ICE_PORT_INSTRUCTIONS 1
#endif

namespace {

constexpr int kPortCount = 0x10000;
constexpr int kGrantSpan = 8;
constexpr int kExtendedOffset = 0x400;

// One bit per port: an instruction on a port the system has not granted would end the program with a fault.
uint64_t g_Granted[kPortCount / 64];

bool Granted(uint32_t port, int width)
{
    for (uint32_t p = port; p < port + static_cast<uint32_t>(width); ++p)
        if (p >= kPortCount || !(g_Granted[p / 64] >> (p % 64) & 1))
            return false;
    return true;
}

void MarkGranted(uint32_t from, int count)
{
    for (uint32_t p = from; p < from + static_cast<uint32_t>(count) && p < kPortCount; ++p)
        g_Granted[p / 64] |= uint64_t{1} << (p % 64);
}

}  // namespace

bool IceDirectGrant(int base)
{
    if (base <= 0 || base + kExtendedOffset + kGrantSpan > kPortCount)
        return false;
    if (Granted(static_cast<uint32_t>(base), kGrantSpan) &&
        Granted(static_cast<uint32_t>(base + kExtendedOffset), kGrantSpan))
        return true;
    if (g_IcePortSystem.ioperm(static_cast<unsigned long>(base), kGrantSpan, 1) != 0)
        return false;
    MarkGranted(static_cast<uint32_t>(base), kGrantSpan);
    // The extended control register is only used by the port-mode probe: a refusal there leaves it unreachable.
    if (g_IcePortSystem.ioperm(static_cast<unsigned long>(base + kExtendedOffset), kGrantSpan, 1) == 0)
        MarkGranted(static_cast<uint32_t>(base + kExtendedOffset), kGrantSpan);
    return true;
}

void IceDirectRevokeAll() { std::memset(g_Granted, 0, sizeof g_Granted); }

#ifdef K7_ICE_PORT_INSTRUCTIONS
int IceDirectReadByte(uint16_t port) { return Granted(port, 1) ? inb(port) : 0; }

int IceDirectWriteByte(uint16_t port, uint8_t value)
{
    if (!Granted(port, 1))
        return 0;
    outb(value, port);
    return 1;
}

int IceDirectWriteWord(uint16_t port, uint16_t value)
{
    if (!Granted(port, 2))
        return 0;
    outw(value, port);
    return 1;
}

int IceDirectWriteDword(uint16_t port, uint32_t value)
{
    if (!Granted(port, 4))
        return 0;
    outl(value, port);
    return 1;
}
#else
// No port instructions on this processor: nothing is ever granted.
int IceDirectReadByte(uint16_t) { return 0; }
int IceDirectWriteByte(uint16_t, uint8_t) { return 0; }
int IceDirectWriteWord(uint16_t, uint16_t) { return 0; }
int IceDirectWriteDword(uint16_t, uint32_t) { return 0; }
#endif
