/*
 * Stores user types in a paged table of symbol offsets and reads their compact records through
 * small views. A type code leads to a symbol, the symbol to its TypeDef, and the TypeDef to a
 * chain of members linked by relative offsets. Name searches go through a type's own members first
 * and then recurse into its bases, adding up base offsets on the way. The access steps build on
 * these searches and move a TypeAccess one element or member at a time, which the text form drives
 * in a loop. Links and table entries are pool offsets or relative distances, with 0 meaning none.
 */
#include "asm/expr/user_types.h"

#include <cstdlib>

#include "asm/base/messages.h"
#include "asm/base/proc_records.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "platform/ascii.h"

TypeTable g_TypeTable;
// Holds the pool offset of the first record in the list; each record's `link` holds the next one,
// and 0 ends the list.
uint32_t g_TypedDataList = 0;

namespace {

constexpr uint32_t kPageBytes = kTypeTablePage * sizeof(uint32_t);

// Copies the bytes instead of casting the pointer, so an entry may stand at any alignment.
uint32_t Get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void Set32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// The page must start zeroed: AsmAddUserType takes a 0 in a directory slot as "no page here yet".
uint8_t* NewPage()
{
    uint8_t* page = AsmPoolAlloc(kPageBytes);
    if (page != nullptr)
        std::memset(page, 0, kPageBytes);
    return page;
}

}  // namespace

// ---- members ---------------------------------------------------------------------------------------------------

TypeMember TypeMember::GetNext() const
{
    // The distance counts from the start of this member, so a chain stays valid when its block is
    // copied as a whole.
    const uint16_t link = GetNextLink();
    return TypeMember{link ? p + link : nullptr};
}

TypeMember TypeMember::GetNested() const
{
    if (!HasNested())
        return TypeMember{};
    // This link counts from its own field, not from the member's start. With the name "ab" (length
    // 3 with its NUL) the field is at p + 15, and a link of 2 leads to p + 17.
    uint8_t* at = NestedLinkAt();
    const uint16_t link = TypeGet16(at);
    return TypeMember{link ? at + link : nullptr};
}

// The walk keeps no stack. It enters an anonymous definition through its nested link and comes out
// again only if the last member inside links on to the member after the definition. An empty
// anonymous definition is passed over by its own next link.
TypeMember TypeMember::GetNextInWalk() const
{
    if (GetKind() == kMemberAnonymous)
        if (TypeMember nested = GetNested())
            return nested;
    return GetNext();
}

TypeMember TypeMember::GetNestedType() const
{
    if (GetKind() != kMemberOfNested)
        return TypeMember{};
    // The cast to a signed value lets the link point backwards: 0xFFEC becomes -20 and leads to p
    // - 20.
    const int16_t link = static_cast<int16_t>(GetTypeCode());
    return TypeMember{p + link};
}

uint32_t TypeMember::GetSize() const
{
    switch (GetKind()) {
    case kMemberBitField:
        return 0;
    case kMemberNested:
    case kMemberNestedPending:
        return 0;  // a definition takes no storage by itself
    case kMemberAnonymous:
        return GetCount();
    case kMemberOfNested: {
        // The nested definition keeps its size in its count field; this member's own count makes it an array.
        const TypeMember nested = GetNestedType();
        // A definition of 6 bytes gives 24 for a count of 4, and 6 for a count of 0, which means a
        // plain member.
        const uint32_t size = nested ? nested.GetCount() : 0;
        return GetCount() ? size * GetCount() : size;
    }
    default:
        return AsmGetTypeCountSize(GetTypeCode(), GetCount());
    }
}

// ---- the type table ------------------------------------------------------------------------------------------

