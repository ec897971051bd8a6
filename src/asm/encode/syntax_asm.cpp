#include "asm/encode/syntax_asm.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/encode/encoder_support.h"
#include "asm/expr/expr_eval.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/flow/flow_compiler.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/base/parse_ring.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/encode/symbol_file_load.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/expr/type_operand.h"
#include "chip/chip_record.h"
#include "chip/sym_loader.h"
#include "platform/message_format.h"

AsmSyntaxHooks g_SyntaxHooks;

namespace {

CExprNodeRing s_ring;

// Token classes.
constexpr uint32_t kClassNumber = 0x40000000u;
constexpr uint32_t kClassOther = 0x50000000u;
constexpr uint32_t kClassVariable = 0x90000000u;  // + width code + 1
constexpr uint32_t kClassBit = 0x90000005u;
constexpr uint32_t kClassImmediate = 0x90000006u;
constexpr uint32_t kClassChar = 0xF000u;
constexpr uint32_t kClassMinus = 0xF02Du;
constexpr uint32_t kClassCheckBias = 0x70000000u;

// A reading's position with this bit waits at a range record whose number may be negative: its '-' was read.
constexpr uint32_t kMinusRead = 0x80000000u;

// Record visits one round of a reading may cost; a graph that needs more leads the matcher round in a circle.
constexpr int kVisitBudget = kSymMaxRecords * 4;
// Item codes one name may carry (a code run never holds more than the code table).
constexpr int kMaxClasses = 256;

const char* const kRingFullText = "The statement has too many readings for the chip's syntax table !!!";
const char* const kStackFullText = "The chip's syntax table nests too deeply for this statement !!!";
const char* const kLoopText = "The chip's syntax table leads this statement round in a circle !!!";

// Leaves the matcher when a report could not leave the statement (no recovery point: the assembly has stopped).
struct MatchEnded {};

[[noreturn]] void Abandon(int id, void (*reporter)(int))
{
    reporter(id);
    throw MatchEnded{};
}

// The operand of a data label or variable token, captured before the token is matched.
uint32_t s_operandAddress = 0;
// The steps after a typed variable's name (its width and bit field), read for the token being matched.
TypeOperand s_typedSteps;
// The statement begins with a typed variable whose steps were read to choose the syntax entry.
bool s_firstStepsRead = false;
// The data labels that the statement's operands named, in order.
SymbolRecord* s_operandSymbols[kSyntaxMaxValues];
int s_operandSymbolCount = 0;

const SyntaxRecord* RecordAt(uint32_t index)
{
    const std::vector<SyntaxRecord>& records = g_ChipSyntax.records;
    return index < records.size() ? &records[index] : nullptr;
}

bool TokenIsChar(int c)
{
    return g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(c);
}

// The captured values of a reading, oldest first.
struct Captured {
    uint32_t values[kSyntaxMaxValues] = {};
    int count = 0;
};

// The matching loop. Every reading is an alternative of the ring; a token is matched in one round over them (see
// parse_ring.h). A reading that reaches an operand record while no record visited before has taken the token waits
// there: when the rounds are over the operand is read once, by the routine of the first waiting reading's operand
// kind, and every reading that waits for the same field takes its value. A reading that took the token does not
// drop the ones that wait: all readings go on from the token after the one they took (for an operand of one token
// the readings that took the token and those that read the operand go on from the same token).
class Matcher {
public:
    explicit Matcher(CExprNodeRing& ring) : ring_(ring) {}
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    void Run(int32_t entry);

private:
    // The round of the current alternative for one class of the token. False when the statement is complete.
    bool RunList(uint32_t start, uint32_t cls);
    void Accept(uint16_t target, bool capture, uint32_t value);
    void Wait(uint32_t record);
    void Close(const SyntaxRecord& rec);
    // Reads the operand the waiting readings ask for and moves them on with it; the others are dropped.
    void ReadWaitingOperand();
    void Drop(int32_t alternative);

    int Classes(uint32_t* out);
    void CaptureDataOperand();
    [[noreturn]] void Fail(const char* text);
    // No reading is left: the statement does not match the chip's syntax.
    [[noreturn]] void NoReadingLeft();

    void Emit(uint32_t first, int32_t values);

