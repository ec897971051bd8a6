#include "asm/expr/expr_eval.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "asm/base/addr_refs.h"
#include "asm/front/file_names.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/source_text.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/expr/expr_plain.h"
#include "asm/expr/type_operand.h"
#include "chip/chip_record.h"
#include "platform/paths.h"

AsmExprHooks g_ExprHooks;

namespace {

constexpr int kOpAddId = 6;
constexpr int kOpSubId = 7;
constexpr int kAssignPrecedence = 13;
constexpr int kNoAttribute = 5;  // the attribute kind of an operand without one: its check leaves the value alone
constexpr uint32_t kNotFinalFlag = 4;

// Core runs in progress. A parenthesised part, a branch of '?:' or a built-in argument runs a nested core; the
// count of pending symbols and the code-label flag belong to the whole expression, so only the outermost run
// starts them afresh (otherwise LATER+(1)+LATER2 would slip two pending symbols past the count).
int s_coreDepth = 0;
// An expression may nest 200 parts (parentheses, branches, arguments) inside its own run.
constexpr int kMaxCoreDepth = 200 + 1;
constexpr const char* kTooDeepText = "More than 200 nested parentheses in one expression !!!";
// Branches of '?:' not taken, being evaluated: nothing in them records a fixup. They are scanned in mode 1; the
// mode they stand for is kept here. Both depths return to 0 when the run that raised them ends, an error's unwinding
// included, so no reset needs them.
int s_untakenDepth = 0;
int s_untakenMode = 0;

// The reference mode the operand being read stands for.
int EffectiveMode()
{
    return (s_untakenDepth > 0 && g_Tok.refMode == 1) ? s_untakenMode : g_Tok.refMode;
}

// The reference mode for a scan that would record fixups of `kind`: none inside a branch not taken.
int RecordingMode(int kind)
{
    return (s_untakenDepth > 0 && kind >= 5) ? 1 : kind;
}

struct CoreDepth {
    CoreDepth() { ++s_coreDepth; }
    ~CoreDepth() { --s_coreDepth; }
    CoreDepth(const CoreDepth&) = delete;
    CoreDepth& operator=(const CoreDepth&) = delete;
};

// Thrown when a reporter returned although it should have left the expression: that happens only when no
// recovery point exists, and then the assembly has been stopped. The outermost core run turns it into the
// number 0.
struct ExprBail {};

[[noreturn]] void Bail()
{
    throw ExprBail{};
}

// The reporters of the evaluator. Each leaves through the innermost recovery point.
[[noreturn]] void SkipError(int id)
{
    AsmErrorSkipStatement(id);
    Bail();
}

[[noreturn]] void RecoverError(int id)
{
    AsmErrorRecover(id);
    Bail();
}

[[noreturn]] void AbortError(int id)
{
    AsmErrorAbort(id);
    Bail();
}

[[noreturn]] void FatalError(int id)
{
    AsmFatal(id);
    Bail();
}

// After a call that may have reported without a recovery point to leave through.
void CheckStopped()
{
    if (g_Report.asmStopped && g_Report.errorJmpStack.depth < 0)
        Bail();
}

bool TokenIsChar(int c)
{
    return g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(c);
}

bool IsBitKind(int kind)
{
    return kind == kSymSysRegBits || kind == kSymBit;
}

// The kinds a parenthesised part or a branch of '?:' may produce as an operand. A segment name (41) keeps its own
// kind as an operand, so it is accepted here as well instead of being taken for an internal error.
bool IsOperandKind(int kind)
{
    switch (kind) {
    case kTokNumber: case kSymSysRegister: case kSymUndefined: case kSymSegment: case kSymProcLabel:
    case kSymCodeLabel: case kSymDataLabel: case kSymTypedDataLabel:
        return true;
    default:
        return false;
    }
}

// Scans one token without recording a reference (the brackets and names around built-in arguments).
void ScanPlain()
{
    const int saved = g_Tok.refMode;
    g_Tok.refMode = 1;
    AsmScanToken();
    g_Tok.refMode = saved;
    CheckStopped();
}

// Restores an int when it goes out of scope.
class IntRestore {
public:
    explicit IntRestore(int& target) : target_(target), saved_(target) {}
    ~IntRestore() { target_ = saved_; }
    IntRestore(const IntRestore&) = delete;
    IntRestore& operator=(const IntRestore&) = delete;

private:
    int& target_;
    int saved_;
};

// A built-in's argument "( expr )" after its keyword: every name in it must be defined (its value is used now),
// and the ')' must follow.
uint32_t EvalPlainArgument()
{
    ScanPlain();
    if (!TokenIsChar('('))
        AbortError(msg::Miss_SStart);
    ExprValue v;
    {
        IntRestore mode(g_Tok.refMode);
        IntRestore recovery(g_Expr.recoveryMode);
        g_Tok.refMode = 0;
        g_Expr.recoveryMode = 1;
        v = AsmEvalExprCore();
    }
    if (!TokenIsChar(')'))
        AbortError(msg::Miss_SEnd);
    return v.value;
}

void SetNumberOperand(ExprValue& operand, uint32_t value)
{
    operand = ExprValue{};
    operand.value = value;
}

// The prefix state of one operand.
struct Prefix {
    int restriction = 0;  // a prefix or a binary operator other than '+' stands before the operand
    int mode = 0;         // 1 the first prefix was '!' or '~' (the value is masked to 8 bits), 2 it was '-'
    bool negate = false;  // affine form: the value v becomes (negate ? -v : v) + c
    uint32_t c = 0;
    bool logical = false;  // logical form, after a '!': the value becomes a when v == k, else b
    uint32_t k = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    int attribute = kNoAttribute;
    bool attributeGiven = false;