uint16_t AsmAddUserType(SymbolRecord* symbol)
{
    const uint32_t index = g_TypeTable.count;
    // The highest index let through is 65527, whose code 65527 + 8 = 65535 is the last that fits
    // in 16 bits.
    if (index >= kMaxUserTypes) {
        AsmErrorTextAbort("too many types");
        return 0;
    }
    const uint32_t offset = AsmSymbolOffset(symbol);
    if (index == 0) {
        uint8_t* page = NewPage();
        if (page == nullptr)
            return 0;
        g_TypeTable.entries = AsmPoolOffset(page);
    } else if (index == kTypeTablePage) {
        // The 257th type: the first page becomes slot 0 of a directory.
        uint8_t* directory = NewPage();
        if (directory == nullptr)
            return 0;
        // The entries already stored stay where they are. Indexes 0 to 255 divide to slot 0 and so
        // still reach the old page.
        Set32(directory, g_TypeTable.entries);
        g_TypeTable.entries = AsmPoolOffset(directory);
    }
    uint8_t* page;
    if (g_TypeTable.count < kTypeTablePage) {
        page = AsmPoolPtr(g_TypeTable.entries);
    } else {
        uint8_t* directory = AsmPoolPtr(g_TypeTable.entries);
        // Index 600 goes to slot 2, entry 88. One directory page is enough, since its 256 slots of
        // 256 entries cover more than kMaxUserTypes.
        const uint32_t slot = index / kTypeTablePage;
        if (Get32(directory + slot * 4) == 0) {
            uint8_t* fresh = NewPage();
            if (fresh == nullptr)
                return 0;
            Set32(directory + slot * 4, AsmPoolOffset(fresh));
        }
        page = AsmPoolPtr(Get32(directory + slot * 4));
    }
    if (page == nullptr)
        return 0;
    Set32(page + (index % kTypeTablePage) * 4, offset);
    ++g_TypeTable.count;
    return static_cast<uint16_t>(kTypeFirstUser + index);
}

SymbolRecord* AsmTypeTableAt(uint32_t index)
{
    if (index >= g_TypeTable.count)
        return nullptr;
    const uint8_t* page = AsmPoolPtr(g_TypeTable.entries);
    if (page == nullptr)
        return nullptr;
    // A table of exactly 256 types is still a single plain page, because the directory is made
    // while the 257th is added. This test must therefore agree with the point at which
    // AsmAddUserType switches.
    if (g_TypeTable.count > kTypeTablePage) {
        page = AsmPoolPtr(Get32(page + (index / kTypeTablePage) * 4));
        if (page == nullptr)
            return nullptr;
    }
    return AsmSymbolAt(Get32(page + (index % kTypeTablePage) * 4));
}

SymbolRecord* AsmUserTypeSymbol(uint16_t code)
{
    return code < kTypeFirstUser ? nullptr : AsmTypeTableAt(code - kTypeFirstUser);
}

uint16_t AsmStructTypeCode(const SymbolRecord* symbol)
{
    // `value` has two meanings. For a type that is only declared it is the type code itself; once
    // the body is read it is the pool offset of the TypeDef, which begins with the code. The flag
    // has to be tested before `value` is used.
    if (symbol->flags & kSymFlagDeclaredOnly)
        return static_cast<uint16_t>(symbol->value);
    const uint8_t* def = AsmPoolPtr(static_cast<uint32_t>(symbol->value));
    return def != nullptr ? TypeGet16(def) : 0;
}

TypeDef AsmUserTypeDef(uint16_t code)
{
    SymbolRecord* s = AsmUserTypeSymbol(code);
    // Without the flag test, the type code that a declared-only symbol keeps in `value` would be
    // taken for a pool offset.
    if (s == nullptr || (s->flags & kSymFlagDeclaredOnly))
        return TypeDef{};
    if (s->kind != kSymStructType && s->kind != kSymUnionType)
        return TypeDef{};
    return TypeDef{AsmPoolPtr(static_cast<uint32_t>(s->value))};
}

uint32_t AsmGetTypeSize(uint16_t code)
{
    // Indexed by type code: `void` and `unsigned` have no size, then come pairs of 1, 2 and 4
    // bytes.
    static constexpr uint8_t kScalarSizes[kTypeFirstUser] = {0, 0, 1, 1, 2, 2, 4, 4};
    if (code < kTypeFirstUser)
        return kScalarSizes[code];
    const TypeDef def = AsmUserTypeDef(code);
    return def ? def.GetSize() : 0;
}

uint32_t AsmGetTypeCountSize(uint16_t code, uint16_t count)
{
    // A count of 0 means "not an array", not "no elements": WORD with count 3 gives 6, with count
    // 0 it gives 2. Both factors come from 16-bit values, so the product fits in 32 bits.
    const uint32_t size = AsmGetTypeSize(code);
    return count == 0 ? size : size * count;
}

const char* AsmTypeReportName(uint16_t code)
{
    static const char* const kNames[kTypeFirstUser] = {"void", "unsigned", "char", "BYTE", "short", "WORD", "int",
                                                       "DWORD"};
    // Unions and user codes without a symbol are reported as "STRUCT" too.
    return code < kTypeFirstUser ? kNames[code] : "STRUCT";
}

// ---- member lookup -------------------------------------------------------------------------------------------

