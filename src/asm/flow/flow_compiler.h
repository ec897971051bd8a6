// The structured-flow compiler: turns IF / ELSEIF / ELSE / end-of-block constructs with logic conditions into
// straight-line code of test words and jump words, in one pass. A forward jump is emitted as a placeholder word
// and kept in a jump list until its target is known; then the placeholder is patched in the client's code buffer
// (and in its listing record).
//
// The compiler knows nothing about the words themselves. A client installs a hook set (AsmSetFlowCodegenHooks)
// that parses the primitive conditions, emits words, maps a target location to the word a jump holds, and names
// the buffers in which code words and source positions are kept; then it opens a routine, feeds the constructs of
// its text into AsmFlowIf, AsmFlowElseIf, AsmFlowElse and AsmFlowEndIf, and closes the routine. The code-option
// rule compiler of the chip model is such a client. The assembler itself has no statement that opens a block.
//
// Conditions: the client's condition parser reads one primitive after another (each possibly preceded by "(" or
// "!(", which it hands to AsmFlowOpenParen), sets the two test emitters of the primitive (AsmFlowSetConditionTests)
// and calls AsmFlowCompileCondition, which reads what follows: "&&", "||", ")", "{" or the line end. Each
// primitive costs its test words and one jump word, placed so that the usual precedence holds: in a && b || c a
// failing a or b jumps to c, and a holding b jumps to the body.
//
// The compiler also keeps the block stack that the assembler asks about (AsmFlowAtRoutineLevel) and the
// block-local frame in which typed variables declared inside a procedure get their offsets.
//
// All state is in g_Flow and in lists of the node pool; AsmFlowReset empties both at the start of every build.
#pragma once

#include <cstdint>

#include "asm/base/fixup_registry.h"
#include "asm/flow/node_pool.h"

// A source position record of the client's source buffer, one per code location.
struct FlowSourceRecord {
    uint32_t line;
    uint32_t file;
};

// How line ends inside a condition are taken.
enum : int {
    kFlowLineEndsCondition = 0,  // a condition ends at the end of the line; "{" is refused
    kFlowLineEndSkipped = 1,     // line ends inside a condition are skipped; a condition ends at "{"
    kFlowLineEndRefused = 2,     // a line end inside a condition is an error
};

struct FlowCodegenHooks {
    // Called with nothing read yet at the start of a condition; reads primitives and calls
    // AsmFlowCompileCondition after each one until that returns 0.
    void (*conditionParser)() = nullptr;
    // The word that a jump to the code location holds.
    uint16_t (*targetMapper)(uint32_t location) = nullptr;
    // Appends a word at g_Emit.locationCounter and advances it (the compiler passes 0, a placeholder, for its jumps).
    void (*wordEmitter)(uint16_t word) = nullptr;
    // The code words and source records by location, in which placeholders are patched. Both hold bufferWords
    // entries; the compiler touches no location at or beyond that.
    uint16_t* codeBuffer = nullptr;
    FlowSourceRecord* sourceBuffer = nullptr;
    int instructionMode = 0;  // 0 for the code-option rules; the compiler gives no other value a meaning
    int lineMode = kFlowLineEndsCondition;
    uint32_t bufferWords = 0;
};
extern FlowCodegenHooks g_FlowHooks;

// A primitive's test emitter: emits the test words after which the next jump word is taken.
using FlowTestEmitter = void (*)();

// The 16-byte record in front of the symbol record of a procedure-local typed variable (in the string pool).
struct LocalVarHeader {
    uint32_t declaredAt;   // location counter at the declaration
    int32_t scopeEnd;      // 0 at routine level, -1 inside a block until it closes, then the location at the close
    uint32_t frameOffset;  // offset in the procedure's local frame
    uint16_t typeCode;
    uint16_t arrayCount;   // 0: not an array
};
static_assert(sizeof(LocalVarHeader) == 16);

// Services of the typed declarations.
struct AsmFlowServices {
    // The size in bytes of a type code (the scalar type words and the user types).
    uint32_t (*typeSize)(uint16_t typeCode) = nullptr;
};
extern AsmFlowServices g_FlowServices;

