// The watch tree below a row: the bit fields of a register, the elements of an array, the members of a struct, and
// the member paths that name what an offset inside a typed variable holds.
#include <cstdio>

#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/directives/equ_directives.h"
#include "asm/expr/user_types.h"
#include "debugger/watch_items.h"

// Nonzero lets ChipFirstChildSymbol return a first child of whatever kind; at 0 it accepts only a
// kSymSysRegBits one.
int g_WatchListAllChildren = 0;

namespace {

// Cursor value of a finished enumeration. 0 is the start value, so neither can stand for a
// position in between.
constexpr uint32_t kCursorEnd = 0xFFFFFFFFu;
// Nested definitions deeper than this are taken as damaged.
constexpr int kMaxPathDepth = 32;
// Marks a bit selector that a bit-field member took.
constexpr int kBitMatched = 0x100;

bool IsChildKind(int kind) { return kind == kSymSysRegBits || kind == kSymBit || kind == kSymLibBitPrivate; }

void AppendIndex(std::string* path, uint32_t index)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "[0x%X]", index);
    *path += buffer;
}

// What a member is: its nested chain (none for a scalar), its element size and array count.
struct MemberShape {
    TypeMember first;
    uint32_t elementSize = 0;
    uint32_t count = 0;
};
MemberShape ShapeOf(const TypeMember& m)
{
    MemberShape shape;
    // For a nested type the two counts differ in meaning: the nested type's own count is the
    // element size, the member's count is the array length.
    if (m.GetKind() == kMemberOfNested) {
        const TypeMember nested = m.GetNestedType();
        shape.first = nested ? nested.GetNested() : TypeMember{};
        shape.elementSize = nested ? nested.GetCount() : 0;
        shape.count = m.GetCount();
        return shape;
    }
    const uint16_t code = m.GetTypeCode();
    if (code >= kTypeFirstUser) {
        const TypeDef def = AsmUserTypeDef(code);
        shape.first = def ? def.GetFirstMember() : TypeMember{};
    }
    shape.elementSize = AsmGetTypeSize(code);
    // A base counts as no array, so no index is written into the path for it.
    shape.count = m.GetKind() == kMemberBase ? 0 : m.GetCount();
    return shape;
}

// Nested definitions sit in the same chain as the data members but hold no data, so the path
// search and the child listing both pass over them.
bool TakesStorage(const TypeMember& m)
{
    const int kind = m.GetKind();
    return kind != kMemberNested && kind != kMemberNestedPending;
}

// Goes down one level for an offset relative to the shape's start, alternating with PathInChain.
// Returns the offset left inside what was reached, or -1 when nothing holds it; text appended
// before a failure stays in the path. A negative step count means no limit.
int Descend(const MemberShape& shape, uint32_t offset, int* bitSelector, std::string* path, int steps, bool afterBase,
            int depth);

// The member of a chain that holds the offset (a bit field only for the bit wanted).
int PathInChain(TypeMember first, uint32_t offset, int* bitSelector, std::string* path, int steps, bool afterBase,
                int depth)
{
    // Bounds the walk, so a damaged chain that loops back on itself still ends.
    int guard = 4096;
    for (TypeMember m = first; m && guard-- > 0; m = m.GetNextInWalk()) {
        if (!TakesStorage(m))
            continue;
        const uint32_t at = m.GetOffset();
        const char* separator = afterBase ? "::" : ".";
        if (m.GetKind() == kMemberBitField) {
            // Without a wanted bit this is -1, which lies below a field's position, so bit fields
            // are passed over and the selector is not written through.
            const int wanted = bitSelector != nullptr ? *bitSelector : -1;
            const int position = m.GetBitPosition();
            // A field at position 3 with width 2 takes the wanted bits 3 and 4.
            if (offset != at || wanted < position || wanted >= position + m.GetBitWidth())
                continue;
            *path += separator;
            *path += m.GetName();
            *bitSelector = kBitMatched | position | (m.GetBitWidth() - 1) << 4;
            // The selector now holds the whole field instead of the wanted bit: position 3 with
            // width 2 gives 0x113, the mark, width less one in the second digit and the position
            // in the lowest.
            return 0;
        }
        const uint32_t size = m.GetSize();
        // The test offset < at must come first, because the subtraction is unsigned. Where members
        // overlap, the first one in the chain that covers the offset wins and the others are not
        // tried.
        if (size == 0 || offset < at || offset - at >= size)
            continue;
        *path += separator;
        *path += m.GetName();
        return Descend(ShapeOf(m), offset - at, bitSelector, path, steps > 0 ? steps - 1 : steps,
                       m.GetKind() == kMemberBase, depth + 1);
    }
    return -1;
}