    CExprNodeRing& ring_;
    // The round of the current alternative.
    bool minus_ = false;          // its '-' was read: only a number of the range record may follow
    bool tokenTaken_ = false;     // a reading took the token (at a record visited before) in this token's rounds
    int32_t roundValues_ = 0;     // its captured values as the round began, newest first
    int roundValueCount_ = 0;
    // The alternatives that wait for an operand after the round.
    int32_t waiting_[kRingNodeCount];
    int nWaiting_ = 0;
    // The token before the current one was '#': an operand read now is an immediate.
    bool afterHash_ = false;
    bool complete_ = false;
    uint32_t completeTarget_ = 0;
    int32_t completeValues_ = 0;
    // The first number that a range item refused, with the item's interval: when the statement then matches no
    // syntax, the number is what is wrong with it, and the message names its range.
    bool rangeMissed_ = false;
    int64_t rangeLow_ = 0;
    int64_t rangeHigh_ = 0;
};

[[noreturn, gnu::cold, gnu::noinline]] void Matcher::NoReadingLeft()
{
    if (!rangeMissed_)
        Abandon(msg::Syntax_Error, AsmErrorRecover);
    // A number outside the range of the item that would have taken it: its range message, as for an operand
    // out of its field's range. An interval that reaches below 0 has no such text.
    if (rangeLow_ < 0)
        Abandon(msg::Over_Range, AsmErrorRecover);
    AsmReportf(kReportHere | kReportInvalid | kReportAbandon, msg::Over_Def_Range, static_cast<unsigned>(rangeLow_),
               static_cast<unsigned>(rangeHigh_));
    throw MatchEnded{};
}

[[noreturn, gnu::cold, gnu::noinline]] void Matcher::Fail(const char* text)
{
    AsmErrorTextAbort(text);
    // Outside any recovery point the report has stopped the assembly; the statement ends here all the same.
    throw MatchEnded{};
}

// A record took the token: the reading goes on at the target for the next token, with the value captured when
// asked. A thirteenth value drops the reading.
void Matcher::Accept(uint16_t target, bool capture, uint32_t value)
{
    tokenTaken_ = true;
    if (!capture) {
        if (!ring_.AddValue(target))
            Fail(kRingFullText);
        return;
    }
    if (roundValueCount_ >= kSyntaxMaxValues)
        return;
    if (!ring_.AddValueWithLink(target, static_cast<int32_t>(value)))
        Fail(kRingFullText);
}

// The reading waits at the operand record until the round is over.
void Matcher::Wait(uint32_t record)
{
    const int32_t alternative = ring_.AddValue(static_cast<int32_t>(record));
    if (!alternative)
        Fail(kRingFullText);
    if (nWaiting_ < kRingNodeCount)
        waiting_[nWaiting_++] = alternative;
}

// The end of one alternative of a composite item: its captured values become one value, and the reading goes on
// at the record it returns to, with the same token (a new alternative after this one).
void Matcher::Close(const SyntaxRecord& rec)
{
    const int n = rec.Count();
    if (n > roundValueCount_ || n > kSyntaxMaxValues)
        return;  // a malformed graph: this way leads nowhere
    uint32_t parts[kSyntaxMaxValues] = {};
    int32_t rest = roundValues_;
    for (int i = n - 1; i >= 0; --i) {
        const RingNode* node = ring_.At(rest);
        if (!node)
            return;
        parts[i] = static_cast<uint32_t>(node->value);
        rest = node->link;
    }
    const uint32_t positions = rec.w[1];
    uint32_t combined = rec.Key() - 1;
    for (int i = 0; i < n && i < 6; ++i) {
        const uint32_t shift = (positions >> (5 * i)) & 31u;
        if (shift != kShiftUnused)
            combined += parts[i] << shift;
    }
    if (!ring_.At(ring_.currentStack))
        return;  // nothing to return to
    if (ring_.PopReturnRecord(rest, static_cast<int32_t>(combined), 0) < 0)
        Fail(kRingFullText);
}

// ---- the walk of a record list and its cache -------------------------------------------------------------------
//
// Which records of a list take a token, and what the walk through the list then does to the readings (the values
// it captures, the sub-graphs it enters and leaves, the operands it waits for), depends only on the list's first
// record, the token's class and whether a '-' was read: the rest (a number's range, the captured values, the room
// in the ring) is looked at when the walk's steps are carried out. So a walk is made once per such shape and kept
// as its list of steps; every later round of the same shape carries out the same steps without searching the graph
// again, in the same order, with the same results and messages.

namespace {

enum StepOp : uint8_t {
    kStepAccept,       // a: target, b: 1 to capture c
    kStepComplete,     // a: the first instruction record
    kStepRange,        // a: target, b: the range's minimum, c: count | base << 16
    kStepMinus,        // a: the record at which the number then follows
    kStepWait,         // a: the operand record
    kStepCall,         // a: the record after the call, b: the record the sub-graph returns to
    kStepAlternative,  // a: the next alternative, b: the first
    kStepClose,        // a: the composite item's end record
    kStepRamWord,      // a: target
    kStepPopMark,
    kStepLoop,         // the walk ran out of its visits
};

struct WalkStep {
    StepOp op;
    uint32_t a;
    uint32_t b;
    uint32_t c;
};

// A bound on the shapes kept (each is a short list): a graph and a source that make ever new shapes cost memory
// only up to it, and start again from nothing.
constexpr size_t kMaxCachedWalks = 1u << 16;

struct WalkCache {
    uint32_t generation = 0;
    std::unordered_map<uint64_t, std::vector<WalkStep>> walks;
};
WalkCache s_walks;

// The steps of the walk from `start` for a token of class `cls`.
void WalkList(uint32_t start, uint32_t cls, bool minus, std::vector<WalkStep>& steps)
{
    int budget = kVisitBudget;
    uint32_t marks[kRingMarkStackSize];
    int depth = 0;
    for (uint32_t r = start;;) {
        while (r != 0) {
            if (--budget < 0) {
                steps.push_back({kStepLoop, 0, 0, 0});
                return;
            }
            const SyntaxRecord* rec = RecordAt(r);
            if (!rec)
                break;
            const uint32_t key = rec->Key();
            switch (rec->Type()) {
            case kRecMatch: {
                const uint32_t lo = key & 0xFFFFu;
                const uint32_t hi = key >> 16;
                if (minus || cls < lo || cls > hi)
                    break;
                if (cls == kSymLineEndClass) {
                    steps.push_back({kStepComplete, rec->Child(), 0, 0});
                    return;
                }
                steps.push_back({kStepAccept, rec->Child(), lo < hi ? 1u : 0u, cls - lo});
                break;
            }
            case kRecRange: {
                const SyntaxRecord* range = RecordAt(key);
                if (!range)
                    break;
                const int32_t low = static_cast<int32_t>(range->w[0]);
                if (cls == kClassNumber)
                    steps.push_back({kStepRange, rec->Child(), range->w[0], range->w[1]});
                else if (cls == kClassMinus && low < 0 && !minus)
                    steps.push_back({kStepMinus, r, 0, 0});
                break;
            }
            case kRecOperand:
                if (!minus)
                    steps.push_back({kStepWait, r, 0, 0});
                break;
            case kRecCall:
                steps.push_back({kStepCall, rec->Next(), rec->Child(), 0});
                if (depth >= kRingMarkStackSize)
                    return;  // carrying out the step fails the statement
                marks[depth++] = rec->Next() | kRingMarkDropsTop;
                r = key;
                continue;
            case kRecClose:
                if (!minus)
                    steps.push_back({kStepClose, r, 0, 0});
                break;
            case kRecAlternative:
                steps.push_back({kStepAlternative, rec->Next(), rec->Child(), 0});
                for (const uint32_t mark : {uint32_t{rec->Next()}, uint32_t{rec->Child()}}) {
                    if (mark == 0)
                        continue;
                    if (depth >= kRingMarkStackSize)
                        return;  // carrying out the step fails the statement
                    marks[depth++] = mark;
                }
                r = key;
                continue;
            case kRecRamWord:
                if (minus || key != cls + kClassCheckBias)
                    break;
                steps.push_back({kStepRamWord, rec->Child(), 0, 0});
                break;
            default:
                break;
            }
            r = rec->Next();
        }
        steps.push_back({kStepPopMark, 0, 0, 0});
        r = 0;
        while (depth > 0) {
            const uint32_t m = marks[--depth];
            if (m & ~kRingMarkDropsTop) {
                r = m & ~kRingMarkDropsTop;
                break;
            }
        }
        if (r == 0)
            return;
    }
}

const std::vector<WalkStep>& CachedWalk(uint32_t start, uint32_t cls, bool minus)
{
    if (s_walks.generation != g_ChipSyntax.generation || s_walks.walks.size() >= kMaxCachedWalks) {
        s_walks.walks.clear();
        s_walks.generation = g_ChipSyntax.generation;
    }
    const uint64_t key = static_cast<uint64_t>(start) << 33 | static_cast<uint64_t>(minus) << 32 | cls;
    auto [it, fresh] = s_walks.walks.try_emplace(key);
    if (fresh)
        WalkList(start, cls, minus, it->second);
    return it->second;
}

}  // namespace

bool Matcher::RunList(uint32_t start, uint32_t cls)
{
    for (const WalkStep& step : CachedWalk(start, cls, minus_)) {
        switch (step.op) {
        case kStepAccept:
            Accept(static_cast<uint16_t>(step.a), step.b != 0, step.c);
            break;
        case kStepComplete:
            complete_ = true;
            completeTarget_ = step.a;
            completeValues_ = roundValues_;
            return false;
        case kStepRange: {
            const int64_t low = static_cast<int32_t>(step.b);
            const int64_t span = step.c & 0xFFFFu;
            const int64_t base = static_cast<int16_t>(step.c >> 16);
            const int64_t v =
                minus_ ? -static_cast<int64_t>(g_Tok.token.value) : static_cast<int64_t>(g_Tok.token.value);
            const int64_t offset = v - low;
            if (offset < 0 || offset > span) {
                if (!rangeMissed_) {
                    rangeMissed_ = true;
                    rangeLow_ = low;
                    rangeHigh_ = low + span;
                }
                break;
            }
            uint32_t mask = 0;
            while (mask < static_cast<uint32_t>(span))
                mask = mask << 1 | 1u;
            Accept(static_cast<uint16_t>(step.a), true, static_cast<uint32_t>(base + offset) & mask);
            break;
        }
        case kStepMinus:
            // The sign of a number that may be negative: the number follows at this same record.
            tokenTaken_ = true;
            if (!ring_.AddValue(static_cast<int32_t>(step.a | kMinusRead)))
                Fail(kRingFullText);
            break;
        case kStepWait:
            // An operand is read only for a reading that has not taken the token at an earlier record.
            if (!tokenTaken_)
                Wait(step.a);
            break;
        case kStepCall:
            // The sub-graph first; the record it returns to goes onto the stack, and the rest of this list
            // follows when the sub-graph is done.
            if (ring_.markDepth >= kRingMarkStackSize)
                Fail(kStackFullText);
            if (!ring_.PushMark(step.a, static_cast<int32_t>(step.b)))
                Fail(kRingFullText);
            break;
        case kStepAlternative:
            // The first alternative now, the next one (and the rest of this list) after it.
            if (!ring_.PushValue(step.a) || !ring_.PushValue(step.b))
                Fail(kStackFullText);
            break;
        case kStepClose:
            if (const SyntaxRecord* rec = RecordAt(step.a))
                Close(*rec);
            break;
        case kStepRamWord:
            if (cls == kClassBit && s_typedSteps.bitPosition >= 0)
                Accept(static_cast<uint16_t>(step.a), true,
                       s_operandAddress | static_cast<uint32_t>(s_typedSteps.bitPosition) << 8);
            else if (cls == kClassBit)
                Accept(static_cast<uint16_t>(step.a), true,
                       (g_Tok.token.value & 0xFFFFu) | ((g_Tok.token.value >> 16) & 0xFu) << 8);
            else if (cls == kClassImmediate)
                Accept(static_cast<uint16_t>(step.a), true, g_Tok.token.value);
            else
                Accept(static_cast<uint16_t>(step.a), true, s_operandAddress);
            break;
        case kStepPopMark:
            ring_.PopMark();
            break;
        case kStepLoop:
            Fail(kLoopText);
        }
    }
    return true;
}

void Matcher::Drop(int32_t alternative)
{
    RingNode* a = ring_.At(alternative);
    if (!a)
        return;
    ring_.Release(a->value, kRingOpReleaseValues);
    ring_.Release(a->link, kRingOpFreeChain);
    ring_.Release(alternative, kRingOpUnlinkAlternative);
}

void Matcher::ReadWaitingOperand()
{
    const RingNode* first = ring_.At(waiting_[0]);
    const RingNode* firstValue = first ? ring_.At(first->value) : nullptr;
    const SyntaxRecord* record = firstValue ? RecordAt(static_cast<uint32_t>(firstValue->value)) : nullptr;
    const uint32_t descriptor = record ? record->Key() : 0;
    const uint32_t kind = descriptor >> 24;
    const OperandFieldRoutine routine =
        kind < static_cast<uint32_t>(kOperandKindCount) ? k_OperandFieldRoutines[kind] : nullptr;
    if (!routine) {
        const std::string text =
            FormatPrintf("The operand kind %u of the chip's syntax table has no routine !!!", kind);
        AsmErrorTextAbort(text.c_str());
        throw MatchEnded{};
    }
    // The routine starts with the token the round matched and leaves the token after the operand current.
    struct AfterHash {
        explicit AfterHash(bool on) { g_FieldAfterHash = on ? 1 : 0; }
        AfterHash(const AfterHash&) = delete;
        AfterHash& operator=(const AfterHash&) = delete;
        ~AfterHash() { g_FieldAfterHash = 0; }  // also when the operand's error leaves the statement
    };
    uint32_t value = 0;
    {
        const AfterHash field(afterHash_);
        value = routine(descriptor & 0xFFFFFFu);
    }
    for (int i = 0; i < nWaiting_; ++i) {
        RingNode* a = ring_.At(waiting_[i]);
        RingNode* at = a ? ring_.At(a->value) : nullptr;
        const SyntaxRecord* rec = at ? RecordAt(static_cast<uint32_t>(at->value)) : nullptr;
        if (!rec || rec->Key() != descriptor || ring_.ChainLength(at->link) >= kSyntaxMaxValues) {
            Drop(waiting_[i]);
            continue;
        }
        // The value is captured in place of the position, and the reading goes on at the record's target.
        at->value = static_cast<int32_t>(value);
        const int32_t front = ring_.Link(a->value, kRingOpPushFront, static_cast<int32_t>(rec->Child()));
        if (!front)
            Fail(kRingFullText);
        a->value = front;
    }
    nWaiting_ = 0;
}

int Matcher::Classes(uint32_t* out)
{
    const int kind = g_Tok.token.Kind();
    switch (kind) {
    case kTokNumber:
    case kSymSysRegister:
    case kSymEqu:
        out[0] = kClassNumber;
        return 1;
    case kTokOperator:
        out[0] = kClassChar | static_cast<uint32_t>(AsmOperatorCode(g_Tok.token));
        return 1;
    case kTokChar:
        out[0] = (g_Tok.token.value == 10u || g_Tok.token.value == 0xFFFFFFFFu)
                     ? kSymLineEndClass
                     : kClassChar | (g_Tok.token.value & 0xFFu);
        return 1;
    case kSymAlias: {
        // Each item code of the name in turn (a name can belong to several groups).
        const uint8_t* codes = AsmPoolPtr(g_Tok.token.value);
        int n = 0;
        if (!codes)
            return 0;
        const uint8_t* end = g_StringPool ? g_StringPool + kStringPoolSize : codes;
        for (const uint8_t* p = codes; p + 1 < end && n < kMaxClasses; p += 2) {
            const uint32_t code = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
            if (code == 0)
                break;
            out[n++] = code;
        }
        return n;
    }
    case kSymSysRegBits:
    case kSymBit:
        out[0] = kClassBit;
        return 1;
    case kSymDataLabel:
    case kSymLibDataLabel:
        out[0] = kClassVariable + 1;  // a data label reads as a byte
        return 1;
    case kSymProcParam:
    case kSymProcLocal:
    case kSymTypedVariable:
    case kSymOpenProc:
    case kSymTypedLibVariable:
        // The width of the part that the steps after the name reached; a bit field reads as a bit.
        out[0] = s_typedSteps.bitPosition >= 0
                     ? kClassBit
                     : kClassVariable + static_cast<uint32_t>(s_typedSteps.widthCode + 1);
        return 1;
    case kSymImmediate:
        out[0] = kClassImmediate;
        return 1;
    default:
        out[0] = kClassOther;
        return 1;
    }
}

// A data label joins the statement's operand-symbol list; its address (the low 16 bits) is the operand, and an
// array (a size code other than 1) needs an element index in brackets, which is added to the address. The operand
// is the low byte. The token stays the label.
void Matcher::CaptureDataOperand()
{
    const int kind = g_Tok.token.Kind();
    s_typedSteps = TypeOperand{};
    if (!s_firstStepsRead)
        AsmForgetTypeOperand();
    if (kind == kSymDataLabel || kind == kSymLibDataLabel) {
        if (g_Tok.curSymbol && s_operandSymbolCount < kSyntaxMaxValues)
            s_operandSymbols[s_operandSymbolCount++] = g_Tok.curSymbol;
        const AsmTokenSnapshot label = AsmSaveToken();
        uint32_t address = label.token.value & 0xFFFFu;
        const uint32_t size = label.token.value >> 16;
        while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
            AsmReadChar();
        if (size != 1) {
            if (g_Reader.curChar != '[')
                Abandon(msg::Array_Need, AsmErrorSkipStatement);
            AsmReadChar();
            const uint32_t index = AsmEvalExpr().value;
            if (!TokenIsChar(']'))
                Abandon(msg::Detrop_Char, AsmErrorSkipStatement);
            if (index >= size)
                Abandon(msg::Over_Range, AsmErrorRecover);
            address += index;
            AsmRestoreToken(label);
            // The evaluation of the label's operand takes the element over.
            g_TypeOperand = TypeOperand{g_Tok.curSymbol, index, -1, 0};
        }
        s_operandAddress = address & 0xFFu;
        return;
    }
    if (AsmIsTypedSymbolKind(kind) && g_Tok.curSymbol != nullptr) {
        if (s_firstStepsRead) {
            s_firstStepsRead = false;
        } else {
            TypeOperand steps;
            if (!AsmReadTypedOperand(g_Tok.curSymbol, true, &steps))
                throw MatchEnded{};
            g_TypeOperand = steps;
        }
        s_typedSteps = g_TypeOperand;
        // A variable without an address yet counts as 0 here, as in its evaluation.
        const uint32_t base = (g_Tok.token.Flags() & kSymFlagValueInChain) ? 0u : g_Tok.token.value;
        s_operandAddress = (base + s_typedSteps.offset) & 0xFFu;
    }
}

void Matcher::Run(int32_t entry)
{
    ring_.Reset();
    if (!ring_.Begin(entry))
        Fail(kRingFullText);
    uint32_t classes[kMaxClasses];
    for (;;) {
        CaptureDataOperand();
        const int nClasses = Classes(classes);
        nWaiting_ = 0;
        tokenTaken_ = false;
        for (;;) {
            const uint32_t position = static_cast<uint32_t>(ring_.NextAlternative());
            if (!ring_.currentAlternative)
                break;
            minus_ = (position & kMinusRead) != 0;
            const RingNode* first = ring_.At(ring_.FirstValueNode());
            roundValues_ = first ? first->link : 0;
            roundValueCount_ = ring_.ChainLength(roundValues_);
            for (int c = 0; c < nClasses; ++c) {
                if (!RunList(position & ~kMinusRead, classes[c])) {
                    Emit(completeTarget_, completeValues_);
                    return;
                }
            }
        }
        if (!ring_.headAlternative)
            NoReadingLeft();
        if (nWaiting_ > 0) {
            ReadWaitingOperand();
            afterHash_ = false;
            if (!ring_.headAlternative)
                NoReadingLeft();
            continue;
        }
        afterHash_ = AsmTokenIsChar('#');
        AsmNextToken();
    }
}

// ---- emission --------------------------------------------------------------------------------------------------

// The words that write the bank register through a form other than bank 0.
bool WritesBankRegister(uint32_t word)
{
    static constexpr uint16_t kForms[] = {
        0x0787, 0x0887, 0x0987, 0x0A87, 0x0B87, 0x1087, 0x1187, 0x1287, 0x1387, 0x1587, 0x1687,
        0x1787, 0x1887, 0x1987, 0x1B87, 0x1C87, 0x1E87, 0x1F87, 0x2087, 0x2187, 0x2287, 0x2387,
        0x2587, 0x2687, 0x2787, 0x2887, 0x2987, 0x2B87, 0x2C87, 0x3887, 0x4087, 0x4887,
    };
    for (uint16_t f : kForms)
        if (word == f)
            return true;
    if (ChipAttributes::SWAP_B0BTS_BTS)
        return word == 0x7087 || word == 0x7887;
    return word == 0x5087 || word == 0x5887;
}

// The A,#I forms of ADD, OR, XOR, MOV, SUB, AND and CMPRS, by their opcodes' high bytes.
bool IsAccumulatorImmediateForm(uint32_t word)
{
    switch (word >> 8) {
    case 0x14: case 0x1A: case 0x1D: case 0x2D: case 0x24: case 0x2A: case 0x06:
        return true;
    default:
        return false;
    }
}

void CheckOneWord(uint32_t word)
{
    // Emulator boards whose version is not known mishandle the immediate 0AFh: the same rule as the built-in
    // encoders and a procedure call's loading of an immediate argument apply.
    if (ChipAttributes::AfImmediateCheck != 0 && (word & 0xFFu) == 0xAF && IsAccumulatorImmediateForm(word))
        AsmError(msg::Bug_ICE_AF);
    if (ChipAttributes::RBANK_LIMIT && WritesBankRegister(word))
        AsmWarning(msg::Bug_RBANK);
    if ((ChipAttributes::GREEN_B0BSET_LIMIT || ChipAttributes::GREEN_B0BSET_LIMIT_0XEF ||
         ChipAttributes::GREEN_NOP_LIMIT) &&
        word == 0x6CCA && g_SyntaxHooks.recordGreenEntry)
        g_SyntaxHooks.recordGreenEntry(g_Emit.locationCounter);
    if (ChipAttributes::B0_B_TS01_LIMIT) {
        const uint32_t high = word >> 8;
        const uint32_t low = word & 0xFFu;
        const bool bitTest = (high >= 0x50 && high <= 0x5F) || (high >= 0x70 && high <= 0x7F);
        if (bitTest && low >= 0xD0 && low <= 0xD5)
            AsmWarning(msg::Not_Support_B0_B_ST01);
    }
}

// The emission state (g_Emit.lastEmitState) that a one-word instruction leaves, the same as the built-in encoders
// leave for it: JMP, RET and RETI end the branch (after a conditional skip they may be skipped, so the state
// becomes ordinary again); CMPRS, INCS, DECS, INCMS, DECMS and the bit tests need a word after them. Called before
// the word is emitted, so that the flow compiler keeps the listing index of a jump word.
void NoteEmissionState(uint32_t word)
{
    constexpr uint32_t kOpReti = 0x0F00;
    if ((word & 0xC000) == kOpJmp || word == kOpRet || word == kOpReti) {
        AsmNoteJumpEmitted();
        return;
    }
    const uint32_t high = word >> 8;
    const bool skips = high == 0x06 || high == 0x07 || high == 0x15 || high == 0x16 || high == 0x25 ||
                       high == 0x26 || (high >= 0x50 && high <= 0x5F) || (high >= 0x70 && high <= 0x7F);
    g_Emit.lastEmitState = skips ? kEmitSkipFollows : kEmitOrdinaryWord;
}

void Matcher::Emit(uint32_t first, int32_t valueChain)
{
    Captured captured;
    int n = 0;
    for (int32_t at = valueChain; at && n < kSyntaxMaxValues;) {
        const RingNode* node = ring_.At(at);
        if (!node)
            break;
        captured.values[n++] = static_cast<uint32_t>(node->value);
        at = node->link;
    }
    // The chain is newest first.
    for (int i = 0; i < n / 2; ++i) {
        const uint32_t t = captured.values[i];
        captured.values[i] = captured.values[n - 1 - i];
        captured.values[n - 1 - i] = t;
    }
    captured.count = n;

    uint32_t at = first;
    // A statement has at most as many instruction records as the array has records.
    for (size_t guard = 0; guard < g_ChipSyntax.records.size(); ++guard) {
        const SyntaxRecord* rec = RecordAt(at);
        if (!rec || at == 0)
            Abandon(msg::Syntax_Error, AsmErrorRecover);
        uint32_t word = rec->w[0];
        const uint32_t shiftsA = rec->w[1];
        const uint32_t shiftsB = rec->w[2];
        for (int i = 0; i < captured.count; ++i) {
            const uint32_t shift = i < 6 ? (shiftsA >> (5 * i)) & 31u : (shiftsB >> (5 * (i - 6))) & 31u;
            if (shift != kShiftUnused)
                word += captured.values[i] << shift;
        }
        ++at;
        if (shiftsB & kShiftsBValueHook)
            ++at;  // the value hooks of this system leave the values as they are
        if (shiftsA & kShiftsARules) {
            bool more = true;
            while (more) {
                const SyntaxRecord* rules = RecordAt(at++);
                if (!rules)
                    break;
                for (int i = 0; i < 3 && more; ++i) {
                    const uint32_t rule = rules->w[i];
                    if (g_SyntaxHooks.applyRule)
                        g_SyntaxHooks.applyRule(word, rule & ~kRuleFollows);
                    more = (rule & kRuleFollows) != 0;
                }
            }
        }
        if (shiftsA & kShiftsADoubleWord) {
            g_Emit.lastEmitState = kEmitOrdinaryWord;
            g_Emit.curPosState = 3;
            AsmEmitCodeWord(word >> 16);
            g_Emit.curPosState = 2;
            AsmEmitCodeWord(word & 0xFFFFu);
            g_Emit.curPosState = 3;
        } else {
            CheckOneWord(word & 0xFFFFu);
            NoteEmissionState(word & 0xFFFFu);
            g_Emit.curPosState = 3;
            AsmEmitCodeWord(word & 0xFFFFu);
        }
        if (!(shiftsB & kShiftsBMore))
            return;
    }
}

}  // namespace

