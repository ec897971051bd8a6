// The printer port through the processor's port instructions: a fallback for a user who runs the program with
// the right to them (root or CAP_SYS_RAWIO, x86 only). Only ports granted by IceDirectGrant are touched; any other
// reads 0 and takes no writes, as a port that cannot be reached does on the device.
#pragma once

#include <cstdint>

// Grants the port instructions for the eight ports of a printer-port base and for the eight from base + 0x400
// (the extended control register lies at base + 0x402). False when the system refuses.
bool IceDirectGrant(int base);
// Takes every grant back (the tests' reset).
void IceDirectRevokeAll();

int IceDirectReadByte(uint16_t port);
int IceDirectWriteByte(uint16_t port, uint8_t value);
int IceDirectWriteWord(uint16_t port, uint16_t value);
int IceDirectWriteDword(uint16_t port, uint32_t value);
