#include "asm/fixup_registry.h"

#include "asm/fixup_records.h"
#include "asm/reader.h"
#include "asm/report.h"
#include "asm/symbols.h"
#include "chip/program_image.h"

FixupKindTables k_FixupKinds;

FixupKindReg::FixupKindReg(int kind, FixupCheckFn check, FixupHookFn hook, FixupApplyFn apply)
{
    if (kind < 0 || kind >= kFixupKindCount)
        return;
    k_FixupKinds.check[kind] = check;
    k_FixupKinds.hook[kind] = hook;
    k_FixupKinds.apply[kind] = apply;
}

void AsmNoOpHook(int)
{
}

bool AsmCallFixupHook(int kind)
{
    if (kind < 0 || kind >= kFixupKindCount || !k_FixupKinds.hook[kind])
        return false;
    k_FixupKinds.hook[kind](kind);
    return true;
}

bool AsmCallFixupCheck(int kind, ExprValue& value)
{
    if (kind < 0 || kind >= kFixupKindCount || !k_FixupKinds.check[kind])
        return false;
    k_FixupKinds.check[kind](value);
    return true;
}

bool AsmCallFixupApply(FixupRecord& record)
{
    const int kind = record.Kind();
    if (kind >= kFixupKindCount || !k_FixupKinds.apply[kind]) {
        // Nothing can patch this field later: its word would keep only the constant part while the build went
        // on as if it had succeeded. The use is an error instead, at its own line.
        AsmFixupError(msg::Symbol_Predef, record);
        g_Patch.failed = 1;
        return false;
    }
    // An apply routine reports its failure as an error and leaves the word unchanged; the error-seen flag
    // tells us it did, so that the definition can point at its declaration afterwards.
    const int seenBefore = g_Report.errorSeen;
    g_Report.errorSeen = 0;
    k_FixupKinds.apply[kind](record);
    if (g_Report.errorSeen)
        g_Patch.failed = 1;
    g_Report.errorSeen |= seenBefore;
    return true;
}

void AsmApplyFixup(FixupRecord& record)
{
    AsmCallFixupApply(record);
}

void AsmApplyFixupForLabel(FixupRecord& record)
{
    AsmCallFixupApply(record);
}

void AsmApplyFixupForValue(FixupRecord& record)
{
    AsmCallFixupApply(record);
}

void AsmApplyFixupTrackWritten(FixupRecord& record)
{
    const int kind = record.Kind();
    if (kind >= 109 && kind <= 129 && record.address >= 0 &&
        static_cast<uint32_t>(record.address) < kCodeAddressCount && g_WordTags &&
        g_WordTags[record.address] != 0xFFFF)
        g_Expr.trackRegister = 1;
    AsmCallFixupApply(record);
}

// ---- attribute suffixes ---------------------------------------------------------------------------------------

AttributeSuffix k_AttributeSuffixes[kAttributeSuffixRows + 1];

void AsmResetAttributeSuffixes()
{
    for (AttributeSuffix& row : k_AttributeSuffixes)
        row = AttributeSuffix{};
}

int AsmWidthSuffixKind(int letter, int width)
{
    switch (letter) {
    case 'a': case 'A': return (width >= 8 && width <= 16) ? 76 + width : -1;
    case 'c': case 'C': return (width >= 4 && width <= 16) ? 105 + width : -1;
    case 'd': case 'D': return (width >= 8 && width <= 16) ? 114 + width : -1;
    case 'o': case 'O': return (width >= 4 && width <= 16) ? 67 + width : -1;
    default: return -1;
    }
}

int AsmReadWidthSuffix(int upperLetter)
{
    if (upperLetter != 'A' && upperLetter != 'C' && upperLetter != 'D' && upperLetter != 'O')
        return -1;
    int width = -1;
    if (g_Reader.curChar >= '4' && g_Reader.curChar <= '9') {
        width = g_Reader.curChar - '0';
        AsmReadChar();
    } else if (g_Reader.curChar == '1') {
        AsmReadChar();
        if (g_Reader.curChar >= '0' && g_Reader.curChar <= '9') {
            width = 10 + (g_Reader.curChar - '0');
            AsmReadChar();
        }
    }
    return AsmWidthSuffixKind(upperLetter, width);
}

