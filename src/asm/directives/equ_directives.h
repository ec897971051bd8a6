// EQU and the register declarations of a chip description.
//
// EQU gives a label the value of an operand (a number, a register, a bit M.b, another label) and keeps the
// by-address name tables that the listing, the disassembler and the debugger read. While a chip description is
// assembled (and no emulator reported a register model of its own) EQU also declares the chip's system registers
// and their bits; EQU_R, EQU_W and EQU_RMW declare them with their access, and .W_LIMIT gives the bits that every
// write to the register declared last must keep at 0 and at 1. The register tables they fill are the chip model's.
#pragma once

#include <cstdint>

struct SymbolRecord;

// Access classes of the declaration directives (the RegisterKind flags they set).
enum : int { kEquAccessRead = 4, kEquAccessWrite = 8, kEquAccessReadModifyWrite = 32 };

// The first bit symbol defined for each (address < 0x100, bit): index address + bit * 256.
constexpr int kBitNameByAddressCount = 256 * 8;
extern SymbolRecord* g_BitNameByAddress[kBitNameByAddressCount];
// The declaration directives' state of a build: chains and positions that point into the symbol pool, which the
// build reset rewinds. The build reset assigns EquState{}.
struct EquState {
    // Heads (pool offsets, 0 = empty) of the chain of the register and bit symbols that the chip description
    // declared, and of the chain of user symbols that rename a system register (kind 35) or a system bit (kind 38).
    // The chains run through the symbols' list links.
    uint32_t chipRegisterSymbols = 0;
    uint32_t userRegisterAliases = 0;
    // The register-table index of the register that the description's last register declaration named; -1 none.
    int currentChipRegister = -1;
    // The register symbol that the bit declarations that follow it are linked behind (0 = none): the last register
    // declared, as long as it was a system register.
    uint32_t openGroup = 0;
};
extern EquState g_Equ;

// The handlers (the statement's label symbol; never null from the statement routine).
void AsmDirEqu(SymbolRecord* label);
void AsmDirEquAccess(SymbolRecord* label, int access);
void AsmDirEquR(SymbolRecord* label);
void AsmDirEquW(SymbolRecord* label);
void AsmDirEquRmw(SymbolRecord* label);
void AsmDirWLimit();

// Empties the by-address bit-name table (it points into the symbol pool, which the build reset rewinds). The table
// is cleared only when a name was noted since the last clearing, so that a build without bit names leaves its
// 16 KB untouched.
void AsmClearBitNames();
