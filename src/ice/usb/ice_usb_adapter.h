// The USB-to-printer-port adapter: a USB device that replays printer-port accesses for a printer-port emulator
// (normally the E.V. board, type 0). Port writes become a compact command stream in packets; block commands
// ("modes") are executed by the adapter itself.
//
// Two packet forms, chosen at the open (g_IceAdapter.quelt set = the 65-byte form):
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

#include "ice/base/ice_link_state.h"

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

// Fills g_IcePort.io with the adapter's entries, sets the port to 0x378 and starts an empty packet.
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
// Reads the answer of the active form into g_IceAdapter.answer (answer byte k = g_IceAdapter.answer[k]). 1 on
// success.
int IceAdapterReadAnswer();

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

// Mode 7's answer: the trace count, trace pointer and cycle counter of the last stop.
struct IceStopCounters {
    int traceCount = 0;
    int tracePointer = 0;
    uint32_t cycles = 0;
};

// The adapter's record: the packet, its form and mode, the answer, the RAM cache and what the adapter said of
// itself. The connect and the session's reset (the UI thread or the reset thread) and the run commands (the
// debugger's run thread) use it in turn, never at once; the About dialog reads the version after its connect.
// Nothing here is locked. A reset is an assignment of IceAdapterState{}.
struct IceAdapterState {
    IceAdapterPacket packet;
    int quelt = 0;                    // 1: the 65-byte form
    uint8_t mode = kIceModePorts;
    int minFirmware = 0x120;          // the firmware version the adapter must have
    uint8_t answer[kIceAdapterBytes65] = {};
    IceAdapterRamCache ramCache;
    // The About dialog's version query (asked for: g_Ice.link.versionQuery; answered: g_Ice.link.versionQueryDone):
    // the answer.
    int version = 0;
    IceStopCounters stopCounters;
};
extern IceAdapterState g_IceAdapter;
// Forgets every cached byte (the target ran, or its RAM was written).
void IceAdapterClearRamCache();