// ---- recording references -------------------------------------------------------------------------------------

int g_RefPendingAttributeKind = 5;

namespace {
// Only the first eight rows have fixup kinds of their own (30-37 and 38-45).
constexpr int kRowsWithKinds = 8;

bool AddReferenceHere(SymbolRecord* symbol, int kind)
{
    FixupRecord record{};
    record.SetHereKind(kind);
    return symbol->AddReferenceRecord(record);
}

// A reference of the scan's own kind (a paired DB takes its pair's word and half).
bool AddReferenceOfScan(SymbolRecord* symbol)
{
    FixupRecord record{};
    record.SetHere();
    return symbol->AddReferenceRecord(record);
}

// The fixup kind that the suffix with this letter records, or -1 after error 24. A letter that no attribute row
// names is a width suffix, whose kind readWidth gives (-1 when the letter takes no width or the width is wrong).
template <class ReadWidth>
int SuffixKind(int letter, ReadWidth readWidth)
{
    const int upper = (letter >= 'a' && letter <= 'z') ? letter - 32 : letter;
    for (int row = 0; row < kAttributeSuffixRows && k_AttributeSuffixes[row].letter != 0; ++row) {
        const AttributeSuffix& r = k_AttributeSuffixes[row];
        if (r.letter != upper)
            continue;
        const bool allowed = (g_Emit.codeFlag && (r.flags & 0x10)) || (!g_Emit.codeFlag && (r.flags & 0x20));
        if (!allowed || row >= kRowsWithKinds) {
            AsmReportf(kReportHere | kReportInvalid, msg::Bad_Dot, letter);
            return -1;
        }
        return (g_RefPendingAttributeKind == 5 ? 30 : 38) + row;
    }
    const int kind = readWidth(upper);
    if (kind < 0) {
        AsmReportf(kReportHere | kReportInvalid, msg::Bad_Dot, (letter == 10 || letter == -1) ? ' ' : letter);
        return -1;
    }
    // A width suffix patches the field itself: the operand's own kind is not applied after it.
    g_RefPendingAttributeKind = 5;
    return kind;
}

// The operand's own kind is applied after an attribute row, unless the operand is a plain byte or a data word.
void BeginSuffixedReference()
{
    if (g_Tok.refMode != 113 && g_Tok.refMode != 26)
        g_RefPendingAttributeKind = g_Tok.refMode;
}

bool AddSuffixedReference(SymbolRecord* symbol, int kind)
{
    if (kind < 0) {
        g_RefPendingAttributeKind = 5;
        return false;
    }
    if (!AddReferenceHere(symbol, kind))
        return false;
    if (g_RefPendingAttributeKind == 5)
        return true;
    // Applied in chain order: the value is converted and remembered (38 + row), the operand's field is patched
    // with the converted value, and kind 62 restores the value for the records that follow.
    return AddReferenceHere(symbol, g_RefPendingAttributeKind) && AddReferenceHere(symbol, 62);
}
}  // namespace

bool AsmAddSymbolReference(SymbolRecord* symbol)
{
    if (!symbol)
        return false;
    g_PendingLabel = symbol;
    g_RefPendingAttributeKind = 5;
    if (g_Reader.curChar != '$')
        return AddReferenceOfScan(symbol);
    BeginSuffixedReference();
    AsmReadChar();
    const int letter = g_Reader.curChar;
    if (letter != 10 && letter != -1)
        AsmReadChar();
    return AddSuffixedReference(symbol, SuffixKind(letter, [](int upper) { return AsmReadWidthSuffix(upper); }));
}

bool AsmAddSymbolReferenceWithSuffix(SymbolRecord* symbol, int letter, int widthKind)
{
    if (!symbol)
        return false;
    g_PendingLabel = symbol;
    g_RefPendingAttributeKind = 5;
    BeginSuffixedReference();
    return AddSuffixedReference(symbol, SuffixKind(letter, [widthKind](int) { return widthKind; }));
}
