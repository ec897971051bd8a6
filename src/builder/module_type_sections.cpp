#include "builder/module_type_sections.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "builder/linker.h"
#include "builder/module_sections_internal.h"
#include "builder/module_symbol_sections.h"
#include "builder/object_file.h"
#include "builder/ram_allocation.h"

using namespace modsec;

namespace {

// Nested definitions deeper than this are no block the assembler writes.
constexpr int kMaxNesting = 64;

// ---- definition blocks ----------------------------------------------------------------------------------------
// The checks of one definition block (a TypeDef and its members) before anything reads it as a type: every member
// lies inside the block with its name and NUL, every link leads forward to a member not reached before (so every
// walk ends), a member of a nested type names a nested definition that was complete before it, and the type codes
// are scalar where the member kind says so. Collects the places of the user type codes (members of a user type,
// bases) so that they can be rewritten and followed.
class BlockCheck {
public:
    BlockCheck(const uint8_t* p, uint32_t length) : p_(p), length_(length), state_(length, 0) {}

    bool Run()
    {
        if (length_ < kTypeDefSize)
            return LinkRefuse("a user type's definition cut off");
        const uint16_t first = TypeGet16(p_ + 4);
        if (first == 0)
            return true;
        if (first < kTypeDefSize)
            return LinkRefuse("a user type's first member inside its head");
        return Walk(first, 0);
    }
    // Offsets of the u16 fields that hold user type codes.
    const std::vector<uint32_t>& UserCodeFields() const { return userCodes_; }

private:
    enum : uint8_t { kReached = 1, kNestedComplete = 2 };

    bool Walk(uint32_t at, int depth)
    {
        if (depth > kMaxNesting)
            return LinkRefuse("user type definitions nested too deeply");
        while (at != 0) {
            if (at >= length_ || length_ - at < kMemberHeaderSize || state_[at] != 0)
                return LinkRefuse("a user type member outside its block or reached twice");
            state_[at] = kReached;
            const uint8_t* m = p_ + at;
            const uint32_t nameLength = TypeGet16(m + 6) & kMemberLinkMask;
            if (nameLength == 0 || length_ - at - kMemberHeaderSize < nameLength ||
                m[kMemberHeaderSize + nameLength - 1] != 0)
                return LinkRefuse("a user type member's name cut off");
            const uint16_t code = TypeGet16(m);
            const int kind = TypeGet16(m + 10) & 0xF;
            switch (kind) {
            case kMemberScalar:
            case kMemberBitField:
                if (code >= kTypeFirstUser)
                    return LinkRefuse("a scalar member of a user type");
                break;
            case kMemberBase:
            case kMemberUserType:
                if (code < kTypeFirstUser)
                    return LinkRefuse("a user type member of a scalar type");
                userCodes_.push_back(at);
                break;
            case kMemberNested:
            case kMemberAnonymous:
            case kMemberNestedPending: {
                const uint32_t field = at + kMemberHeaderSize + nameLength;
                if (length_ - field < 2)
                    return LinkRefuse("a nested definition's link cut off");
                if (const uint16_t link = TypeGet16(p_ + field))
                    if (!Walk(field + link, depth + 1))
                        return false;
                if (kind == kMemberNested)
                    state_[at] = kNestedComplete;
                break;
            }
            case kMemberOfNested: {
                const int64_t target = static_cast<int64_t>(at) + static_cast<int16_t>(code);
                if (target < 0 || target >= length_ || state_[static_cast<uint32_t>(target)] != kNestedComplete)
                    return LinkRefuse("a member of a nested type not defined before it");
                break;
            }
            default:
                return LinkRefuse("a user type member of an unknown kind");
            }
            const uint16_t next = TypeGet16(m + 8) & kMemberLinkMask;
            at = next ? at + next : 0;
        }
        return true;
    }

