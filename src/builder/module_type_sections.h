// The declaration-language sections of a module file: its user types (record type 16) and its typed global
// variables (12).
//
// Every module numbers its user types from 8 in the order it declared them, so the reader gives each type of a
// module the code it has in the link: a type whose name the link knows already (a STRUCT or UNION of the same
// kind) is the same type, any other one gets the next free code. Every type code the module file holds (the
// definition blocks' own codes, their members' and bases' types, the typed globals' types) is rewritten through
// that map. Two modules that define one name with different bodies conflict (224 with "STRUCT").
//
// A typed global joins what other modules declared of its name: a typed global of the same type, or a RAM
// variable of the same byte size (element size times array count). A module-private one (of a library module
// build) never joins anything. Conflicts are 224 (with "extern" or "public") and 225 (with the type's name).
#pragma once

#include <cstdint>

class ObjReader;
class ObjWriter;
struct SymbolRecord;

// Writes the records 16 (whenever there is a user type) and 12 (the typed globals kept: used, or defined public;
// the others are bypassed with a message).
void LinkWriteTypeSections(ObjWriter& out);
// The readers of the records 16 and 12: `count` entries each; false when the section fails (an entry cut off, a
// definition block that does not hold together, a type code the module does not declare). A section of types is
// checked whole before anything of it enters the tables.
bool LinkReadTypeSection(ObjReader& in, uint32_t count);
bool LinkReadGlobalSection(ObjReader& in, uint32_t count);
// Takes a typed global out of the typed-data list (a RAM variable of another module defined it).
void LinkRemoveExternEntry(SymbolRecord* symbol);
