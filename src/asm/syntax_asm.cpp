#include "asm/syntax_asm.h"

#include <string>
#include <utility>

#include "asm/asm_globals.h"
#include "asm/emit.h"
#include "asm/expr_eval.h"
#include "asm/fixup_kinds.h"
#include "asm/messages.h"
#include "asm/operands.h"
#include "asm/parse_ring.h"
#include "asm/reader.h"
#include "asm/report.h"
#include "asm/string_pool.h"
#include "asm/symbol_file_load.h"
#include "asm/symbols.h"
#include "asm/tokenizer.h"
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

// The count word of a reading's state node: the number of captured values, and a flag for a '-' captured just
// before a number of a range item.
constexpr int32_t kCountMask = 0xFF;
constexpr int32_t kMinusPending = 0x100;

// Record visits one token may cost; a graph that needs more leads the matcher round in a circle.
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

const SyntaxRecord* RecordAt(uint32_t index)
{
    const std::vector<SyntaxRecord>& records = g_ChipSyntax.records;
    return index < records.size() ? &records[index] : nullptr;
}

bool TokenIsChar(int c)
{
    return g_Token.Kind() == kTokChar && g_Token.value == static_cast<uint32_t>(c);
}

// The captured values of a reading, oldest first.
struct Captured {
    uint32_t values[kSyntaxMaxValues] = {};
    int count = 0;
};

class Matcher {
public:
    explicit Matcher(CExprNodeRing& ring) : ring_(ring) {}
    Matcher(const Matcher&) = delete;  // its reading lists point into itself
    Matcher& operator=(const Matcher&) = delete;

    void Run(int32_t entry);

private:
    // A reading's state: one node (value = the record list it runs next, link = its values, newest first,
    // prev = its return stack, next = the count word) with its chains shared with other readings.
    int32_t MakeState(int32_t record, int32_t values, int32_t stack, int32_t count);
    void FreeState(int32_t state);
    void FreeAll(int32_t* list, int& n);
    int32_t Share(int32_t chain)
    {
        ring_.Share(chain);
        return chain;
    }
    // Pushes a value in front of a shared chain (the new node takes one ownership of the tail).
    int32_t Push(int32_t chain, uint32_t value);

    void AddReading(int32_t* list, int& n, int32_t record, int32_t values, int32_t stack, int32_t count);
    void Accept(const RingNode& from, uint16_t target, bool capture, uint32_t value, int32_t countFlags);
    void Branch(int32_t record, int32_t values, int32_t stack, int32_t count);
    // Runs every record reachable without reading a token from the reading, for one class. False when the
    // statement is complete or failed.
    bool Explore(int32_t state, uint32_t cls);
    bool RunList(const RingNode& from, uint32_t cls, int& budget);
    void Combine(const RingNode& from, const SyntaxRecord& rec);

    int Classes(uint32_t* out);
    void CaptureDataOperand();
    [[noreturn]] void Fail(const char* text);
    // No reading is left: the statement does not match the chip's syntax.
    [[noreturn]] void NoReadingLeft();

    void Emit(uint32_t first, int32_t values);

    CExprNodeRing& ring_;
    // The readings of the token being matched, those for the next token and those waiting for an operand (state
    // handles; only the first n of each are meaningful). The first two lists change places from token to token.
    int32_t lists_[2][kRingNodeCount];
    int32_t* current_ = lists_[0];
    int nCurrent_ = 0;
    int32_t* next_ = lists_[1];
    int nNext_ = 0;
    int32_t waiting_[kRingNodeCount];
    int nWaiting_ = 0;
    bool complete_ = false;
    uint32_t completeTarget_ = 0;
    int32_t completeValues_ = 0;
    // The first number that a range item refused, with the item's interval: when the statement then matches no
    // syntax, the number is what is wrong with it, and the message names its range.
    bool rangeMissed_ = false;
    int64_t rangeLow_ = 0;
    int64_t rangeHigh_ = 0;
};

