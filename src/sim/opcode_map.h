// The simulator's opcode map: which handler runs each opcode byte. A chip's instruction set (chip/instruction_set.h)
// fills it from its rows, each row's opcodes bound to the handler of the native instruction they encode, and then
// the family's completion runs (the head hooks ChipFillBaseOpcodeMap, ChipFillVariantOpcodeMap and
// ChipFillPicOpcodeMap, which also install the simulator's chip hooks).
#pragma once

#include <cstdint>

#include "chip/instruction_set.h"
#include "sim/sim_exec.h"

// The handler of the native instruction whose opcode byte is (opcode >> 8) & 0xFF; null for a byte that encodes
// no instruction.
SimOpcodeHandler SimHandlerOfOpcode(uint32_t opcode);
// The handler of a row with install type 1 (the native handler of its opcode), or null for any other row.
SimOpcodeHandler SimRowHandler(const ChipInstructionRow* row);

// Puts the rows of a set into the opcode map by their install types; an opcode whose entry would lie outside the
// map, or whose byte encodes no instruction, changes nothing.
void SimInstallOpcodeRows(const ChipInstructionRow* rows, size_t count);
// The map set-up for instruction set `index`: its rows, then its completion; while a debug session is open the
// parent sets follow the same way. Anything but 37, 38 or 39 installs nothing.
void SimInstallOpcodeMap(int index);
// The map rebuilt for a family: every entry invalid, then SimInstallOpcodeMap. The assembler's keyword installer
// runs this in debugger mode (g_AsmInstallOpcodeMap).
void SimInstallFamilyOpcodeMap(int index);

// The completions of the three families (and their common tail).
void ChipFillBaseOpcodeMap();
void ChipFillVariantOpcodeMap();
void ChipFillPicOpcodeMap();
void ChipFillCommonOpcodeMap();
