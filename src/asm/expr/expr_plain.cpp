#include "asm/expr/expr_plain.h"

#include <cstddef>
#include <cstring>

#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/byte_scan.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer.h"

namespace {

// Below the core's own limits (16 stack entries, 200 nested parts): an expression near them takes the general way.
constexpr int kPlainStackSize = 12;
constexpr int kPlainMaxDepth = 8;
constexpr size_t kPlainMaxNameLength = 63;

struct PlainOperator {
    int id = -1;
    int length = 0;  // 0: none of the binary operators a plain expression takes
};

// The binary operators as the tokenizer reads them. The forms that read as something else there (an assignment,
// "++", "->", "**", a comment) are none of them here.
PlainOperator BinaryOperatorAt(const uint8_t* p)
{
    auto op = [](int id, int length) { return PlainOperator{id, length}; };
    const uint8_t n = p[1];
    switch (p[0]) {
    case '*':
        return (n == '*' || n == '=' || n == '/') ? PlainOperator{} : op(kOpMul, 1);
    case '/':
        return (n == '/' || n == '*' || n == '=') ? PlainOperator{} : op(kOpDiv, 1);
    case '%':
        return n == '=' ? PlainOperator{} : op(kOpMod, 1);
    case '+':
        return (n == '+' || n == '=') ? PlainOperator{} : op(kOpAdd, 1);
    case '-':
        return (n == '-' || n == '=' || n == '>') ? PlainOperator{} : op(kOpSub, 1);
    case '>':
        if (n == '>')
            return p[2] == '=' ? PlainOperator{} : op(kOpShr, 2);
        return n == '=' ? op(kOpGreaterEqual, 2) : op(kOpGreater, 1);
    case '<':
        if (n == '<')
            return p[2] == '=' ? PlainOperator{} : op(kOpShl, 2);
        return n == '=' ? op(kOpLessEqual, 2) : op(kOpLess, 1);
    case '=':
        return n == '=' ? op(kOpEqual, 2) : PlainOperator{};
    case '!':
        return n == '=' ? op(kOpNotEqual, 2) : PlainOperator{};
    case '&':
        if (n == '&')
            return op(kOpLogicalAnd, 2);
        return n == '=' ? PlainOperator{} : op(kOpAnd, 1);
    case '^':
        return n == '=' ? PlainOperator{} : op(kOpXor, 1);
    case '|':
        if (n == '|')
            return op(kOpLogicalOr, 2);
        return n == '=' ? PlainOperator{} : op(kOpOr, 1);
    default:
        return PlainOperator{};
    }
}

// The characters that the tokenizer reads as a token of their own that ends an expression (a line end also when
// it is a CR; the reader's byte 0xFF is left to it).
bool EndsExpression(uint8_t c)
{
    switch (c) {
    case ';': case ',': case ')': case '.': case ':': case ']': case '\n': case '\r':
        return true;
    default:
        return false;
    }
}

// The value of the hexadecimal digits from `digits` on, which a character other than a hexadecimal digit ends
// before the limit.
uint32_t HexValue(const uint8_t* digits)
{
    return AsmParseHex(reinterpret_cast<const char*>(digits));
}

// Where the blanks from p on end (at limit at the latest).
const uint8_t* BlanksEnd(const uint8_t* p, const uint8_t* limit)
{
    p = AsmSpacesEnd(p, limit);
    while (p < limit && (AsmCharClass(*p) & kCharBlank))
        ++p;
    return p;
}

// The end of the run from p on (at limit at the latest) of the bytes whose class has one of the bits of `classes`.
const uint8_t* ClassRunEnd(const uint8_t* p, const uint8_t* limit, int classes)
{
    while (p < limit && (AsmCharClass(*p) & classes))
        ++p;
    return p;
}

// Whether a name or number of length n (and its NUL) fits in the name slot.
bool NameSlotHolds(size_t n)
{
    return g_RecordCursor != nullptr && g_StringPoolLimit != nullptr &&
           g_StringPoolLimit - reinterpret_cast<uint8_t*>(AsmNameSlot()) > static_cast<ptrdiff_t>(n + 2);
}

// The storage of a value stack, left uninitialised: an entry is written before it is read.
struct PlainValues {
    PlainValues() {}
    ExprValue& operator[](int i) { return v[i]; }
    operator ExprValue*() { return v; }
    union {
        ExprValue v[kPlainStackSize];
    };
};

// The operator's routine on the two top values, unless it would report.
bool Reduce(ExprValue* values, int* valueCount, int id)
{
    ExprValue& left = values[*valueCount - 2];
    ExprValue& right = values[*valueCount - 1];
    // The routines stand in the tokenizer's table once the evaluator is installed.
    if (!k_OperatorRoutines[id] || !AsmOperateQuietly(id, left, right))
        return false;
    --*valueCount;
    return true;
}

}  // namespace

