// Selecting the target chip: the CHIP statement (or the build driver, when it links libraries) names a chip; the
// chip model forgets the previous chip, assembles the chip's description <chip>.INC (found in USE_INC2, else in
// SPC_REQ, by a case-insensitive name), whose `.ASSEMBLY` lines fill the chip attributes, clears the program image
// for the new chip's ROM, installs the chip family's instruction set and publishes the chip name to the source.
//
// Failures are assembler messages that stop the assembly: 71 (not a name, no description file, an empty
// USE_INC2 folder for `@SEARCH_ALL_CHIP`, trailing text), 72 (a second CHIP), 284 (CHIP name, XYZ).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "asm/front/chip_select_hooks.h"

struct ChipRecord;
struct SymbolRecord;

// The CHIP directive: the current character follows the word CHIP.
void ChipHandleChipDirective();
// Selects the chip named by the current token. fromBuild 0: from a CHIP statement, whose rest (", PIC") is parsed
// here. fromBuild 1: from the build driver, which has put the chip name, NUL-terminated, at g_NameStart and made
// the current token one that is no name (the opening-bracket character); nothing further is parsed.
void ChipSelect(int fromBuild);
// Finishes a selection (also run by the linker after it copied a library's chip record into g_ChipRecord): the
// code size is bounded by the ROM size, the register model is set up, the family's keywords are installed and
// `@QLT_CPU_NAME` takes the chip name.
void ChipApplySelection();
// Resets the chip attributes and the code-option state to their values before any description line.
void ChipResetAttributes();

// ---- the description ---------------------------------------------------------------------------------------------
// Assembles the chip's description as source (without listing): g_CurrentChip.name becomes the name upper-cased, the
// family index 38, `.ASSEMBLY` lines are accepted from here on, and g_CurrentChip.loadingChipInc is set while it runs.
// Returns 0 (and changes nothing) when there is no description file.
int ChipLoadDescription(const std::string& chipName);
// What follows the assembly of the description (the selection's readRegisterMasks service): the chip's register
// masks completed (ChipCompleteRegisterMasks); a register whose writable bits include a fixed bit is reported as
// ".INC fail at RAM 0x%X", which ends the pass and abandons the statement.
void ChipApplyIncRegisterMasks();
// Finds and assembles the chip's description (USE_INC2, else SPC_REQ) and completes the masks. 1 when found.
int SimLoadIncRegisterMasks(const std::string& chipName);

// The symbol that a successful `@SEARCH_ALL_CHIP` step defines: the index of the next file of the walk.
constexpr const char* kSearchAllChipName = "@SEARCH_ALL_CHIP";
// The text symbol that the build driver defines and the selection fills with the chip name.
constexpr const char* kChipNameSymbol = "@QLT_CPU_NAME";