inline int32_t Matcher::MakeState(int32_t record, int32_t values, int32_t stack, int32_t count)
{
    const int32_t s = ring_.Alloc();
    if (!s) {
        ring_.ReleaseShared(values);
        ring_.ReleaseShared(stack);
        Fail(kRingFullText);
    }
    RingNode* n = ring_.At(s);
    n->value = record;
    n->link = values;
    n->prev = stack;
    n->next = count;
    return s;
}

inline void Matcher::FreeState(int32_t state)
{
    const RingNode* n = ring_.At(state);
    if (!n)
        return;
    ring_.ReleaseShared(n->link);
    ring_.ReleaseShared(n->prev);
    ring_.Free(state);
}

void Matcher::FreeAll(int32_t* list, int& n)
{
    for (int i = 0; i < n; ++i)
        FreeState(list[i]);
    n = 0;
}

inline int32_t Matcher::Push(int32_t chain, uint32_t value)
{
    const int32_t node = ring_.Link(chain, kRingOpPushFront, static_cast<int32_t>(value));
    if (!node) {
        ring_.ReleaseShared(chain);
        Fail(kRingFullText);
    }
    return node;
}

[[noreturn, gnu::cold, gnu::noinline]] void Matcher::NoReadingLeft()
{
    if (!rangeMissed_)
        Abandon(msg::Syntax_Error, AsmErrorRecover);
    // A number outside the range of the item that would have taken it: its range message, as for an operand
    // out of its field's range. An interval that reaches below 0 has no such text.
    if (rangeLow_ < 0)
        Abandon(msg::Over_Range, AsmErrorRecover);
    AsmReportf(2 | 4 | 8, msg::Over_Def_Range, static_cast<unsigned>(rangeLow_), static_cast<unsigned>(rangeHigh_));
    throw MatchEnded{};
}

[[noreturn, gnu::cold, gnu::noinline]] void Matcher::Fail(const char* text)
{
    AsmErrorTextAbort(text);
    // Outside any recovery point the report has stopped the assembly; the statement ends here all the same.
    throw MatchEnded{};
}

inline void Matcher::AddReading(int32_t* list, int& n, int32_t record, int32_t values, int32_t stack, int32_t count)
{
    const int32_t s = MakeState(record, values, stack, count);
    if (n >= kRingNodeCount) {
        FreeState(s);
        Fail(kRingFullText);
    }
    list[n++] = s;
}

// A record accepted the token: a reading moves to the target for the next token, with the value captured when
// asked. A thirteenth value drops the reading.
void Matcher::Accept(const RingNode& from, uint16_t target, bool capture, uint32_t value, int32_t countFlags)
{
    int32_t count = from.next & kCountMask;
    int32_t values = Share(from.link);
    if (capture) {
        if (count >= kSyntaxMaxValues) {
            ring_.ReleaseShared(values);
            return;
        }
        values = Push(values, value);
        ++count;
    }
    AddReading(next_, nNext_, target, values, Share(from.prev), count | countFlags);
}

inline void Matcher::Branch(int32_t record, int32_t values, int32_t stack, int32_t count)
{
    const int32_t s = MakeState(record, values, stack, count);
    if (!ring_.PushMark(static_cast<uint32_t>(s))) {
        FreeState(s);
        Fail(kStackFullText);
    }
}

// The end of one alternative of a composite item: its captured values become one value, and the reading returns
// to where the item was entered.
void Matcher::Combine(const RingNode& from, const SyntaxRecord& rec)
{
    const int n = rec.Count();
    const int32_t count = from.next & kCountMask;
    const RingNode* stack = ring_.At(from.prev);
    if (n > count || !stack)
        return;  // a malformed graph: this way leads nowhere
    uint32_t parts[kSyntaxMaxValues] = {};
    int32_t rest = from.link;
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
    const int32_t values = Push(Share(rest), combined);
    Branch(stack->value, values, Share(stack->link), (count - n + 1) | (from.next & ~kCountMask));
}