int Descend(const MemberShape& shape, uint32_t offset, int* bitSelector, std::string* path, int steps, bool afterBase,
            int depth)
{
    if (depth > kMaxPathDepth)
        return -1;
    // The step limit is used up: the path ends at this container instead of running on into its
    // first member.
    if (steps == 0)
        return static_cast<int>(offset);
    if (shape.count > 0 && shape.elementSize > 0) {
        // With element size 4 and count 3, offset 9 gives index 2 and leaves offset 1; offset 12
        // gives index 3 and fails.
        const uint32_t index = offset / shape.elementSize;
        if (index >= shape.count)
            return -1;
        AppendIndex(path, index);
        offset %= shape.elementSize;
        // An index is a step of its own, so a limited path may end at an element without naming a
        // member in it.
        if (steps > 0 && --steps == 0)
            return static_cast<int>(offset);
    }
    // A scalar has no members to search; what is left is the byte's place inside it.
    if (!shape.first)
        return static_cast<int>(offset);
    return PathInChain(shape.first, offset, bitSelector, path, steps, afterBase, depth);
}

// The shape of a typed symbol's own type.
MemberShape SymbolShape(SymbolRecord* symbol)
{
    // The link packs the type code in its low half and the array count in its high half:
    // 0x00050002 is code 2, count 5.
    const uint32_t link = AsmTypedSymbolTypeLink(symbol);
    const uint16_t code = static_cast<uint16_t>(link & 0xFFFF);
    MemberShape shape;
    if (code >= kTypeFirstUser) {
        const TypeDef def = AsmUserTypeDef(code);
        shape.first = def ? def.GetFirstMember() : TypeMember{};
    }
    shape.elementSize = AsmGetTypeSize(code);
    shape.count = link >> 16;
    return shape;
}

// A child keeps the root symbol as its target, and its place is told by aux alone. Steps grow by
// one per level so that the path name stops at the right container; 0xFF, no limit, is passed on
// unchanged.
WatchItem ChildOf(const WatchItem& parent, int kind)
{
    WatchItem child;
    child.SetKind(kind);
    child.depth = static_cast<uint8_t>(parent.depth + 1);
    child.target = parent.target;
    child.steps = parent.steps == 0xFF ? 0xFF : static_cast<uint8_t>(parent.steps + 1);
    return child;
}

// A member or element of a member list at `offset` with the shape given.
WatchItem MemberItem(const WatchItem& parent, uint32_t offset, const MemberShape& shape)
{
    // Anything with elements or members becomes a list that can be opened further; a plain scalar
    // becomes a path, which is a leaf.
    if (shape.count > 0 || shape.first) {
        WatchItem child = ChildOf(parent, kWiMemberList);
        child.aux = offset & 0xFFFF;
        child.index = static_cast<uint16_t>(shape.count);
        // The chain is kept as a pool offset, where 0 means no members; NextElement and NextMember
        // turn it back into a pointer.
        child.typeRef = shape.first ? AsmPoolOffset(shape.first.p) : 0;
        child.elementSize = static_cast<uint16_t>(shape.elementSize > 0xFFFF ? 0xFFFF : shape.elementSize);
        return child;
    }
    WatchItem child = ChildOf(parent, kWiMemberPath);
    child.aux = offset & 0xFFFF;
    return child;
}

// The bit symbol of a bit of a RAM byte, when it has a definition position.
const SymbolRecord* BitSymbolAt(uint32_t address, uint32_t bit)
{
    if (address >= 0x100 || bit > 7)
        return nullptr;
    // The table holds 256 entries per bit number: bit 3 of address 0x20 is entry 0x320. The range
    // test above keeps the index inside these eight blocks.
    const SymbolRecord* s = g_BitNameByAddress[address + bit * 256];
    return s != nullptr && (s->kind == kSymBit || s->kind == kSymLibBitPrivate) && s->position != 0 ? s : nullptr;
}

// The bit symbols of a data byte, bit 0 first; the cursor holds the next bit to look at.
bool NextBitChild(const WatchItem& item, uint32_t* cursor, WatchItem* child, std::string* step)
{
    const SymbolRecord* data = DbgWatchItemSymbol(item);
    // Without a symbol the address is 0x10000, which BitSymbolAt refuses for each bit, so the
    // listing ends empty.
    const uint32_t address = data != nullptr ? static_cast<uint32_t>(data->value) & 0xFFFF : 0x10000;
    for (uint32_t bit = *cursor; bit < 8; ++bit) {
        const SymbolRecord* s = BitSymbolAt(address, bit);
        if (s == nullptr)
            continue;
        *cursor = bit + 1;
        WatchItem c;
        c.depth = static_cast<uint8_t>(item.depth + 1);
        c.SetKind(kWiBit);
        c.SetFormat(kWfBinary);
        // The child points at the bit's own symbol and not at the data byte, so it is later read
        // without its parent.
        c.target = AsmSymbolOffset(s);
        *child = c;
        if (step != nullptr)
            *step = s->GetName();
        return true;
    }
    *cursor = kCursorEnd;
    return false;
}

