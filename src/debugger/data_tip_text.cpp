// The data-tip texts, by the kind of the symbol under the mouse.
#include "debugger/data_tip_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/expr/symbol_query.h"
#include "asm/expr/user_types.h"
#include "builder/build_globals.h"
#include "builder/module_symbol_sections.h"
#include "debugger/source_lines.h"
#include "debugger/symbol_names.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "debugger/watch_items.h"
#include "platform/run_state.h"

// Holds the same symbol as g_CaretSymbol, or is empty with it at 0: each hover clears both first,
// TipFor sets both, and an empty tip clears both again. A tip from a keyword row sets neither.
std::string g_CaretSymbolName;

namespace {

// The symbol of the last tip (pool offset), for Go to Definition.
uint32_t g_CaretSymbol = 0;

// The cast matters because isalnum is undefined for a negative char, which bytes above 0x7F can
// be.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '?'; }

// The result is cut at 511 characters; vsnprintf always ends the buffer with a zero.
std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A value in hexadecimal of its width: "%X" to "%08X" by (bits + 3) / 4 digits, "" for 0 bits.
std::string FormatHexByWidth(uint32_t value, int info)
{
    // The upper half of info is the value's width in bits. Widths above 28 need all eight digits
    // and leave early, because the mask below would otherwise shift a 32-bit 1 by 32, which is
    // undefined.
    const uint32_t bits = static_cast<uint32_t>(info) >> 16;
    if (bits > 28)
        return Format("%08X", value);
    const int digits = static_cast<int>((bits + 3) / 4);
    if (digits == 0)
        return {};
    // The mask covers whole digits, not the exact width: 10 bits give (10 + 3) / 4 = 3 digits and
    // the mask 0xFFF.
    return Format("%0*X", digits, value & ((1u << (4 * digits)) - 1));
}

std::string FormatTargetValue(uint32_t address)
{
    // Starting at 0 means that a read which leaves info alone counts as 0 bits wide and shows an
    // empty value.
    int info = 0;
    const int value = DbgReadTargetValue(address, nullptr, &info);
    return FormatHexByWidth(static_cast<uint32_t>(value), info);
}

int TargetBit(uint32_t address, int bit)
{
    int info = 0;
    return (DbgReadTargetValue(address, nullptr, &info) >> (bit & 31)) & 1;
}

const char* Skip(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// A RAM or register variable: plain, array without index, element, bit of a scalar or of an element.
std::string VariableTip(const char* prefix, const SymbolRecord* s, const char* rest, TargetSpace space)
{
    const uint32_t address = static_cast<uint32_t>(s->value) & 0xFFFF;
    // In byte RAM the symbol's value packs the element count above the 16-bit address: 0x00040120
    // is 4 elements at 0x0120. In other spaces the count is 1, so the index test below refuses an
    // index there.
    uint32_t count = space == kSpaceRamByte ? static_cast<uint32_t>(s->value) >> 16 : 1;
    if (count == 0)
        count = 1;
    const char* name = s->GetName();
    const char* p = Skip(rest);
    int index = -1;
    if (*p == '[') {
        index = AsmParseBracketIndex(&p);
        // An index on a scalar gives no tip, nor does one past the end: with 4 elements, 0 to 3
        // pass and 4 is refused.
        if (index < 0 || count < 2 || static_cast<uint32_t>(index) >= count)
            return {};
        p = Skip(p);
    }
    int bit = -1;
    if (*p == '.') {
        bit = AsmParseBitNumber(p + 1);
        if (bit < 0 || bit > 7)
            return {};
    } else if (*p != 0) {
        // Any other text after the name or the index suppresses the tip, so no value is shown for
        // an expression that was only partly understood.
        return {};
    }
    // Without an index the offset is 0, so a bit number on a bare array name reads that bit of the
    // first element. The sum wraps within 16 bits.
    const uint32_t at = (address + static_cast<uint32_t>(index < 0 ? 0 : index)) & 0xFFFF;
    const uint32_t target = TargetAddressOf(space, at);
    if (bit >= 0) {
        const int value = TargetBit(target, bit);
        if (index < 0)
            return Format("%s BIT : %s (%04X).%d => %1X", prefix, name, at, bit, value);
        return Format("%s BIT : %s[%X] (%04X).%d => %1X", prefix, name, index, at, bit, value);
    }
    if (index >= 0)
        return Format("%s %s[%X] (%04X) => %s", prefix, name, index, at, FormatTargetValue(target).c_str());
    // A whole array has no single value, so the target is not read. The count is printed in
    // hexadecimal: 16 elements appear as [10].
    if (count >= 2)
        return Format("%s %s[%X] (offset 0x%X)", prefix, name, count, address);
    return Format("%s %s (%04X) => %s", prefix, name, at, FormatTargetValue(target).c_str());
}

std::string BitTip(const char* prefix, const SymbolRecord* s)
{
    // The value packs the bit number above the address: 0x00030025 shows adr = 25 and bit = 3. The
    // field's content is read separately, through the target address that AsmSymbolToTargetAddress
    // makes from the symbol.
    const uint32_t value = static_cast<uint32_t>(s->value);
    const uint32_t target = static_cast<uint32_t>(AsmSymbolToTargetAddress(s, 0));
    int info = 0;
    const int field = DbgReadTargetValue(target, nullptr, &info);
    return Format("%s BIT : [%s] => %1X, adr = %02X, bit = %1X", prefix, s->GetName(), static_cast<unsigned>(field),
                  value & 0xFFFF, (value >> 16) & 0xF);
}

// The name of a type: the scalar type words, a struct's own name.
std::string TypeName(uint16_t code)
{
    // A user type code without a symbol falls through to the general name lookup.
    if (code >= kTypeFirstUser)
        if (const SymbolRecord* type = AsmUserTypeSymbol(code))
            return type->GetName();
    return LinkGetDataTypeName(code);
}

// A parameter or typed variable, through its type: where the access leads decides the text.
std::string TypedTip(const SymbolRecord* s, const char* rest)
{
    // The link carries the type code in its low half; the high half goes to AsmResolveTypeAccess
    // as its second argument.
    const uint32_t link = AsmTypedSymbolTypeLink(const_cast<SymbolRecord*>(s));
    const uint16_t code = static_cast<uint16_t>(link & 0xFFFF);
    // Trailing blanks have to go because the last character later decides whether the text ends in
    // an index or a member.
    std::string text = Skip(rest);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // A dot and a bit number on a scalar.
    int bit = -1;
    // Only a digit after the last dot makes a bit number: ".mode.3" becomes bit 3 of ".mode",
    // while ".mode" stays a member access. The bit is cut off before the type is resolved.
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[dot + 1]))) {
        bit = AsmParseBitNumber(text.c_str() + dot + 1);
        if (bit < 0 || bit > 7)
            return {};
        text.erase(dot);
    }
    TypeAccess access;
    // The resolver can leave by throwing AsmAbandon as well as by returning false. Both mean no
    // tip here, and the exception must not reach the editor's hover call.
    try {
        if (!AsmResolveTypeAccess(code, static_cast<uint16_t>(link >> 16), text.c_str(), &access, nullptr))
            return {};
    } catch (const AsmAbandon&) {
        return {};
    }
    const std::string name = s->GetName();
    const std::string path = name + text;
    const uint32_t at = (static_cast<uint32_t>(s->value) + access.offset) & 0xFFFF;
    // A nested struct is recognised by access.nested, not by its type code, so its name must come
    // from there too.
    const bool isStruct = access.nested || access.typeCode >= kTypeFirstUser;
    const std::string typeName = access.nested ? std::string(access.nested.GetName()) : TypeName(access.typeCode);
    // The last step of the text: an index ("[n]"), a member, or none.
    const bool indexed = !text.empty() && text.back() == ']';
    // The last bracket is the one that counts: "[1].x[2]" splits into the path "[1].x" and the
    // index 2.
    const size_t open = indexed ? text.rfind('[') : std::string::npos;
    const bool member = !text.empty() && !indexed;
    if (bit >= 0) {
        // A bit number fits only a plain scalar; structs, whole arrays and declared bit fields are
        // refused.
        if (isStruct || access.count != 0 || access.bitPosition >= 0)
            return {};
        return Format("%s BIT : [%s:%06X.%d] => %1X", typeName.c_str(), path.c_str(), at, bit,
                      TargetBit(TargetAddressOf(kSpaceRamByte, at), bit));
    }
    if (access.bitPosition >= 0) {
        int info = 0;
        const int value =
            DbgReadTargetValue(TargetBitField(at, access.bitPosition, access.bitWidth), nullptr, &info);
        if (access.bitWidth == 1)
            return Format("%s BIT : [%s:%06X.%d] => %X", typeName.c_str(), path.c_str(), at, access.bitPosition,
                          static_cast<unsigned>(value));
        // The range shown is inclusive: position 2 with width 3 prints as 2-4.
        return Format("%s BIT : [%s:%06X.%d-%d] => %X", typeName.c_str(), path.c_str(), at, access.bitPosition,
                      access.bitPosition + access.bitWidth - 1, static_cast<unsigned>(value));
    }
    if (indexed) {
        const std::string before = name + text.substr(0, open);
        const std::string index = text.substr(open + 1, text.size() - open - 2);
        // Base 0 accepts decimal and 0x forms. This number only labels the tip; the address comes
        // from access.offset.
        const unsigned n = static_cast<unsigned>(std::strtoul(index.c_str(), nullptr, 0));
        // An element that is itself a struct or an array has no single value, so only its offset
        // is shown.
        if (isStruct || access.count != 0)
            return Format("STRUCT %s %s [0x%X] (offset %06X)", typeName.c_str(), before.c_str(), n, at);
        return Format("%s %s [%X] (%04X) => %s", typeName.c_str(), before.c_str(), n, at,
                      FormatTargetValue(TargetAddressOf(kSpaceRamByte, at)).c_str());
    }
    if (access.count != 0) {
        if (isStruct)
            return Format(member ? "struct %s %s : [0x%X] (offset %06X)" : "STRUCT %s %s : [0x%X] (offset %06X)",
                          typeName.c_str(), path.c_str(), access.count, at);
        return Format("%s %s [%X] (offset %06X)", typeName.c_str(), path.c_str(), access.count, at);
    }
    // "struct" in lower case marks a struct reached through a member, "STRUCT" the variable
    // itself.
    if (isStruct)
        return Format(member ? "struct %s %s (offset %06X)" : "STRUCT %s %s (offset %06X)", typeName.c_str(),
                      path.c_str(), at);
    return Format("%s %s (%04X) => %s", typeName.c_str(), path.c_str(), at,
                  FormatTargetValue(TargetAddressOf(kSpaceRamByte, at)).c_str());
}