    // Back to the state above, field by field (an assignment from a temporary is slower here).
    void Clear()
    {
        restriction = 0;
        mode = 0;
        negate = false;
        c = 0;
        logical = false;
        k = 0;
        a = 0;
        b = 0;
        attribute = kNoAttribute;
        attributeGiven = false;
    }
};

// The storage of an evaluation stack, left uninitialised.
struct ValueStack {
    ValueStack() {}
    ExprValue& operator[](int i) { return v[i]; }
    union {
        ExprValue v[kExprStackSize];
    };
};

class Core {
public:
    ExprValue Run();
    // An outermost run over an expression of the plain form that has been read already.
    ExprValue RunPlain(AsmPlainExpr& plain)
    {
        Begin();
        return FinishPlain(plain);
    }

private:
    enum class Step { Operand, ReturnNow };
    enum class After { NextOperand, End, Bit };

    void Begin();
    ExprValue FinishPlain(AsmPlainExpr& plain);
    After AfterOperand(ExprValue& bit);

    Step ReadOperand(ExprValue& operand);
    void FinishOperand(ExprValue& operand);
    void PushOperand(const ExprValue& operand, bool holdsPending);
    // True when the operand being read brought a pending symbol into the expression (directly, or inside a
    // parenthesised part, a branch of '?:' or a built-in argument).
    bool OperandHoldsPending() const { return g_Expr.undefinedCount != operandCountStart_; }
    void ReduceTop();
    void ReduceAll();
    // '?:' after the operands read so far. Returns true when the expression ends at once with a bit.
    bool Conditional(ExprValue& result);
    void Pending();
    void DollarPending();
    void ScanAfterOperand();
    // A bit ends the expression: it must be the whole expression.
    void EndWithBit(ExprValue& operand);
    Step TypedOperand(ExprValue& operand);
    void Builtin(ExprValue& operand);

