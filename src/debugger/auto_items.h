// The Auto items: the variables that the instructions around the PC touch. The code words of up to three source
// lines from an address are decoded without text (disassembler.h), and each RAM, bit and register operand becomes
// one watch item, listed once.
#pragma once

#include <cstdint>
#include <vector>

#include "debugger/watch_items.h"

struct SymbolRecord;

// The Auto list, in the order the operands were met; no two items share kind and target.
extern std::vector<WatchItem> g_AutoItems;

// Empties the list and collects the items of up to three consecutive source lines starting at the address
// (stopping at an address without a valid line or without code). A RAM operand that no symbol names becomes a
// plain address (kind 0) when the chip classifies it as RAM; on the first line it is listed as kind 3 with its
// TargetAddress otherwise, and skipped on the following lines.
void DbgCollectAutoItems(uint32_t address);
// Sets the scope address (and procedure: null outside every procedure) the scope tests and the local lookups use;
// a change of procedure rebuilds its list of live locals. Then collects the Auto items at the address.
void DbgSetScope(const SymbolRecord* procedure, uint32_t address);

// The scope the debugger looks names up in.
struct DbgScope {
    uint32_t procedure = 0;  // pool offset of the procedure symbol; 0 none
    uint32_t address = 0;    // the scope address (the PC after a stop)
    std::vector<uint32_t> liveLocals;  // pool offsets of the procedure's parameters and locals
};
extern DbgScope g_ScopeProc;

// The item of one operand: a RAM byte (first: the PC's own line) and a bit (address and bit number).
WatchItem DbgAutoItemForRam(uint32_t address, bool firstLine, bool* add);
WatchItem DbgAutoItemForBit(uint32_t address, int bit);
// Appends an item unless one of the same kind word and target is listed.
void DbgAddAutoItem(const WatchItem& item);