namespace {

bool MemberNameMatches(const TypeMember& m, const char* name, int prefixLength)
{
    const char* own = m.GetName();
    if (prefixLength > 0) {
        // Comparing the full length first keeps a longer or shorter member from matching: for
        // "pos.x" with prefix length 3, "pos" matches and "position" does not.
        if (static_cast<int>(std::strlen(own)) != prefixLength)
            return false;
        for (int i = 0; i < prefixLength; ++i)
            if (name[i] == 0 || AsciiToLower(own[i]) != AsciiToLower(name[i]))
                return false;
        return true;
    }
    return AsmNameEquals(own, name);
}

// The name of a user type code, for the messages.
const char* TypeName(uint16_t code)
{
    const SymbolRecord* s = AsmUserTypeSymbol(code);
    return s != nullptr ? s->GetName() : "";
}

// Declared ahead because SearchBase and FindInBases call each other, one level of bases per round.
TypeMember FindInBases(TypeMember first, const char* name, int prefixLength, uint32_t* offset,
                       const char* structName, bool* ambiguous, bool report);

// Searches one base (its members, then its own bases): the member, and the offset of the nested base that holds
// it added to *offset; none when the base does not hold the name. A base must be complete before it is used, so
// no base contains itself and the search ends.
TypeMember SearchBase(const TypeMember& base, const char* name, int prefixLength, uint32_t* offset, bool report)
{
    const TypeDef def = AsmUserTypeDef(base.GetTypeCode());
    if (!def)
        return TypeMember{};
    // The base's own members hide those of its bases. *offset is left alone here: it collects base
    // offsets only, and the caller adds the member's own offset.
    if (TypeMember m = AsmFindMember(def.GetFirstMember(), name, prefixLength))
        return m;
    bool ambiguous = false;
    return FindInBases(def.GetFirstMember(), name, prefixLength, offset, TypeName(def.GetTypeCode()), &ambiguous,
                       report);
}

// The base search; `report` says whether an ambiguous name is reported (143 to 145) or only marked.
TypeMember FindInBases(TypeMember first, const char* name, int prefixLength, uint32_t* offset,
                       const char* structName, bool* ambiguous, bool report)
{
    TypeMember found;
    TypeMember foundBase;
    uint32_t foundOffset = 0;
    // The loop ends at the first member of another kind, so the bases have to stand together at
    // the front of the chain.
    for (TypeMember base = first; base && base.GetKind() == kMemberBase; base = base.GetNext()) {
        uint32_t inner = 0;
        TypeMember m = SearchBase(base, name, prefixLength, &inner, report);
        if (!m)
            continue;
        // The search goes on after a first hit, since only a second base holding the name shows
        // that it is ambiguous.
        if (found) {
            if (ambiguous != nullptr)
                *ambiguous = true;
            if (!report)
                return TypeMember{};
            AsmReportf(kReportError | kReportHere | kReportInvalid, msg::Struct_Fmt4, structName, name);
            AsmReportf(kReportError | kReportHere | kReportInvalid, msg::Struct_Fmt5, name, base.GetName(),
                       structName);
            // The report that abandons the statement comes last, because control may not return
            // from it. The return below serves the case where it does.
            AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Struct_Fmt6, name,
                       foundBase.GetName(), structName);
            return TypeMember{};
        }
        found = m;
        foundBase = base;
        // For a base at 8 whose own base at 4 holds the member, `inner` is 4 and the sum is 12.
        foundOffset = base.GetOffset() + inner;
    }
    // Added only for a single hit, so a failed or ambiguous search leaves the caller's offset as
    // it was.
    if (found)
        *offset += foundOffset;
    return found;
}

}  // namespace

// The first match in chain order wins. A named anonymous-kind member can itself be the result,
// while an unnamed one only opens the way to its members.
TypeMember AsmFindMember(TypeMember first, const char* name, int prefixLength)
{
    for (TypeMember m = first; m; m = m.GetNextInWalk()) {
        if (m.GetKind() == kMemberAnonymous && m.GetName()[0] == 0)
            continue;  // its members come next in the walk
        if (m.GetKind() == kMemberBase)
            continue;  // bases are searched by AsmFindBaseMember
        if (MemberNameMatches(m, name, prefixLength))
            return m;
    }
    return TypeMember{};
}