std::string TipFor(const SymbolHead* head, const char* rest)
{
    // The kind picks the text form, but the row type must be tested first: a keyword row is a
    // KeywordEntry, and casting it to SymbolRecord would read the wrong layout.
    const int kind = head->kind;
    if (!AsmIsSymbolRecord(head)) {
        // Keyword rows: the accumulator and the chip's registers.
        if (kind == kSymAccumulator)
            return Format("REG : [%s] => %s", static_cast<const KeywordEntry*>(head)->name,
                          FormatTargetValue(TargetAddressOf(kSpaceAccumulator, 0)).c_str());
        return {};
    }
    const auto* s = static_cast<const SymbolRecord*>(head);
    // Noted before the switch, so even a kind without a tip has set the pair; DbgBuildHoverText
    // clears it again when the text comes back empty.
    g_CaretSymbolName = s->GetName();
    g_CaretSymbol = AsmSymbolOffset(s);
    const char* name = s->GetName();
    const uint32_t value = static_cast<uint32_t>(s->value);
    switch (kind) {
    case kSymAccumulator:
        return Format("REG : [%s] => %s", name, FormatTargetValue(TargetAddressOf(kSpaceAccumulator, 0)).c_str());
    case kSymSysRegister:
    case kSymSysRegisterAssign:
    case kSymSysRegAlias:
    case kSymSysRegAliasHere:
    case kSymSysRegAliasPrivate: return VariableTip("REG", s, rest, kSpaceRamSymbol);
    case kSymSysRegBits:
    case kSymSysRegBitsAssign:
    case kSymSysBitsAlias:
    case kSymSysBitsAliasHere:
    case kSymSysBitsAliasPrivate: return BitTip("REG", s);
    case kSymProcLabel:
    case kSymPlacedCodeLabel:
    // Labels and procedures show the address from the symbol table; the target is not read.
    case kSymCodeLabel: return Format("LABEL : %s => %06X", name, value);
    case kSymPlacedDataLabel:
    case kSymTypedDataLabel: return Format("DATA LABEL : %s => %06X", name, value);
    case kSymProc:
    case kSymLibProc:
    case kSymUnusedProc:
    case kSymPrivateProc: return Format("PROC : %s => %06X", name, value);
    case kSymUnusedExternProc: return Format("PROC : [%s = No defined]", name);
    case kSymEqu:
    case kSymEquAssign: return Format("EQU : %s => %04X", name, value);
    case kSymDataLabel:
    case kSymDataLabelAssign:
    case kSymLibDataLabel:
    case kSymLibDataPrivate: return VariableTip("RAM", s, rest, kSpaceRamByte);
    case kSymBit:
    case kSymBitAssign:
    case kSymLibBit:
    case kSymLibBitPrivate: return BitTip("RAM", s);
    case kSymImmediate:
    case kSymImmediateAssign: return Format("IMM : %s => #%04X", name, value);
    case kSymProcParam:
    case kSymProcLocal:
    case kSymTypedVariable:
    case kSymOpenProc:
    case kSymTypedLibVariable:
    case kSymHiddenTypedData: return TypedTip(s, rest);
    case kSymHiddenProcParam:
    case kSymHiddenProcLocal:
    case kSymHiddenTypedVariable:
    case kSymHiddenOpenProc:
    // These kinds have no address to read, so the rest of the hovered text is ignored.
    case kSymHiddenTypedLibVariable: return Format("%s : [No allocate memory]", name);
    default: return {};
    }
}

}  // namespace

