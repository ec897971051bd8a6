#include "asm/encode/operands.h"

#include <cstring>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/front/statement_labels.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/string_pool.h"
#include "asm/front/symbol_references.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"

OperandFieldRoutine k_OperandFieldRoutines[kOperandKindCount] = {
    AsmFieldConst,   AsmFieldIntOffset, AsmFieldAdrAbs,   AsmFieldAdrOfs0, AsmFieldAdrOfs1,
    AsmFieldAdr1Abs, AsmFieldAdr1Ofs0,  AsmFieldAdr1Ofs1, AsmFieldAdr2Abs, AsmFieldAdr3Abs,
};

AsmOperandHooks g_OperandHooks;
int g_HighRamBitSeen = 0;

namespace {

// Fixup-kind bases of the operand fields: a plain field of w bits, a code address of w bits, a relative field.
constexpr int kKindPlainField = 105;
constexpr int kKindCodeAddress = 76;
constexpr int kKindRelative = 67;
constexpr int kKindDataLabelField = 70;
constexpr int kPatchKindBitSymbol = 70;

constexpr uint32_t kBitNumberLimit = 8;
constexpr uint32_t kEntrySize = sizeof(FixupRecord);

uint32_t MaskBits(uint32_t width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// The fixup kind of a field: the base plus the width, or -1 (no kind) for a width that no kind covers.
int FieldKind(int base, uint32_t width)
{
    return width <= 31 ? base + static_cast<int>(width) : -1;
}

bool TokenIsChar(int c)
{
    return g_Tok.token.Kind() == kTokChar && g_Tok.token.value == static_cast<uint32_t>(c);
}

void SetLineEndToken()
{
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
}

// What an evaluation entry does when it is left: the expression state is over, and a stop of the assembly ends
// the statement.
void UnwindEntry()
{
    g_Expr.recoveryMode = 0;
    if (g_Report.asmStopped) {
        g_Report.asmPassDone = 1;
        AsmAbortStatement();
    }
}

ExprValue EvalOperand(int kind)
{
    g_Tok.unread = 1;
    if (kind < 0) {
        // A width that no fixup kind covers: the value is taken as it stands.
        return AsmEvalOperand(5);
    }
    return AsmEvalOperand(kind);
}

// Raises the location counter (and the listing index) while a field in a later word of the instruction is
// evaluated, so that relative values and pending references refer to the word that holds the field; lowered
// again however the evaluation ends.
class LocationRaise {
public:
    explicit LocationRaise(uint32_t words)
    {
        if (!g_Report.asmOutputValid)
            return;
        words_ = words;
        listed_ = g_Listing.state == 2;
        g_Emit.locationCounter += words_;
        if (listed_)
            g_Listing.recordCount += words_;
    }
    ~LocationRaise()
    {
        g_Emit.locationCounter -= words_;
        if (listed_)
            g_Listing.recordCount -= words_;
    }
    LocationRaise(const LocationRaise&) = delete;
    LocationRaise& operator=(const LocationRaise&) = delete;

private:
    uint32_t words_ = 0;
    bool listed_ = false;
};

uint32_t AddressField(uint32_t width, uint32_t raise)
{
    LocationRaise at(raise);
    return EvalOperand(FieldKind(kKindCodeAddress, width)).value;
}

uint32_t RelativeField(uint32_t width, uint32_t raise, bool plusOne)
{
    LocationRaise at(raise);
    const uint32_t v = EvalOperand(FieldKind(kKindRelative, width)).value;
    return plusOne ? (v + 1) & MaskBits(width) : v;
}

bool InSystemRegisterArea(uint32_t address)
{
    if (ChipAttributes::SmallCore)
        return address >= 0x26 && address <= 0x3F;
    return address >= 0x80 && address <= 0xFF;
}

// The bit number after the '.' of a bit operand: blanks before the '.' are error 11, the number must be below 8.
uint32_t ReadBitNumber()
{
    if (g_Tok.afterBlank)
        AsmErrorAbort(msg::Detrop_Space);
    const uint32_t bit = AsmEvalExpr().value;
    if (bit >= kBitNumberLimit)
        AsmErrorAbort(msg::Over_Bit2_Range);
    return bit;
}

// ---- the file-local region ---------------------------------------------------------------------------------------
// Pending `@F` references (their fixup kind in the kind byte) and entries naming `@@.name` records (kind byte
// kLocalLabelEntryKind, the record's pool offset as the address) grow downward from the string pool's top. The
// running file's part is the bottom of the region, from g_StringPoolLimit up to g_Reader.localLists.boundary[1] bytes
// below the top; g_Reader.localLists.top[1] is the region's size.

void (*s_nextDrop)(int list, uint32_t boundary) = nullptr;

uint8_t* RegionTop()
{
    return g_StringPool ? g_StringPool + kStringPoolSize : nullptr;
}

bool RegionValid()
{
    uint8_t* top = RegionTop();
    return top && g_StringPoolLimit && g_StringPoolLimit <= top && g_StringPoolLimit >= g_StringPool;
}

uint32_t RegionUsed()
{
    return RegionValid() ? static_cast<uint32_t>(RegionTop() - g_StringPoolLimit) : 0;
}

// The lower end of the region part that an enclosing file owns (the running file's part ends there).
uint8_t* FilePartEnd()
{
    const uint32_t used = RegionUsed();
    const uint32_t boundary = g_Reader.localLists.boundary[1] <= used ? g_Reader.localLists.boundary[1] : used;
    return RegionTop() - boundary;
}

FixupRecord EntryAt(const uint8_t* p)
{
    FixupRecord r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

bool IsLabelEntry(const FixupRecord& r)
{
    return (r.kindWord & 0xFF) == kLocalLabelEntryKind;
}

void InstallDropHook()
{
    if (g_ReaderHooks.dropLocals == AsmDropFileLocals)
        return;
    s_nextDrop = g_ReaderHooks.dropLocals;
    g_ReaderHooks.dropLocals = AsmDropFileLocals;
}

bool PushEntry(const FixupRecord& record)
{
    if (!RegionValid())
        return false;
    uint8_t* p = AsmPoolAllocTop(kEntrySize);
    if (!p)
        return false;
    std::memcpy(p, &record, sizeof record);
    g_Reader.localLists.top[1] = RegionUsed();
    InstallDropHook();
    return true;
}

// The `@@.name` record with that prefix ('.' pending, ' ' defined) in the running file's part, or null.
SymbolRecord* FindLocalLabel(char prefix, const std::string& name)
{
    if (!RegionValid())
        return nullptr;
    const uint8_t* end = FilePartEnd();
    for (const uint8_t* p = g_StringPoolLimit; p + kEntrySize <= end; p += kEntrySize) {
        const FixupRecord r = EntryAt(p);
        if (!IsLabelEntry(r))
            continue;
        SymbolRecord* s = AsmSymbolAt(static_cast<uint32_t>(r.address));
        if (s && s->GetName()[0] == prefix && AsmNameEquals(s->GetName() + 1, name.c_str()))
            return s;
    }
    return nullptr;
}

// A new pending record ".name" at the head of the running file's part; null when the pool is full (the fatal
// message has stopped the assembly).
SymbolRecord* NewLocalLabel(const std::string& name)
{
    uint8_t* p = AsmPoolAlloc(SymbolRecord::kHeaderSize + name.size() + 2);
    if (!p)
        return nullptr;
    SymbolRecord* s = reinterpret_cast<SymbolRecord*>(p);
    s->scope = 0;
    s->flags = 0;
    s->kind = kSymUndefined;
    s->value = 0;
    s->position = 0;
    s->link = 0;
    s->next = 0;
    char* text = s->GetName();
    text[0] = '.';
    std::memcpy(text + 1, name.data(), name.size());
    text[name.size() + 1] = 0;
    s->StampPosition();
    FixupRecord entry{};
    entry.address = static_cast<int32_t>(AsmSymbolOffset(s));
    entry.SetKindWord(static_cast<int>(kLocalLabelEntryKind), kNoListIndex);
    entry.line = static_cast<int32_t>(g_Reader.curLine);
    entry.file = static_cast<uint16_t>(g_Reader.curFile);
    return PushEntry(entry) ? s : nullptr;
}

// Reads ".name" after `@@`, `@B` or `@F` (the '.' is current as a token or as the character): the name, or 90.
std::string ReadLocalName()
{
    if (!AsmScanName(kScanIdentifier) || !g_NameStart)
        AsmErrorAbort(msg::Bad_AA);
    return std::string(g_NameStart ? g_NameStart : "");
}

// `@@:` resolves the pending `@F` references of the running file; the `@@.name` entries stay, in their order.
void ResolveForwardReferences()
{
    if (!RegionValid())
        return;
    uint8_t* end = FilePartEnd();
    g_Patch.value = static_cast<int32_t>(g_Emit.locationCounter);
    g_Patch.kind = kSymCodeLabel;
    const bool apply = g_Report.asmOutputValid != 0;
    // Oldest first: the references were pushed downward.
    for (uint8_t* p = end; p - kEntrySize >= g_StringPoolLimit;) {
        p -= kEntrySize;
        FixupRecord r = EntryAt(p);
        if (!IsLabelEntry(r) && apply) {
            AsmApplyFixupForLabel(r);
            g_Patch.value = static_cast<int32_t>(g_Emit.locationCounter);
            g_Patch.kind = kSymCodeLabel;
        }
    }
    uint8_t* dst = end;
    for (uint8_t* p = end; p - kEntrySize >= g_StringPoolLimit;) {
        p -= kEntrySize;
        if (!IsLabelEntry(EntryAt(p)))
            continue;
        dst -= kEntrySize;
        if (dst != p)
            std::memmove(dst, p, kEntrySize);
    }
    g_StringPoolLimit = dst;
    g_Reader.localLists.top[1] = RegionUsed();
}

void DefineAnonymous()
{
    if (!AsmInCodeSegment(g_Emit.segmentKind))
        AsmErrorAbort(msg::Code_AA);
    AsmNoteLabelHere();
    g_Reader.anonLabelState |= 1;
    if (g_Reader.anonLabelState & 2) {
        if (g_OperandHooks.flowLabel)
            g_OperandHooks.flowLabel(g_Emit.locationCounter);
        g_Reader.anonLabelState &= static_cast<uint16_t>(~2u);
    }
    g_Reader.anonLabelAddress = g_Emit.locationCounter;
    ResolveForwardReferences();
    SetLineEndToken();
}

void DefineNamed()
{
    const std::string name = ReadLocalName();
    AsmNextToken();
    if (!TokenIsChar(':'))
        AsmErrorAbort(msg::Bad_AA);
    if (!AsmInCodeSegment(g_Emit.segmentKind))
        AsmErrorAbort(msg::Code_AA);
    AsmNoteLabelHere();

    SymbolRecord* pending = FindLocalLabel('.', name);
    SymbolRecord* defined = FindLocalLabel(' ', name);
    SymbolRecord* label = nullptr;
    if (pending && defined) {
        // The pending record takes the definition; the old one waits for a later reference.
        pending->GetName()[0] = ' ';
        defined->GetName()[0] = '.';
        AsmSetSymbolKindValue(defined, kSymUndefined, 0);
        label = pending;
    } else if (defined) {
        AsmSetSymbolKindValue(defined, kSymUndefined, 0);
        label = defined;
    } else if (pending) {
        pending->GetName()[0] = ' ';
        label = pending;
    } else {
        label = NewLocalLabel(name);
        if (!label) {
            AsmAbortStatement();
            return;
        }
        label->GetName()[0] = ' ';
    }
    if (g_AsmRequest.linkPlacementPending) {
        // The placement gives the label its address; its references stay for the linker.
        label->DefineHere(kSymRelocCodeLabel);
    } else {
        AsmDefineSymbolValue(label, kSymCodeLabel, static_cast<int32_t>(g_Emit.locationCounter));
    }
    label->StampPosition();
    SetLineEndToken();
}

// The pending rules of the evaluator for an `@F` operand: no prefix operator and no operator other than '+' before
// it, a mode that records references, and only one pending symbol in the expression.
void CountForwardReference(bool restricted)
{
    if (restricted || g_Tok.refMode == 0)
        AsmErrorSkipStatement(msg::Need_Value);
    if (++g_Expr.undefinedCount > 1)
        AsmErrorAbort(msg::Two_Undef);
}

void SetPendingOperand(ExprValue& operand)
{
    operand = ExprValue{};
    operand.SetKind(kExprPendingKind);
}

void SetCodeLabelOperand(ExprValue& operand, uint32_t address)
{
    operand = ExprValue{};
    operand.SetKind(kSymCodeLabel);
    operand.value = address;
    g_Expr.codeLabelUsed = 1;
}

// A scan mode that records references (5 and above); modes 1-4 read a value of 0 and record nothing.
bool ModeRecords()
{
    return g_Tok.refMode >= 5;
}

}  // namespace

// ---- operand-field routines -----------------------------------------------------------------------------------

int g_FieldAfterHash = 0;

uint32_t AsmFieldConst(uint32_t width)
{
    // A register named in a constant field is taken for RAM and becomes a data label; after '#' the field is an
    // immediate, whose names stay numbers (a data label could no longer be added to another name), and the word
    // carries no RAM tag, as the native encoders' immediates do not.
    const bool immediate = g_FieldAfterHash != 0;
    g_Expr.trackRegister = immediate ? 0 : 1;
    g_Expr.namedRegister = nullptr;
    const ExprValue v = EvalOperand(FieldKind(kKindPlainField, width));
    g_Expr.trackRegister = 0;
    g_Emit.operandHighPart = immediate ? 0xFFFF : 0;
    SymbolHead* named = g_Expr.namedRegister;
    g_Expr.namedRegister = nullptr;
    if (named && AsmIsSymbolRecord(named))
        AsmDefineDataSymbol(static_cast<SymbolRecord*>(named));
    return v.value;
}

uint32_t AsmFieldIntOffset(uint32_t width)
{
    uint32_t v = 0;
    if (g_Tok.token.Kind() == kTokOperator &&
        (AsmOperatorCode(g_Tok.token) == '^' || AsmOperatorCode(g_Tok.token) == '%')) {
        // ^label and %label: the low and the high 16 bits of a data label.
        const bool high = AsmOperatorCode(g_Tok.token) == '%';
        AsmNextToken();
        const int kind = g_Tok.token.Kind();
        if (kind != kSymDataLabel && kind != kSymTypedVariable && kind != kSymTypedLibVariable) {
            AsmErrorText("Need the symbol which be defined at .DATA segment !!!");
            return 0;
        }
        v = EvalOperand(kind == kSymDataLabel ? FieldKind(kKindPlainField, width) : kKindDataLabelField).value;
        v = high ? v >> 16 : v & 0xFFFFu;
    } else {
        if (g_Tok.token.Kind() == kTokOperator && AsmOperatorCode(g_Tok.token) != '-')
            AsmErrorAbort(msg::Syntax_Error);
        const int kind = g_Tok.token.Kind();
        const bool dataLabel = kind == kSymTypedVariable || kind == kSymTypedLibVariable;
        v = EvalOperand(dataLabel ? kKindDataLabelField : FieldKind(kKindPlainField, width)).value;
    }
    const uint32_t mask = MaskBits(width);
    if (v <= mask)
        return v;
    // A negative value down to -2^(w-1) is kept as its w-bit two's complement.
    const int64_t signedValue = static_cast<int32_t>(v);
    const int64_t lowest = width >= 32 ? INT32_MIN : -(int64_t{1} << (width == 0 ? 0 : width - 1));
    if (signedValue < 0 && signedValue >= lowest)
        return v & mask;
    AsmErrorRecover(msg::Over_Range);
    return 0;
}

uint32_t AsmFieldAdrAbs(uint32_t width) { return AddressField(width, 0); }
uint32_t AsmFieldAdrOfs0(uint32_t width) { return RelativeField(width, 0, true); }
uint32_t AsmFieldAdrOfs1(uint32_t width) { return RelativeField(width, 0, false); }
uint32_t AsmFieldAdr1Abs(uint32_t width) { return AddressField(width, 1); }
uint32_t AsmFieldAdr1Ofs0(uint32_t width) { return RelativeField(width, 1, true); }
uint32_t AsmFieldAdr1Ofs1(uint32_t width) { return RelativeField(width, 1, false); }
uint32_t AsmFieldAdr2Abs(uint32_t width) { return AddressField(width, 2); }
uint32_t AsmFieldAdr3Abs(uint32_t width) { return AddressField(width, 3); }

// ---- bit operands ------------------------------------------------------------------------------------------------

ExprValue AsmEvalBitOperand(int kind)
{
    ExprValue address;
    const int abandoned = AsmWithRecovery([&address, kind] {
        g_Tok.refMode = kind;
        g_Expr.recoveryMode = 3;
        address = AsmEvalExprCore();
        if (TokenIsChar(')') && g_Tok.multiLineMode == 0)
            AsmErrorSkipStatement(msg::Detrop_SEnd);
    });
    UnwindEntry();
    if (abandoned) {
        ExprValue bit;
        bit.SetKind(kSymBit);
        return bit;
    }

    if (address.Kind() == kSymBit || address.Kind() == kSymSysRegBits) {
        g_Expr.lastOperandValue = address.value & 0xFFFFu;
        if (kind != 0) {
            g_Patch.kind = kPatchKindBitSymbol;
            ExprValue field;
            field.value = g_Expr.lastOperandValue;
            AsmCallFixupCheck(kind, field);
            g_Expr.lastOperandValue = field.value;
        }
        address.value &= kExprBitValueMask;
        return address;
    }

    if (!TokenIsChar('.'))
        AsmErrorAbort(msg::Need_Bit);
    g_Patch.kind = g_Expr.undefinedCount != 0 ? kExprPendingKind : address.Kind();
    if (address.value >= 0x100)
        g_HighRamBitSeen = 1;
    const bool systemRegister = address.Kind() == kSymSysRegister;
    ExprValue field;
    field.value = address.value;
    if (kind != 0)
        AsmCallFixupCheck(kind, field);
    const uint32_t bit = ReadBitNumber();
    g_Expr.lastOperandValue = field.value;
    ExprValue result;
    result.SetKind(systemRegister ? kSymSysRegBits : kSymBit);
    result.value = (field.value & 0xFFFFu) | bit << 16;
    return result;
}

// ---- definition values -------------------------------------------------------------------------------------------

ExprValue AsmEvalEquValue()
{
    ExprValue result;
    const int abandoned = AsmWithRecovery([&result] {
        // An expression of the plain form is read in one pass, its first token included.
        g_Tok.refMode = 0;
        if (ExprValue v; AsmEvalPlainExprCore(1, &v)) {
            result = ExprValue{};
            result.SetKind(kSymEqu);
            result.value = v.value;
            return;
        }
        AsmNextTokenMode0();
        const int kind = g_Tok.token.Kind();
        switch (kind) {
        case kSymBit:
        case kSymImmediate:
        case kSymOtherValue:
        case kSymSysRegBits:
            result = g_Tok.token;
            AsmNextToken();
            return;
        case kSymSysRegister:
            result = g_Tok.token;
            AsmNextToken();
            return;
        case kSymAlias:
            result = ExprValue{};
            result.SetKind(kSymAlias);
            result.value = g_Tok.token.value;
            result.third = g_Tok.token.third;
            AsmNextToken();
            return;
        case kTokChar:
            if (g_Tok.token.value == '#') {
                g_Expr.recoveryMode = 1;
                const ExprValue v = AsmEvalExprCore();
                result = ExprValue{};
                result.SetKind(kSymImmediate);
                result.value = v.value;
                if (v.value >= 256)
                    AsmError(msg::Over_Imm_Range);
                return;
            }
            break;
        case kSymDataLabel:
        case kTokNumber:
        case kTokOperator:
        case kTokAnonLabel:
        case kTokBuiltin:
        case kSymCodeLabel:
        case kSymEqu:
        case kSymTypedDataLabel:
            break;
        default:
            AsmErrorSkipStatement(msg::EQU_Fail);
            return;
        }
        if (kind == kTokChar && AsmTokenIsLineEnd())
            AsmErrorSkipStatement(msg::EQU_Fail);
        // An expression: it starts with the token read above.
        g_Tok.unread = 1;
        g_Expr.recoveryMode = 1;
        const ExprValue v = AsmEvalExprCore();
        result = ExprValue{};
        result.SetKind(kSymEqu);
        result.value = v.value;
    });
    UnwindEntry();
    if (abandoned) {
        ExprValue pending;
        pending.SetKind(kExprPendingKind);
        return pending;
    }

    const int kind = result.Kind();
    if (kind != kSymEqu && kind != kSymSysRegister)
        return result;
    if (!TokenIsChar('.'))
        return result;

    // register.bit
    const uint32_t address = result.value;
    const bool systemRegister = InSystemRegisterArea(address);
    if (!systemRegister && address >= ChipAttributes::RamSize)
        AsmErrorAbort(msg::Over_Bit1_Range);
    const uint32_t bit = ReadBitNumber();
    ExprValue bitValue;
    bitValue.SetKind(kind == kSymSysRegister ? kSymSysRegBits : kSymBit);
    bitValue.value = (address & 0xFFFFu) | bit << 16;
    if (systemRegister && g_ChipAttributes.iceChipModel == 0 && !g_CurrentChip.loadingChipInc &&
        g_OperandHooks.checkRegisterBit)
        g_OperandHooks.checkRegisterBit(address, bit);
    return bitValue;
}

// ---- anonymous labels ----------------------------------------------------------------------------------------------

void AsmDefineAnonymousLabel()
{
    AsmNextToken();
    if (TokenIsChar(':')) {
        DefineAnonymous();
        return;
    }
    if (TokenIsChar('.') && !g_Tok.afterBlank) {
        DefineNamed();
        return;
    }
    AsmErrorAbort(msg::Bad_AA);
}

void AsmEvalAnonymousLabel(ExprValue& operand, bool restricted)
{
    const bool forward = g_Tok.token.value == 1;
    const bool named = g_Reader.curChar == '.';
    std::string name;
    if (named) {
        AsmReadChar();
        name = ReadLocalName();
    }

    if (!forward) {
        if (!named) {
            if (!(g_Reader.anonLabelState & 1))
                AsmErrorAbort(msg::Loss_AA);
            SetCodeLabelOperand(operand, g_Reader.anonLabelAddress);
            return;
        }
        SymbolRecord* label = FindLocalLabel(' ', name);
        if (!label)
            AsmErrorAbort(msg::Loss_AA);
        if (label->flags & kSymFlagValueInChain) {
            // Relocatable: the placement gives the label its address; the use waits for it like any pending name.
            CountForwardReference(restricted);
            if (ModeRecords())
                AsmAddSymbolReference(label);
            SetPendingOperand(operand);
            return;
        }
        SetCodeLabelOperand(operand, static_cast<uint32_t>(label->value));
        return;
    }

    CountForwardReference(restricted);
    if (ModeRecords()) {
        if (named) {
            SymbolRecord* label = FindLocalLabel('.', name);
            if (!label)
                label = NewLocalLabel(name);
            if (label)
                AsmAddSymbolReference(label);
        } else {
            FixupRecord record{};
            record.SetHere();
            PushEntry(record);  // a full pool has stopped the assembly
        }
    }
    SetPendingOperand(operand);
}

void AsmDropFileLocals(int list, uint32_t boundary)
{
    if (list != 1) {
        if (s_nextDrop && s_nextDrop != AsmDropFileLocals)
            s_nextDrop(list, boundary);
        return;
    }
    const uint32_t used = RegionUsed();
    if (boundary >= used)
        return;
    uint8_t* end = RegionTop() - boundary;
    // Oldest first, so that the reports follow the source.
    for (uint8_t* p = end; p - kEntrySize >= g_StringPoolLimit;) {
        p -= kEntrySize;
        const FixupRecord r = EntryAt(p);
        if (!IsLabelEntry(r)) {
            if (!g_Report.asmStopped)
                AsmErrorAt(msg::Loss_AA, ReportPosition{static_cast<uint32_t>(r.line), r.file});
            continue;
        }
        SymbolRecord* s = AsmSymbolAt(static_cast<uint32_t>(r.address));
        if (!s || s->GetName()[0] != '.' || !s->ChainHead())
            continue;
        if (!g_Report.asmStopped) {
            g_Report.reportPos = ReportPosition{AsmPositionLine(s->position), AsmPositionFile(s->position)};
            AsmReportf(kReportInvalid, msg::Local_Undef, s->GetName() + 1);
        }
        AsmReleaseReferences(s);
    }
    g_StringPoolLimit = end;
}