bool Matcher::RunList(const RingNode& from, uint32_t cls, int& budget)
{
    const int32_t minus = from.next & kMinusPending;
    for (uint32_t r = static_cast<uint32_t>(from.value); r != 0;) {
        if (--budget < 0)
            Fail(kLoopText);
        const SyntaxRecord* rec = RecordAt(r);
        if (!rec)
            return true;
        const uint32_t key = rec->Key();
        switch (rec->Type()) {
        case kRecMatch: {
            const uint32_t lo = key & 0xFFFFu;
            const uint32_t hi = key >> 16;
            if (minus || cls < lo || cls > hi)
                break;
            if (cls == kSymLineEndClass) {
                complete_ = true;
                completeTarget_ = rec->Child();
                completeValues_ = Share(from.link);
                return false;
            }
            Accept(from, rec->Child(), lo < hi, cls - lo, 0);
            break;
        }
        case kRecRange: {
            const SyntaxRecord* range = RecordAt(key);
            if (!range)
                break;
            const int64_t low = static_cast<int32_t>(range->w[0]);
            const int64_t span = range->w[1] & 0xFFFFu;
            const int64_t base = static_cast<int16_t>(range->w[1] >> 16);
            if (cls == kClassNumber) {
                const int64_t v = minus ? -static_cast<int64_t>(g_Token.value) : static_cast<int64_t>(g_Token.value);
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
                Accept(from, rec->Child(), true, static_cast<uint32_t>(base + offset) & mask, 0);
            } else if (cls == kClassMinus && low < 0 && !minus) {
                // The sign of a number that may be negative: the number follows at this same record.
                AddReading(next_, nNext_, static_cast<int32_t>(r), Share(from.link), Share(from.prev),
                           (from.next & kCountMask) | kMinusPending);
            }
            break;
        }
        case kRecOperand:
            if (!minus)
                AddReading(waiting_, nWaiting_, static_cast<int32_t>(r), Share(from.link), Share(from.prev),
                           from.next);
            break;
        case kRecCall: {
            const int32_t stack = Push(Share(from.prev), rec->Child());
            Branch(static_cast<int32_t>(key), Share(from.link), stack, from.next);
            break;
        }
        case kRecClose:
            Combine(from, *rec);
            break;
        case kRecAlternative:
            if (rec->Child())
                Branch(rec->Child(), Share(from.link), Share(from.prev), from.next);
            Branch(static_cast<int32_t>(key), Share(from.link), Share(from.prev), from.next);
            break;
        case kRecRamWord:
            if (minus || key != cls + kClassCheckBias)
                break;
            if (cls == kClassBit)
                Accept(from, rec->Child(), true, (g_Token.value & 0xFFFFu) | ((g_Token.value >> 16) & 0xFu) << 8, 0);
            else if (cls == kClassImmediate)
                Accept(from, rec->Child(), true, g_Token.value, 0);
            else
                Accept(from, rec->Child(), true, s_operandAddress, 0);
            break;
        default:
            break;
        }
        r = rec->Next();
    }
    return true;
}

bool Matcher::Explore(int32_t state, uint32_t cls)
{
    const RingNode* s = ring_.At(state);
    if (!s)
        return true;
    int budget = kVisitBudget;
    const int depth = ring_.markDepth;
    Branch(s->value, Share(s->link), Share(s->prev), s->next);
    while (ring_.markDepth > depth) {
        const int32_t b = static_cast<int32_t>(ring_.PopMark());
        const RingNode* node = ring_.At(b);
        if (!node)
            continue;
        // The node stays in use, and unchanged, until it is freed below: what RunList allocates, shares and
        // releases are other nodes and the chains this one points to.
        const bool goOn = RunList(*node, cls, budget);
        FreeState(b);
        if (!goOn) {
            while (ring_.markDepth > depth)
                FreeState(static_cast<int32_t>(ring_.PopMark()));
            return false;
        }
    }
    return true;
}