bool NextSymbolChild(const WatchItem& item, uint32_t* cursor, WatchItem* child, std::string* step)
{
    const SymbolRecord* s = nullptr;
    // Cursor 0 asks for the first child; after that the cursor is the handle of the symbol to
    // return now.
    if (*cursor == 0)
        s = ChipFirstChildSymbol(DbgWatchItemSymbol(item));
    else if (*cursor != kCursorEnd)
        s = AsmSymbolAt(*cursor);
    if (s == nullptr) {
        *cursor = kCursorEnd;
        return false;
    }
    // The sibling is looked up ahead, so the call that returns the last child already leaves the
    // cursor at its end.
    const SymbolRecord* next = ChipNextChildSymbol(s);
    *cursor = next != nullptr && next != s ? AsmSymbolOffset(next) : kCursorEnd;
    WatchItem c;
    c.depth = static_cast<uint8_t>(item.depth + 1);
    c.SetKind(s->kind == kSymSysRegBits ? kWiRegBits : kWiBit);
    c.SetFormat(kWfBinary);
    c.target = AsmSymbolOffset(s);
    *child = c;
    if (step != nullptr)
        *step = s->GetName();
    return true;
}

bool NextElement(const WatchItem& item, uint32_t count, uint32_t* cursor, WatchItem* child, std::string* step)
{
    // The second limit keeps the element number within the 16 bits of the item's index.
    if (*cursor >= count || *cursor > 0xFFFF) {
        *cursor = kCursorEnd;
        return false;
    }
    char buffer[24];
    const uint32_t i = (*cursor)++;
    // Elements of a data label are told apart by index and share the symbol; elements of a member
    // list are told apart by their offset.
    if (item.GetKind() == kWiWholeArray) {
        WatchItem c;
        c.depth = static_cast<uint8_t>(item.depth + 1);
        c.SetKind(kWiElement);
        c.SetFormat(item.GetFormat());
        c.target = item.target;
        c.index = static_cast<uint16_t>(i);
        *child = c;
        std::snprintf(buffer, sizeof buffer, "[%u]", i);
    } else {
        MemberShape element;
        element.first = item.typeRef ? TypeMember{AsmPoolPtr(item.typeRef)} : TypeMember{};
        // The element's count stays 0, so it is not taken for an array again. With aux 0x10 and
        // element size 6, element 2 lies at 0x10 + 12 = 0x1C.
        element.elementSize = item.elementSize;
        *child = MemberItem(item, (item.aux & 0xFFFF) + i * item.elementSize, element);
        child->SetFormat(item.GetFormat());
        std::snprintf(buffer, sizeof buffer, "[0x%X]", i);
    }
    if (step != nullptr)
        *step = buffer;
    return true;
}

bool NextMember(const WatchItem& item, uint32_t* cursor, WatchItem* child, std::string* step)
{
    // The cursor is the pool offset of the next member. A list without a chain has typeRef 0 and
    // skips the loop.
    uint32_t at = *cursor == 0 ? item.typeRef : *cursor;
    int guard = 4096;
    while (at != 0 && at != kCursorEnd && guard-- > 0) {
        const TypeMember m{AsmPoolPtr(at)};
        if (!m)
            break;
        const TypeMember next = m.GetNextInWalk();
        // The successor is fixed before the storage test, so a skipped definition still moves the
        // walk on.
        at = next ? AsmPoolOffset(next.p) : kCursorEnd;
        if (!TakesStorage(m))
            continue;
        *cursor = at;
        // Member offsets count from the start of their struct; the list's own offset makes them
        // relative to the root symbol.
        const uint32_t offset = (item.aux & 0xFFFF) + m.GetOffset();
        if (m.GetKind() == kMemberBitField) {
            *child = ChildOf(item, kWiMemberPath);
            child->SetFormat(kWfBinary);
            // Offset 0x12, position 3 and width 2 pack to 0x130012 plus the flag.
            // DbgWatchItemAddress and DbgMemberPathName unpack the same layout.
            child->aux = (offset & 0xFFFF) | static_cast<uint32_t>(m.GetBitPosition() & 0xF) << 16 |
                         static_cast<uint32_t>((m.GetBitWidth() - 1) & 0xF) << 20 | kMemberPathBitField;
        } else {
            *child = MemberItem(item, offset, ShapeOf(m));
            child->SetFormat(item.GetFormat());
        }
        if (step != nullptr)
            *step = std::string(".") + m.GetName();
        return true;
    }
    *cursor = kCursorEnd;
    return false;
}

}  // namespace

