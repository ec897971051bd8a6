// The assembler's side of the chip's register model: the set-up that a chip selection (or the linker) runs, with
// the post-assembly routine it chooses, the checks of register-bit operands and declarations against the
// register tables, and the jump-table rule of the chip syntax.
#pragma once

#include <cstdint>

#include "asm/base/asm_globals.h"

struct ChipRecord;

// ---- services of later parts ----------------------------------------------------------------------------------
// The post-assembly routines the set-up chooses between. Each may be left null: the build then runs none.
struct ChipRegisterModelHooks {
    void (*postAssemblyPass)() = nullptr;   // the chip's checks and ROM finishing after a single-source build
    void (*computeOptionWord)() = nullptr;  // the code-option step (all the first module of a project build runs)
};
extern ChipRegisterModelHooks g_RegisterModelHooks;

// ---- interfaces -----------------------------------------------------------------------------------------------
// The register model of the chip in the record's attributes: the post-assembly routine, a new chip's jump-table
// state, and the chip's masks (ChipSetupRegisterMasks). Called by the chip selection and by the linker.
void ChipSetupRegisterModel(ChipRecord* rec);
// For a system-register bit (v's value = address | bit << 16): the register must exist (else 46) and the bit be
// readable or writable (else 48); both abandon the statement.
void ChipCheckRegisterBitOperand(const ExprValue* v);
// The same check for a register address and a bit number (the definition values' hook).
void ChipCheckRegisterBit(uint32_t address, uint32_t bit);
// A register-bit declaration of the chip description: the register gets flag 2 and the bit joins its read and
// write masks. A bit of a read-only or write-only register stops the assembly with 288.
void ChipDeclareRegisterBitAccess(const ExprValue* v);
// An ADD to PCL starts a jump table: its first entry is the next word.
void ChipStartJumpTable();
// The JMP rule of a jump table that an ADD to PCL started: the entry at the expected address advances the table
// (242 when it crosses a 256-word boundary after the first entry); a JMP anywhere else ends the table.
void ChipCheckJumpTableEntry();
