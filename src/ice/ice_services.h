// What the tool chain uses of the emulator link: which emulator is in use, the USB emulator's saved code image,
// and the reader of the rolling-code file that builds write beside a source. The register-model kind that an
// emulator reports is kept with the chip (g_IceChipModel in chip/chip_record.h).
#pragma once

#include <cstdint>
#include <string>

// The kind of emulator in use: -1 none, 0 and 1 the two printer-port emulators, 4 the USB emulator.
extern int g_IceType;
enum : int { kIceNone = -1, kIcePrinterPort0 = 0, kIcePrinterPort1 = 1, kIceUsb = 4 };

// The USB emulator's saved code image: one word per code address. While g_IceUseSavedImage is 1 the emulator's
// code download takes its words from here instead of the words it is handed. A build for a chip that the USB
// emulator runs copies its whole image here and clears the flag.
constexpr uint32_t kIceSavedImageWords = 0x10000;
extern uint16_t g_IceSavedCodeImage[kIceSavedImageWords];
extern int g_IceUseSavedImage;

// The rolling-code definition read last by IceReadRollingCodeIni: the area's address, its length in words as
// the file gives it, and up to eight words of the counter ("Count"), word 0 being its last four digits.
constexpr int kIceRollingCodeWords = 8;
extern int g_IceRollingCodeAddress;
extern int g_IceRollingCodeWordLength;
extern uint16_t g_IceRollingCode[kIceRollingCodeWords];

// Reads section "Rolling Code" of an INI file: "Address" and "Word_Length" as integers (0 when absent) and
// "Count" as text without its blanks, split from its right end into Word_Length words of four hexadecimal digits
// (the last four digits are word 0; a word length above eight keeps the first eight words). A missing file or
// section leaves the word length 0 and every word 0. No message, no result.
void IceReadRollingCodeIni(const std::string& iniPath);

// The number of rolling-code words that the last read kept (the word length bounded to 0..8).
int IceRollingCodeWordCount();