    // The stacks are written before they are read (an entry below the count is always one that was pushed), so a
    // run does not clear them first.
    ValueStack operands_;
    // Whether each operand entry holds a pending symbol. Only '+' and '-' may be applied to such an entry: any
    // other operation could not be repeated on the symbol's value when the fixup adds it into the field.
    bool holdsPending_[kExprStackSize];
    int operandCount_ = 0;
    int operandCountStart_ = 0;  // g_Expr.undefinedCount when the operand being read began
    ValueStack operators_;
    int operatorCount_ = 0;
    Prefix prefix_;
    int pending_ = 0;
    int savedMode_ = 0;
};

void Core::Begin()
{
    if (s_coreDepth == 1) {
        g_Expr.undefinedCount = 0;
        g_Expr.codeLabelUsed = 0;
    }
    if (g_Expr.trackRegister)
        g_Expr.namedRegister = nullptr;
    savedMode_ = g_Tok.refMode;
}

// The expression has been read in one pass; it ends as after any last operand.
ExprValue Core::FinishPlain(AsmPlainExpr& plain)
{
    plain.Take();
    ScanAfterOperand();
    g_Expr.pending = 0;
    return plain.Value();
}

ExprValue Core::Run()
{
    Begin();
    // Numbers and EQU names joined by binary operators are read from the line in one pass.
    if (s_coreDepth == 1) {
        AsmPlainExpr plain;
        if (plain.Read())
            return FinishPlain(plain);
    }

    for (;;) {
        ExprValue operand;
        if (ReadOperand(operand) == Step::ReturnNow) {
            g_Expr.pending = 0;
            return operand;
        }
        const bool holds = OperandHoldsPending();
        FinishOperand(operand);
        PushOperand(operand, holds);
        ExprValue bit;
        const After after = AfterOperand(bit);
        if (after == After::NextOperand)
            continue;
        if (after == After::Bit) {
            g_Expr.pending = 0;
            return bit;
        }
        ReduceAll();
        g_Expr.pending = pending_;
        return operands_[0];
    }
}

// The token after an operand: an operator is stacked (after reducing what binds at least as tightly) and the next
// operand follows; '?' starts the conditional operator; anything else ends the expression.
Core::After Core::AfterOperand(ExprValue& bit)
{
    for (;;) {
        if (g_Tok.token.Kind() == kTokOperator) {
            const int precedence = AsmOperatorPrecedence(g_Tok.token);
            if (precedence >= kAssignPrecedence)
                return After::End;  // an assignment operator ends the expression
            while (operatorCount_ > 0 && precedence >= AsmOperatorPrecedence(operators_[operatorCount_ - 1]))
                ReduceTop();
            const int id = AsmOperatorId(g_Tok.token);
            if (id == kOpAddId) {
                pending_ = 0;
            } else if (id == kOpSubId) {
                pending_ = 0;
                prefix_.restriction = 1;
            } else {
                // A pending symbol may only be added to, or have something subtracted from it.
                if (pending_)
                    SkipError(msg::Need_Value);
                prefix_.restriction = 1;
            }
            operators_[operatorCount_++] = g_Tok.token;
            if (operatorCount_ >= kExprStackSize)
                FatalError(msg::Inter_Error);
            return After::NextOperand;
        }
        if (TokenIsChar('?')) {
            if (Conditional(bit))
                return After::Bit;
            continue;
        }
        return After::End;
    }
}

Core::Step Core::ReadOperand(ExprValue& operand)
{
    operandCountStart_ = g_Expr.undefinedCount;
    for (;;) {
        AsmScanToken();
        CheckStopped();
        const int kind = g_Tok.token.Kind();
        switch (kind) {
        case kTokNumber:
        case kSymSysRegister:
            operand = g_Tok.token;
            return Step::Operand;

        case kTokOperator: {
            // An operator in prefix position: '+' is ignored, '-' negates.
            const int id = AsmOperatorId(g_Tok.token);
            if (id == kOpSubId) {
                if (prefix_.mode == 0)
                    prefix_.mode = 2;
                prefix_.restriction = 1;
                if (prefix_.logical)
                    prefix_.k = 0u - prefix_.k;
                else
                    prefix_.negate = !prefix_.negate;
            } else if (id != kOpAddId) {
                SkipError(msg::Bad_Value);
            }
            continue;
        }

        case kTokChar: {
            const int c = static_cast<int>(g_Tok.token.value);
            if (c == '~') {
                if (prefix_.mode == 0)
                    prefix_.mode = 1;
                prefix_.restriction = 1;
                if (prefix_.logical) {
                    prefix_.k = ~prefix_.k;
                } else {
                    // ~v is -v - 1, composed with what stands to the left of it.
                    prefix_.negate = !prefix_.negate;
                    prefix_.c += prefix_.negate ? 0xFFFFFFFFu : 1u;
                }
                continue;
            }
            if (c == '!') {
                if (prefix_.mode == 0)
                    prefix_.mode = 1;
                prefix_.restriction = 1;
                if (!prefix_.logical) {
                    // !v is 1 for v == 0, else 0; seen through the affine form to the left of it.
                    prefix_.logical = true;
                    prefix_.k = 0;
                    prefix_.b = prefix_.c;
                    prefix_.a = prefix_.negate ? prefix_.c - 1 : prefix_.c + 1;
                    prefix_.negate = false;
                    prefix_.c = 0;
                } else if (prefix_.k == 0) {
                    std::swap(prefix_.a, prefix_.b);
                } else if (prefix_.k == 1) {
                    prefix_.k = 0;
                } else {
                    prefix_.a = prefix_.b;  // !v is never k: the result is always b
                }
                continue;
            }
            if (c == '(') {
                const ExprValue inner = AsmEvalExprCore();
                if (!TokenIsChar(')'))
                    RecoverError(msg::Miss_SEnd);
                pending_ = g_Expr.pending;
                if (OperandHoldsPending() && prefix_.restriction)
                    SkipError(msg::Undef_Symbol);
                operand = inner;
                if (IsOperandKind(inner.Kind()))
                    return Step::Operand;
                if (IsBitKind(inner.Kind())) {
                    EndWithBit(operand);
                    return Step::ReturnNow;
                }
                FatalError(msg::Inter_Error);
            }
            if (c == '$') {
                operand = ExprValue{};
                operand.SetKind(kSymCodeLabel);
                if (g_AsmRequest.linkPlacementPending && !g_AsmRequest.linkStep)
                    DollarPending();
                else
                    operand.value = g_Emit.locationCounter;
                g_Expr.lastDollarValue = g_Emit.locationCounter;
                // In code, '$' names the address of a word: what follows is placed as after an ordinary word.
                if (AsmInCodeSegment(g_Emit.segmentKind))
                    g_Emit.lastEmitState = 1;
                return Step::Operand;
            }
            if (c == ',' && operatorCount_ == 0) {
                // An empty operand before a comma: the whole expression is the number 0.
                operand = ExprValue{};
                return Step::ReturnNow;
            }
            RecoverError(msg::Need_Value);
        }

        case kTokAttribute: {
            if (prefix_.restriction)
                SkipError(msg::Attrib_Order_Error);
            if (prefix_.attributeGiven)
                SkipError(msg::Attrib_Repeat_Error);
            if (EffectiveMode() != 19 && EffectiveMode() != 108)
                SkipError(msg::Syntax_Error);
            // A pending symbol after the attribute records the attribute's kind, and the operand's value passes
            // through that kind's check.
            prefix_.attribute = static_cast<int>(g_Tok.token.value & 0xFFFF);
            prefix_.attributeGiven = true;
            g_Tok.refMode = RecordingMode(prefix_.attribute);
            continue;
        }

        case kTokAnonLabel:
            if (!g_ExprHooks.anonymousLabel)
                SkipError(msg::Need_Value);
            g_ExprHooks.anonymousLabel(operand, prefix_.restriction != 0);
            CheckStopped();
            if (operand.Kind() == kExprPendingKind)
                pending_ = 1;
            return Step::Operand;

        case kTokBuiltin:
            Builtin(operand);
            return Step::Operand;

        case kSymSysRegBits:
        case kSymBit:
            if (!(g_Expr.recoveryMode & 2))
                SkipError(msg::No_Bit);
            operand = g_Tok.token;
            EndWithBit(operand);
            return Step::ReturnNow;

        case kSymUndefined:
            Pending();
            operand = ExprValue{};
            operand.SetKind(kExprPendingKind);
            operand.third = g_Tok.token.third;
            return Step::Operand;

        case kSymSegment:
            Pending();
            operand = g_Tok.token;
            operand.value = 0;
            return Step::Operand;

        case kSymProcParam: case kSymProcLocal: case kSymTypedVariable: case kSymOpenProc:
        case kSymTypedLibVariable:
            return TypedOperand(operand);

        case kSymProcLabel: case kSymRelocCodeLabel: case kSymProc: case kSymLibProc: case kSymCodeLabel:
        case kSymRelocDataLabel: case kSymTypedDataLabel: {
            if (g_Tok.token.Flags() & kNotFinalFlag)
                Pending();
            if (kind == kSymCodeLabel)
                g_Expr.codeLabelUsed = 1;
            operand = g_Tok.token;
            if (kind == kSymRelocDataLabel || kind == kSymTypedDataLabel)
                operand.SetKind(kSymTypedDataLabel);
            else
                operand.SetKind(kSymCodeLabel);
            return Step::Operand;
        }

        case kSymEqu:
            if (g_Expr.trackRegister)
                g_Expr.namedRegister = g_Tok.curSymbol ? static_cast<SymbolHead*>(g_Tok.curSymbol)
                                                  : static_cast<SymbolHead*>(g_Tok.curKeyword);
            operand = g_Tok.token;
            operand.SetKind(0);
            return Step::Operand;

        case kSymDataLabel: {
            operand = g_Tok.token;
            operand.value &= 0xFFFF;
            // The element that the instruction matcher read after the label's name.
            TypeOperand element;
            if (AsmTakeTypeOperand(g_Tok.curSymbol, &element))
                operand.value = (operand.value + element.offset) & 0xFFFF;
            return Step::Operand;
        }

        default:
            SkipError(msg::Need_Value);
        }
    }
}

// The pending rules: a pending symbol only as an added term, and only one in the expression.
void Core::Pending()
{
    if (prefix_.restriction || g_Tok.refMode == 0) {
        AsmReportCurrentSymbolUndefined();
        Bail();
    }
    if (++g_Expr.undefinedCount > 1)
        AbortError(msg::Two_Undef);
    pending_ = 1;
}

// '$' in a relocatable build: the word that uses it moves with the code, so its value is the word's placed
// address, known only to the placement. It follows the pending rules of a symbol and records a reference whose
// value is its own address; an untaken branch of a conditional (no fixup kind to record) records nothing, as it
// records nothing for a symbol.
void Core::DollarPending()
{
    if (prefix_.restriction || g_Tok.refMode == 0)
        SkipError(msg::Need_Value);
    if (++g_Expr.undefinedCount > 1)
        AbortError(msg::Two_Undef);
    pending_ = 1;
    if (g_Tok.refMode >= kFirstFixupRefMode)
        g_AddrRefTable.AddLooseRef(static_cast<int32_t>(g_Emit.locationCounter), g_Tok.refMode);
}

void Core::ScanAfterOperand()
{
    AsmNextToken();
    g_Tok.refMode = savedMode_;
    CheckStopped();
}

// A parameter, procedure local or typed global: a data label at the part that the steps after its name lead to
// (read here, or taken over from the instruction matcher). A bit-field member is a bit operand.
Core::Step Core::TypedOperand(ExprValue& operand)
{
    SymbolRecord* symbol = g_Tok.curSymbol;
    TypeOperand steps;
    if (!AsmTakeTypeOperand(symbol, &steps) && AsmTypedStepFollows(symbol) &&
        !AsmReadTypedOperand(symbol, false, &steps))
        Bail();
    const bool pending = (g_Tok.token.Flags() & kNotFinalFlag) != 0;
    if (pending)
        Pending();
    operand = g_Tok.token;
    operand.SetKind(kSymDataLabel);
    // A pending variable counts as 0: the offset is the constant part that its reference adds the address to.
    operand.value = (pending ? 0u : operand.value) + steps.offset;
    if (steps.bitPosition >= 0) {
        if (!(g_Expr.recoveryMode & 2))
            SkipError(msg::No_Bit);
        operand.SetKind(kSymBit);
        operand.value = (operand.value & 0xFFFFu) | static_cast<uint32_t>(steps.bitPosition) << 16;
        EndWithBit(operand);
        return Step::ReturnNow;
    }
    return Step::Operand;
}

void Core::EndWithBit(ExprValue& operand)
{
    if (prefix_.restriction || prefix_.attributeGiven || operatorCount_ > 0)
        SkipError(msg::No_Operator);
    operand.value &= kExprBitValueMask;
    ScanAfterOperand();
    // Nor may an operator follow it.
    if ((g_Tok.token.Kind() == kTokOperator && AsmOperatorPrecedence(g_Tok.token) < kAssignPrecedence) ||
        TokenIsChar('?'))
        SkipError(msg::No_Operator);
}

void Core::FinishOperand(ExprValue& operand)
{
    const Prefix p = prefix_;
    prefix_.Clear();
    if (p.logical)
        operand.value = operand.value == p.k ? p.a : p.b;
    else
        operand.value = (p.negate ? 0u - operand.value : operand.value) + p.c;
    if (p.attribute != kNoAttribute) {
        // The check converts the value as its kind prescribes and tests the class of what it converts.
        const int savedPatchKind = g_Patch.kind;
        g_Patch.kind = operand.Kind();
        AsmCallFixupCheck(p.attribute, operand);
        g_Patch.kind = savedPatchKind;
        CheckStopped();
    }
    if (p.mode == 1)
        operand.value &= kExprPrefixMask;
    g_Expr.trackRegister = 0;
    ScanAfterOperand();
}

void Core::PushOperand(const ExprValue& operand, bool holdsPending)
{
    if (operandCount_ >= kExprStackSize)
        FatalError(msg::Inter_Error);
    holdsPending_[operandCount_] = holdsPending;
    operands_[operandCount_++] = operand;
}

void Core::ReduceTop()
{
    const ExprValue op = operators_[--operatorCount_];
    const uint32_t id = op.third;
    const AsmOperatorRoutine routine = id < static_cast<uint32_t>(kOperatorCount) ? k_OperatorRoutines[id] : nullptr;
    if (operandCount_ < 2 || !routine)
        FatalError(msg::Inter_Error);
    const bool leftHolds = holdsPending_[operandCount_ - 2];
    const bool rightHolds = holdsPending_[operandCount_ - 1];
    const int opId = AsmOperatorId(op);
    if ((leftHolds && opId != kOpAddId && opId != kOpSubId) || (rightHolds && opId != kOpAddId))
        SkipError(msg::Need_Value);
    routine(operands_[operandCount_ - 2], operands_[operandCount_ - 1]);
    CheckStopped();
    holdsPending_[operandCount_ - 2] = leftHolds || rightHolds;
    --operandCount_;
}

void Core::ReduceAll()
{
    while (operatorCount_ > 0)
        ReduceTop();
}

bool Core::Conditional(ExprValue& result)
{
    ReduceAll();
    // A condition that holds a pending symbol would be decided now, with the symbol counted as 0, and never again.
    if (holdsPending_[0])
        SkipError(msg::Need_Value);
    const bool takeFirst = operands_[0].value != 0;

    // Both branches are evaluated; the one not taken records no fixup and counts no pending symbol, since its
    // symbols do not reach the field.
    auto branch = [this](bool taken, int* branchPending) {
        const int countBefore = g_Expr.undefinedCount;
        ExprValue v;
        if (taken || savedMode_ < 5) {
            v = AsmEvalExprCore();
        } else {
            IntRestore mode(g_Tok.refMode);
            IntRestore untaken(s_untakenDepth);
            IntRestore untakenMode(s_untakenMode);
            ++s_untakenDepth;
            s_untakenMode = g_Tok.refMode;
            g_Tok.refMode = 1;
            v = AsmEvalExprCore();
        }
        *branchPending = g_Expr.pending;
        if (!taken) {
            g_Expr.undefinedCount = countBefore;
            *branchPending = 0;
        }
        return v;
    };
    const int countBeforeBranches = g_Expr.undefinedCount;
    int firstPending = 0;
    int secondPending = 0;
    const ExprValue first = branch(takeFirst, &firstPending);
    if (!TokenIsChar(':'))
        RecoverError(msg::Miss_Colon);
    const ExprValue second = branch(!takeFirst, &secondPending);

    const ExprValue chosen = takeFirst ? first : second;
    if (IsBitKind(chosen.Kind())) {
        result = chosen;
        result.value &= kExprBitValueMask;
        return true;
    }
    if (!IsOperandKind(chosen.Kind()))
        FatalError(msg::Inter_Error);
    operands_[0] = chosen;
    holdsPending_[0] = g_Expr.undefinedCount != countBeforeBranches;
    pending_ = takeFirst ? firstPending : secondPending;
    return false;
}

void Core::Builtin(ExprValue& operand)
{
    const int which = static_cast<int>(g_Tok.token.value);
    switch (which) {
    case kBuiltinInt:
    case kBuiltinBit:
    case kBuiltinField:
        AsmEvalBitArgument(operand, which);
        return;
    case kBuiltinSys:
        AsmBuiltinSys(operand);
        return;
    case kBuiltinFileSize:
        AsmBuiltinFileSize(operand);
        return;
    case kBuiltinSinFF:
        AsmBuiltinSinFF(operand);
        return;
    case kBuiltinSetGlobalInt:
        AsmBuiltinSetGlobalInt(operand);
        return;
    case kBuiltinDefined:
        AsmBuiltinDefined(operand);
        return;
    case 8: case 9: case 10:
        SkipError(msg::Cmd_X_here);
    case kBuiltinHigh:
    case kBuiltinLow:
        AsmEvalByteSelect(operand, which == kBuiltinHigh ? 21 : 20);
        // A pending symbol inside is patched through the byte's own fixup kind, so it follows the pending rules
        // of the expression around it like a parenthesised part.
        pending_ = g_Expr.pending;
        if (OperandHoldsPending() && prefix_.restriction)
            SkipError(msg::Undef_Symbol);
        return;
    default:
        SkipError(msg::Need_Value);
    }
}

// A built-in's argument form runs inside an expression; called on its own (outside any core run), an error that
// could not leave through a recovery point ends it here instead of escaping.
template <class F>
void RunBuiltin(F&& body)
{
    if (s_coreDepth > 0) {
        body();
        return;
    }
    try {
        body();
    } catch (const ExprBail&) {
    }
}

// After an entry's recovery point: a stop of the assembly abandons the statement as well.
void UnwindEntry()
{
    g_Expr.recoveryMode = 0;
    if (g_Report.asmStopped) {
        g_Report.asmPassDone = 1;
        AsmAbortStatement();
    }
}

}  // namespace

