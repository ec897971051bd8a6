/*
 * Turns names into tagged target addresses, classifies watch texts, steps through the symbol table
 * for a search and finds the source line behind a symbol. AsmSymbolToTargetAddress is the common
 * base of the address answers. A watch text passes from AsmResolveWatchName, which cuts off the
 * leading name, to AsmClassifyDataTipSymbol, which fills the item and hands typed symbols to the
 * hook in g_QueryHooks. The search keeps its cursor in g_SymbolSearch, so AsmBeginSymbolSearch has
 * to run before the first AsmNextSymbolSearchName, and the range kept there decides what
 * AsmGotoSymbolDefinition does.
 */
#include "asm/expr/symbol_query.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "chip/program_image.h"
#include "platform/run_state.h"

AsmQueryHooks g_QueryHooks{.resolveWatchItem = AsmResolveTypedWatchItem};
SymbolSearchState g_SymbolSearch;

namespace {

bool IsSysRegisterKind(int kind)
{
    return kind == kSymSysRegister || kind == kSymSysRegAlias || kind == kSymSysRegAliasPrivate;
}
bool IsBitFieldKind(int kind)
{
    return kind == kSymSysRegBits || kind == kSymSysBitsAlias || kind == kSymSysBitsAliasPrivate;
}
// The range test depends on the numeric order of the kinds: a new kind numbered between
// kSymProcParam and kSymOpenProc becomes a RAM byte here without further change.
bool IsRamByteKind(int kind)
{
    return kind == kSymEqu || kind == kSymDataLabel || (kind >= kSymProcParam && kind <= kSymOpenProc) ||
           kind == kSymHiddenTypedData || kind == kSymLibDataPrivate;
}
bool IsRamBitKind(int kind) { return kind == kSymBit || kind == kSymLibBitPrivate; }
bool IsTypedKind(int kind)
{
    return kind == kSymProcParam || (kind >= kSymProcLocal && kind <= kSymOpenProc) || kind == kSymHiddenTypedData;
}

// The mask keeps the 14-bit byte address and bits 16-23 and drops bits 14 and 15. Byte 0x0123 with
// bit 5 arrives as 0x00050123 and leaves as 0x40050123.
int32_t RamBitAddress(uint32_t value) { return static_cast<int32_t>((value & 0xFF3FFFu) | 0x40000000u); }

// A number: "0x" and hexadecimal digits, hexadecimal digits with an 'H' or 'h' at the end, or decimal digits.
bool ParseNumber(const std::string& text, uint32_t* value)
{
    if (text.empty())
        return false;
    int base = 10;
    std::string digits = text;
    // The prefix is tested before the suffix, so "0x1h" keeps its 'h' as a digit and is refused,
    // while "1F" without either mark counts as decimal and is refused too.
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits = digits.substr(2);
        base = 16;
    } else if (digits.back() == 'h' || digits.back() == 'H') {
        digits.pop_back();
        base = 16;
    }
    // Eight digits fit in 32 bits in both bases, so the conversion below cannot overflow. Leading
    // zeros count towards the eight.
    if (digits.empty() || digits.size() > 8)
        return false;
    // Each character is checked because strtoul alone would accept blanks, a sign or a second
    // "0x", and would stop silently at the first bad character.
    for (char c : digits)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    *value = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, base));
    return true;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '?'; }

// A lookup can also yield a head that is not a full record. The test has to come before the cast,
// since fields such as link exist only in a SymbolRecord.
const SymbolRecord* AsRecord(const SymbolHead* head)
{
    return head != nullptr && AsmIsSymbolRecord(head) ? static_cast<const SymbolRecord*>(head) : nullptr;
}

// The record that a symbol's list link points at, or null.
const SymbolRecord* LinkedRecord(const SymbolHead* head)
{
    const SymbolRecord* r = AsRecord(head);
    return r != nullptr && r->link != 0 ? AsmSymbolAt(r->link) : nullptr;
}

}  // namespace

// ---- addresses -----------------------------------------------------------------------------------------------

SymbolRecord* AsmParseSymbolOffset(const char* text, int32_t* offset)
{
    *offset = 0;
    if (text == nullptr)
        return nullptr;
    const std::string all = text;
    // The split is at the first '+' and blanks are not trimmed: "TAB+10h" gives TAB and 16,
    // whereas "TAB+1+2" fails because "1+2" is not a number.
    const size_t plus = all.find('+');
    const std::string name = all.substr(0, plus);
    if (name.empty())
        return nullptr;
    if (plus != std::string::npos) {
        uint32_t value = 0;
        if (!ParseNumber(all.substr(plus + 1), &value))
            return nullptr;
        *offset = static_cast<int32_t>(value);
    }
    SymbolHead* head = AsmLookupSymbol(name.c_str(), 0);
    return head != nullptr && AsmIsSymbolRecord(head) ? static_cast<SymbolRecord*>(head) : nullptr;
}

