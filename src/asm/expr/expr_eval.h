// The assembler's expression evaluator.
//
// Every operand and directive argument is an expression: numbers, symbols, '$', built-in functions, prefix and
// binary operators, parentheses and the conditional operator. The core reduces the tokens of the tokenizer with
// an operator-precedence algorithm over two fixed stacks of 16 entries, in its own frame, so that nested
// evaluations (parentheses, the branches of '?:', built-in arguments) keep their own stacks.
//
// The assembler makes one pass. A symbol used before its definition cannot be evaluated: the tokenizer records a
// pending reference of the current fixup kind in the symbol's chain, the evaluator counts the symbol as 0 and
// marks the result pending, and the encoder stores only the constant part; the definition adds the symbol's value
// into the field later. For that to be right the evaluator allows at most one pending symbol per expression, no
// operator other than '+' before it and only '+' or '-' after it.
//
// Values are unsigned 32-bit words; the arithmetic operators report a result outside 32 bits (message 44) rather
// than wrapping it.
#pragma once

#include <cstdint>

#include "asm/base/asm_globals.h"

// ---- entries --------------------------------------------------------------------------------------------------
// All return an ExprValue and leave the token after the expression current.

// The core. It begins by scanning a token, so a caller that has read the first token already sets g_Tok.unread
// first. It has no recovery point of its own: errors leave it through the innermost one.
ExprValue AsmEvalExprCore();
// For a caller that would read the first token and then run the core: when no core runs and the expression from
// the reader's position has the plain form (numbers and EQU names joined by binary operators, read in one pass),
// sets g_Expr.recoveryMode, runs the core over it and returns true with *result: the same result and the same
// state as the token read and the core. Otherwise returns false, having changed nothing.
bool AsmEvalPlainExprCore(int recoveryMode, ExprValue* result);
// A general expression: every name must be defined. Under its own recovery point; after an error the result is
// the number 0. A ')' after the expression is message 3 (outside the multi-line mode).
ExprValue AsmEvalExpr();
// A parenthesised expression "( expr )", or a single number or register. Returns the value (0 after an error).
int AsmEvalParenExpr();
// An instruction operand of fixup kind k: the kind's hook runs first (it makes a pending symbol record a fixup of
// kind k), then the expression is evaluated under its own recovery point; g_Patch.kind becomes 40 when the
// operand held a pending symbol, else the result's kind; the result's kind is cleared unless it is 40; finally
// the check routine of kind k converts the value into the field value.
ExprValue AsmEvalOperand(int kind);

// The argument forms of the built-in functions, filling the operand entry `operand` (the built-in keyword token is
// current). HIGH and LOW: "( expr )" evaluated with fixup kind k (21 HIGH, 20 LOW) and converted by its check.
void AsmEvalByteSelect(ExprValue& operand, int kind);
// @INT, @BIT, @FIELD (which: 0, 1, 2): "( bit )" or "( address.bit )".
void AsmEvalBitArgument(ExprValue& operand, int which);
// @SYS(RAM_SIZE).
void AsmBuiltinSys(ExprValue& operand);
// @FILESIZE( file name ): the size of the file in bytes; a file that cannot be opened stops the assembly.
void AsmBuiltinFileSize(ExprValue& operand);
// @SIN_FF( expr ): sin(x degrees) * 128 + 127, 0 when negative.
void AsmBuiltinSinFF(ExprValue& operand);
// @SET_GLOBAL_INT( expr ): the previous content of g_GlobalIntRegister, which takes the new value.
void AsmBuiltinSetGlobalInt(ExprValue& operand);
// @DEFINED( name ): 0 when the name has no definition yet, else 1.
void AsmBuiltinDefined(ExprValue& operand);

// Reports the symbol of the current token as undefined ("\"%s\" is Undefine !!!", once per symbol) and abandons
// the statement.
void AsmReportCurrentSymbolUndefined();

// Built-in keyword values (the value of a keyword row of kind 18).
enum : int {
    kBuiltinInt = 0,
    kBuiltinBit = 1,
    kBuiltinField = 2,
    kBuiltinSys = 3,
    kBuiltinFileSize = 4,
    kBuiltinSinFF = 5,
    kBuiltinSetGlobalInt = 6,
    kBuiltinDefined = 7,
    kBuiltinHigh = 11,
    kBuiltinLow = 12,
};

// Token kinds the evaluator treats specially.
enum : int {
    kTokAttribute = 10,      // operand attribute keyword: its value is a fixup kind
    kTokAnonLabel = 17,      // @B, @F and their named forms
    kTokBuiltin = 18,        // built-in function
    kExprPendingKind = 40,
};

// Operands that other parts of the assembler evaluate. May be left null; the token is then refused with message
// 13 like any other token that is no operand.
struct AsmExprHooks {
    // An anonymous-label reference (token kind 17) as an operand: fills the entry. `restricted` says that a prefix
    // operator, or a binary operator other than '+', stands before it (a pending operand is refused there). A
    // pending entry (kind 40) takes part in the pending rules as a pending symbol does.
    void (*anonymousLabel)(ExprValue& operand, bool restricted) = nullptr;
};
extern AsmExprHooks g_ExprHooks;

// ---- constants --------------------------------------------------------------------------------------------------
constexpr int kExprStackSize = 16;
constexpr uint32_t kExprPrefixMask = 0xFF;     // applied after a leading '!' or '~'
constexpr uint32_t kExprBitValueMask = 0xFFFFF;  // a bit: address in bits 0-15, bit number in bits 16-19
constexpr uint32_t kExprMaxBitNumber = 7;

// ---- operator routines ----------------------------------------------------------------------------------------
// Each takes the left and the right operand and leaves the result in the left one.
void AsmOpBitAnd(ExprValue& left, ExprValue& right);
void AsmOpBitOr(ExprValue& left, ExprValue& right);
void AsmOpBitXor(ExprValue& left, ExprValue& right);
void AsmOpShiftLeft(ExprValue& left, ExprValue& right);
void AsmOpShiftRight(ExprValue& left, ExprValue& right);
void AsmOpAdd(ExprValue& left, ExprValue& right);
void AsmOpSub(ExprValue& left, ExprValue& right);
void AsmOpMul(ExprValue& left, ExprValue& right);
void AsmOpDiv(ExprValue& left, ExprValue& right);
void AsmOpMod(ExprValue& left, ExprValue& right);
void AsmOpLess(ExprValue& left, ExprValue& right);
void AsmOpGreater(ExprValue& left, ExprValue& right);
void AsmOpLessEqual(ExprValue& left, ExprValue& right);
void AsmOpGreaterEqual(ExprValue& left, ExprValue& right);
void AsmOpEqual(ExprValue& left, ExprValue& right);
void AsmOpNotEqual(ExprValue& left, ExprValue& right);
void AsmOpLogicalAnd(ExprValue& left, ExprValue& right);
void AsmOpLogicalOr(ExprValue& left, ExprValue& right);
void AsmOpPower(ExprValue& left, ExprValue& right);
void AsmOpInvalid(ExprValue& left, ExprValue& right);
// Carries operator `id` out as its routine would (the very check, then the very operation), when the routine
// would report nothing; false, the operands unchanged, when it would report.
bool AsmOperateQuietly(int id, ExprValue& left, const ExprValue& right);
// Fills k_OperatorRoutines (the tokenizer's table, indexed by operator id). Runs at start-up (AsmInstall);
// calling it again changes nothing.
void AsmInstallOperatorRoutines();