void AsmPlainExpr::SkipBlanks()
{
    p_ = BlanksEnd(p_, limit_);
}

bool AsmPlainExpr::Level(ExprValue* result, int depth, const ExprValue* first)
{
    PlainValues values;
    int operators[kPlainStackSize];
    int precedences[kPlainStackSize];
    int valueCount = 0;
    int operatorCount = 0;
    for (;;) {
        if (valueCount == kPlainStackSize)
            return false;
        if (first) {
            values[valueCount] = *first;
            first = nullptr;
        } else {
            SkipBlanks();
            if (!Operand(&values[valueCount], depth))
                return false;
        }
        ++valueCount;

        const uint8_t* after = p_;
        SkipBlanks();
        if (p_ >= limit_)
            return false;
        const PlainOperator op = BinaryOperatorAt(p_);
        if (op.length == 0) {
            if (depth > 0) {
                if (*p_ != ')')
                    return false;
                ++p_;
            } else {
                if (!EndsExpression(*p_))
                    return false;
                end_ = after;
            }
            while (operatorCount > 0)
                if (!Reduce(values, &valueCount, operators[--operatorCount]))
                    return false;
            *result = values[0];
            return true;
        }
        // As the core does: what binds at least as tightly as the new operator is reduced first.
        const int precedence = k_Operators[op.id].precedence;
        while (operatorCount > 0 && precedence >= precedences[operatorCount - 1])
            if (!Reduce(values, &valueCount, operators[--operatorCount]))
                return false;
        if (operatorCount == kPlainStackSize)
            return false;
        operators[operatorCount] = op.id;
        precedences[operatorCount++] = precedence;
        p_ += op.length;
    }
}

bool AsmPlainExpr::Operand(ExprValue* operand, int depth)
{
    if (p_ >= limit_)
        return false;
    const uint8_t c = *p_;
    const int cls = AsmCharClass(c);
    if (cls & kCharDigit)
        return Number(operand);
    if (cls & kCharLetter)
        return Name(operand);
    if (c == '(') {
        if (depth + 1 >= kPlainMaxDepth)
            return false;
        ++p_;
        return Level(operand, depth + 1, nullptr);
    }
    if (c == '$') {
        // In a relocatable build '$' waits for the placement like a pending name.
        if (g_AsmRequest.linkPlacementPending && !g_AsmRequest.linkStep)
            return false;
        ++p_;
        *operand = ExprValue{};
        operand->SetKind(kSymCodeLabel);
        operand->value = g_Emit.locationCounter;
        dollar_ = true;
        NoteFirstOperand(nullptr);
        return true;
    }
    return false;
}