int32_t AsmSymbolToTargetAddress(const SymbolHead* symbol, int32_t offset)
{
    if (symbol == nullptr)
        return kNoTargetAddress;
    const int kind = symbol->kind;
    const uint32_t value = static_cast<uint32_t>(symbol->value);
    // The sum is unsigned and wraps, so an offset of 0xFFFFFFFF steps back by one. The masks below
    // then cut it to the field of its kind: a RAM byte at 0x3FFF plus 1 becomes 0.
    const uint32_t at = value + static_cast<uint32_t>(offset);
    if (kind == kSymAccumulator)
        return static_cast<int32_t>(value - 0x80000000u);
    if (IsSysRegisterKind(kind))
        return static_cast<int32_t>((at & 0xFFFFu) | 0x60000000u);
    // A bit field has no address at an offset, so anything but 0 is refused instead of being
    // added.
    if (IsBitFieldKind(kind))
        return offset == 0 ? static_cast<int32_t>(value - 0x60000000u) : kNoTargetAddress;
    if (IsRamByteKind(kind))
        return static_cast<int32_t>(at & 0x3FFFu);
    if (IsRamBitKind(kind))
        return RamBitAddress(at);
    return kNoTargetAddress;
}

int32_t AsmExprToTargetAddress(const char* text)
{
    int32_t offset = 0;
    const SymbolRecord* s = AsmParseSymbolOffset(text, &offset);
    return AsmSymbolToTargetAddress(s, offset);
}

// The whole text is taken as the name; a "+offset" is not split off here as it is in
// AsmExprToTargetAddress.
int32_t AsmNameToTargetAddress(const char* name)
{
    return AsmSymbolToTargetAddress(name != nullptr ? AsmLookupSymbol(name, 1) : nullptr, 0);
}

// ---- watch items and data tips ----------------------------------------------------------------------------------

int AsmParseBracketIndex(const char** text)
{
    // The opening bracket is optional and blanks around the digits are dropped, so "[ 10h ]" gives
    // 16. On failure *text stays where it was.
    const char* p = *text;
    if (*p == '[')
        ++p;
    const char* close = std::strchr(p, ']');
    if (close == nullptr)
        return -1;
    std::string digits(p, close);
    while (!digits.empty() && digits.back() == ' ')
        digits.pop_back();
    while (!digits.empty() && digits.front() == ' ')
        digits.erase(digits.begin());
    uint32_t value = 0;
    // Larger values would turn negative in the int result and could not be told from the -1 that
    // reports failure.
    if (!ParseNumber(digits, &value) || value > 0x7FFFFFFF)
        return -1;
    *text = close + 1;
    return static_cast<int>(value);
}

int AsmParseBitNumber(const char* text)
{
    std::string t = text != nullptr ? text : "";
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    uint32_t value = 0;
    // A number wins over a name: "Bh" reads as 11 even if a symbol is called that. The result is
    // not limited to 0-7 here; the caller tests that.
    if (ParseNumber(t, &value))
        return value <= 0x7FFFFFFF ? static_cast<int>(value) : -1;
    if (t.empty())
        return -1;
    const SymbolHead* s = AsmLookupSymbol(t.c_str(), 1);
    if (s != nullptr && (s->kind == kSymEqu || s->kind == kSymEquAssign))
        return s->value;
    return -1;
}

int AsmParseIndexBitSuffix(uint32_t size, const char* text, int* value)
{
    const char* p = text != nullptr ? text : "";
    while (*p == ' ')
        ++p;
    if (*p == 0)
        return kSuffixNone;
    if (*p == '[') {
        const int index = AsmParseBracketIndex(&p);
        while (*p == ' ')
            ++p;
        // The negative test must precede the cast, which would turn -1 into a huge index. With
        // size 4, [3] passes and [4] is bad; a size below 2 takes no index at all, not even [0].
        if (index < 0 || *p != 0 || size < 2 || static_cast<uint32_t>(index) >= size)
            return kSuffixBad;
        *value = index;
        return kSuffixIndex;
    }
    if (*p == '.') {
        const int bit = AsmParseBitNumber(p + 1);
        if (bit < 0 || bit > 7)
            return kSuffixBad;
        *value = bit;
        return kSuffixBit;
    }
    return kSuffixBad;
}

