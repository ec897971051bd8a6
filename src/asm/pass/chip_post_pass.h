// The chip's pass after a successful assembly: the checks of the words the chip reserves (test area, reset
// vector, green-mode wakeup code), the code-option step, the maker's test code or the fill of the free ROM, the
// option words, chip-name and check words at the top of ROM, and the EPROM and security checksums in the Build
// pane. For the build that makes the emulator image it places instead a start-up routine that programs the
// emulator's register write masks before the user's reset code runs.
//
// Each failed check reports its message at the source line of the offending word (without a line when the word's
// record has none) and stops the assembly; the pass ends at the first failure, so no checksum follows one.
#pragma once

#include <cstdint>

// The whole pass (the chip's post-assembly routine of a single-source build).
void ChipPostAssemblyPass();
// Snapshots the used-size marks, then the reserved-word checks. 1 when they pass (the build driver also calls it
// after linking).
int ChipCheckReservedAreas();
// The fill of the free ROM (when a fill word is set), then the option words.
void ChipFinishRomImage();
// The option words at the top of ROM in the chip's layout and program type's byte order.
void ChipStoreOptionWords();
// One of the words 0-3 must jump to word 8 or above (unless the chip frees words 4-7). 1 when it does.
int ChipCheckResetJump();
// "Security Check Sum is %04X." or "Unknown OTP Type." for a chip with an OTP body whose security option is on.
void ChipReportSecurityChecksum();

// The statement loop notes every `B0BSET 0CAh.4` (a green-mode entry) at `address` while a green rule applies.
void ChipNoteGreenEntry(uint32_t address);
// Empties the green-mode entry list (at every chip selection outside a project build).
void ChipResetGreenEntries();

// ---- pieces shared with the tests ---------------------------------------------------------------------------------
// The word that a green-mode entry is.
constexpr uint16_t kGreenEntryWord = 0x6CCA;
// The two bytes of every word in [from, to) summed.
uint32_t ChipByteSum(uint32_t from, uint32_t to);
// The chip-name word k (2, 4, 6 or 8) of the test-code merge: the characters of the name at k and k + 1, the
// first in the low byte, blanks past the end.
uint16_t ChipNameWord(const char* name, int k);
// The transform of a byte of the security sum of program type 1.
uint8_t ChipSecurityByte(uint8_t b);