CExprNodeRing& AsmSyntaxRing()
{
    return s_ring;
}

SymbolRecord* const* AsmSyntaxOperandSymbols(int* count)
{
    *count = s_operandSymbolCount;
    return s_operandSymbols;
}

void AsmAssembleSyntaxStatement(int32_t entry)
{
    AsmReleasePendingReferences(0);  // what the previous statement set aside for the chip's encoder
    s_operandSymbolCount = 0;
    if (!s_firstStepsRead)
        AsmForgetTypeOperand();
    if (entry < 0 || !RecordAt(static_cast<uint32_t>(entry)) || entry == 0) {
        AsmErrorSkipStatement(msg::Syntax_Error);
        return;
    }
    Matcher matcher(s_ring);
    try {
        matcher.Run(entry);
        // The words are emitted: the chip's encoder completes them from the values set aside.
        AsmReleasePendingReferences(1);
    } catch (const MatchEnded&) {
        // Reported; the assembly has been stopped or the statement abandoned.
    }
    s_firstStepsRead = false;
    AsmForgetTypeOperand();
}

int32_t AsmSyntaxEntryByWidth()
{
    const std::vector<int32_t>& entries = g_ChipSyntax.ramEntries;
    if (!g_ChipSyntax.loaded || entries.empty()) {
        AsmErrorSkipLine(msg::Syntax_Error);
        return -1;
    }
    int width = -1;
    switch (g_Tok.token.Kind()) {
    case kSymDataLabel:
    case kSymLibDataLabel:
        width = 0;
        break;
    default:
        // A variable's width comes from the part of its type that the steps after its name reach; the matcher
        // takes the steps over for the statement's first token.
        if (AsmIsTypedSymbolKind(g_Tok.token.Kind()) && g_Tok.curSymbol != nullptr) {
            TypeOperand steps;
            if (!AsmReadTypedOperand(g_Tok.curSymbol, true, &steps))
                return -1;
            g_TypeOperand = steps;
            width = steps.bitPosition >= 0 ? -1 : steps.widthCode;
        }
        break;
    }
    if (width < 0 || static_cast<size_t>(width) >= entries.size() || entries[static_cast<size_t>(width)] < 0) {
        AsmForgetTypeOperand();
        AsmErrorSkipStatement(msg::Syntax_Error);
        return -1;
    }
    s_firstStepsRead = g_TypeOperand.symbol != nullptr;
    return entries[static_cast<size_t>(width)];
}