// Tries the kinds in turn and leaves at the first that fits. A register, bit field or bit symbol
// followed by more text fits none of its own branches and runs on to the tests at the end.
void AsmClassifyDataTipSymbol(const SymbolHead* symbol, AsmWatchItem* item, const char* rest)
{
    const char* r = rest != nullptr ? rest : "";
    while (*r == ' ')
        ++r;
    const bool noRest = *r == 0;
    item->symbol = AsRecord(symbol);
    const int kind = symbol != nullptr ? symbol->kind : -1;
    if (kind == kSymAccumulator) {
        item->SetClass(kWatchAddress);
        item->value = AsmSymbolToTargetAddress(symbol, 0);
        return;
    }
    if (IsSysRegisterKind(kind) && noRest) {
        // For the kept classes only item->symbol has been updated by now; class and value stay as
        // the debugger set them.
        if (item->GetClass() == kWatchKeepSysReg)
            return;
        const SymbolRecord* over = LinkedRecord(symbol);
        item->SetClass(over != nullptr && IsBitFieldKind(over->kind) ? kWatchSysRegBits : kWatchSysRegister);
        item->value = AsmSymbolToTargetAddress(symbol, 0);
        return;
    }
    if (IsBitFieldKind(kind) && noRest) {
        item->SetClass(kWatchBitField);
        item->value = AsmSymbolToTargetAddress(symbol, 0);
        return;
    }
    if (kind == kSymDataLabel || kind == kSymLibDataLabel) {
        // The value of a data label packs its size into the high half and its address into the low
        // half: 0x00080120 is 8 bytes at 0x0120, so [7] is the last valid index.
        const uint32_t value = static_cast<uint32_t>(symbol->value);
        int n = 0;
        switch (AsmParseIndexBitSuffix(value >> 16, r, &n)) {
        case kSuffixNone: {
            if (item->GetClass() == kWatchKeepRamByte)
                return;
            const SymbolRecord* over = LinkedRecord(symbol);
            // A link alone is not enough: the bit symbol must lie in this very byte. The low 14
            // bits are compared because the bits above them hold the size in one value and the bit
            // number in the other.
            const bool bitOver = over != nullptr && IsRamBitKind(over->kind) &&
                                 (static_cast<uint32_t>(over->value) & 0x3FFF) == (value & 0x3FFF);
            item->SetClass(bitOver ? kWatchRamByteBit : kWatchRamByte);
            item->value = AsmSymbolToTargetAddress(symbol, 0);
            return;
        }
        case kSuffixIndex:
            item->SetClass(kWatchRamByte);
            // The value below remains the address of element 0; the element is carried in index
            // alone.
            item->index = n;
            item->value = AsmSymbolToTargetAddress(symbol, 0);
            return;
        case kSuffixBit:
            item->SetClass(kWatchAddress);
            // The size in the high half has to go before the bit number takes its place: label
            // 0x00010040 with ".3" gives 0x40030040.
            item->value = RamBitAddress((value & 0xFFFFu) | static_cast<uint32_t>(n) << 16);
            return;
        default:
            if (item->GetClass() != kWatchKeepSuffix)
                item->SetClass(kWatchBadSuffix);
            return;
        }
    }
    if (IsRamBitKind(kind) && noRest) {
        item->SetClass(kWatchBit);
        item->value = AsmSymbolToTargetAddress(symbol, 0);
        return;
    }
    if (IsTypedKind(kind) && item->symbol != nullptr && g_QueryHooks.resolveWatchItem != nullptr) {
        // AsmTypedSymbolTypeLink takes a non-const record, hence the cast.
        SymbolRecord* record = const_cast<SymbolRecord*>(item->symbol);
        g_QueryHooks.resolveWatchItem(item, AsmTypedSymbolTypeLink(record), item->symbol, r);
        return;
    }
    item->SetClass(kWatchNotFound);
}

void AsmResolveWatchName(AsmWatchItem* item)
{
    if (!g_DebuggerMode.load()) {
        item->SetClass(kWatchNotFound);
        return;
    }
    size_t n = 0;
    while (n < item->text.size() && IsNameChar(item->text[n]))
        ++n;
    const std::string name = item->text.substr(0, n);
    const SymbolHead* s = name.empty() ? nullptr : AsmLookupSymbol(name.c_str(), 1);
    if (s == nullptr) {
        item->SetClass(kWatchNotFound);
        return;
    }
    // The rest points into item->text, so the text must not change while the item is being
    // classified. For "buf[2]" the rest is "[2]".
    AsmClassifyDataTipSymbol(s, item, item->text.c_str() + n);
}