    const uint8_t* p_;
    uint32_t length_;
    std::vector<uint8_t> state_;
    std::vector<uint32_t> userCodes_;
};

// The user type codes a checked block uses.
std::vector<uint16_t> CodesUsed(const uint8_t* p, const BlockCheck& check)
{
    std::vector<uint16_t> codes;
    for (uint32_t at : check.UserCodeFields())
        codes.push_back(TypeGet16(p + at));
    return codes;
}

// ---- user types ---------------------------------------------------------------------------------------------------

// One type of a module's type section while the section is checked.
struct TypeEntry {
    std::string name;
    ObjSymbolHead head;
    std::vector<uint8_t> block;     // the definition (empty for a type the module only declared)
    uint16_t code = 0;              // its code in the link
    SymbolRecord* same = nullptr;   // the link's type of that name it joins, or null for a new type
    bool kindConflict = false;      // a STRUCT meeting a UNION of the same name (or the other way round)
};

bool Defined(const TypeEntry& e)
{
    return !e.block.empty();
}

bool IsTypeKind(int kind)
{
    return kind == kSymStructType || kind == kSymUnionType;
}

// The link's user type of that name: a struct or union that the type table holds.
SymbolRecord* LinkTypeNamed(const std::string& name)
{
    return AsmFindSymbolIf(name.c_str(), [](const SymbolRecord& s) {
        return IsTypeKind(s.kind) && AsmUserTypeSymbol(AsmStructTypeCode(&s)) == &s;
    });
}

bool ReadTypeEntry(ObjReader& in, TypeEntry* e)
{
    uint32_t word, position;
    if (!in.U32(word) || !in.U32(position) || !in.CountedText(e->name) || e->name.empty())
        return LinkRefuse("a user type cut off");
    e->head.aux = static_cast<uint16_t>(word & 0xFFFF);
    e->head.flags = static_cast<uint8_t>((word >> 16) & (kSymFlagReferenced | kSymFlagDeclaredOnly));
    e->head.kind = static_cast<uint8_t>(word >> 24);
    e->head.position = position;
    uint32_t mapped;
    if (!IsTypeKind(e->head.kind))
        return LinkRefuse("a user type of an unknown kind");
    if (!LinkMapPosition(position, &mapped))
        return LinkRefuse("a user type of a file the module does not list");
    if (e->head.flags & kSymFlagDeclaredOnly)
        return true;
    uint32_t length;
    if (!in.U32(length) || length < kTypeDefSize || !in.CanHold(length, 1))
        return LinkRefuse("a user type's definition cut off");
    e->block.resize(length);
    return in.Bytes(e->block.data(), length);
}

// The definition a link code will have once the section is taken: the section's own block for a type it defines
// now, else the table's.
struct Body {
    const uint8_t* p = nullptr;
    uint32_t length = 0;
};

// False when a type would contain itself through its members and bases: the section's blocks are followed
// together with the definitions the link holds already (which contain no cycle themselves).
bool NoTypeContainsItself(const std::vector<TypeEntry>& entries)
{
    std::unordered_map<uint16_t, Body> pending;
    for (const TypeEntry& e : entries)
        if (Defined(e) && (!e.same || (e.same->flags & kSymFlagDeclaredOnly)))
            pending[e.code] = Body{e.block.data(), static_cast<uint32_t>(e.block.size())};
    auto bodyOf = [&](uint16_t code) {
        if (auto it = pending.find(code); it != pending.end())
            return it->second;
        const TypeDef def = AsmUserTypeDef(code);
        const SymbolRecord* s = AsmUserTypeSymbol(code);
        return def ? Body{def.p, s->link} : Body{};
    };
    auto edges = [&](uint16_t code) {
        const Body body = bodyOf(code);
        if (!body.p)
            return std::vector<uint16_t>{};
        BlockCheck check(body.p, body.length);
        return check.Run() ? CodesUsed(body.p, check) : std::vector<uint16_t>{};
    };
    // Depth-first with an explicit stack: 1 on the current path, 2 done.
    std::unordered_map<uint16_t, uint8_t> color;
    for (const auto& [start, body] : pending) {
        if (color[start])
            continue;
        std::vector<std::pair<uint16_t, std::vector<uint16_t>>> stack;
        stack.emplace_back(start, edges(start));
        color[start] = 1;
        while (!stack.empty()) {
            auto& [code, next] = stack.back();
            if (next.empty()) {
                color[code] = 2;
                stack.pop_back();
                continue;
            }
            const uint16_t to = next.back();
            next.pop_back();
            const uint8_t c = color[to];
            if (c == 1)
                return false;
            if (c == 0) {
                color[to] = 1;
                stack.emplace_back(to, edges(to));
            }
        }
    }
    return true;
}

// Numbers the section's types in the link and rewrites every code of their blocks; false for a damaged block or
// a code the module does not declare.
bool MapTypes(std::vector<TypeEntry>& entries)
{
    const uint32_t base = static_cast<uint32_t>(g_LinkState.typeMap.size());
    uint32_t next = kTypeFirstUser + g_TypeTable.count;
    for (TypeEntry& e : entries) {
        SymbolRecord* same = LinkTypeNamed(e.name);
        if (same && same->kind == e.head.kind) {
            e.same = same;
            e.code = AsmStructTypeCode(same);
        } else {
            e.kindConflict = same != nullptr;
            if (next > 0xFFFF)
                return LinkRefuse("more user types than a link can number");
            e.code = static_cast<uint16_t>(next++);
        }
        g_LinkState.typeMap.push_back(e.code);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TypeEntry& e = entries[i];
        if (!Defined(e))
            continue;
        uint8_t* p = e.block.data();
        BlockCheck check(p, static_cast<uint32_t>(e.block.size()));
        if (!check.Run())
            return false;
        if (TypeGet16(p) != kTypeFirstUser + base + i)
            return LinkRefuse("a user type's definition of another type");
        TypeSet16(p, e.code);
        for (uint32_t at : check.UserCodeFields()) {
            uint16_t mapped;
            if (!LinkMapTypeCode(TypeGet16(p + at), &mapped))
                return LinkRefuse("a user type member of a type the module does not declare");
            TypeSet16(p + at, mapped);
        }
    }
    return NoTypeContainsItself(entries) || LinkRefuse("a user type that contains itself");
}

// The section's block stored in the pool as the definition of `s`.
bool StoreBody(SymbolRecord* s, const TypeEntry& e)
{
    uint8_t* stored = AsmPoolAlloc(e.block.size());
    if (!stored)
        return false;
    std::memcpy(stored, e.block.data(), e.block.size());
    s->value = static_cast<int32_t>(AsmPoolOffset(stored));
    s->link = static_cast<uint32_t>(e.block.size());
    s->flags = static_cast<uint8_t>(s->flags & ~kSymFlagDeclaredOnly);
    return true;
}

bool TakeType(const TypeEntry& e)
{
    SymbolRecord* m = LinkPrepareModuleSymbol(e.name, e.head);
    if (!m)
        return false;
    if (SymbolRecord* s = e.same) {
        const bool sDefined = !(s->flags & kSymFlagDeclaredOnly);
        if (Defined(e) && sDefined) {
            const TypeDef def = AsmUserTypeDef(e.code);
            if (s->link != e.block.size() || std::memcmp(def.p, e.block.data(), e.block.size()) != 0)
                AsmReportLinkSymbolError(msg::LIB_Symbol, LinkGetDataTypeName(e.code), m, s);
        } else if (Defined(e)) {
            const uint32_t position = m->position;
            if (!StoreBody(s, e))
                return false;
            if (position)
                s->position = position;
        } else if (!s->position) {
            s->position = m->position;
        }
        // (m's record may lie under the stored body by now: the flags come from the entry.)
        s->flags = static_cast<uint8_t>(s->flags | (e.head.flags & kSymFlagReferenced));
        return true;
    }
    if (e.kindConflict)
        AsmReportLinkSymbolError(msg::LIB_Symbol, LinkGetDataTypeName(e.code), m, LinkTypeNamed(e.name));
    SymbolRecord* s = LinkInsertModuleSymbol(m);
    if (!s)
        return false;
    s->link = 0;
    if (Defined(e)) {
        if (!StoreBody(s, e))
            return false;
    } else {
        s->value = e.code;
    }
    if (AsmAddUserType(s) != e.code)
        return LinkRefuse("the type table out of step");
    return true;
}

// ---- typed globals ------------------------------------------------------------------------------------------------

// A typed global the link keeps as a symbol of its own: the type link in front, the references waiting on it.
bool KeepGlobal(ObjReader& in, SymbolRecord* s, int kind, uint8_t flags)
{
    s->kind = static_cast<uint8_t>(kind);
    s->flags = static_cast<uint8_t>((flags & (kSymFlagReferenced | kSymFlagDeclaredOnly)) | kSymFlagValueInChain);
    s->value = 0;
    if (!LinkAttachLongReferences(in, s))
        return false;
    LinkInto(g_TypedDataList, s);
    return true;
}

// The checks of a typed global against the symbol of its name that the link holds: true when they agree.
bool AgreesWith(SymbolRecord* table, uint32_t typeLink)
{
    const uint16_t code = static_cast<uint16_t>(typeLink & 0xFFFF);
    switch (table->kind) {
    case kSymDataLabel:
    case kSymLibDataLabel:
        return code >= kTypeChar && code < kTypeFirstUser &&
               static_cast<uint32_t>(table->value) >> 16 == LinkTypedByteSize(typeLink);
    case kSymTypedVariable:
    case kSymTypedLibVariable:
        return table->GetTypeLink() == typeLink;
    default:
        return false;
    }
}

bool ReadGlobal(ObjReader& in)
{
    uint32_t typeLink, word, position;
    if (!in.U32(typeLink) || !in.U32(word) || !in.U32(position))
        return LinkRefuse("a typed global cut off");
    ObjSymbolHead head;
    head.aux = static_cast<uint16_t>(word & 0xFFFF);
    head.flags = static_cast<uint8_t>(word >> 16);
    head.kind = static_cast<uint8_t>(word >> 24);
    head.position = position;
    if (head.kind != kSymTypedVariable && head.kind != kSymTypedLibVariable)
        return LinkRefuse("a typed global of an unknown kind");
    uint16_t code;
    if (!LinkMapTypeCode(static_cast<uint16_t>(typeLink & 0xFFFF), &code))
        return LinkRefuse("a typed global of a type the module does not declare");
    typeLink = code | (typeLink & 0xFFFF0000u);
    const bool mExtern = (head.flags & kSymFlagDeclaredOnly) != 0;

    // The type link goes right in front of the record, as the assembler keeps it.
    std::string name;
    if (!in.CountedText(name) || name.empty())
        return LinkRefuse("a typed global without its name");
    SymbolRecord* m = LinkPrepareModuleSymbolBehind(&typeLink, sizeof typeLink, name, head);
    if (!m)
        return false;

    if (head.kind == kSymTypedLibVariable && !mExtern) {
        // A library module's own typed global: never joined by name.
        SymbolRecord* s = LinkInsertModuleSymbol(m);
        if (!s)
            return false;
        s->scope = static_cast<uint16_t>(s->scope + g_LinkState.poolOffset);
        return KeepGlobal(in, s, kSymHiddenTypedData, head.flags);
    }

    // A public definition, or an extern declaration of either kind: joined with the link's symbol of its name.
    SymbolRecord* s = LinkFindSymbol(m->GetName());
    if (!s) {
        s = LinkInsertModuleSymbol(m);
        return s && KeepGlobal(in, s, kSymTypedVariable, head.flags);
    }
    if (!AgreesWith(s, typeLink)) {
        AsmReportLinkSymbolError(msg::LIB_Symbol, mExtern ? "extern" : "public", m, s);
        return LinkSkipLongReferences(in);
    }
    const bool sExtern = (s->flags & kSymFlagDeclaredOnly) != 0;
    if (mExtern) {
        if (!s->position)
            s->position = m->position;
    } else if (!sExtern) {
        AsmReportLinkSymbolError(msg::LIB_Symbol2, LinkGetDataTypeName(code), m, s);
        return LinkSkipLongReferences(in);
    } else {
        s->flags = static_cast<uint8_t>(s->flags & ~kSymFlagDeclaredOnly);
        if (s->kind == kSymTypedLibVariable)
            s->kind = kSymTypedVariable;
        s->position = m->position;
    }
    AddUsed(s, m);
    if (s->kind == kSymDataLabel || s->kind == kSymLibDataLabel) {
        // The RAM variable's address is known: the references are patched now.
        g_Patch.value = static_cast<int32_t>(static_cast<uint32_t>(s->value) & 0xFFFF);
        g_Patch.kind = s->kind;
        return LinkApplyLongReferences(in);
    }
    return LinkAttachLongReferences(in, s);
}

}  // namespace

