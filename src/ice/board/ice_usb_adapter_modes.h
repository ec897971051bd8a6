// The E.V. board's commands that the USB-to-printer-port adapter executes itself ("modes"): the open with its
// firmware check and the About dialog's version query, block reads, the FPGA configuration streams, the link and RAM
// tests, the stop counters and the spools. Each speaks the board's command layer through the adapter's packets
// (ice_usb_adapter.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ice/usb/ice_usb_adapter.h"

// Tries the 64-byte-form adapter (the configured pair), then the 65-byte form (product 0x5600 of the configured
// vendor id). Opened: the adapter's port entries fill g_IcePort.io, g_Ice.search.detectedType = 0,
// g_Ice.link.lptOverUsb and g_Ice.link.alive = 1, and the firmware check runs (its result does not change the
// outcome). 1 when opened.
int IceOpenUsbAdapter();
// The E.V. board's block read over the adapter, into the chip model's RAM image: the count, or 0 when nothing was
// read (no adapter).
int IceAdapterReadRamBlock(int address, int count);
// Gives the connect the adapter's open and form.
void IceInstallUsbAdapter();

// ---- block commands (0 when the link does not run over the adapter) ---------------------------------------------
// Reads count data bytes from address on: values[address] for a first address below 0x8000, else values[i]
// counted from the first address; only indices below valuesSize are stored. The PC's two register addresses read
// as the low and high byte of the target's PC. 1 on success.
int IceAdapterReadBlock(int address, int count, uint32_t* values, int valuesSize);
// Streams a configuration file unchanged: mode 1 (the emulator FPGA, at most count bytes) or mode 2 (the E.V.
// FPGA). 1 when the whole file went out.
int IceAdapterProgramIceFpga(const std::string& file, int count);
int IceAdapterProgramEvFpga(const std::string& file);
// Streams bytes already read in mode 1 or 2, with the progress display. 1 when all went out.
int IceAdapterStreamFpga(int mode, const std::vector<uint8_t>& bytes);
// Mode 5: the adapter's own test of the printer-port lines; the first answer byte.
int IceAdapterTestLinkOverUsb();
// Mode 6: the emulator's RAM test; the answer's 16-bit value, 24-bit value and pin number. 1 on success.
int IceAdapterRamTest(int address, int length, int pattern, int* out1, int* out2, int* out3);
// Mode 7: the trace count, trace pointer and cycle counter of the last stop into g_IceAdapter.stopCounters, read
// when the family records a trace and the emulator is of type 0.
// Whether the family records a trace: by default the family table's trace flag of g_Ice.family.
int IceFamilyHasTrace();
extern int (*g_IceHasTraceBuffer)();
int IceAdapterReadStopCounters();
// Mode 9: the firmware must be at least g_IceAdapter.minFirmware. 1 when it is.
int IceAdapterCheckFirmware();
// Spooling over the adapter (the 64-byte form): g_IceT0Board.spoolList through mode 12, the register image and the RAM
// image through mode 15, a RAM window through mode 18. 1 on success; a refusal sends the end strobe and reports
// "CPU can't spool !!!".
int IceAdapterSpool(int* result);
int IceAdapterSpoolRegisters();
int IceAdapterSpoolRamImage(const int* values, const int* pairs);
int IceAdapterSpoolWord(uint16_t word);
int IceAdapterSpoolEnd();
int IceAdapterReadRamCached(int address, int* out);
// Whether the E.V. board's spools and RAM reads go through the adapter's modes (the 64-byte form).
bool IceAdapterSpools();