// ---- entries --------------------------------------------------------------------------------------------------

namespace {

// A core run on its level; a bail out of the outermost run gives the number 0.
template <class F>
ExprValue RunCore(F&& run)
{
    CoreDepth depth;
    try {
        return run();
    } catch (const ExprBail&) {
        if (s_coreDepth > 1)
            throw;
        g_Expr.pending = 0;
        return ExprValue{};
    }
}

}  // namespace

ExprValue AsmEvalExprCore()
{
    return RunCore([] {
        // Each nesting level runs on the machine stack: a line of thousands of '(' must not exhaust it.
        if (s_coreDepth > kMaxCoreDepth) {
            AsmErrorTextStop(kTooDeepText);
            Bail();
        }
        Core core;
        return core.Run();
    });
}

bool AsmEvalPlainExprCore(int recoveryMode, ExprValue* result)
{
    AsmPlainExpr plain;
    if (s_coreDepth != 0 || !plain.Read())
        return false;
    g_Expr.recoveryMode = recoveryMode;
    *result = RunCore([&plain] {
        Core core;
        return core.RunPlain(plain);
    });
    return true;
}

ExprValue AsmEvalExpr()
{
    ExprValue result;
    const int abandoned = AsmWithRecovery([&result] {
        g_Tok.refMode = 0;
        g_Expr.recoveryMode = 1;
        result = AsmEvalExprCore();
        if (TokenIsChar(')') && g_Tok.multiLineMode == 0)
            AsmErrorSkipStatement(msg::Detrop_SEnd);
    });
    if (abandoned)
        result = ExprValue{};
    UnwindEntry();
    g_Expr.lastOperandValue = result.value;
    return result;
}

