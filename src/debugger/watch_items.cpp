// Watch items: names resolved into items, and items read through the value layer.
#include "debugger/watch_items.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/expr/symbol_query.h"
#include "asm/expr/user_types.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "platform/run_state.h"

namespace {

// The cast matters: isalnum is undefined for a negative char other than EOF, which a byte above
// 0x7F can be.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '?'; }

bool IsRegisterKind(int kind)
{
    return kind == kSymSysRegister || kind == kSymSysRegAlias || kind == kSymSysRegAliasPrivate;
}
bool IsRegBitsKind(int kind)
{
    return kind == kSymSysRegBits || kind == kSymSysBitsAlias || kind == kSymSysBitsAliasPrivate;
}
bool IsRamBitKind(int kind) { return kind == kSymBit || kind == kSymLibBitPrivate; }
bool IsDataKind(int kind)
{
    return kind == kSymDataLabel || kind == kSymDataLabelAssign || kind == kSymLibDataLabel || kind == kSymLibDataPrivate;
}
bool IsTypedKind(int kind)
{
    // This is a range test on the symbol kinds, so it depends on the order of their values: a kind
    // placed between these two counts as typed.
    return kind == kSymProcParam || (kind >= kSymProcLocal && kind <= kSymTypedLibVariable) ||
           kind == kSymHiddenTypedData;
}

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// The format is carried along so that an entry that fails to resolve keeps the display format
// chosen for it.
WatchItem NotFound(uint8_t format)
{
    WatchItem item;
    item.SetKind(kWiNotFound);
    item.SetFormat(format);
    return item;
}

uint32_t SymbolHandle(const SymbolHead* head)
{
    // The downcast holds only for a head that is a full record; callers test AsmIsSymbolRecord
    // first.
    return AsmSymbolOffset(static_cast<const SymbolRecord*>(head));
}

// A data label's byte count (its value's high half), at least 1.
uint32_t DataCount(const SymbolRecord* s)
{
    const uint32_t count = static_cast<uint32_t>(s->value) >> 16;
    return count == 0 ? 1 : count;
}

// The typed symbol's item for the text after its name: a scalar, element or bit field is a member path (25), a
// struct or an array a member list (16). An access the type does not allow, and text left over, give kind 3.
void ResolveTyped(WatchItem* item, const SymbolRecord* symbol, const char* rest)
{
    SymbolRecord* record = const_cast<SymbolRecord*>(symbol);
    const uint32_t link = AsmTypedSymbolTypeLink(record);
    const uint16_t code = static_cast<uint16_t>(link & 0xFFFF);
    const uint16_t count = static_cast<uint16_t>(link >> 16);
    std::string text = rest;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // A dot and a bit number on a scalar: the access itself has no such step.
    int bit = -1;
    // In "[2].3" the last dot is followed by a digit, so bit 3 is taken and "[2]" is left as the
    // access. In ".name" no digit follows, and the text stays whole.
    const size_t dot = text.rfind('.');
    if (dot != std::string::npos && dot + 1 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[dot + 1]))) {
        bit = AsmParseBitNumber(text.c_str() + dot + 1);
        if (bit < 0 || bit > 7) {
            *item = NotFound(item->GetFormat());
            return;
        }
        text.erase(dot);
    }
    TypeAccess access;
    bool ok = false;
    // The member lookup is quiet; a recovery exception must still never leave a window's call.
    try {
        ok = AsmResolveTypeAccess(code, count, text.c_str(), &access, nullptr);
    } catch (const AsmAbandon&) {
        ok = false;
    }
    // The offset shares aux with the bit position, which starts at bit 16, so a larger offset
    // would spill into it.
    if (!ok || access.offset > 0xFFFF) {
        *item = NotFound(item->GetFormat());
        return;
    }
    item->target = AsmSymbolOffset(symbol);
    // No step limit, which suits the leaves below; a container replaces it with its own count.
    item->steps = 0xFF;
    const bool isStruct = access.nested || access.typeCode >= kTypeFirstUser;
    if (bit >= 0) {
        // A bit number is accepted on a plain scalar only: bit fields, arrays and structs refuse
        // it.
        if (access.bitPosition >= 0 || access.count != 0 || isStruct) {
            *item = NotFound(item->GetFormat());
            return;
        }
        item->SetKind(kWiMemberPath);
        item->SetFormat(kWfBinary);
        // The width bits stay 0, which reads back as a width of one. Offset 0x12 with bit 3 gives
        // 0x30012 plus the flag.
        item->aux = access.offset | static_cast<uint32_t>(bit) << 16 | kMemberPathBitField;
        return;
    }
    if (access.bitPosition >= 0) {
        item->SetKind(kWiMemberPath);
        item->SetFormat(kWfBinary);
        // The width is stored less one, so that 1 to 16 fit in four bits.
        item->aux = access.offset | static_cast<uint32_t>(access.bitPosition & 0xF) << 16 |
                    static_cast<uint32_t>((access.bitWidth - 1) & 0xF) << 20 | kMemberPathBitField;
        return;
    }
    // A scalar keeps the format it came with, while the bit cases above force binary.
    if (access.count == 0 && !isStruct) {
        item->SetKind(kWiMemberPath);
        item->aux = access.offset;
        return;
    }
    // A container: the path's steps are those of the text ("[n]", ".name" and "::name" each one).
    int steps = 0;
    // "[2].pos::x" counts three steps. The increment inside the condition skips the second colon,
    // so "::" counts once.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '[' || text[i] == '.' || (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ':' && ++i))
            ++steps;
    item->SetKind(kWiMemberList);
    item->aux = access.offset;
    item->index = access.count;
    // Capped at 0xFE because 0xFF means no limit, which would let the name run on into the first
    // member.
    item->steps = static_cast<uint8_t>(steps > 0xFE ? 0xFE : steps);
    TypeMember first;
    uint32_t elementSize = 0;
    if (access.nested) {
        first = access.nested.GetNested();
        // The nested type's count served as its element size above; a user type has its size
        // looked up by code.
        elementSize = access.nested.GetCount();
    } else if (access.typeCode >= kTypeFirstUser) {
        const TypeDef def = AsmUserTypeDef(access.typeCode);
        first = def ? def.GetFirstMember() : TypeMember{};
        elementSize = AsmGetTypeSize(access.typeCode);
    } else {
        elementSize = AsmGetTypeSize(access.typeCode);
    }
    // 0 marks a list without members, such as an array of scalars; its elements then become
    // leaves.
    item->typeRef = first ? AsmPoolOffset(first.p) : 0;
    item->elementSize = static_cast<uint16_t>(elementSize > 0xFFFF ? 0xFFFF : elementSize);
}

}  // namespace