std::string DbgBuildHoverText(const std::string& text, const std::string& path, int line)
{
    // Cleared ahead of the early returns, so a refused hover does not leave Go to Definition on
    // the previous symbol.
    g_CaretSymbolName.clear();
    g_CaretSymbol = 0;
    if (g_BuildInProgress || !g_DebugInfoLoaded.load())
        return {};
    if (!g_DebuggerMode.load()) {
        // No target: local symbols resolve by the source position of the word.
        const int file = DbgFileIndexOfPath(path.c_str());
        g_LookupPosition = {file, line};
        // An unknown path gives a negative index, which is stored as 0xFFFFFFFF.
        g_SymbolLookup.file = file < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(file);
        g_SymbolLookup.line = static_cast<uint32_t>(line);
        g_SymbolLookup.lastBuildOk = g_LastBuildOk;
    }
    size_t n = 0;
    // Splits the name from its access: "FLAGS.3" gives n = 5 and leaves ".3" for TipFor.
    while (n < text.size() && IsNameChar(text[n]))
        ++n;
    if (n == 0)
        return {};
    const std::string name = text.substr(0, n);
    const SymbolHead* symbol = AsmLookupSymbol(name.c_str(), 1);
    if (symbol == nullptr)
        return {};
    // A value still kept in a reference chain is not final: no tip shows it. The kinds whose tip shows no value
    // (a procedure that was never defined, a typed name that got no memory) keep their tip.
    const int kind = symbol->kind;
    // The range test depends on the order of the enumerators: a kind inserted between these two
    // would also keep its tip while its value is still in a chain.
    const bool showsNoValue = kind == kSymUnusedExternProc || (kind >= kSymHiddenProcParam && kind <= kSymHiddenTypedLibVariable);
    if ((symbol->flags & kSymFlagValueInChain) != 0 && !showsNoValue)
        return {};
    std::string tip = TipFor(symbol, text.c_str() + n);
    if (tip.empty()) {
        g_CaretSymbolName.clear();
        g_CaretSymbol = 0;
    }
    return tip;
}

uint32_t DbgGetCaretSymbolDefinition()
{
    // The symbol is kept as a pool offset and looked up anew on each call; offset 0 stands for
    // none.
    const SymbolRecord* s = g_CaretSymbol != 0 ? AsmSymbolAt(g_CaretSymbol) : nullptr;
    // Only these two kinds are refused; the register aliases and the Assign kinds still return
    // their position.
    if (s == nullptr || s->kind == kSymSysRegister || s->kind == kSymSysRegBits)
        return 0;
    return s->position;
}
