// What the symbol-section files share (module_symbol_sections.cpp, module_type_sections.cpp).
#pragma once

#include <cstdint>
#include <vector>

struct SymbolRecord;

namespace modsec {

// The symbols of a list, oldest first (the lists are built newest first).
std::vector<SymbolRecord*> OldestFirst(uint32_t head);
// Links the symbol at the head of a list.
void LinkInto(uint32_t& list, SymbolRecord* s);
// Adds the module symbol's used flag to the table's symbol.
void AddUsed(SymbolRecord* s, const SymbolRecord* m);

}  // namespace modsec