// The target is a symbol handle only for some kinds. An address item holds a target address there,
// and a not-found item may do so too, so neither may be looked up as a symbol.
SymbolRecord* DbgWatchItemSymbol(const WatchItem& item)
{
    switch (item.GetKind()) {
    case kWiAddress:
    case kWiNotFound: return nullptr;
    default: return item.target == kWiNoTarget ? nullptr : AsmSymbolAt(item.target);
    }
}

// Splits the text at the first character that cannot belong to a name: "buf[2]" looks up "buf" and
// passes "[2]" on. Outside debugger mode, or without a known name, the item comes back as
// constructed.
WatchItem DbgResolveWatchName(const std::string& text)
{
    WatchItem item;
    if (!g_DebuggerMode.load())
        return item;
    size_t n = 0;
    while (n < text.size() && IsNameChar(text[n]))
        ++n;
    if (n == 0)
        return item;
    const std::string name = text.substr(0, n);
    const SymbolHead* symbol = AsmLookupSymbol(name.c_str(), 1);
    if (symbol == nullptr)
        return item;
    DbgResolveWatchItem(&item, symbol, text.c_str() + n);
    return item;
}

void DbgResolveWatchItem(WatchItem* item, const SymbolHead* symbol, const char* rest)
{
    // Format and depth are saved because the next assignment replaces the whole item. From then on
    // it is not found, so a branch that returns without setting a kind reports failure.
    const uint8_t format = static_cast<uint8_t>(item->GetFormat());
    const uint8_t depth = item->depth;
    *item = NotFound(format);
    item->depth = depth;
    if (symbol == nullptr)
        return;
    const char* r = SkipBlanks(rest != nullptr ? rest : "");
    const bool noRest = *r == 0;
    const int kind = symbol->kind;
    const bool isRecord = AsmIsSymbolRecord(symbol);
    const auto* record = isRecord ? static_cast<const SymbolRecord*>(symbol) : nullptr;
    // A bit of a byte: ".b" with a number or a register-defined value.
    auto bitOf = [&](uint32_t address) {
        // On refusal the item is left untouched and so stays not found. On success it becomes a
        // plain address item, without a link to the symbol.
        if (*r != '.')
            return false;
        const int bit = AsmParseBitNumber(r + 1);
        if (bit < 0 || bit > 7)
            return false;
        item->SetKind(kWiAddress);
        item->SetFormat(kWfBinary);
        item->target = TargetBitField(address & 0xFFFF, bit, 1);
        return true;
    };
    if (kind == kSymAccumulator) {
        if (noRest) {
            item->SetKind(kWiAddress);
            item->target = TargetAddressOf(kSpaceAccumulator, 0);
        }
        return;
    }
    if (IsRegisterKind(kind)) {
        const uint32_t address = static_cast<uint32_t>(symbol->value) & 0xFFFF;
        if (!noRest) {
            // The result can be ignored: text that is no valid bit has left the item not found.
            bitOf(address);
            return;
        }
        // A symbol that is no full record has no handle to store, so its address is stored
        // directly.
        if (!isRecord) {
            item->SetKind(kWiAddress);
            item->target = TargetAddressOf(kSpaceRamSymbol, address);
            return;
        }
        // Both kinds read the same address; the first one can also be opened to list its bits.
        item->SetKind(ChipFirstChildSymbol(record) != nullptr ? kWiRegisterBits : kWiRegister);
        item->target = SymbolHandle(symbol);
        return;
    }
    if (IsRegBitsKind(kind)) {
        // A register bit is already the smallest unit, so text after it leaves the item not found.
        if (!noRest)
            return;
        if (!isRecord) {
            item->SetKind(kWiAddress);
            item->target = static_cast<uint32_t>(AsmSymbolToTargetAddress(symbol, 0));
            return;
        }
        item->SetKind(kWiRegBits);
        item->target = SymbolHandle(symbol);
        return;
    }
    if (IsRamBitKind(kind) && isRecord) {
        if (noRest) {
            item->SetKind(kWiBit);
            item->SetFormat(kWfBinary);
            item->target = SymbolHandle(symbol);
        }
        return;
    }
    if (IsDataKind(kind) && isRecord) {
        const uint32_t count = DataCount(record);
        if (noRest) {
            // Two or more bytes form an array to open. A single byte can be opened only when bit
            // symbols are defined on it.
            if (count >= 2) {
                item->SetKind(kWiWholeArray);
            } else {
                item->SetKind(DbgByteHasBitSymbols(static_cast<uint32_t>(record->value) & 0xFFFF) ? kWiData
                                                                                                  : kWiElement);
            }
            item->target = SymbolHandle(symbol);
            return;
        }
        if (*r == '[') {
            const char* p = r;
            const int index = AsmParseBracketIndex(&p);
            p = SkipBlanks(p);
            // An index at or beyond the count is an error.
            if (index < 0 || *p != 0 || static_cast<uint32_t>(index) >= count || index > 0xFFFF)
                return;
            item->SetKind(kWiElement);
            item->index = static_cast<uint16_t>(index);
            item->target = SymbolHandle(symbol);
            return;
        }
        // Without an index the bit belongs to the label's first byte; bitOf masks off the count in
        // the value's high half.
        bitOf(static_cast<uint32_t>(record->value));
        return;
    }
    if (IsTypedKind(kind) && isRecord)
        ResolveTyped(item, record, r);
}

