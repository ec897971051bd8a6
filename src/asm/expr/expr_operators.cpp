// The binary operators of the expression evaluator. The tokenizer stores an operator's id in its token; the
// evaluator reduces it by calling the routine at that index of k_OperatorRoutines, which leaves the result in the
// left operand.
//
// Values are 32-bit words read as unsigned. A result that does not fit is message 44, reported before anything is
// changed, so that a refused operation leaves no partial result. An operand that is pending (kind 40) or not final
// (flag bit 2 of the head) may only be added to: every operator that could not be applied to it later, when the
// symbol's value is added into the field, refuses it.
#include <bit>
#include <cmath>

#include "asm/expr/expr_eval.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"

namespace {

constexpr uint32_t kNotFinalFlag = 4;  // flag bit 2 of the head
constexpr int kKindMixLevel = 107;     // from this fixup kind on, '+' and '-' type their result strictly

bool Unsettled(const ExprValue& v)
{
    return v.Kind() == kExprPendingKind || (v.Flags() & kNotFinalFlag) != 0;
}

// The refusals abandon the statement; the range error lets the caller go on with a default result. Both leave
// through the innermost recovery point, and outside any the routine must still not carry the operation out:
// every caller returns right after them.
void Report(int id)
{
    if (id == msg::Over_Range)
        AsmErrorRecover(id);
    else
        AsmErrorAbort(id);
}

void SetNumber(ExprValue& left, uint32_t value)
{
    left.SetKind(0);
    left.value = value;
}

// Each operator is a check, which gives the message the operation reports (0: none), and the operation itself,
// which runs only when the check found nothing. Keeping the check apart lets a caller ask it without reporting.

// The bitwise and logical operators: neither operand may be unsettled.
int PlainReport(const ExprValue& left, const ExprValue& right)
{
    return Unsettled(left) || Unsettled(right) ? msg::BAD_EXPRESS : 0;
}

// The comparisons: unsigned, and two typed operands must be of one kind.
int CompareReport(const ExprValue& left, const ExprValue& right)
{
    if (Unsettled(left) || Unsettled(right))
        return msg::BAD_EXPRESS;
    if (left.Kind() != 0 && right.Kind() != 0 && left.Kind() != right.Kind())
        return msg::OP_SAME_TYPE;
    return 0;
}

int ShiftReport(const ExprValue& left, const ExprValue& right)
{
    if (Unsettled(left))
        return msg::BAD_EXPRESS;
    if (right.Kind() != 0)
        return msg::OP_NEED_INT;
    return 0;
}

int DivideReport(const ExprValue& left, const ExprValue& right)
{
    if (Unsettled(left) || Unsettled(right))
        return msg::BAD_EXPRESS;
    if (right.Kind() != 0 && right.Kind() != left.Kind())
        return msg::BAD_EXPRESS;
    if (right.value == 0)
        return msg::Over_Range;
    return 0;
}

int AddReport(const ExprValue& left, const ExprValue& right)
{
    // From this kind on a typed operand may only be added to a number.
    if (g_Tok.refMode >= kKindMixLevel && left.Kind() != 0 && right.Kind() != 0)
        return msg::BAD_EXPRESS;
    if (left.value + right.value < left.value)
        return msg::Over_Range;
    return 0;
}

int SubReport(const ExprValue& left, const ExprValue& right)
{
    if (left.Kind() == right.Kind()) {
        // Label minus label of one kind is a distance: both must be settled.
        if (Unsettled(left) || Unsettled(right))
            return msg::BAD_EXPRESS;
    } else {
        if (Unsettled(right))
            return msg::BAD_EXPRESS;
        if (left.Kind() != 0 && right.Kind() != 0 && g_Tok.refMode >= kKindMixLevel)
            return msg::OP_SAME_TYPE;
    }
    if (right.value > left.value)
        return msg::Over_Range;
    return 0;
}

int MulReport(const ExprValue& left, const ExprValue& right)
{
    if (Unsettled(left) || Unsettled(right))
        return msg::BAD_EXPRESS;
    if (left.Kind() != 0 && right.Kind() != 0)
        return msg::BAD_EXPRESS;
    // Operands of n and m significant bits give a product below 2^(n+m): the check never lets a result outside
    // 32 bits through. A factor of 0 or 1 always fits.
    const int leftBits = std::bit_width(left.value);
    const int rightBits = std::bit_width(right.value);
    if (leftBits > 1 && rightBits > 1 && leftBits + rightBits > 32)
        return msg::Over_Range;
    return 0;
}

// Both operands are read as signed; the power is computed in floating point and truncated toward zero. A result
// is kept when it has a 32-bit form, signed or unsigned; anything else (including an infinite power such as
// 0 ** -1) is out of range rather than converted.
double Power(const ExprValue& left, const ExprValue& right)
{
    const double base = static_cast<double>(static_cast<int32_t>(left.value));
    const double exponent = static_cast<double>(static_cast<int32_t>(right.value));
    return std::trunc(std::pow(base, exponent));
}

int PowerReport(const ExprValue& left, const ExprValue& right)
{
    if (left.Kind() != 0 || right.Kind() != 0)
        return msg::OP_NEED_INT;
    const double power = Power(left, right);
    if (!std::isfinite(power) || power < -2147483648.0 || power > 4294967295.0)
        return msg::Over_Range;
    return 0;
}

int InvalidReport(const ExprValue&, const ExprValue&)
{
    return msg::BAD_EXPRESS;
}

// The operations, each run only when its check found nothing.
template <uint32_t (*Op)(uint32_t, uint32_t)>
void SetNumberOf(ExprValue& left, const ExprValue& right)
{
    SetNumber(left, Op(left.value, right.value));
}

uint32_t BitAnd(uint32_t a, uint32_t b) { return a & b; }
uint32_t BitOr(uint32_t a, uint32_t b) { return a | b; }
uint32_t BitXor(uint32_t a, uint32_t b) { return a ^ b; }
uint32_t ShiftLeft(uint32_t a, uint32_t b) { return a << (b & 31); }
uint32_t ShiftRight(uint32_t a, uint32_t b) { return a >> (b & 31); }
uint32_t Product(uint32_t a, uint32_t b) { return a * b; }
uint32_t Quotient(uint32_t a, uint32_t b) { return a / b; }
uint32_t Remainder(uint32_t a, uint32_t b) { return a % b; }
uint32_t Less(uint32_t a, uint32_t b) { return a < b ? 1u : 0u; }
uint32_t Greater(uint32_t a, uint32_t b) { return a > b ? 1u : 0u; }
uint32_t LessEqual(uint32_t a, uint32_t b) { return a <= b ? 1u : 0u; }
uint32_t GreaterEqual(uint32_t a, uint32_t b) { return a >= b ? 1u : 0u; }
uint32_t Equal(uint32_t a, uint32_t b) { return a == b ? 1u : 0u; }
uint32_t NotEqual(uint32_t a, uint32_t b) { return a != b ? 1u : 0u; }
uint32_t LogicalAnd(uint32_t a, uint32_t b) { return (a != 0 && b != 0) ? 1u : 0u; }
uint32_t LogicalOr(uint32_t a, uint32_t b) { return (a != 0 || b != 0) ? 1u : 0u; }

void AddApply(ExprValue& left, const ExprValue& right)
{
    // Under the strict kinds a number plus a typed operand takes the typed kind.
    if (g_Tok.refMode >= kKindMixLevel && left.Kind() == 0)
        left.SetKind(right.Kind());
    left.value += right.value;
}

void SubApply(ExprValue& left, const ExprValue& right)
{
    if (left.Kind() == right.Kind())
        left.SetKind(0);
    left.value -= right.value;
}

void PowerApply(ExprValue& left, const ExprValue& right)
{
    const double power = Power(left, right);
    SetNumber(left, power < 0 ? static_cast<uint32_t>(static_cast<int64_t>(power)) : static_cast<uint32_t>(power));
}

void NoApply(ExprValue&, const ExprValue&) {}

struct OperatorRow {
    int (*report)(const ExprValue&, const ExprValue&);
    void (*apply)(ExprValue&, const ExprValue&);
};

// By operator id; the assignment operators (23-33) end an expression before they could be reduced.
constexpr OperatorRow kOperatorRows[kOperatorCount] = {
    {InvalidReport, NoApply},                          // 0 ++
    {InvalidReport, NoApply},                          // 1 --
    {PowerReport, PowerApply},                         // 2 **
    {MulReport, SetNumberOf<Product>},                 // 3 *
    {DivideReport, SetNumberOf<Quotient>},             // 4 /
    {DivideReport, SetNumberOf<Remainder>},            // 5 %
    {AddReport, AddApply},                             // 6 +
    {SubReport, SubApply},                             // 7 -
    {ShiftReport, SetNumberOf<ShiftRight>},            // 8 >>
    {ShiftReport, SetNumberOf<ShiftLeft>},             // 9 <<
    {CompareReport, SetNumberOf<Less>},                // 10 <
    {CompareReport, SetNumberOf<Greater>},             // 11 >
    {CompareReport, SetNumberOf<LessEqual>},           // 12 <=
    {CompareReport, SetNumberOf<GreaterEqual>},        // 13 >=
    {CompareReport, SetNumberOf<Equal>},               // 14 ==
    {CompareReport, SetNumberOf<NotEqual>},            // 15 !=
    {PlainReport, SetNumberOf<BitAnd>},                // 16 &
    {PlainReport, SetNumberOf<BitXor>},                // 17 ^
    {PlainReport, SetNumberOf<BitOr>},                 // 18 |
    {PlainReport, SetNumberOf<LogicalAnd>},            // 19 &&
    {PlainReport, SetNumberOf<LogicalOr>},             // 20 ||
    {InvalidReport, NoApply},                          // 21 ->
    {InvalidReport, NoApply},                          // 22 ->*
    {InvalidReport, NoApply}, {InvalidReport, NoApply}, {InvalidReport, NoApply}, {InvalidReport, NoApply},
    {InvalidReport, NoApply}, {InvalidReport, NoApply}, {InvalidReport, NoApply}, {InvalidReport, NoApply},
    {InvalidReport, NoApply}, {InvalidReport, NoApply}, {InvalidReport, NoApply},
};

// Runs an operator: its check, then (when the check found nothing) the operation.
void Operate(int id, ExprValue& left, const ExprValue& right)
{
    const OperatorRow& row = kOperatorRows[id];
    if (const int message = row.report(left, right))
        return Report(message);
    row.apply(left, right);
}

}  // namespace

