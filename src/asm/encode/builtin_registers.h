// The chip family's built-in registers and their bits as keyword rows: a static table that becomes assembler
// symbols (and the debugger's register map) when a connected emulator reports a built-in register model. Which
// rows are enabled follows the chip's register model (its feature flags, port pins and core variant).
#pragma once

#include <cstdint>

#include "asm/base/symbols.h"

// ---- built-in registers ---------------------------------------------------------------------------------------
// The register rows (kind 66, value = data address) each followed by their bit rows (kind 80, value = address |
// bit << 16 | mask << 24), then the closing row (kind 13). Built at start-up; the rows are linked into the keyword
// hash by ChipRegisterBuiltinSymbols, which is why they are not const.
constexpr int kBuiltinRegisterRows = 412;
extern KeywordEntry k_BuiltinRegisters[kBuiltinRegisterRows + 1];
// The enabling flag of each row of k_BuiltinRegisters (same index), or null when the row has none.
extern const int32_t* k_BuiltinRegisterFlags[kBuiltinRegisterRows + 1];
// Fills k_BuiltinRegisters and their flags (at start-up; running it again fills them identically).
void ChipBuildBuiltinRegisters();
// A register row is enabled when it has no flag or its flag is not 0; a bit row when it has no flag or the flag
// has a bit in common with the row's mask (a mask of 0 counting as all ones). Null, or a row outside the table:
// false.
bool ChipBuiltinRowEnabled(const KeywordEntry* row);

// The registered rows by data address: the register row of address & 0x7F, and the bit row of
// (address & 0x7F) + bit * 128. The debugger reads the bit table.
constexpr int kBuiltinAddressCount = 128;
extern KeywordEntry* g_BuiltinRegByAddr[kBuiltinAddressCount];
extern KeywordEntry* g_BuiltinBitByAddr[8 * kBuiltinAddressCount];
// Empties both tables (INC_VER, and before each registration).
void ChipClearBuiltinRegisterTables();

// Adds the enabled built-in registers and bits to the keyword hash and the by-address tables; only while an
// emulator has reported its register model (g_ChipAttributes.iceChipModel not 0). Called by the keyword installer
// outside debugger mode.
void ChipRegisterBuiltinSymbols();

// The emulator's register map in its built-in form (writeMask[256], the value list with room for `capacity`
// entries): every enabled register's writable bits from the table, the LCD and RAM-top entries, the PC and stack
// entries, the registers that an emulator model changes; the chip model's map builder calls it.
void AsmBuiltinRegisterMap(int* writeMask, int* values, int capacity);