int AsmEvalParenExpr()
{
    while (AsmCharClass(g_Reader.curChar) & kCharBlank)
        AsmReadChar();
    if (g_Reader.curChar == '(') {
        AsmReadChar();
        uint32_t value = 0;
        AsmWithRecovery([&value] {
            g_Tok.refMode = 0;
            g_Expr.recoveryMode = 1;
            const ExprValue v = AsmEvalExprCore();
            if (!TokenIsChar(')'))
                AsmErrorSkipStatement(msg::Miss_SEnd);
            value = v.value;
        });
        UnwindEntry();
        return static_cast<int>(value);
    }
    AsmNextTokenMode0();
    if (g_Tok.token.Kind() != kTokNumber && g_Tok.token.Kind() != kSymEqu) {
        AsmErrorRecover(msg::Need_Value);
        return 0;
    }
    return static_cast<int>(g_Tok.token.value);
}

ExprValue AsmEvalOperand(int kind)
{
    // The hook makes a pending symbol of the operand record a fixup of this kind; a kind without a hook of its
    // own gets that behaviour.
    if (!AsmCallFixupHook(kind))
        g_Tok.refMode = kind;
    ExprValue result;
    const int abandoned = AsmWithRecovery([&result] {
        g_Expr.recoveryMode = 1;
        result = AsmEvalExprCore();
    });
    if (abandoned)
        result = ExprValue{};
    UnwindEntry();
    g_Patch.kind = g_Expr.undefinedCount != 0 ? kExprPendingKind : result.Kind();
    if (result.Kind() != kExprPendingKind)
        result.SetKind(0);
    g_Expr.lastOperandValue = result.value;
    AsmCallFixupCheck(kind, result);
    return result;
}

