// The services that a chip selection calls in other parts of the assembler and above it; they install their own.
#pragma once

#include <string>

struct ChipRecord;
struct SymbolRecord;

// Services of parts of the chip model and the assembler that are built later. Each may be left null; the step
// it serves is then skipped.
struct ChipSelectHooks {
    // After the description was assembled: derives the register masks from the registers it declared.
    void (*readRegisterMasks)() = nullptr;
    // The register model of the selected chip (address masks, built-in registers, post-assembly routine).
    void (*setupRegisterModel)(ChipRecord& record) = nullptr;
    // Installs the keyword tables of a chip family and its parents.
    void (*installChipKeywords)(int familyIndex) = nullptr;
    // Gives a text symbol (kind 22) its text.
    void (*defineTextMacro)(SymbolRecord* symbol, const char* text) = nullptr;
    // Marks the LCD editor's model not loaded when it was made for another target and another chip.
    void (*checkLcdModel)(const std::string& targetFileName, const std::string& chipName) = nullptr;
    // The green-mode entry list: cleared at every selection outside a project build, and in a project build when
    // the build asked for a fresh list.
    void (*resetGreenEntries)() = nullptr;
};
extern ChipSelectHooks g_ChipSelectHooks;
