#include "asm/front/symbol_references.h"

#include "asm/base/fixup_records.h"
#include "asm/base/fixup_registry.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"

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
