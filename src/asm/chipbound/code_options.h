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
#include <set>
#include <string>

#include "chip/chip_record.h"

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

struct SourceEditBatch;

// What the code-option step asks of the user interface. Each may be left null: without a dialog the choice stays
// as the source and the rules left it (the build goes on as after OK); without an editor the writer changes the
// source file itself.
struct CodeOptionServices {
    // The Code Option dialog: 1 OK, 2 Cancel. `editable` is non-zero when the choice is incomplete or was changed
    // by the rules; otherwise the dialog opens read-only until the user asks to change the options.
    int (*runDialog)(int editable) = nullptr;
    // Applies line edits of the option writer to a source; false on failure (with the reason in `error` when the
    // service has not shown it itself).
    bool (*editSource)(const SourceEditBatch& batch, std::string* error) = nullptr;
};
extern CodeOptionServices g_CodeOptionServices;

// The option bits of a real row's field (the row's value count padded, from bit row mod 64 up).
uint64_t ChipOptionFieldMask(int row);
// The name list of a real row or a virtual option (R + index): the option name, then its value names; null when
// the row is no option.
const OptionNameList* ChipOptionList(int row);
// The current value of a real row's field or of a virtual option.
uint32_t ChipOptionRowValue(int row);
// Sets a real row's field (the value cut to the field) or a virtual option's value.
void ChipStoreOptionRowValue(int row, uint32_t value);

// Bit n of a 64-bit set kept as two 32-bit halves: op 0 sets it, 1 clears it (both return 1), 2 tests it.
int ChipCodeOptionBitOp(uint32_t set[2], unsigned n, int op);
// The field of the option value that starts at bit n: (value >> n) & mask. The setter ORs v << n into the value.
int ChipGetCodeOptionField(unsigned n, int mask);
void ChipSetCodeOptionField(unsigned n, int v);

// One `.Code_Option <option> <value>` item: returns the row, the option count R + virtual index, or -1 when the
// name (or the value) names nothing.
int ChipParseCodeOptionItem();
// Compiles the chip description's rule section into `program`. 1 when the section exists and compiled without
// an error; a description without the section gives 0, with the message box that names the missing section when
// `sayWhenMissing` is set.
int ChipCompileOptionRules(OptionRuleProgram* program, bool sayWhenMissing = false);
// The chips (upper-case names) whose missing rule section has been named in this run of the program: a build
// that could show the Code Option dialog names it once per chip, not at every build.
extern std::set<std::string> g_OptionRulesMissingNamed;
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