void AsmResolveTypedWatchItem(AsmWatchItem* item, uint32_t typeLink, const SymbolRecord* symbol, const char* rest)
{
    TypeAccess access;
    if (!AsmResolveTypeAccess(static_cast<uint16_t>(typeLink & 0xFFFF), static_cast<uint16_t>(typeLink >> 16), rest,
                              &access, nullptr)) {
        item->SetClass(kWatchBadSuffix);
        return;
    }
    const uint32_t address = static_cast<uint32_t>(symbol->value) + access.offset;
    // A one-bit field gets a bit address: symbol 0x0200, offset 3, bit 6 gives 0x40060203. A wider
    // bit field falls through and is shown as the byte that holds it.
    if (access.bitPosition >= 0 && access.bitWidth == 1) {
        item->SetClass(kWatchAddress);
        item->value = RamBitAddress((address & 0xFFFFu) | static_cast<uint32_t>(access.bitPosition) << 16);
        return;
    }
    item->SetClass(kWatchRamByte);
    item->value = static_cast<int32_t>(address & 0x3FFFu);
}

// ---- the Search Symbol dialog ----------------------------------------------------------------------------------

void AsmBeginSymbolSearch(uint32_t range, std::string* caption1, std::string* caption2)
{
    // Neither branch stores a range with high half 1, so a caller that wants
    // AsmGotoSymbolDefinition to place a watch entry has to set the range after this call.
    if (range < 0x10000) {
        g_SymbolSearch.filterKind = kSymCodeLabel;
        g_SymbolSearch.range = range;
        caption1->clear();
        caption2->clear();
    } else {
        g_SymbolSearch.filterKind = kSymDataLabel;
        g_SymbolSearch.range = 0;
        *caption1 = "EQU access";
        *caption2 = "BIT access";
    }
    g_SymbolSearch.bucket = 0;
    g_SymbolSearch.record = 0;
}

const char* AsmNextSymbolSearchName()
{
    auto wanted = [](int kind) {
        if (kind == g_SymbolSearch.filterKind)
            return true;
        // The two options count only in data mode; a code label search ignores them.
        if (g_SymbolSearch.filterKind != kSymDataLabel)
            return false;
        if ((kind == kSymEqu || kind == kSymSysRegister) && g_SymbolSearch.registerOption)
            return true;
        return kind == kSymBit && g_SymbolSearch.bitOption;
    };
    while (g_SymbolSearch.bucket < kNameHashBuckets) {
        // The cursor is a pool offset that is used unchecked, so the symbol table must stay
        // unchanged between calls.
        SymbolRecord* s = g_SymbolSearch.record != 0 ? AsmSymbolAt(g_SymbolSearch.record)
                                                    : AsmSymbolBucketHead(g_SymbolSearch.bucket);
        for (; s != nullptr; s = s->NextInBucket()) {
            if (!wanted(s->kind))
                continue;
            const SymbolRecord* next = s->NextInBucket();
            g_SymbolSearch.record = next != nullptr ? AsmSymbolOffset(next) : 0;
            // Record 0 means the start of a bucket, so after the last record the bucket must
            // advance as well, or the next call would list the same bucket again.
            if (next == nullptr)
                ++g_SymbolSearch.bucket;
            return s->GetName();
        }
        g_SymbolSearch.record = 0;
        ++g_SymbolSearch.bucket;
    }
    g_SymbolSearch.bucket = 0;
    g_SymbolSearch.record = 0;
    return nullptr;
}

void AsmGotoSymbolDefinition(const char* text)
{
    if ((g_SymbolSearch.range >> 16) == 1) {
        // The text need not resolve here: an unknown name is passed on with kNoTargetAddress.
        if (g_QueryHooks.setWatchEntry != nullptr)
            g_QueryHooks.setWatchEntry(static_cast<int>(g_SymbolSearch.range & 0xFFFF), text,
                                       AsmExprToTargetAddress(text));
        return;
    }
    int32_t offset = 0;
    const SymbolRecord* s = AsmParseSymbolOffset(text, &offset);
    if (s == nullptr)
        return;
    const uint32_t address = static_cast<uint32_t>(s->value + offset);
    // Data labels with a size in the high half of their value drop out here too.
    if (address >= 0x10000)
        return;
    const AddressSourceRecord* record = ImgGetSourceRecord(address);
    if (record == nullptr || record->line == 0 || record->IsSpecialLine())
        return;
    if (g_QueryHooks.showSourcePosition != nullptr)
        g_QueryHooks.showSourcePosition(record->line > 1 ? record->line - 1 : record->line, record->file);
}