int Matcher::Classes(uint32_t* out)
{
    const int kind = g_Token.Kind();
    switch (kind) {
    case kTokNumber:
    case kSymSysRegister:
    case kSymEqu:
        out[0] = kClassNumber;
        return 1;
    case kTokOperator:
        out[0] = kClassChar | static_cast<uint32_t>(AsmOperatorCode(g_Token));
        return 1;
    case kTokChar:
        out[0] = (g_Token.value == 10u || g_Token.value == 0xFFFFFFFFu)
                     ? kSymLineEndClass
                     : kClassChar | (g_Token.value & 0xFFu);
        return 1;
    case kSymAlias: {
        // Each item code of the name in turn (a name can belong to several groups).
        const uint8_t* codes = AsmPoolPtr(g_Token.value);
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
    case 91:
        out[0] = kClassVariable;  // no width known
        return 1;
    case kSymImmediate:
        out[0] = kClassImmediate;
        return 1;
    default:
        out[0] = kClassOther;
        return 1;
    }
}

// A data label's address (its low 16 bits), with an element index in brackets for an array; the operand is the
// low byte. The token stays the label.
void Matcher::CaptureDataOperand()
{
    const int kind = g_Token.Kind();
    if (kind == kSymDataLabel || kind == kSymLibDataLabel) {
        const ExprValue label = g_Token;
        uint32_t address = label.value & 0xFFFFu;
        const uint32_t size = label.value >> 16;
        while (g_CurChar == ' ' || g_CurChar == '\t')
            AsmReadChar();
        if (size > 1 && g_CurChar == '[') {
            AsmReadChar();
            const uint32_t index = AsmEvalExpr().value;
            if (!TokenIsChar(']'))
                Abandon(msg::Detrop_Char, AsmErrorSkipStatement);
            if (index >= size)
                Abandon(msg::Over_Range, AsmErrorRecover);
            address += index;
            g_Token = label;
        }
        s_operandAddress = address & 0xFFu;
        return;
    }
    if (kind >= kSymProcParam && kind <= 91)
        s_operandAddress = g_Token.value & 0xFFu;
}

void Matcher::Run(int32_t entry)
{
    ring_.Reset();
    AddReading(current_, nCurrent_, entry, 0, 0, 0);
    uint32_t classes[kMaxClasses];
    for (;;) {
        CaptureDataOperand();
        const int nClasses = Classes(classes);
        for (int i = 0; i < nCurrent_ && !complete_; ++i)
            for (int c = 0; c < nClasses && !complete_; ++c)
                Explore(current_[i], classes[c]);
        FreeAll(current_, nCurrent_);
        if (complete_) {
            FreeAll(next_, nNext_);
            FreeAll(waiting_, nWaiting_);
            Emit(completeTarget_, completeValues_);
            return;
        }
        if (nNext_ > 0) {
            // A reading went past the token: the operands that other readings wait for are not read here.
            FreeAll(waiting_, nWaiting_);
            std::swap(current_, next_);
            nCurrent_ = nNext_;
            nNext_ = 0;
            AsmNextToken();
            continue;
        }
        if (nWaiting_ == 0)
            NoReadingLeft();

        // The operand is read once, by the routine of the first waiting reading's operand kind; every reading
        // that waits for the same field takes its value.
        const SyntaxRecord* first = RecordAt(static_cast<uint32_t>(ring_.At(waiting_[0])->value));
        const uint32_t descriptor = first ? first->Key() : 0;
        const uint32_t kind = descriptor >> 24;
        const OperandFieldRoutine routine = kind < static_cast<uint32_t>(kOperandKindCount) ? k_OperandFieldRoutines[kind] : nullptr;
        if (!routine) {
            FreeAll(waiting_, nWaiting_);
            const std::string text = FormatPrintf("The operand kind %u of the chip's syntax table has no routine !!!", kind);
            AsmErrorTextAbort(text.c_str());
            throw MatchEnded{};
        }
        const uint32_t value = routine(descriptor & 0xFFFFFFu);
        for (int i = 0; i < nWaiting_; ++i) {
            const RingNode& w = *ring_.At(waiting_[i]);  // in use until the readings are freed below
            const SyntaxRecord* rec = RecordAt(static_cast<uint32_t>(w.value));
            if (rec && rec->Key() == descriptor)
                Accept(w, rec->Child(), true, value, 0);
        }
        FreeAll(waiting_, nWaiting_);
        if (nNext_ == 0)
            NoReadingLeft();
        std::swap(current_, next_);
        nCurrent_ = nNext_;
        nNext_ = 0;
        // The routine has left the token after the operand current.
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

void CheckOneWord(uint32_t word)
{
    if (ChipAttributes::RBANK_LIMIT && WritesBankRegister(word))
        AsmWarning(msg::Bug_RBANK);
    if ((ChipAttributes::GREEN_B0BSET_LIMIT || ChipAttributes::GREEN_B0BSET_LIMIT_0XEF ||
         ChipAttributes::GREEN_NOP_LIMIT) &&
        word == 0x6CCA && g_SyntaxHooks.recordGreenEntry)
        g_SyntaxHooks.recordGreenEntry(g_LocationCounter);
    if (ChipAttributes::B0_B_TS01_LIMIT) {
        const uint32_t high = word >> 8;
        const uint32_t low = word & 0xFFu;
        const bool bitTest = (high >= 0x50 && high <= 0x5F) || (high >= 0x70 && high <= 0x7F);
        if (bitTest && low >= 0xD0 && low <= 0xD5)
            AsmWarning(msg::Not_Support_B0_B_ST01);
    }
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
    ring_.ReleaseShared(valueChain);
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
            g_CurPosState = 3;
            AsmEmitCodeWord(word >> 16);
            g_CurPosState = 2;
            AsmEmitCodeWord(word & 0xFFFFu);
            g_CurPosState = 3;
        } else {
            CheckOneWord(word & 0xFFFFu);
            g_CurPosState = 3;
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

void AsmAssembleSyntaxStatement(int32_t entry)
{
    AsmReleasePendingReferences(0);  // what the previous statement set aside for the chip's encoder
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
}

int32_t AsmSyntaxEntryByWidth()
{
    const std::vector<int32_t>& entries = g_ChipSyntax.ramEntries;
    if (!g_ChipSyntax.loaded || entries.empty()) {
        AsmErrorSkipLine(msg::Syntax_Error);
        return -1;
    }
    int width = -1;
    switch (g_Token.Kind()) {
    case kSymDataLabel:
    case kSymLibDataLabel:
        width = 0;
        break;
    default:
        width = -1;  // a variable's width comes from its type
        break;
    }
    if (width < 0 || static_cast<size_t>(width) >= entries.size() || entries[static_cast<size_t>(width)] < 0) {
        AsmErrorSkipStatement(msg::Syntax_Error);
        return -1;
    }
    return entries[static_cast<size_t>(width)];
}

int32_t AsmSyntaxEntryByChar()
{
    uint32_t c = 0xFFFFFFFFu;
    if (g_Token.Kind() == kTokOperator)
        c = static_cast<uint32_t>(AsmOperatorCode(g_Token));
    else if (g_Token.Kind() == kTokChar)
        c = g_Token.value;
    if (!g_ChipSyntax.loaded || c >= static_cast<uint32_t>(kSymCharEntryCount) || g_ChipSyntax.charEntries[c] < 0) {
        AsmErrorSkipStatement(msg::Syntax_Error);
        return -1;
    }
    return g_ChipSyntax.charEntries[c];
}

void AsmAssembleInstruction()
{
    switch (g_Token.Kind()) {
    case kSymAlias: {
        const SymbolRecord* symbol = g_CurSymbol;
        AsmAssembleSyntaxStatement(symbol ? static_cast<int32_t>(symbol->position) : -1);
        return;
    }
    case kSymDataLabel:
    case kSymLibDataLabel:
    case kSymProcParam:
    case kSymProcLocal:
    case kSymTypedVariable:
    case kSymOpenProc:
    case 91: {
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