// A decimal number, a hex number with an H suffix or a 0x prefix. The binary and decimal suffixes, and every
// number the tokenizer would report, take the general way.
bool AsmPlainExpr::Number(ExprValue* operand)
{
    const uint8_t* const from = p_;
    const uint8_t* p = from;
    uint32_t value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const uint8_t* digits = p + 2;
        p = ClassRunEnd(digits, limit_, kCharDigit | kCharHexDigit);
        // The digits end before the limit (a number that reaches it is no plain expression), so the conversion,
        // which stops at the first other character, reads no further than they do.
        if (p == digits || p >= limit_ || AsmSignificantDigits(digits, p) > 8)
            return false;
        value = HexValue(digits);
        NoteText(from, p);
    } else {
        const uint8_t* decimalEnd = ClassRunEnd(p, limit_, kCharDigit);
        p = ClassRunEnd(decimalEnd, limit_, kCharDigit | kCharHexDigit);
        if (p >= limit_)
            return false;
        if (*p == 'H' || *p == 'h') {
            // A number with an H suffix is the address of PCL or PCH when one of these was named before it and
            // its address is still open: that note is the tokenizer's, so such a number is left to it.
            if (g_Tok.pclAddress == 0 || g_Tok.pchAddress == 0 || AsmSignificantDigits(from, p) > 8)
                return false;
            value = HexValue(from);
            NoteText(from, p);
            ++p;
        } else {
            if (p != decimalEnd)
                return false;  // a suffix letter, or a malformed number
            uint64_t v = 0;
            for (const uint8_t* d = from; d < p; ++d) {
                v = v * 10 + (*d - '0');
                if (v > 0xFFFFFFFFu)
                    return false;
            }
            value = static_cast<uint32_t>(v);
            NoteText(from, p);
        }
    }
    p_ = p;
    *operand = ExprValue{};
    operand->value = value;
    NoteFirstOperand(nullptr);
    return true;
}

// A name that stands for an EQU value: no keyword, no LOCAL name of a running macro, and the first record of the
// name that the tokenizer's lookup would meet (a deleted one is passed over, as there) is a final EQU value.
// Every other record first (a scoped or hidden symbol, a label, a text macro) takes the general way.
bool AsmPlainExpr::Name(ExprValue* operand)
{
    const uint8_t* const from = p_;
    const uint8_t* const to = ClassRunEnd(from, limit_, kCharDigit | kCharLetter);
    const size_t length = static_cast<size_t>(to - from);
    if (to >= limit_ || length > kPlainMaxNameLength)
        return false;
    char name[kPlainMaxNameLength + 1];
    std::memcpy(name, from, length);
    name[length] = 0;
    // PCL and PCH arm the tokenizer's note of their addresses.
    if (length == 3 && (name[0] | 0x20) == 'p' && (name[1] | 0x20) == 'c')
        return false;
    const AsmNameHashes hashes = AsmHashNameBoth(name);
    if (AsmFindKeywordInBucket(name, hashes.bucket))
        return false;
    if (g_TokenizerHooks.findMacroLocal && g_TokenizerHooks.findMacroLocal(name))
        return false;
    SymbolRecord* s = nullptr;
    SymbolNameCursor cursor;
    for (SymbolRecord* r = AsmFirstSymbolNamedHashed(name, hashes, &cursor); r; r = AsmNextSymbolNamed(&cursor)) {
        if (r->kind == kSymDeleted && g_Tok.refMode != 4)
            continue;
        s = r;
        break;
    }
    if (!s || (s->kind != kSymEqu && s->kind != kSymEquAssign) || (s->flags & kSymFlagValueInChain))
        return false;
    // The token carries the flags the symbol has when it is read: a name met before in this expression has been
    // marked referenced by then.
    uint32_t flags = s->flags;
    for (int i = 0; i < nameCount_; ++i)
        if (names_[i] == s && (g_Tok.refMode == 0 || g_Tok.refMode >= kFirstFixupRefMode))
            flags |= kSymFlagReferenced;
    if (!NoteName(s))
        return false;
    lastScanned_ = s;
    NoteText(from, to);
    p_ = to;
    *operand = ExprValue{static_cast<uint32_t>(s->scope) | flags << 16, static_cast<uint32_t>(s->value), s->position};
    NoteFirstOperand(s);
    return true;
}

bool AsmPlainExpr::NoteName(SymbolRecord* s)
{
    if (nameCount_ == kMaxNames)
        return false;
    names_[nameCount_++] = s;
    return true;
}