void AsmOpPower(ExprValue& left, ExprValue& right) { Operate(kOpPower, left, right); }
void AsmOpMul(ExprValue& left, ExprValue& right) { Operate(kOpMul, left, right); }
void AsmOpDiv(ExprValue& left, ExprValue& right) { Operate(kOpDiv, left, right); }
void AsmOpMod(ExprValue& left, ExprValue& right) { Operate(kOpMod, left, right); }
void AsmOpAdd(ExprValue& left, ExprValue& right) { Operate(kOpAdd, left, right); }
void AsmOpSub(ExprValue& left, ExprValue& right) { Operate(kOpSub, left, right); }
void AsmOpShiftRight(ExprValue& left, ExprValue& right) { Operate(kOpShr, left, right); }
void AsmOpShiftLeft(ExprValue& left, ExprValue& right) { Operate(kOpShl, left, right); }
void AsmOpLess(ExprValue& left, ExprValue& right) { Operate(kOpLess, left, right); }
void AsmOpGreater(ExprValue& left, ExprValue& right) { Operate(kOpGreater, left, right); }
void AsmOpLessEqual(ExprValue& left, ExprValue& right) { Operate(kOpLessEqual, left, right); }
void AsmOpGreaterEqual(ExprValue& left, ExprValue& right) { Operate(kOpGreaterEqual, left, right); }
void AsmOpEqual(ExprValue& left, ExprValue& right) { Operate(kOpEqual, left, right); }
void AsmOpNotEqual(ExprValue& left, ExprValue& right) { Operate(kOpNotEqual, left, right); }
void AsmOpBitAnd(ExprValue& left, ExprValue& right) { Operate(kOpAnd, left, right); }
void AsmOpBitXor(ExprValue& left, ExprValue& right) { Operate(kOpXor, left, right); }
void AsmOpBitOr(ExprValue& left, ExprValue& right) { Operate(kOpOr, left, right); }
void AsmOpLogicalAnd(ExprValue& left, ExprValue& right) { Operate(kOpLogicalAnd, left, right); }
void AsmOpLogicalOr(ExprValue& left, ExprValue& right) { Operate(kOpLogicalOr, left, right); }
void AsmOpInvalid(ExprValue& left, ExprValue& right) { Operate(kOpIncrement, left, right); }