// Block kinds.
enum : int {
    kFlowNoBlock = 0,
    kFlowRoutine = 1,
    kFlowIfBlock = 2,
    kFlowGroup = 3,
};
// Condition flags of the current parenthesis level.
constexpr uint32_t kFlowGroupNegated = 1;  // the group being opened is "!("
constexpr uint32_t kFlowSawOperator = 2;   // the level has seen "&&" or "||"
// The state of the jump emitted at the last ELSE.
constexpr int kFlowNoElseJump = -16;
constexpr int kFlowElseJumped = -8;

struct FlowState {
    FlowTestEmitter jumpIfTrueTest = nullptr;   // of the primitive being compiled
    FlowTestEmitter jumpIfFalseTest = nullptr;
    int blockKind = kFlowNoBlock;
    PoolList kindStack;    // the kinds of the enclosing blocks
    PoolList intStack;     // values the open blocks saved
    PoolList headerStack;  // the list headers the open blocks saved (node indices)
    // The current jump lists (nested headers, node indices; 0 outside an IF block): jumps taken when the condition
    // holds (to the body), when it fails (to the next part), and the jumps that leave a finished branch for the end.
    uint16_t trueList = 0;
    uint16_t falseList = 0;
    uint16_t endList = 0;
    // Jumps out of the last closed parenthesis group that still wait for the next operator.
    PoolList groupList;
    // Jumps already resolved to the last block end, and to the last ELSE body start, that may move once more.
    PoolList endThreadList;
    PoolList elseThreadList;
    uint32_t conditionFlags = 0;
    int parenDepth = 0;
    int32_t blockStart = 0;       // the location at which the innermost IF block starts
    int32_t elseBodyStart = -1;   // where the last ELSE body starts; -1 none
    int elseJumpState = kFlowNoElseJump;
    int32_t lastBlockEnd = -1;    // the location of the last block end; -1 none
    uint32_t lastJumpListIndex = kNoListIndex;  // the listing index of the last unconditional transfer noted
    // The block-local frame: the variables (string-pool offsets of their headers) in declaration order, the
    // number declared in the current block, the frame size, and the largest frame size of the routine.
    PoolList blockLocals;
    uint32_t blockLocalCount = 0;
    uint32_t frameSize = 0;
    uint32_t largestFrame = 0;
};
extern FlowState g_Flow;

// ---- the client's side ------------------------------------------------------------------------------------------
void AsmSetFlowCodegenHooks(const FlowCodegenHooks& hooks);
// At the start of every build: every block and group closed without a word, the ELSE and block-end locations -1,
// the counters and kinds 0, and the node pool reset (which also empties the call graph kept there).
void AsmFlowReset();
// Opens a routine (a block of kind 1).
void AsmFlowBeginRoutine();
// Closes every block down to and including the routine; an IF block left open is LOSS_ENDIF (198) at the source
// position recorded for its start location.
void AsmFlowEndRoutine();
// Closes open groups; true at routine level (no block, or the routine block).
bool AsmFlowAtRoutineLevel();

// The four constructs, called when the client's statement reader meets them.
void AsmFlowIf();
void AsmFlowElseIf();
void AsmFlowElse();
void AsmFlowEndIf();

// The condition parser's calls: the test emitters of the primitive it has read; "(" (negated: "!("); and the
// compilation after each primitive, which returns 1 when the parser must read another primitive and 0 when the
// condition has ended.
void AsmFlowSetConditionTests(FlowTestEmitter jumpIfTrue, FlowTestEmitter jumpIfFalse);
void AsmFlowOpenParen(bool negated);
int AsmFlowCompileCondition();

// Called by the emitters of unconditional transfers: a pending conditional skip (state 2) becomes an ordinary
// word, anything else an unconditional jump (state 3), and the listing index of the word being emitted is kept.
void AsmNoteJumpEmitted();

// ---- the block-local frame --------------------------------------------------------------------------------------
// Adds a variable (its header lies in the string pool) to the current block: the frame grows by the variable's
// size, the routine's largest frame follows, and the new frame size becomes the variable's frame offset.
void AsmFlowAddBlockLocal(LocalVarHeader* header);
// Removes the current block's variables, newest first, from the frame; with markEnd each one's scope ends at the
// location counter.
void AsmFlowPopBlockLocals(bool markEnd);
// The size in bytes of a variable: its type size times its array count (the type size when the count is 0).
uint32_t AsmLocalVarSize(const LocalVarHeader& header);