bool AsmPlainExpr::TakeCurrentToken(ExprValue* operand)
{
    const ExprValue& token = g_Tok.token;
    // An opening parenthesis: the first operand is the part it opens.
    if (token.Kind() == kTokChar && token.value == '(')
        return Level(operand, 1, nullptr);
    if (token.Kind() == kTokNumber) {
        *operand = token;
        NoteFirstOperand(nullptr);
        return true;
    }
    // A symbol's token: the keyword rows of kind 66 (registers) take the general way.
    SymbolRecord* s = g_Tok.curSymbol;
    if (token.Kind() != kSymEqu || g_Tok.curKeyword != nullptr || s == nullptr ||
        (s->kind != kSymEqu && s->kind != kSymEquAssign) || (s->flags & kSymFlagValueInChain) ||
        token.value != static_cast<uint32_t>(s->value) || (token.head & 0xFFFF) != s->scope || !NoteName(s))
        return false;
    *operand = token;
    operand->SetKind(0);
    NoteFirstOperand(s);
    return true;
}

void AsmPlainExpr::Commit() const
{
    // The reference rule of each name: a name whose value is used now, or one of an operand, is referenced.
    if (g_Tok.refMode == 0 || g_Tok.refMode >= kFirstFixupRefMode)
        for (int i = 0; i < nameCount_; ++i)
            names_[i]->flags |= kSymFlagReferenced;
    if (lastScanned_) {
        g_Tok.lastFoundSymbol = lastScanned_;
        g_Tok.resolution = 1;
        g_Tok.curSymbol = lastScanned_;
        g_Tok.curKeyword = nullptr;
    }
    if (textFrom_) {
        g_NameStart = AsmNameSlot();
        std::memcpy(g_NameStart, textFrom_, textLength_);
        g_NameStart[textLength_] = 0;
    }
    if (dollar_) {
        g_Expr.lastDollarValue = g_Emit.locationCounter;
        // In code, '$' names the address of a word: what follows is placed as after an ordinary word.
        if (AsmInCodeSegment(g_Emit.segmentKind))
            g_Emit.lastEmitState = 1;
    }
    if (g_Expr.trackRegister) {
        g_Expr.namedRegister = firstNamed_;
        g_Expr.trackRegister = 0;
    }
}

bool AsmPlainExpr::Read()
{
    if (g_Report.asmStopped || g_Tok.multiLineMode != 0)
        return false;
    // At the start of a statement some characters start names that they do not start here.
    if (!g_Tok.unread && AsmTokenIsLineEnd())
        return false;
    const uint8_t* end = nullptr;
    if (!AsmPlainRun(&end) || g_Reader.fileBufferPos == 0)
        return false;
    // The current character is the first of the expression, or follows the token that comes again. It must be
    // the byte the buffer holds before the next read, so that a pointer from there reads what the reads would.
    const uint8_t* from = g_Reader.fileBuffer + g_Reader.fileBufferPos - 1;
    if (*from != static_cast<uint8_t>(g_Reader.curChar) || !k_ReaderPlainByte[*from])
        return false;
    // The tokenizer collects each name and number in the name slot: the pool must hold the longest the buffer
    // could give.
    if (!NameSlotHolds(static_cast<size_t>(end - from)))
        return false;
    from_ = p_ = from;
    limit_ = end - 2;
    if (!g_Tok.unread)
        return Level(&value_, 0, nullptr);
    ExprValue first;
    return TakeCurrentToken(&first) && Level(&value_, 0, &first);
}

void AsmPlainExpr::Take()
{
    // The reads: every character up to the one after the last operand, which becomes current. Up to there all are
    // plain bytes; that one may be a line end, which the reader delivers itself.
    g_Tok.unread = 0;
    const uint32_t n = static_cast<uint32_t>(end_ - from_);
    if (n > 0) {
        if (k_ReaderPlainByte[*end_]) {
            AsmTakePlain(n);
        } else {
            AsmTakePlain(n - 1);
            AsmReadChar();
        }
    }
    Commit();
}