// ---- built-in functions ---------------------------------------------------------------------------------------

void AsmEvalByteSelect(ExprValue& operand, int kind)
{
    RunBuiltin([&operand, kind] {
        ScanPlain();
        if (!TokenIsChar('('))
            AbortError(msg::Miss_SStart);
        ExprValue v;
        {
            IntRestore recovery(g_Expr.recoveryMode);
            g_Tok.refMode = RecordingMode(kind);
            g_Expr.recoveryMode = 1;
            v = AsmEvalExprCore();
        }
        if (!TokenIsChar(')'))
            AbortError(msg::Miss_SEnd);
        g_Patch.kind = (v.Kind() == kExprPendingKind || g_Expr.pending) ? kExprPendingKind : v.Kind();
        v.SetKind(0);
        AsmCallFixupCheck(kind, v);
        CheckStopped();
        operand = v;
    });
}

void AsmEvalBitArgument(ExprValue& operand, int which)
{
    RunBuiltin([&operand, which] {
        ScanPlain();
        if (!TokenIsChar('('))
            AbortError(msg::Miss_SStart);
        uint32_t bit = 0;
        {
            // The value is used now: every name in the argument must be defined.
            IntRestore mode(g_Tok.refMode);
            IntRestore recovery(g_Expr.recoveryMode);
            g_Tok.refMode = 0;
            g_Expr.recoveryMode = 3;
            const ExprValue v = AsmEvalExprCore();
            if (IsBitKind(v.Kind())) {
                if (!TokenIsChar(')'))
                    AbortError(msg::Miss_SEnd);
                bit = v.value & kExprBitValueMask;
            } else {
                if (!TokenIsChar('.'))
                    AbortError(msg::Need_Bit);
                if (v.value >= 0x100)
                    AbortError(msg::Over_0x100);
                if (g_Tok.afterBlank)
                    AbortError(msg::Detrop_Space);
                g_Expr.recoveryMode = 1;
                const ExprValue number = AsmEvalExprCore();
                if (number.value > kExprMaxBitNumber)
                    AbortError(msg::Over_Bit2_Range);
                if (!TokenIsChar(')'))
                    AbortError(msg::Miss_SEnd);
                bit = v.value | number.value << 16;
            }
        }
        const uint32_t bitNumber = (bit >> 16) & 0xF;
        switch (which) {
        case kBuiltinInt: SetNumberOperand(operand, bit & 0xFFFF); break;
        case kBuiltinBit: SetNumberOperand(operand, bitNumber); break;
        default: SetNumberOperand(operand, 1u << bitNumber); break;
        }
    });
}

