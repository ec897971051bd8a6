// The data-tip texts, by the kind of the symbol under the mouse.
#include "debugger/data_tip_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "asm/base/asm_globals.h"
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

std::string g_CaretSymbolName;

namespace {

// The symbol of the last tip (pool offset), for Go to Definition.
uint32_t g_CaretSymbol = 0;

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '?'; }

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
    const uint32_t bits = static_cast<uint32_t>(info) >> 16;
    if (bits > 28)
        return Format("%08X", value);
    const int digits = static_cast<int>((bits + 3) / 4);
    if (digits == 0)
        return {};
    return Format("%0*X", digits, value & ((1u << (4 * digits)) - 1));
}

std::string FormatTargetValue(uint32_t address)
{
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
    uint32_t count = space == kSpaceRamByte ? static_cast<uint32_t>(s->value) >> 16 : 1;
    if (count == 0)
        count = 1;
    const char* name = s->GetName();
    const char* p = Skip(rest);
    int index = -1;
    if (*p == '[') {
        index = AsmParseBracketIndex(&p);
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
        return {};
    }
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
    if (count >= 2)
        return Format("%s %s[%X] (offset 0x%X)", prefix, name, count, address);
    return Format("%s %s (%04X) => %s", prefix, name, at, FormatTargetValue(target).c_str());
}

std::string BitTip(const char* prefix, const SymbolRecord* s)
{
    const uint32_t value = static_cast<uint32_t>(s->value);
    const uint32_t target = static_cast<uint32_t>(AsmSymbolToTargetAddress(s, 0));
    int info = 0;
    const int field = DbgReadTargetValue(target, nullptr, &info);
    return Format("%s BIT : [%s] => %1X, adr = %02X, bit = %1X", prefix, s->GetName(), static_cast<unsigned>(field),
                  value & 0xFFFF, (value >> 16) & 0xF);
}

// A parameter or typed variable, through its type: the result of the access decides the text.
std::string TypedTip(const SymbolRecord* s, const char* rest)
{
    WatchItem item;
    DbgResolveWatchItem(&item, s, rest);
    const uint32_t link = AsmTypedSymbolTypeLink(const_cast<SymbolRecord*>(s));
    const uint16_t code = static_cast<uint16_t>(link & 0xFFFF);
    const uint16_t count = static_cast<uint16_t>(link >> 16);
    const std::string path = std::string(s->GetName()) + Skip(rest);
    const uint32_t base = static_cast<uint32_t>(s->value) & 0xFFFF;
    switch (item.GetKind()) {
    case kWiMemberPath: {
        const uint32_t at = (base + (item.aux & 0xFFFF)) & 0xFFFF;
        if (item.aux & kMemberPathBitField) {
            const int first = static_cast<int>((item.aux >> 16) & 0xF);
            const int width = static_cast<int>((item.aux >> 20) & 0xF) + 1;
            int info = 0;
            const int value = DbgReadTargetValue(DbgWatchItemAddress(item), nullptr, &info);
            if (width == 1)
                return Format("%s BIT : [%s:%06X.%d] => %1X", LinkGetDataTypeName(code), path.c_str(), at, first,
                              static_cast<unsigned>(value));
            return Format("%s BIT : [%s:%06X.%d-%d] => %X", LinkGetDataTypeName(code), path.c_str(), at, first,
                          first + width - 1, static_cast<unsigned>(value));
        }
        return Format("%s %s (%04X) => %s", LinkGetDataTypeName(code), path.c_str(), at,
                      FormatTargetValue(TargetAddressOf(kSpaceRamByte, at)).c_str());
    }
    case kWiMemberList: {
        const uint32_t offset = item.aux & 0xFFFF;
        if (item.index > 0 && !item.typeRef)
            return Format("%s %s [%X] (offset %06X)", LinkGetDataTypeName(code), path.c_str(), item.index,
                          base + offset);
        if (item.index > 0)
            return Format("STRUCT %s %s : [0x%X] (offset %06X)", LinkGetDataTypeName(code), path.c_str(),
                          item.index, base + offset);
        (void)count;
        return Format("STRUCT %s %s (offset %06X)", LinkGetDataTypeName(code), path.c_str(), base + offset);
    }
    default: return {};
    }
}

std::string TipFor(const SymbolHead* head, const char* rest)
{
    const int kind = head->kind;
    if (!AsmIsSymbolRecord(head)) {
        // Keyword rows: the accumulator and the chip's registers.
        if (kind == kSymAccumulator)
            return Format("REG : [%s] => %s", static_cast<const KeywordEntry*>(head)->name,
                          FormatTargetValue(TargetAddressOf(kSpaceAccumulator, 0)).c_str());
        return {};
    }
    const auto* s = static_cast<const SymbolRecord*>(head);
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
    case kSymHiddenTypedLibVariable: return Format("%s : [No allocate memory]", name);
    default: return {};
    }
}

}  // namespace

std::string DbgBuildHoverText(const std::string& text, const std::string& path, int line)
{
    g_CaretSymbolName.clear();
    g_CaretSymbol = 0;
    if (g_BuildInProgress || !g_DebugInfoLoaded.load())
        return {};
    if (!g_DebuggerMode.load()) {
        // No target: local symbols resolve by the source position of the word.
        const int file = DbgFileIndexOfPath(path.c_str());
        g_LookupPosition = {file, line};
        g_SymbolLookup.file = file < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(file);
        g_SymbolLookup.line = static_cast<uint32_t>(line);
        g_SymbolLookup.lastBuildOk = g_LastBuildOk;
    }
    size_t n = 0;
    while (n < text.size() && IsNameChar(text[n]))
        ++n;
    if (n == 0)
        return {};
    const std::string name = text.substr(0, n);
    const SymbolHead* symbol = AsmLookupSymbol(name.c_str(), 1);
    if (symbol == nullptr || (symbol->flags & kSymFlagValueInChain) != 0)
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
    const SymbolRecord* s = g_CaretSymbol != 0 ? AsmSymbolAt(g_CaretSymbol) : nullptr;
    if (s == nullptr || s->kind == kSymSysRegister || s->kind == kSymSysRegBits)
        return 0;
    return s->position;
}
