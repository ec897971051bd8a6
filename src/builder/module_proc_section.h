// The procedure section of a module file (record type 11): every procedure of the module in number order with its
// block, its value or pending references, its parameters, and for a procedure defined in the module its local
// variables and labels; then the records of its callers.
//
// The reader gives every procedure of the module its number in the link: a procedure another module declared or
// defined already is joined with it (an EXTERN PROC meets its definition: the definition gives the address, the
// references of both wait on or are patched with it, the parameters of the two are compared), any other one is
// a new procedure. The callers' numbers are translated to the link's numbering at the end of the section.
#pragma once

#include <cstdint>

class ObjReader;
class ObjWriter;

// Writes the record 11 when the module has procedures.
void LinkWriteProcSection(ObjWriter& out);
// Reads `count` procedure entries; false when the section fails (an entry cut off, of a kind the section does not
// take, a type code or caller number the module does not hold).
bool LinkReadProcSection(ObjReader& in, uint32_t count);