SymbolRecord* ChipFirstChildSymbol(const SymbolRecord* symbol)
{
    if (symbol == nullptr || symbol->link == 0)
        return nullptr;
    // Symbols whose link field holds a name length (records with extra data) have no children.
    SymbolRecord* child = AsmSymbolAt(symbol->link);
    if (child == nullptr || child == symbol)
        return nullptr;
    if (g_WatchListAllChildren)
        return child;
    // Only the first child is tested here; the ones after it are filtered by ChipNextChildSymbol.
    return child->kind == kSymSysRegBits ? child : nullptr;
}

// Parent and siblings are chained through the same link field, so the list ends at the first
// symbol that is not of a child kind, as well as at a link of 0 or to itself.
SymbolRecord* ChipNextChildSymbol(const SymbolRecord* cursor)
{
    if (cursor == nullptr || cursor->link == 0)
        return nullptr;
    SymbolRecord* next = AsmSymbolAt(cursor->link);
    return next != nullptr && next != cursor && IsChildKind(next->kind) ? next : nullptr;
}

// Start with cursor 0 and repeat with the same item until the result is false. What the cursor
// holds depends on the item's kind (bit number, symbol handle, element index or pool offset), so
// it must not be carried over to another item.
bool DbgNextWatchChild(const WatchItem& item, uint32_t* cursor, WatchItem* child, std::string* step)
{
    if (*cursor == kCursorEnd)
        return false;
    switch (item.GetKind()) {
    case kWiRegisterBits: return NextSymbolChild(item, cursor, child, step);
    case kWiData: return NextBitChild(item, cursor, child, step);
    case kWiWholeArray: {
        const SymbolRecord* s = DbgWatchItemSymbol(item);
        const uint32_t count = s != nullptr ? static_cast<uint32_t>(s->value) >> 16 : 0;
        return NextElement(item, count, cursor, child, step);
    }
    case kWiMemberList:
        // An array lists its elements first; the members appear one level lower, below each
        // element, whose index is 0.
        if (item.index > 0)
            return NextElement(item, item.index, cursor, child, step);
        return NextMember(item, cursor, child, step);
    default: return false;
    }
}

bool DbgByteHasBitSymbols(uint32_t address)
{
    for (uint32_t bit = 0; bit < 8; ++bit)
        if (BitSymbolAt(address, bit) != nullptr)
            return true;
    return false;
}

// Asks for one child with a fresh cursor, so the answer follows the same rules as the listing
// itself.
bool DbgWatchItemHasChildren(const WatchItem& item)
{
    uint32_t cursor = 0;
    WatchItem child;
    return DbgNextWatchChild(item, &cursor, &child);
}

// Returns the offset left inside the last part named, or -1. The selector goes in as the wanted
// bit and comes back as position and width less one, or as -1 when no bit field matched: wanted
// bit 4 in a field at position 3 with width 2 returns 0x13.
int DbgMemberPath(uint16_t typeCode, uint16_t count, uint32_t offset, int* bitSelector, std::string* path,
                  int maxSteps)
{
    MemberShape shape;
    if (typeCode >= kTypeFirstUser) {
        const TypeDef def = AsmUserTypeDef(typeCode);
        shape.first = def ? def.GetFirstMember() : TypeMember{};
    }
    shape.elementSize = AsmGetTypeSize(typeCode);
    shape.count = count;
    int wanted = bitSelector != nullptr ? *bitSelector : -1;
    const int left = Descend(shape, offset, &wanted, path, maxSteps, false, 0);
    if (bitSelector != nullptr)
        *bitSelector = wanted >= 0 && (wanted & kBitMatched) ? wanted & 0xFF : -1;
    return left;
}

std::string DbgMemberPathName(const WatchItem& item)
{
    SymbolRecord* s = DbgWatchItemSymbol(item);
    if (s == nullptr)
        return {};
    std::string name = s->GetName();
    const bool bitField = (item.aux & kMemberPathBitField) != 0;
    const int bit = static_cast<int>((item.aux >> 16) & 0xF);
    int selector = bitField ? bit : -1;
    const MemberShape shape = SymbolShape(s);
    // A struct and its first member share an offset, so a list needs its step count to be named
    // correctly: with one step the path ends at ".a" and does not go on to ".a.b". Leaves search
    // without a limit.
    const int steps = item.GetKind() == kWiMemberList && item.steps != 0xFF ? item.steps : -1;
    Descend(shape, item.aux & 0xFFFF, &selector, &name, steps, false, 0);
    // A bit of a plain scalar: no member names it.
    if (bitField && (selector < 0 || !(selector & kBitMatched))) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, ".%d", bit);
        name += buffer;
    }
    return name;
}
