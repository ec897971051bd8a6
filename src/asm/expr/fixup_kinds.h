// The fixup kinds: the 137 ways of placing a value into code words.
//
// Every instruction operand and data item is evaluated under a kind. Before the evaluation the kind's hook decides
// whether a symbol that is not defined yet may stand in the operand (it then records a reference of this kind);
// after it, the kind's check turns the value into the field value and tests its range. When the symbol is defined
// later (or the linker places its module), the kind's apply routine adds the value into the field of the word(s)
// already emitted, with the same range rules. The kind numbers are stored in module files, so they never change.
//
// Notation used below: w0..w3 are the code words at the record's address and the following ones; v is the value;
// "the sign range of n bits" accepts v < 2^n and the negative values down to -2^(n-1) (read as unsigned, v at or
// above 2^32 - 2^(n-1)), which are then masked to n bits.
#pragma once

#include <cstdint>
#include <vector>

#include "asm/base/fixup_registry.h"

// Registers the check, hook and apply routine of every kind. It runs at start-up and again at each build reset,
// so a routine that was replaced in between is put back.
void AsmInitFixupKinds();

// ---- hooks ------------------------------------------------------------------------------------------------------
// The hook of the kinds whose field cannot be patched later: a symbol that is not defined yet is an error.
void AsmFixupHookNoPending(int kind);

// ---- range helpers ----------------------------------------------------------------------------------------------
// The sign range of n bits (1-31): v < 2^n, or v >= 2^32 - 2^(n-1).
bool AsmInSignRange(uint32_t v, int n);
// v read as a signed 32-bit number lies in -2^(n-1) .. 2^(n-1) - 1.
bool AsmInSignedRange(uint32_t v, int n);

// ---- the kinds' state of a build ----------------------------------------------------------------------------------
// The build reset assigns FixupKindState{}.
struct FixupKindState {
    // Attribute conversions (kinds 38-45 and 62): the value that kinds 38-45 remembered before they replaced
    // g_Patch.value, and kind 62 puts back.
    int32_t patchValueSaved = 0;
    // Chip-syntax fields (kinds 46-61): the values these fields set aside for the chip's encode hook. A record's
    // line field holds the value; the records of one statement are released before the next one, and at the end
    // of the assembly.
    std::vector<FixupRecord> statementLocalRefs;
};
extern FixupKindState g_FixupKindState;
// Releases the statement-local records. With patch set each record is first applied (AsmApplyFixup) with
// g_Patch.kind 19, which makes the record take its value from its line field and the current statement's
// position; without it they are dropped unapplied.
void AsmReleasePendingReferences(int patch);

// A chip-specific encoder plugs in here; both may stay null (this system has none).
struct AsmChipFieldHooks {
    // Asked first with a field's variant (0-15) and its non-zero value; true when it has dealt with the value.
    bool (*operand)(int variant, uint32_t value) = nullptr;
    // Completes the instruction at `address` for the variant: returns how many words it wrote (1-5; 0 stands for
    // 5) or a message id of 6 or more, which is reported at the record.
    int (*encode)(int variant, uint32_t address) = nullptr;
};
extern AsmChipFieldHooks g_ChipFieldHooks;

// ---- multi-word fields of 10-bit and 12-bit code words (kinds 6-18) ----------------------------------------------
// One group of field bits: `count` bits of word `word` from bit `wordBit` hold the field bits from `fieldBit`.
struct FixupBitGroup {
    uint8_t word;
    uint8_t wordBit;
    uint8_t count;
    uint8_t fieldBit;
};
struct MultiWordField {
    uint8_t wordWidth;  // 10 or 12: the bits above it become 0 when the word is written
    uint8_t groupCount;
    FixupBitGroup groups[4];
    uint32_t limit;     // field + v must stay below it
    int message;        // reported when it does not
};
// Indexed by kind - 6.
extern const MultiWordField k_MultiWordFields[13];