// ---- reading ------------------------------------------------------------------------------------------------------

uint32_t DbgWatchItemAddress(const WatchItem& item)
{
    const SymbolRecord* s = DbgWatchItemSymbol(item);
    switch (item.GetKind()) {
    case kWiAddress: return item.target;
    case kWiRegBits:
        return s ? static_cast<uint32_t>(s->value) | TargetAddressOf(kSpaceBitSymbol, 0) : kWiNoTarget;
    case kWiBit:
        return s ? static_cast<uint32_t>(AsmSymbolToTargetAddress(s, 0)) : kWiNoTarget;
    case kWiRegister:
    case kWiRegisterBits:
        return s ? TargetAddressOf(kSpaceRamSymbol, static_cast<uint32_t>(s->value) & 0xFFFF) : kWiNoTarget;
    case kWiElement:
    case kWiData:
        // A value of 0x00040080 with index 2 gives 0x82. The sum wraps within 16 bits, so the
        // count never reaches the address.
        return s ? ((static_cast<uint32_t>(s->value) & 0xFFFF) + item.index) & 0xFFFF : kWiNoTarget;
    case kWiMemberPath: {
        if (s == nullptr)
            return kWiNoTarget;
        const uint32_t address = (static_cast<uint32_t>(s->value) + (item.aux & 0xFFFF)) & 0xFFFF;
        // Reverses the packing of ResolveTyped and NextMember, adding back the one taken from the
        // width.
        if (item.aux & kMemberPathBitField)
            return TargetBitField(address, static_cast<int>((item.aux >> 16) & 0xF),
                                  static_cast<int>((item.aux >> 20) & 0xF) + 1);
        return address;
    }
    // Whole arrays and member lists have no single value to read, so they have no address here.
    default: return kWiNoTarget;
    }
}

