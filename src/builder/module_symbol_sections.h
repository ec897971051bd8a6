// The register and RAM symbol sections of a module file: the chip register symbols the module used (record type
// 14), its register and bit aliases (15) and its RAM and bit variables (13). The writer keeps the symbols each
// section's filter lets through (an unused alias or variable is bypassed with a message); the reader merges every
// entry into the symbol table: a name another module declared already is checked against that declaration, and
// conflicts are reported by number (224 LIB_Symbol, 225 LIB_Symbol2) with the section's kind word.
#pragma once

#include <cstdint>

class ObjReader;
class ObjWriter;
struct SymbolRecord;

// Writes the records 14, 15 and 13, in that order; a section with nothing kept is not written.
void LinkWriteRegisterSections(ObjWriter& out);
// Writes every symbol section in the order 16, 12, 14, 15, 13, then the procedures (11).
void LinkWriteSymbolSections(ObjWriter& out);
// The readers of the records 13, 14 and 15: `count` entries each; false when the section fails (an entry cut off
// or of a kind the section does not take).
bool LinkReadDataSection(ObjReader& in, uint32_t count);
bool LinkReadChipRegisterSection(ObjReader& in, uint32_t count);
bool LinkReadAliasSection(ObjReader& in, uint32_t count);

// The name of a data type code: "BIT", "unsigned", "char", "BYTE", "short", "WORD", "int", "DWORD" for 0 to 7,
// "STRUCT" above.
const char* LinkGetDataTypeName(uint32_t typeCode);
// The byte size of a typed global variable that a RAM variable of another module can define: the element size of
// its type code (char, BYTE, short, WORD, int, DWORD) times its array count (1 when the count is 0); 0 for any
// other type, which no RAM variable defines.
uint32_t LinkTypedByteSize(uint32_t typeLink);
// True when the size field of the defining symbol (the top 16 bits of its value) is the byte size of the declared
// typed global's type (a type without one never matches); the declared symbol then leaves the typed-data list.
bool LinkResolveExternIfSizeMatches(SymbolRecord* declared, const SymbolRecord* defining);

// Installs the writer and the readers (these and module_type_sections.h's) in the module file's section slots, and
// the extern size check of the source pass.
void LinkInstallSymbolSections();
