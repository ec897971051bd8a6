// The USB-to-printer-port adapter: a USB device that replays printer-port accesses for a printer-port emulator
// (normally the E.V. board, type 0). Port writes become a compact command stream in packets; block commands
// ("modes") are executed by the adapter itself.
//
// Two packet forms, chosen at the open (g_IceAdapterQuelt set = the 65-byte form):
//   65-byte form: byte 0 report id 0, byte 1 length (bytes after byte 1), byte 2 mode, commands from byte 3;
//                 answers are 65-byte reports, the answer from byte 1.
//   64-byte form: byte 0 length (bytes after byte 0), byte 1 mode, commands from byte 2; answers are 16 bytes.
// A packet is sent when it is full, on a status read, on a mode change and on an explicit flush; one that holds only
// its header is never sent.
//
// Mode 0 command stream: 1 data-port write (then the byte), 2 status-port read (sent at once, the answer is the
// status byte), 4 | value << 4 control-port write; 8 is the repeat flag: command | 8, a count c, then c items (a
// data run carries c bytes, a control run packs two 4-bit values per byte, the first in the low nibble).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ice/ice_connect.h"

// Adapter command bytes of mode 0.
enum : int { kIceAdapterData = 1, kIceAdapterStatus = 2, kIceAdapterControl = 4, kIceAdapterRepeat = 8 };

// The adapter's modes.
enum : int {
    kIceModePorts = 0,
    kIceModeIceFpga = 1,
    kIceModeEvFpga = 2,
    kIceModeReadBlock = 4,
    kIceModeLinkTest = 5,
    kIceModeRamTest = 6,
    kIceModeStopCounters = 7,
    kIceModeFirmware = 9,
    kIceModeSpool = 12,
    kIceModeSpoolStream = 15,
    kIceModeReadRamCached = 18,
    kIceModeVersion = 20,
};

constexpr int kIceAdapterBytes65 = 65;
constexpr int kIceAdapterBytes64 = 64;
constexpr int kIceAdapterAnswer64 = 16;

// The packet under construction and the run state of its command stream.
struct IceAdapterPacket {
    uint8_t bytes[kIceAdapterBytes65] = {};
    int fill = 0;
    int lastCommand = 0xFF;   // 0xFF = none
    int runCount = -1;        // index of the open run's count byte, -1 none
    int controlRepeat = 0;    // consecutive equal control writes
    int nibble = -1;          // index of the half-filled byte of a control run
};
extern IceAdapterPacket g_IceAdapterPacket;
extern int g_IceAdapterQuelt;      // 1: the 65-byte form
extern uint8_t g_IceAdapterMode;
extern int g_IceMinFirmware;       // the firmware version the adapter must have (initially 0x120)

// The About dialog's version query (asked for: g_IceVersionQuery; answered: g_IceVersionQueryDone): the answer.
extern int g_IceAdapterVersion;

// Tries the 64-byte-form adapter (the configured pair), then the 65-byte form (product 0x5600 of the configured
// vendor id). Opened: the adapter's port entries fill g_IcePortIo, g_IceDetectedType = 0, g_IceLptOverUsb and
// g_IceLinkAlive = 1, and the firmware check runs (its result does not change the outcome). 1 when opened.
int IceOpenUsbAdapter();
// The E.V. board's block read over the adapter, into the chip model's RAM image: the count, or 0 when nothing was
// read (no adapter).
int IceAdapterReadRamBlock(int address, int count);
// Gives the connect the adapter's open and form, and the E.V. board's dispatch row its block read.
void IceInstallUsbAdapter();
// Fills g_IcePortIo with the adapter's entries, sets the port to 0x378 and starts an empty packet.
void IceUseAdapterPortIo();

// The port table's entries.
int IceAdapterReadByte(uint16_t port);
int IceAdapterWriteByte(uint16_t port, uint8_t value);
int IceAdapterFlush();
int IceAdapterWriteWord(uint16_t port, uint16_t value);
int IceAdapterWriteDword(uint16_t port, uint32_t value);
int IceAdapterClose();

// Sends the pending packet; every later packet carries the mode.
void IceAdapterSetMode(int mode);
// Appends one byte to the packet unchanged (sent when full).
void IceAdapterPutRawByte(uint8_t byte);
// A mode-0 command; a control-port write.
void IceAdapterPutCommand(int command, int n);
void IceAdapterPutControl(int command, int value);

// One packet out, one answer in (65 bytes in the 65-byte form, 16 in the 64-byte form). 0 at once while the link is
// dead; a failed transfer reports "USB write error on transfer !!!" / "USB read error on transfer !!!" through
// IceReportError and marks the link dead. 1 on success.
int IceAdapterWrite(const uint8_t* buffer, int length);
int IceAdapterRead(uint8_t* buffer, int length);
// Reads the answer of the active form into g_IceAdapterAnswer (answer byte k = g_IceAdapterAnswer[k]). 1 on
// success.
extern uint8_t g_IceAdapterAnswer[kIceAdapterBytes65];
int IceAdapterReadAnswer();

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
// Mode 7: the trace count, trace pointer and cycle counter of the last stop, read when the family records a trace
// and the emulator is of type 0.
struct IceStopCounters {
    int traceCount = 0;
    int tracePointer = 0;
    uint32_t cycles = 0;
};
extern IceStopCounters g_IceStopCounters;
// Whether the family records a trace: by default the family table's trace flag of g_IceFamily.
int IceFamilyHasTrace();
extern int (*g_IceHasTraceBuffer)();
int IceAdapterReadStopCounters();
// Mode 9: the firmware must be at least g_IceMinFirmware. 1 when it is.
int IceAdapterCheckFirmware();
// Spooling over the adapter (the 64-byte form): g_IceSpoolList through mode 12, the register image and the RAM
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
// The RAM cache of mode 18: a byte per data address, valid while its stamp equals the cache's generation, and the
// adapter's context byte. Anything that may change the target's RAM (a port command, a spool) starts a new
// generation.
constexpr int kIceAdapterRamCells = 0x1000;
struct IceAdapterRamCache {
    uint8_t value[kIceAdapterRamCells] = {};
    uint32_t stamp[kIceAdapterRamCells] = {};
    uint32_t generation = 1;
    uint8_t context = 0;
};
extern IceAdapterRamCache g_IceAdapterRamCache;
// Forgets every cached byte (the target ran, or its RAM was written).
void IceAdapterClearRamCache();