void AsmBuiltinSys(ExprValue& operand)
{
    RunBuiltin([&operand] {
        ScanPlain();
        if (!TokenIsChar('('))
            AbortError(msg::Miss_SStart);
        if (!AsmScanName(kScanIdentifier) || !AsmNameEquals(g_NameStart, "RAM_SIZE"))
            AbortError(msg::Syntax_Error);
        ScanPlain();
        if (!TokenIsChar(')'))
            AbortError(msg::Miss_SEnd);
        SetNumberOperand(operand, ChipAttributes::RamSize);
        g_Expr.codeLabelUsed = 1;
    });
}

void AsmBuiltinFileSize(ExprValue& operand)
{
    RunBuiltin([&operand] {
        ScanPlain();
        if (!TokenIsChar('('))
            AbortError(msg::Miss_SStart);
        std::string name;
        if (!AsmScanFileName(name))
            Bail();
        std::FILE* f = AppOpenFileNoCase(name, "rb");
        if (!f) {
            AsmErrorNaming(msg::File_Null, AsmOpenFailureDetail(name), kReportStop | kReportAbandon);
            Bail();
        }
        const off_t size = fseeko(f, 0, SEEK_END) == 0 ? ftello(f) : -1;
        std::fclose(f);
        ScanPlain();
        if (!TokenIsChar(')'))
            AbortError(msg::Miss_SEnd);
        // A size beyond 32 bits has no value in an expression.
        if (size < 0 || static_cast<uint64_t>(size) > 0xFFFFFFFFu)
            RecoverError(msg::Over_Range);
        SetNumberOperand(operand, static_cast<uint32_t>(size));
    });
}

