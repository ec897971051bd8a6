// Data definitions: DW, DC and DD put words into the program image, DB pairs bytes into words, DR gives RAM its
// initial values and DS reserves room in any segment. Each takes the statement's label, or none.
#pragma once

#include <cstdint>

struct SymbolRecord;

void AsmDirDw(SymbolRecord* label);
void AsmDirDc(SymbolRecord* label);
void AsmDirDd(SymbolRecord* label);
void AsmDirDb(SymbolRecord* label);
void AsmDirDr(SymbolRecord* label);
void AsmDirDs(SymbolRecord* label);

// The list of DW, DC and DD: elements of `bytes` bytes (2 or 4), strings packed into them first character lowest,
// expressions evaluated under operand kind `kind` and given to `emit`.
void AsmDefineDataList(SymbolRecord* label, void (*emit)(uint32_t), int bytes, int kind);
// A 32-bit element as two data words, low half first.
void AsmEmitDataDword(uint32_t value);
// Stores one byte of RAM's initial contents at the location counter and advances it (`reserve`: the byte is
// only reserved). In .DATA a location outside the segment's RAM is message 53.
void AsmStoreRamByte(uint32_t value, bool reserve = false);