// Returns the value and puts its description into info, or returns -1 with info 0 when the item
// has no symbol to read. Either pointer may be null. The name is filled even for kinds that have
// no value of their own.
int DbgReadWatchItem(const WatchItem& item, std::string* name, int* info)
{
    int ignored = 0;
    if (info == nullptr)
        info = &ignored;
    const int kind = item.GetKind();
    const SymbolRecord* s = DbgWatchItemSymbol(item);
    if (kind == kWiNotFound) {
        *info = 0;
        if (name != nullptr) {
            name->clear();
            // A not-found item may still carry a target address. It is then read only for its
            // name, and the value is dropped.
            if (item.target != kWiNoTarget && (item.target >> 29) < 6) {
                int unused = 0;
                DbgReadTargetValue(item.target, name, &unused);
            }
        }
        return -1;
    }
    if (kind != kWiAddress && s == nullptr) {
        *info = 0;
        if (name != nullptr)
            name->clear();
        return -1;
    }
    if (name != nullptr) {
        if (kind == kWiAddress) {
            // Built below with the value.
        } else if (kind == kWiMemberPath || kind == kWiMemberList) {
            *name = DbgMemberPathName(item);
        } else if (kind == kWiElement && DataCount(s) >= 2) {
            // Only a label of two or more bytes shows an index; a single byte goes by its bare
            // name.
            char buffer[24];
            std::snprintf(buffer, sizeof buffer, "[%d]", item.index);
            *name = std::string(s->GetName()) + buffer;
        } else {
            *name = s->GetName();
        }
    }
    // A container shows its offset inside the variable as its value, and target memory is not
    // read.
    if (kind == kWiMemberList) {
        *info = kWatchOffsetInfo;
        return static_cast<int>(item.aux & 0xFFFF);
    }
    if (kind == kWiWholeArray) {
        *info = 0;
        return 0;
    }
    const uint32_t address = DbgWatchItemAddress(item);
    // The name is passed on only for an address item; for the other kinds it was built above and
    // must not be overwritten.
    return DbgReadTargetValue(address, kind == kWiAddress ? name : nullptr, info);
}

std::string DbgFormatWatchValue(const WatchItem& item, int value, int info)
{
    // Bits 16 to 23 of info hold the value's width. Info 0, as set for failed items and whole
    // arrays, gives width 0 and so an empty text.
    const int bits = (info >> 16) & 0xFF;
    if (item.GetKind() == kWiNotFound || bits == 0)
        return {};
    // Shifting a 32-bit value by 32 is undefined, so full width has its own case; a width of 12
    // gives 0xFFF.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    const uint32_t v = static_cast<uint32_t>(value) & mask;
    char buffer[48];
    switch (item.GetFormat()) {
    // Unsigned after masking: -1 with a width of 8 shows as 255.
    case kWfDecimal: std::snprintf(buffer, sizeof buffer, "%u", v); break;
    case kWfBinary: {
        const int digits = bits > 32 ? 32 : bits;
        for (int i = 0; i < digits; ++i)
            buffer[i] = (v >> (digits - 1 - i)) & 1 ? '1' : '0';
        buffer[digits] = 0;
        break;
    }
    case kWfChar: {
        const uint32_t c = v & 0xFF;
        // Bytes outside printable ASCII show as a dot, so control characters do not reach the
        // text.
        buffer[0] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
        buffer[1] = 0;
        break;
    }
    // Digits are rounded up and filled with zeros: a width of 9 gives three digits.
    default: std::snprintf(buffer, sizeof buffer, "%0*X", (bits + 3) / 4, v); break;
    }
    return buffer;
}
