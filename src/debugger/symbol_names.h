// Addresses back to names, and the scope tests of the assembler's lookups in debugger mode: the procedure holding a
// code address, whether a procedure-scoped symbol is in scope at the debugger's lookup address or position, and
// the iterators over the data and register symbols that the variable lists re-resolve their rows with.
#pragma once

#include <cstdint>
#include <string>

struct SymbolRecord;

// The name of the first procedure of the procedure table (not an unused extern one, kind 49) whose start is at most
// the address and whose end at least it; "$ %06X" of the address outside every procedure.
std::string DbgProcNameAt(uint32_t address);
// The procedure symbol holding a code address, or null.
SymbolRecord* DbgProcAt(uint32_t address);

// The lookup position of the scope tests: the file index and line (1-based) of a data tip's word.
struct DbgLookupPosition {
    int file = -1;
    int line = 0;
};
extern DbgLookupPosition g_LookupPosition;
// 1 when the procedure of a procedure-scoped symbol (its number in the symbol's scope field) has start <= the
// lookup address (g_SymbolLookup.address) <= end.
int DbgProcContainsAddress(const SymbolRecord* symbol);
// 1 when both ends of the symbol's procedure are defined and the lookup position lies in the file of both ends'
// source records, between the start's line and the end's line (both included).
int DbgProcContainsLine(const SymbolRecord* symbol);
// Installs both tests into the assembler's lookup context.
void DbgInstallScopeTests();

// Iterators: *cursor starts at 0; each call returns the next name (null at the end, which also resets the cursor).
// Data symbols: the data labels (kinds 68, 70, 98, 99) and typed variables (88-91, 97) of the build, bucket by
// bucket. Register symbols: system registers and their user names (kinds 30, 34, 36).
const char* DbgNextDataSymbolName(uint64_t* cursor);
const char* DbgNextRegisterSymbolName(uint64_t* cursor);
