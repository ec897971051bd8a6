// The chip's built-in instruction sets as keyword tables: the rows of each set (chip/instruction_set.h) become
// keyword rows registered in k_KeywordTables under the set's index (37 QL33BASE, 38 QL337X, 39 PIC2QL3), and
// installing a family puts its mnemonics into the keyword hash with their encoders, and behind them the built-in
// value symbols, which every family has.
//
// Encoders are reached through slots, as the directive routines are: a row names its slot, the slot holds the
// routine, and installing a family copies the slots into the rows. An empty slot leaves the row without an
// encoder, which the statement routine reports as an instruction it cannot assemble yet.
#pragma once

#include <array>
#include <cstddef>

#include "asm/base/symbols.h"
#include "chip/instruction_set.h"

// ---- encoder slots ---------------------------------------------------------------------------------------------
// The slots; filled at compile time (all empty).
extern std::array<KeywordRoutine, kChipEncoderCount> g_ChipEncoders;
inline KeywordRoutine& ChipEncoderSlot(ChipEncoder id) { return g_ChipEncoders[static_cast<size_t>(id)]; }
// The slot a row of our tables names; None for a row that has none or is not ours.
ChipEncoder ChipEncoderOf(const KeywordEntry* row);
// The chip row behind a keyword row of our tables (its opcodes and forms), or null for any other row.
const ChipInstructionRow* ChipInstructionRowOf(const KeywordEntry* row);
// Copies every slot into its rows (run before the rows are installed into the keyword hash).
void ChipRefreshEncoderRoutines();

// ---- building and installing -------------------------------------------------------------------------------------
// Builds the three keyword tables from the chip's rows and registers their heads (running it again rebuilds them
// identically).
void ChipBuildInstructionTables();
// Runs ChipBuildInstructionTables once.
void ChipInstructionTablesInit();

// In debugger mode the family's rows fill the simulator's opcode map instead of the keyword hash: this is the
// routine that does it (a map reset to invalid entries, then the family's rows and completion). The debugger
// installs it; while it is null a family installed in debugger mode fills no map.
extern void (*g_AsmInstallOpcodeMap)(int familyIndex);

// The symbol `A` of the source, when there is one, becomes the accumulator operand word (kind 29, value 0): the
// completion of the QL337X map asks this of the assembler's tables in debugger mode.
void AsmMarkAccumulatorSymbol();
