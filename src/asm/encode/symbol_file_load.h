// Loading a compiled chip symbol file into the assembler: every name becomes an instruction name (kind 19) in
// the string pool, and the tables that the syntax-driven statement assembler and the debugger's disassembler read
// are kept here. The file's format and its validation are the chip's (chip/sym_loader.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chip/sym_loader.h"

// ---- the loaded tables ------------------------------------------------------------------------------------------
// What the loader leaves for the syntax-driven statement assembler and the disassembler. The names are symbols of
// kind 19 in the string pool (value = pool offset of their code run, position = their syntax entry), except the
// I/O register and bit names that no pattern matches: those are in the name table only, since the chip
// description declares the registers and bits themselves.
constexpr uint32_t kNameWithoutSymbol = 0xFFFFFFFFu;
struct ChipSyntaxTables : BolSyntaxTables {
    bool loaded = false;
    std::vector<std::string> names;     // the name table, by name index
    std::vector<uint32_t> nameSymbols;  // pool offset of each name's symbol record, or kNameWithoutSymbol
    uint32_t codeTable = 0;             // pool offset of the code table
    uint32_t codeCount = 0;
    // A new number for every reset and load of the tables: what was learnt from earlier tables no longer holds.
    uint32_t generation = 0;
};
extern ChipSyntaxTables g_ChipSyntax;

// Forgets the loaded symbol file (at each chip selection and build reset, with the string pool it points into).
void ChipResetSyntaxTables();

// Loads a .BOL file into the string pool and the tables above. Returns 1 on success, 0 on failure after a message
// box: "Can't find the symbol file !!!" for a missing file, "The symbol is not the newer version, please update it
// !!!" for another first word, "The symbol file is damaged !!!" for a file that fails validation; a full string
// pool reports its fatal message. On failure the tables are left empty. The caller reports message 66.
int ChipLoadBolFile(const std::string& path);
// The same for the bytes of a .BOL file (the compiler's output, loaded as it is when it could not be written).
int ChipLoadBolBytes(const std::string& bytes);
