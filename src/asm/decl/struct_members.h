// The member-list parser of STRUCT and UNION definitions: an optional base list, then the braced member lines,
// laid out as the definition block of user_types.h (a TypeDef followed by its members, nested definitions inline).
#pragma once

#include <cstdint>
#include <vector>

// Reads the body of a definition from the current character (a ':' base list or the '{'), in the multi-line mode
// that AsmDeclareInScope sets, up to and past the closing '}'. The block (TypeDef first) is built in *block.
// Messages after which the body goes on are reported here; one that abandons the statement leaves through the
// recovery point of AsmDeclareInScope. False when the body could not be read (the type stays incomplete).
bool AsmParseStructBody(bool isUnion, const char* name, uint16_t typeCode, std::vector<uint8_t>* block);
// After a body was abandoned: how many of its braces (its own and nested ones) were opened and not closed.
int AsmStructBodyOpenBraces();