// ---- writing ------------------------------------------------------------------------------------------------------

void LinkWriteTypeSections(ObjWriter& out)
{
    if (g_TypeTable.count != 0) {
        out.RecordHeader(kObjUserTypes, g_TypeTable.count);
        for (uint32_t i = 0; i < g_TypeTable.count; ++i) {
            const SymbolRecord* s = AsmTypeTableAt(i);
            const bool declaredOnly = (s->flags & kSymFlagDeclaredOnly) != 0;
            const uint8_t flags = s->flags & (kSymFlagReferenced | kSymFlagDeclaredOnly);
            ObjWriteSymbolHead(out, *s, false, 0, flags);
            if (declaredOnly)
                continue;
            const TypeDef def = AsmUserTypeDef(static_cast<uint16_t>(kTypeFirstUser + i));
            out.U32(s->link);
            out.Bytes(def.p, s->link);
        }
    }

    std::vector<SymbolRecord*> kept;
    for (SymbolRecord* s : OldestFirst(g_TypedDataList)) {
        if (s->kind != kSymTypedVariable && s->kind != kSymTypedLibVariable)
            continue;
        if (LinkSymbolUsed(*s) || (s->kind == kSymTypedVariable && !(s->flags & kSymFlagDeclaredOnly)))
            kept.push_back(s);
        else
            LinkBypassSymbol(s);
    }
    if (kept.empty())
        return;
    out.RecordHeader(kObjGlobalVariables, static_cast<uint32_t>(kept.size()));
    for (SymbolRecord* s : kept) {
        out.U32(s->GetTypeLink());
        ObjWriteSymbolHead(out, *s, false, 0, s->flags);
        ObjWriteReferenceList(out, *s, true);
    }
}

// ---- reading ------------------------------------------------------------------------------------------------------

bool LinkReadTypeSection(ObjReader& in, uint32_t count)
{
    // Every entry takes at least its head and its name's length byte.
    if (!in.CanHold(count, 9))
        return LinkRefuse("more user types than bytes");
    if (count > kMaxUserTypes - g_LinkState.typeMap.size())
        return LinkRefuse("more user types than a module can number");
    std::vector<TypeEntry> entries(count);
    for (TypeEntry& e : entries)
        if (!ReadTypeEntry(in, &e))
            return false;
    if (!MapTypes(entries))
        return false;
    for (const TypeEntry& e : entries)
        if (!TakeType(e))
            return false;
    return true;
}

bool LinkReadGlobalSection(ObjReader& in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadGlobal(in))
            return false;
    return true;
}

void LinkRemoveExternEntry(SymbolRecord* symbol)
{
    AsmUnlinkTypedData(symbol);
}
