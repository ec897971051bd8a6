// Pending references and the registry of fixup kinds. A use of a symbol whose value is not known yet leaves a
// FixupRecord in the symbol's reference chain; when the value becomes known, the record is applied by the apply
// routine registered for its kind. Each of the 137 kinds has three routines: a check run on an evaluated operand,
// a hook run before the operand is evaluated, and the apply routine. A kind without a check or a hook is skipped
// safely by the dispatchers here; a reference whose kind has no apply routine cannot be patched, and applying it
// is an error at the use.
#pragma once

#include <cstdint>

#include "asm/base/asm_globals.h"
#include "chip/sym_loader.h"

constexpr int kFixupKindCount = 137;
constexpr uint32_t kNoListIndex = 0xFFFFF0;  // the listing index of a word emitted while the listing was off

// One pending reference, 16 bytes, fields in this order.
struct FixupRecord {
    int32_t address;    // code address of the (first) word to patch
    uint32_t kindWord;  // bits 0-7 the fixup kind, bits 8-31 the listing-record index of the word
    int32_t line;       // source line of the use (for statement-local records, the value to apply)
    uint16_t file;      // file index of the use
    uint16_t chain;     // chain word half, owned by the reference-chain layout

    int Kind() const { return static_cast<int>(kindWord & 0xFF); }
    uint32_t ListIndex() const { return kindWord >> 8; }
    void SetKindWord(int kind, uint32_t listIndex)
    {
        kindWord = (static_cast<uint32_t>(kind) & 0xFF) | (listIndex << 8);
    }
    // Fill the record for a use at the current location (fixup_records.cpp): the location counter, the current
    // statement's line and file, the current listing index (kNoListIndex while the listing is off), and the
    // kind g_Tok.refMode or the given one.
    void SetHere();
    void SetHereKind(int kind);
};
static_assert(sizeof(FixupRecord) == 16);

// The three routines of a kind.
using FixupCheckFn = void (*)(ExprValue& value);   // converts an evaluated operand into its field value
using FixupHookFn = void (*)(int kind);            // runs before the operand is evaluated
using FixupApplyFn = void (*)(FixupRecord& record);  // adds g_Patch.value into the record's word(s)

// Three parallel tables indexed by kind 0-136, zero-initialised; AsmInitFixupKinds fills them at start-up.
struct FixupKindTables {
    FixupCheckFn check[kFixupKindCount];
    FixupHookFn hook[kFixupKindCount];
    FixupApplyFn apply[kFixupKindCount];
};
extern FixupKindTables k_FixupKinds;

// A registrar: constructing one stores the three routines of a kind. A kind outside 0-136 is ignored.
struct FixupKindReg {
    FixupKindReg(int kind, FixupCheckFn check, FixupHookFn hook, FixupApplyFn apply);
};

// The hook of kinds that need none.
void AsmNoOpHook(int kind);

// ---- dispatch -------------------------------------------------------------------------------------------------
// Each returns false (and does nothing) when the kind is outside the table or has no routine of that sort.
bool AsmCallFixupHook(int kind);
bool AsmCallFixupCheck(int kind, ExprValue& value);
// Calls the apply routine of the record's kind. When the routine writes an error, g_Patch.failed is raised. A kind
// without an apply routine (or outside the table) is message 96 at the record's use; the call returns false.
bool AsmCallFixupApply(FixupRecord& record);

// ---- application entry points ---------------------------------------------------------------------------------
// The caller sets g_Patch.value and g_Patch.kind first. All apply the routine of the record's kind.
void AsmApplyFixup(FixupRecord& record);           // the linker, and statement-local chains released with patching
void AsmApplyFixupForLabel(FixupRecord& record);   // a definition whose kind is a code label or a value
void AsmApplyFixupForValue(FixupRecord& record);   // a definition of any other class
// Register definitions: for kinds 109-129 whose target word carries a word tag, g_Expr.trackRegister is set
// first, which tells the definition that the register is used as a RAM operand.
void AsmApplyFixupTrackWritten(FixupRecord& record);

// ---- attribute suffixes ---------------------------------------------------------------------------------------
// Ended by a row whose letter is 0; the last row always stays such a row.
extern AttributeSuffix k_AttributeSuffixes[kAttributeSuffixRows + 1];
// Empties the table (at each build start).
void AsmResetAttributeSuffixes();
// The fixup kind of a width suffix ($a, $c, $d, $o and a width, letter in either case): 76 + width for a (8-16),
// 105 + width for c (4-16), 114 + width for d (8-16), 67 + width for o (4-16); -1 for anything else.
int AsmWidthSuffixKind(int letter, int width);
