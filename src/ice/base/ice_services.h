// What the tool chain uses of the emulator link: which emulator is in use, the USB emulator's saved code image,
// and the reader of the rolling-code file that builds write beside a source. The register-model kind that an
// emulator reports is kept with the chip (g_ChipAttributes.iceChipModel in chip/chip_record.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/run_state.h"

enum : int { kIceNone = -1, kIcePrinterPort0 = 0, kIcePrinterPort1 = 1, kIceUsb = 4 };
constexpr uint32_t kIceSavedImageWords = 0x10000;
constexpr int kIceRollingCodeWords = 8;

// The emulator link's state that the tool chain reads and the builds fill. A reset is an assignment of IceState{}.
struct IceState {
    // The kind of emulator in use: -1 none, 0 and 1 the two printer-port emulators, 4 the USB emulator.
    int type = kIceNone;
    // The USB emulator's saved code image: one word per code address. While useSavedImage is 1 the emulator's code
    // download takes its words from here instead of the words it is handed. A build for a chip that the USB
    // emulator runs copies its whole image here and clears the flag.
    uint16_t savedCodeImage[kIceSavedImageWords] = {};
    int useSavedImage = 0;
    // The rolling-code definition read last by IceReadRollingCodeIni: the area's address, its length in words as
    // the file gives it, and up to eight words of the counter ("Count"), word 0 being its last four digits.
    int rollingCodeAddress = 0;
    int rollingCodeWordLength = 0;
    uint16_t rollingCode[kIceRollingCodeWords] = {};
};
extern IceState g_Ice;

// Reads section "Rolling Code" of an INI file: "Address" and "Word_Length" as integers (0 when absent) and
// "Count" (at most 79 characters) as text without its blanks; word k is the (up to) four hexadecimal digits at index
// (Word_Length - k) x 4 - 4 of that text, 0 when that lies beyond it (with exactly four digits per word the last four
// are word 0); at most eight words are kept. A missing file or section leaves the word length 0 and every word 0. No
// message, no result.
void IceReadRollingCodeIni(const std::string& iniPath);

// The number of rolling-code words that the last read kept (the word length bounded to 0..8).
int IceRollingCodeWordCount();

// The bit-serial register link is in ice/connect/ice_comm_link.h.

// ---- the emulator's run to a source line ---------------------------------------------------------------------------
// With an emulator attached: runs it until its PC reaches an address that has a source position, or a stop is
// requested. The simulator's statement finish calls it instead of its own steps. The emulator's run is the installed
// routine; without one (no emulator link in this build) nothing runs and the PC stays where it is.
extern void (*g_IceRunToSourceLine)();
void IceT0RunToSourceLine();