bool AsmOperateQuietly(int id, ExprValue& left, const ExprValue& right)
{
    if (id < 0 || id >= kOperatorCount || kOperatorRows[id].report(left, right) != 0)
        return false;
    kOperatorRows[id].apply(left, right);
    return true;
}

void AsmInstallOperatorRoutines()
{
    static constexpr AsmOperatorRoutine kRoutines[kOperatorCount] = {
        AsmOpInvalid,       // 0 ++
        AsmOpInvalid,       // 1 --
        AsmOpPower,         // 2 **
        AsmOpMul,           // 3 *
        AsmOpDiv,           // 4 /
        AsmOpMod,           // 5 %
        AsmOpAdd,           // 6 +
        AsmOpSub,           // 7 -
        AsmOpShiftRight,    // 8 >>
        AsmOpShiftLeft,     // 9 <<
        AsmOpLess,          // 10 <
        AsmOpGreater,       // 11 >
        AsmOpLessEqual,     // 12 <=
        AsmOpGreaterEqual,  // 13 >=
        AsmOpEqual,         // 14 ==
        AsmOpNotEqual,      // 15 !=
        AsmOpBitAnd,        // 16 &
        AsmOpBitXor,        // 17 ^
        AsmOpBitOr,         // 18 |
        AsmOpLogicalAnd,    // 19 &&
        AsmOpLogicalOr,     // 20 ||
        AsmOpInvalid,       // 21 ->
        AsmOpInvalid,       // 22 ->*
        // 23-33: the assignment operators, which end an expression before they could be reduced.
        AsmOpInvalid, AsmOpInvalid, AsmOpInvalid, AsmOpInvalid, AsmOpInvalid, AsmOpInvalid, AsmOpInvalid,
        AsmOpInvalid, AsmOpInvalid, AsmOpInvalid, AsmOpInvalid,
    };
    for (int id = 0; id < kOperatorCount; ++id)
        k_OperatorRoutines[id] = kRoutines[id];
}