void AsmBuiltinSinFF(ExprValue& operand)
{
    RunBuiltin([&operand] {
        const long double x = static_cast<long double>(EvalPlainArgument());
        const long double y = std::sin(x * 3.1415926535L * 0.005555555555555556L) * 128.0L + 127.0L;
        SetNumberOperand(operand, y < 0 ? 0u : static_cast<uint32_t>(std::trunc(y)));
    });
}

void AsmBuiltinSetGlobalInt(ExprValue& operand)
{
    RunBuiltin([&operand] {
        const uint32_t value = EvalPlainArgument();
        SetNumberOperand(operand, g_GlobalIntRegister);
        g_GlobalIntRegister = value;
    });
}

void AsmBuiltinDefined(ExprValue& operand)
{
    RunBuiltin([&operand] {
        ScanPlain();
        if (!TokenIsChar('('))
            FatalError(msg::Miss_SStart);
        // The name is read as at the start of a statement (so a '#' name is a name) and records no reference.
        g_Tok.token = ExprValue{};
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = 10;
        ScanPlain();
        if (AsmTokenIsLineEnd())
            FatalError(msg::Miss_SEnd);
        const uint32_t defined = g_Tok.token.Kind() == kSymUndefined ? 0u : 1u;
        ScanPlain();
        if (!TokenIsChar(')'))
            FatalError(msg::Miss_SEnd);
        SetNumberOperand(operand, defined);
    });
}

void AsmReportCurrentSymbolUndefined()
{
    SymbolRecord* s = g_Tok.curSymbol;
    if (!s) {
        AsmErrorAbort(msg::Undef_Symbol);
        return;
    }
    if (s->flags & kSymFlagUndefReported) {
        g_Report.asmOutputValid = 0;
        AsmAbortStatement();
        return;
    }
    s->flags |= kSymFlagUndefReported;
    const std::string text = std::string("\"") + s->GetName() + "\" is Undefine !!!";
    AsmErrorTextAbort(text.c_str());
}
