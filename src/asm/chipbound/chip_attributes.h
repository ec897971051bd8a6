// The chip description's attribute lines: `.ASSEMBLY <key> <value>` turns each line into chip attributes (sizes,
// program type, chip id, trim values, LCD and USB geometry, test files, rule flags, the instruction-set file, and
// the definition of every code option), and `.Help` attaches help texts to the option just defined.
//
// Every failure stops the assembly: 285 for an unknown key or a malformed option line, 286 for MASK_TEST_CODE,
// 288 for size and order errors, 66 for INSTRUMENT and BIT_FILE, 67 for a file name followed by more text, 85 for
// a missing comma in UNBLANK_SPACE. What earlier lines set stays.
#pragma once

#include <cstdint>

// The `.ASSEMBLY` directive. The current character is the one after the word `.ASSEMBLY`; on return the token is
// the end of the line (or whatever follows the value, which the statement routine then refuses).
void ChipHandleAssemblyDirective();
// The value list of `UNBLANK_SPACE`: up to four {start, length} pairs.
void ChipParseUnblankRanges();
// The `.Help { <value name> : "<text>" ... }` statement for the option defined last
// (g_CodeOptions.tables.currentOption). The help list of a real or virtual option holds, at each value's position,
// that value's text (empty when none).
void ChipParseOptionHelp();

// The option-rule compiler installs this while it compiles its section: a `.Help` that follows a display list
// (the current option is R + 16 + list) emits word 5 and the list through it, so that the help applies when the
// display list does. Null outside that compilation; a `.Help` for a display list is then out of place (252).
using OptionRuleEmitFn = void (*)(uint16_t word);
extern OptionRuleEmitFn g_OptionRuleEmitWord;