int32_t AsmSyntaxEntryByChar()
{
    uint32_t c = 0xFFFFFFFFu;
    if (g_Tok.token.Kind() == kTokOperator)
        c = static_cast<uint32_t>(AsmOperatorCode(g_Tok.token));
    else if (g_Tok.token.Kind() == kTokChar)
        c = g_Tok.token.value;
    if (!g_ChipSyntax.loaded || c >= static_cast<uint32_t>(kSymCharEntryCount) || g_ChipSyntax.charEntries[c] < 0) {
        AsmErrorSkipStatement(msg::Syntax_Error);
        return -1;
    }
    return g_ChipSyntax.charEntries[c];
}

void AsmAssembleInstruction()
{
    switch (g_Tok.token.Kind()) {
    case kSymAlias: {
        const SymbolRecord* symbol = g_Tok.curSymbol;
        AsmAssembleSyntaxStatement(symbol ? static_cast<int32_t>(symbol->position) : -1);
        return;
    }
    case kSymDataLabel:
    case kSymLibDataLabel:
    case kSymProcParam:
    case kSymProcLocal:
    case kSymTypedVariable:
    case kSymOpenProc:
    case kSymTypedLibVariable: {
        const int32_t entry = AsmSyntaxEntryByWidth();
        if (entry >= 0)
            AsmAssembleSyntaxStatement(entry);
        return;
    }
    case kTokOperator:
    case kTokChar: {
        const int32_t entry = AsmSyntaxEntryByChar();
        if (entry >= 0)
            AsmAssembleSyntaxStatement(entry);
        return;
    }
    default:
        AsmErrorSkipStatement(msg::Syntax_Error);
        return;
    }
}
