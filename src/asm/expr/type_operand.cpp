/*
 * Reads the index and member steps that follow a typed symbol in the source and reduces them to a
 * byte offset, a bit position and a width code. AsmTypedStepFollows decides from the reader's
 * current character whether steps are present, and AsmReadTypedOperand consumes them, moving one
 * TypeAccess along the type with each step. g_TypeOperand holds one such result, which
 * AsmTakeTypeOperand hands out once and only for the symbol it belongs to.
 */
#include "asm/expr/type_operand.h"

#include <string>

#include "asm/base/asm_globals.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/expr/user_types.h"

TypeOperand g_TypeOperand;

namespace {

bool IsNameChar(int c)
{
    return c != -1 && (AsmCharClass(c) & (kCharDigit | kCharLetter | kCharDbcsLead)) != 0;
}

bool IsNameStart(int c)
{
    return c != -1 && (AsmCharClass(c) & (kCharLetter | kCharDbcsLead)) != 0;
}

bool IsStructure(const TypeAccess& access)
{
    return access.bitPosition < 0 && (access.nested || access.typeCode >= kTypeFirstUser);
}

// The type link carries the type code in its low half and the element count in its high half.
TypeAccess StartOf(SymbolRecord* symbol)
{
    const uint32_t link = AsmTypedSymbolTypeLink(symbol);
    TypeAccess access;
    access.typeCode = static_cast<uint16_t>(link & 0xFFFF);
    access.count = static_cast<uint16_t>(link >> 16);
    return access;
}

// Reports and tells the caller to leave (the reporters leave by themselves when a recovery point is set).
bool Fail(int id, void (*reporter)(int))
{
    reporter(id);
    return false;
}

// The index between the brackets (the '[' has been read): an expression, then ']'. The evaluation around the
// operand (its reference mode, its pending count, its recovery mode) is kept.
bool ReadIndex(uint32_t* index)
{
    const int refMode = g_Tok.refMode;
    const int recoveryMode = g_Expr.recoveryMode;
    const int undefined = g_Expr.undefinedCount;
    const int pending = g_Expr.pending;
    const uint32_t lastValue = g_Expr.lastOperandValue;
    const int codeLabel = g_Expr.codeLabelUsed;
    *index = AsmEvalExpr().value;
    // The evaluation has already read the token that ended the expression, so the ']' is looked
    // for in the token and not in the reader's current character.
    const bool closed = g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(']');
    g_Tok.refMode = refMode;
    g_Expr.recoveryMode = recoveryMode;
    g_Expr.undefinedCount = undefined;
    g_Expr.pending = pending;
    g_Expr.lastOperandValue = lastValue;
    g_Expr.codeLabelUsed = codeLabel;
    return closed;
}

// Whether a step was taken; if not, its message and reporter.
bool StepTaken(TypeAccessFault fault)
{
    switch (fault) {
    case TypeAccessFault::None:
        return true;
    case TypeAccessFault::IndexOutOfRange:
        return Fail(msg::Over_Range, AsmErrorRecover);
    case TypeAccessFault::UnknownMember:
        return Fail(msg::Syntax_Error, AsmErrorSkipStatement);
    default:
        return Fail(msg::Syntax_Error, AsmErrorAbort);
    }
}

// The shift lets two neighbouring type codes share a width code: the codes 2 and 3 above kTypeChar
// both give 1. A type outside the tested range gives -1.
int WidthCode(uint16_t typeCode)
{
    return typeCode >= kTypeByte && typeCode <= kTypeDword ? (typeCode - kTypeChar) >> 1 : -1;
}

}  // namespace

bool AsmIsTypedSymbolKind(int kind)
{
    return kind >= kSymProcParam && kind <= kSymTypedLibVariable;
}

bool AsmTypedStepFollows(SymbolRecord* symbol)
{
    if (symbol == nullptr || !AsmIsTypedSymbolKind(symbol->kind))
        return false;
    // A '[' counts as a step after any typed symbol, so a wrong index is reported by the reading.
    // A '.' or ':' counts only after a structure; after a scalar it is left to the caller.
    if (g_Reader.curChar == '[')
        return true;
    return (g_Reader.curChar == '.' || g_Reader.curChar == ':') && IsStructure(StartOf(symbol));
}

bool AsmReadTypedOperand(SymbolRecord* symbol, bool requireScalar, TypeOperand* out)
{
    // An index expression overwrites the current token, so the symbol's token is kept and put back
    // once the steps are read. The failing exits leave without restoring it.
    const AsmTokenSnapshot token = AsmSaveToken();
    TypeAccess access = StartOf(symbol);
    for (;;) {
        if (g_Reader.curChar == '[') {
            AsmReadChar();
            uint32_t index = 0;
            if (!ReadIndex(&index))
                return Fail(msg::Syntax_Error, AsmErrorAbort);
            if (!StepTaken(AsmTypeAccessElement(&access, index)))
                return false;
            continue;
        }
        if (g_Reader.curChar != '.' && g_Reader.curChar != ':')
            break;
        if (access.bitPosition >= 0)
            return Fail(msg::Syntax_Error, AsmErrorAbort);  // a bit field has neither parts nor bits
        // After a scalar the '.' stays unread and ends the steps, so the caller can still take it.
        if (!IsStructure(access))
            break;
        const bool dot = g_Reader.curChar == '.';
        AsmReadChar();
        if (!dot) {
            // "::" names a member as '.' does; a single ':' after the name is not a step.
            if (g_Reader.curChar != ':')
                return Fail(msg::Syntax_Error, AsmErrorAbort);
            AsmReadChar();
        }
        if (!IsNameStart(g_Reader.curChar))
            return Fail(msg::Syntax_Error, AsmErrorAbort);
        std::string name;
        while (IsNameChar(g_Reader.curChar)) {
            name += static_cast<char>(g_Reader.curChar);
            AsmReadChar();
        }
        if (!StepTaken(AsmTypeAccessMember(&access, name.c_str(), false)))
            return false;
    }
    // The result is built locally and copied at the end, so *out is untouched when the operand is
    // refused.
    TypeOperand steps;
    steps.symbol = symbol;
    steps.offset = access.offset;
    steps.bitPosition = access.bitPosition;
    // A bit field skips this block: it keeps the default width code and passes even when a scalar
    // is required.
    if (access.bitPosition < 0) {
        steps.widthCode = access.nested ? -1 : WidthCode(access.typeCode);
        if (requireScalar && (access.nested || access.typeCode < kTypeChar || access.typeCode > kTypeDword))
            return Fail(msg::Syntax_Error, AsmErrorAbort);
    }
    AsmRestoreToken(token);
    *out = steps;
    return true;
}

bool AsmTakeTypeOperand(const SymbolRecord* symbol, TypeOperand* steps)
{
    const TypeOperand left = g_TypeOperand;
    // Cleared before the comparison, so a result left by another symbol is dropped as well and
    // cannot attach itself to a later operand.
    g_TypeOperand = TypeOperand{};
    if (left.symbol == nullptr || left.symbol != symbol)
        return false;
    *steps = left;
    return true;
}

void AsmForgetTypeOperand()
{
    g_TypeOperand = TypeOperand{};
}