TypeMember AsmFindBaseMember(TypeMember first, const char* name, int prefixLength, uint32_t* offset,
                             const char* structName, bool* ambiguous)
{
    // A prefix search stays quiet and marks the ambiguity; a search for a whole name reports it.
    return FindInBases(first, name, prefixLength, offset, structName, ambiguous, prefixLength == 0);
}

TypeMember AsmLookupTypeMember(uint16_t typeCode, const char* name, uint32_t* offset, bool quiet)
{
    const TypeDef def = AsmUserTypeDef(typeCode);
    if (!def)
        return TypeMember{};
    // Offsets are added to *offset, so the caller must set its starting value. A member found
    // inside an anonymous definition gets no extra offset, which means its record must count from
    // the start of the enclosing type.
    if (TypeMember m = AsmFindMember(def.GetFirstMember(), name, 0)) {
        *offset += m.GetOffset();
        return m;
    }
    bool ambiguous = false;
    uint32_t baseOffset = 0;
    const TypeMember m =
        FindInBases(def.GetFirstMember(), name, 0, &baseOffset, TypeName(typeCode), &ambiguous, !quiet);
    if (m)
        *offset += baseOffset + m.GetOffset();
    return m;
}

// ---- typed access ----------------------------------------------------------------------------------------------

namespace {

// The byte size of one element of the type reached so far.
uint32_t ElementSize(const TypeAccess& access)
{
    // `nested` has to be asked first: while it is set, the type code is `void`, whose size is 0.
    if (access.nested)
        return access.nested.GetCount();  // a nested definition keeps its size in its count field
    return AsmGetTypeSize(access.typeCode);
}

}  // namespace

TypeAccessFault AsmTypeAccessElement(TypeAccess* access, uint32_t index)
{
    if (access->bitPosition >= 0)
        return TypeAccessFault::BitFieldHasParts;
    // Tested before the range, as every index would otherwise count as out of range for a plain
    // variable.
    if (access->count == 0)
        return TypeAccessFault::NotAnArray;
    if (index >= access->count)
        return TypeAccessFault::IndexOutOfRange;
    // Index 3 of a WORD array of 4 adds 6 bytes. Clearing the count makes the result a single
    // element, so a second index directly after it fails as NotAnArray.
    access->offset += index * ElementSize(*access);
    access->count = 0;
    return TypeAccessFault::None;
}

TypeAccessFault AsmTypeAccessMember(TypeAccess* access, const char* name, bool quiet)
{
    if (access->bitPosition >= 0)
        return TypeAccessFault::BitFieldHasParts;
    if (access->count != 0)
        return TypeAccessFault::NotAStruct;  // an array: an element must be chosen first
    uint32_t offset = 0;
    TypeMember m;
    if (access->nested) {
        // A named nested definition is searched without bases. Its member offsets count from its
        // own start, as the offset of the variable using it is already in `access`.
        m = AsmFindMember(access->nested.GetNested(), name, 0);
        if (m)
            offset = m.GetOffset();
    } else {
        if (access->typeCode < kTypeFirstUser)
            return TypeAccessFault::NotAStruct;
        // A base is named by its type's name ("d.base::x"); the members come after the bases.
        const TypeDef def = AsmUserTypeDef(access->typeCode);
        for (TypeMember b = def ? def.GetFirstMember() : TypeMember{}; b && b.GetKind() == kMemberBase;
             b = b.GetNext()) {
            // Choosing a base moves the access to that base's type, and the next step searches
            // there. This reaches a member whose plain name is ambiguous between two bases. Only
            // direct bases are compared, and they come before members of the same name.
            if (MemberNameMatches(b, name, 0)) {
                m = b;
                offset = b.GetOffset();
                break;
            }
        }
        if (!m)
            m = AsmLookupTypeMember(access->typeCode, name, &offset, quiet);
    }
    if (!m)
        return TypeAccessFault::UnknownMember;
    switch (m.GetKind()) {
    // The count needs no reset here, because an access with a count other than 0 was turned away
    // above.
    case kMemberBitField:
        access->typeCode = m.GetTypeCode();
        access->bitPosition = m.GetBitPosition();
        access->bitWidth = m.GetBitWidth();
        access->nested = TypeMember{};
        break;
    case kMemberScalar:
    case kMemberUserType:
    case kMemberBase:
        access->typeCode = m.GetTypeCode();
        access->count = m.GetCount();
        access->nested = TypeMember{};
        break;
    case kMemberOfNested:
        access->nested = m.GetNestedType();
        if (!access->nested)
            return TypeAccessFault::NotData;
        // The type is now carried by `nested`; the code is set to `void` so that no earlier type
        // code remains beside it.
        access->typeCode = kTypeVoid;
        access->count = m.GetCount();
        break;
    // Definitions themselves, read or pending, have no storage to move to.
    default:
        return TypeAccessFault::NotData;
    }
    // Added after all the checks, so a step that fails leaves the offset unchanged.
    access->offset += offset;
    return TypeAccessFault::None;
}

