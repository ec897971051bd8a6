// Names shared between the modules of a project: PUBLIC lists the names a module gives to the others (the build
// checks after the pass that each one is defined), EXTERN LABEL declares labels that another module defines, and
// LABEL defines the statement's label at the location counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SymbolRecord;

// One PUBLIC name and the position of the statement that listed it.
struct PublicEntry {
    std::string name;
    uint32_t line = 0;
    uint32_t file = 0;
};
// The PUBLIC names of the build, in source order; emptied by the build reset.
extern std::vector<PublicEntry> g_PublicList;
// The entry of that name (case ignored), or null.
const PublicEntry* AsmFindPublic(const std::string& name);

// PUBLIC name [[,] name ...]
void AsmDirPublic();
// EXTERN LABEL name [, name ...], and EXTERN BYTE / WORD / DWORD name [, name ...] (typed_decl.h). EXTERN PROC
// comes with the procedures.
void AsmDirExtern();
// name LABEL
void AsmDirLabel(SymbolRecord* label);
// The label names of LABEL (external 0: the statement's label) and EXTERN LABEL (external 1: the names that follow,
// separated by commas): code labels in a code segment, typed data labels elsewhere.
void AsmDeclareLabelNames(int external, SymbolRecord* label);
