// The chip's code options: the `.Code_Option` items of the source, the option rules of the chip description
// (compiled into a small program of 16-bit words and interpreted), and the post-assembly step that turns the
// option bits into the final 16-bit option word by masks, bit swaps and a byte swap.
//
// Rule program words: 0 row value target (continue at target when the row's value equals value), 1 row value
// target (when it differs), 2 row value (force the row to value), 3 row value (the same, hidden from the user),
// 4 list row (the row shows the names of auxiliary list `list`), 5 list (the help texts of the row of the word 4
// just before), 6 the end, 7 and above a jump to that location.
#pragma once

#include <cstdint>

// Rule program words.
enum : uint16_t {
    kRuleIfEqual = 0,
    kRuleIfNotEqual = 1,
    kRuleForce = 2,
    kRuleHide = 3,
    kRuleDisplay = 4,
    kRuleHelp = 5,
    kRuleEnd = 6,
};
constexpr uint32_t kOptionRuleWords = 1024;

// The compiled rule program and the source position of each of its words; it lives only while the option step
// runs (a null program: the chip has no rules).
struct OptionRuleProgram {
    uint16_t code[kOptionRuleWords] = {};
    struct Position {
        uint32_t line;
        uint32_t file;
    } positions[kOptionRuleWords] = {};
};
extern OptionRuleProgram* g_OptionRuleProgram;

// What the code-option step asks of the user interface. Each may be left null: the dialog then answers OK with
// the choice unchanged, and the source is not rewritten.
struct CodeOptionServices {
    // The Code Option dialog: 1 OK, 2 Cancel. `need` is non-zero when the choice is incomplete or was changed.
    int (*runDialog)(int need) = nullptr;
    // Writes the chosen items back into the source; 1 when the source was changed.
    int (*writeBlock)(uint64_t open, uint64_t changed) = nullptr;
};
extern CodeOptionServices g_CodeOptionServices;

// Bit n of a 64-bit set kept as two 32-bit halves: op 0 sets it, 1 clears it (both return 1), 2 tests it.
int ChipCodeOptionBitOp(uint32_t set[2], unsigned n, int op);
// The field of the option value that starts at bit n: (value >> n) & mask. The setter ORs v << n into the value.
int ChipGetCodeOptionField(unsigned n, int mask);
void ChipSetCodeOptionField(unsigned n, int v);

// One `.Code_Option <option> <value>` item: returns the row, the option count R + virtual index, or -1 when the
// name (or the value) names nothing.
int ChipParseCodeOptionItem();
// Compiles the chip description's rule section into `program`. 1 when the section exists and compiled without
// an error; a description without the section gives 0 without a message.
int ChipCompileOptionRules(OptionRuleProgram* program);
// Runs the compiled rules (nothing without a program).
void ChipRunOptionRules();
// True when the rules changed a bit the source set, an open bit is neither forced nor hidden, or a virtual option
// is neither set by the source nor forced nor hidden.
int ChipOptionsNeedDialog(uint64_t saved, uint64_t open);
// The post-assembly step: rules, dialog, and the final word g_CodeOptionWord.
void ChipComputeOptionWord();
// The final 16-bit word of an option value under the chip's masks and swap table.
uint16_t ChipShapeOptionWord(uint64_t value);
// The option bits of the rows the chip defines (real rows only), in the 64-bit value.
uint64_t ChipDefinedOptionBits();
// The value index that a value word names in an option's name list (the name first): "#k" or a value name;
// -1 when it names none.
int ChipOptionValueIndex(int row, const char* word);
// The row of an option name: a real row, R + virtual index, or -1.
int ChipFindOptionRow(const char* name);
