// The older printer-port emulator (type 1): an EPROM-emulation RAM behind two address counters, and an E.V. chip
// that is halted and inspected by feeding it instruction words one at a time (spooling). It has no command decoder:
// the host drives it with control-register codes 0 to 15, puts code bytes on the data register through the bit
// mapping of IceLptWriteDataMapped, and reads its handshakes from status bits 3, 5, 6 and 7 (raw). Every wait is
// bounded by a count of status reads, not by time. This file holds the port-level steps; ice_t1_ram.h the target
// memory.
#pragma once

#include <cstdint>
#include <initializer_list>

// Status reads of one wait.
inline constexpr int kIceT1WaitReads = 65535;

// Spool instruction words: the chip's own instructions fed to the halted chip.
enum : uint16_t {
    kT1LoadDirect = 0x2E00,   // + a: A <- RAM[a], a < 256
    kT1LoadBanked = 0x1E00,   // + (a & 0xFF): A <- RAM[a] in the selected bank
    kT1StoreDirect = 0x2F00,  // + a
    kT1StoreBanked = 0x1F00,  // + (a & 0xFF)
    kT1LoadValue = 0x2D00,    // + v: A <- v
    kT1SelectBank = 0x3700,   // + b: select RAM bank b (and set the bank register)
    kT1SetFlags = 0x3600,     // + v: the flag register <- v
    kT1StorePcl = 0x2FCE,     // A -> the PC's low cell, where the host reads results
    kT1StorePch = 0x2FCF,
    kT1LoadFlags = 0x2E86,
    kT1LoadBank = 0x2E87,
    kT1StoreFlags = 0x2F86,
};
// The chip's flag and bank registers and the PC's cells are those of the E.V. chip (kIceRegPflag, kIceRegRbank,
// kIceRegPcl, kIceRegPch in ice_t0_ram.h).

// The type-1 layer's state. The connect and the session's reset (the UI thread or the reset thread) and the run
// commands (the debugger's run thread) use it in turn, never at once; nothing here is locked. A reset is an
// assignment of IceT1State{}.
struct IceT1State {
    int flagsCache = 0;      // the flag register (0x86) as read at the last halt or after its last write
    int bankCache = 0;       // the bank register (0x87) likewise
    int bankSelected = 0;    // the RAM bank last selected by a spooled bank instruction
    int addressCounter = 0;  // the board's address counters' position for a code-word write
    // The selected chip's core type value; 9, 10 and 11 keep the chip's own register masks (0 until a chip sets it).
    int chipCoreType = 0;
};
extern IceT1State g_IceT1;

// The port steps: a control code, a data byte, a byte through the bit mapping, a status read.
void IceT1Control(int code);
void IceT1Data(int value);
void IceT1Mapped(int value);
int IceT1Status();
// Reads the status until (status & mask) == value, at most `reads` times: true when it did.
bool IceT1WaitStatus(int mask, int value, int reads = kIceT1WaitReads);

// The handshake on data 11, 10, 9 and 8: status & 0xF0 must read 0xA0, 0x50, 0x00 and 0x10.
int IceT1Handshake();
// Sets the port base and runs the handshake: the type-1 detection of the connect's port search.
int IceT1OpenPort(int port);

// Steps the cleared address counters to an address: the low counter by its low twelve bits (control 1 -> 3), the
// high counter by the next twelve (11 -> 3).
void IceT1StepCounters(uint32_t address);
// One word of the emulation RAM: both counters cleared, stepped to the address (low counter: the address's low
// twelve bits, high counter: the next twelve), and the word's two bytes latched.
void IceT1WriteCodeWord(uint32_t address, uint16_t word);
// An instruction word into the chip's instruction latch.
void IceT1WriteInstr(uint16_t word);
// Feeds one instruction to the halted chip and lets it fetch it; 0 after a reported time-out.
int IceT1Spool(uint16_t word);
// Spools the words in order: false at the first that fails.
bool IceT1SpoolAll(std::initializer_list<uint16_t> words);
// Waits until the chip has finished the spooled instruction: 1 when it did within the read counts.
int IceT1WaitSpoolDone();
// The byte on the status lines: data 0 gives its low half in bits 4-7, data 1 its high half.
int IceT1ReadByte();
// A spooled result: IceT1ReadByte, one lower on the core that answers one higher (core 0).
int IceT1ReadResult();