bool AsmResolveTypeAccess(uint16_t typeCode, uint16_t count, const char* text, TypeAccess* out, std::string* error)
{
    // The steps work on a local copy and *out is written only at the end, so a failure leaves the
    // caller's value untouched. For "[2].b" on an array of 6-byte structures with b at 4, the
    // offset becomes 12 + 4 = 16.
    TypeAccess access;
    access.typeCode = typeCode;
    access.count = count;
    const char* p = text != nullptr ? text : "";
    auto fail = [&](const char* why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    auto step = [&](TypeAccessFault fault) {
        switch (fault) {
        case TypeAccessFault::None: return true;
        case TypeAccessFault::NotAnArray: return fail("not an array");
        case TypeAccessFault::IndexOutOfRange: return fail("index out of range");
        case TypeAccessFault::NotAStruct: return fail("not a structure");
        case TypeAccessFault::UnknownMember: return fail("unknown member");
        case TypeAccessFault::NotData: return fail("not a data member");
        case TypeAccessFault::BitFieldHasParts: return fail("a bit field has no parts");
        }
        return fail("malformed access");
    };
    while (*p == ' ' || *p == '\t')
        ++p;
    while (*p != 0) {
        if (*p == '[') {
            ++p;
            char* end = nullptr;
            // Base 0 takes the notation from the prefix: "0x10" is 16 and "010" is 8.
            const unsigned long index = std::strtoul(p, &end, 0);
            if (end == p || *end != ']')
                return fail("bad index");
            p = end + 1;
            // Where unsigned long has 64 bits, a plain cast would turn 0x100000001 into 1. The
            // clamped value is above any 16-bit count and so fails as out of range.
            if (!step(AsmTypeAccessElement(&access, index > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(index))))
                return false;
            continue;
        }
        if (*p == '.' || (p[0] == ':' && p[1] == ':')) {
            p += *p == '.' ? 1 : 2;
            std::string name;
            // A single ':' ends the name as well; the next round then rejects it as malformed
            // unless a second one follows.
            while (*p != 0 && *p != '.' && *p != '[' && *p != ':' && *p != ' ' && *p != '\t')
                name += *p++;
            if (name.empty())
                return fail("member name missing");
            // The lookup is quiet, so a name that is ambiguous between bases comes back as
            // "unknown member" without a report.
            if (!step(AsmTypeAccessMember(&access, name.c_str(), true)))
                return false;
            continue;
        }
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        return fail("malformed access");
    }
    *out = access;
    return true;
}

uint32_t AsmTypedSymbolTypeLink(SymbolRecord* symbol)
{
    // A parameter's type is in its procedure's parameter record: the symbol may stand behind that record or, for
    // a procedure declared first, anywhere in the pool.
    if (symbol->kind == kSymProcParam) {
        // Packs the pair in the same layout as a type link: a WORD array of 4 gives 0x00040005. A
        // parameter without a record counts as a single BYTE.
        const ProcParam* record = AsmParamRecordOf(symbol);
        return record != nullptr ? record->typeCode | static_cast<uint32_t>(record->arrayCount) << 16
                                  : static_cast<uint32_t>(kTypeByte);
    }
    // A LocalVarHeader ends with the same pair, so it stands right in front of every other typed record.
    return symbol->GetTypeLink();
}

// ---- lifecycle -------------------------------------------------------------------------------------------------

void AsmUnlinkTypedData(SymbolRecord* symbol)
{
    const uint32_t offset = AsmSymbolOffset(symbol);
    // `at` points to the link that leads to the current record, first the list head and then a
    // record's `link`, so removing the first record needs no case of its own.
    uint32_t* at = &g_TypedDataList;
    // No more records than this fit in the pool, so the walk ends even if the links form a ring.
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    while (*at && steps--) {
        if (*at == offset) {
            *at = symbol->link;
            // Cleared only after the predecessor has taken over the link; the other order would
            // cut off the rest of the list.
            symbol->link = 0;
            return;
        }
        SymbolRecord* s = AsmSymbolAt(*at);
        if (!s)
            return;
        at = &s->link;
    }
}
