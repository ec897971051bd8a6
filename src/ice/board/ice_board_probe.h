// What the E.V. board shows before its emulator FPGA answers: the board-strap word read off three status lines,
// the FPGA's JTAG identification against the E.V. kinds, the configuration of the emulator FPGA from its file,
// the EPP switch of the block downloads, and the technician's pin tests of the board's logic chips. Every port
// access goes through g_IcePort.io.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct EvKindEntry;

// The pattern of a port where nothing drives the status lines.
constexpr uint32_t kIceFloatingPattern = 0x7F7F7F2A;
enum : int { kIceWiringDataJtag = 0x100, kIceWiringDataConfig = 0x400 };
constexpr int kIceJtagWords = 4;

// What the probe of the board found and its JTAG steps. The connect, the kind's set-up and the Download command use
// it (the UI thread or the session's reset thread), never while a run is under way; the About dialog reads the strap
// word after its connect. Nothing here is locked. A reset is an assignment of IceBoardProbe{}.
struct IceBoardProbe {
    // The board-strap word: bytes 1-3 record which data line reaches status bits 4, 5 and 6.
    uint32_t hwPattern = 0;
    // The wiring word of the kind being probed: bit 8 (kIceWiringDataJtag) JTAG and pin tests on the data port, bit
    // 10 (kIceWiringDataConfig) the FPGA's configuration lines on the data port; otherwise the control port carries
    // the clocks.
    int wiring = 0;
    // The board diagnostics switch: with it set, a failed identification or configuration runs the pin tests.
    // Nothing in the program sets it.
    int diagnostics = 0;
    // JTAG step state: the bits of the next step, the TMS pattern (first bit in bit 0), and the TDI and TDO buffers
    // (bit i of a step in bit i % 32 of word i / 32).
    int jtagCount = 0;
    uint32_t jtagTms = 0;
    uint32_t jtagTdi[kIceJtagWords] = {};
    uint32_t jtagTdo[kIceJtagWords] = {};
};
extern IceBoardProbe g_IceProbe;

// Reads g_IceProbe.hwPattern; returns it when nothing drives the lines, else its bits 8-15. A pattern whose first
// strap line reads high for every data line (bits 8-15 all set) is a stuck line: "HW0 fix high at U4.3 !!!".
uint32_t IceReadHwPattern();

void IceJtagClockTms();
void IceJtagShift();
void IceJtagShiftIr();
void IceJtagShiftDr();
// The index of the first row of the table whose FPGA answers over JTAG, or -1.
int IceJtagIdentify(const EvKindEntry* table);

int IceFpgaProgramPulse();
void IceFpgaClockBit(int bit);
// 1 when the FPGA reports DONE after its file was clocked in (two attempts).
int IceFpgaConfigure(const EvKindEntry& row);
// The most bytes of one bitstream.
constexpr long kIceFpgaMaxBytes = 0x20000;
// Opens a file of the BIT folder for binary reading; a message and null when it is missing or does not open.
// `found`, when given, receives the file's path.
std::FILE* IceOpenBitFile(const char* name, std::string* found = nullptr);

void IceEppSwitchOn();
void IceEppSwitchOff();

// The pin tests: each sets a level and asks the technician to look; No ends the test.
void IceTestHc157();
void IceTestU4();
void IceTestHc373();
void IceTestU5();
