// A client of the structured-flow compiler for its tests, written as the code-option rule compiler drives it: a
// rule text is read statement by statement from the assembler's input, its IF / ELSEIF / ELSE / "}" are fed to
// the compiler, and words go into a code buffer of 1024 words at the location counter, which starts at 0.
//
// Statements, one per line:
//   IF <condition> {        ELSEIF <condition> {  and  ELSE {  on the line after a "}"
//   }                       closes the block (the statement after it decides how)
//   <option> = <value>      emits 2, row, value
//   ENDP                    emits 6 and ends the text
//   GOTO <number>           emits the number as an unconditional jump word (as the assembler's jump encoders do)
//   SKIP                    emits 0x0055 as a conditional skip that needs a following word
// A condition is a sequence of primitives <option> == <value> or <option> != <value>, each possibly preceded by
// "(" or "!(", joined by && and ||, with closing ")". A test emits three words: 0 when its jump is taken on
// equality, 1 when on inequality; then the option's row and the value.
//
// Options: A, B, C, D at rows 10, 11, 12, 13; values OFF (0) and ON (1).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "asm/flow/flow_compiler.h"

namespace flowtest {

constexpr uint32_t kRuleWords = 1024;

struct RuleClient {
    uint16_t code[kRuleWords] = {};
    FlowSourceRecord positions[kRuleWords] = {};
    int lineMode = kFlowLineEndSkipped;
    // The emitter also appends a listing record {location, 4, word} for every word while the listing is on.
    bool listWords = false;
    // The emitter leaves the last-emission state alone, as the rule client's emitter was first written.
    bool emitterKeepsState = false;
    std::vector<uint16_t> words;  // what the last compilation left, from location 0 to the location counter
};
extern RuleClient g_RuleClient;

// Compiles the rule text, whose first line is line `firstLine` of source file g_Reader.curFile: opens a routine,
// installs the hooks, parses under a recovery point of its own (a message that abandons a statement abandons the
// whole text), closes the routine. The location counter is restored afterwards. Returns 1 when the parse finished
// and the output is still valid.
int CompileRules(FILE* text, uint32_t firstLine);
// The same for a text that the caller has made the assembler's input already.
int CompileRulesFromInput();

// The hook set the client installs.
FlowCodegenHooks RuleHooks();

}  // namespace flowtest
