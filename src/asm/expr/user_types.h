// The types of the declaration language: the scalar type codes, the table of user STRUCT and UNION types, and the
// compact records (TypeDef and its TypeMember chain) that the debugger's watch texts, the module files and the RAM
// allocation read as they are. All records live in the string pool; links between them are self-relative byte
// offsets, so a definition block can be built anywhere and copied into the pool whole.
//
// TypeDef: u16 type code, u16 size in bytes, u16 offset from the TypeDef to its first member (6, or 0 when the
// body is empty); the members follow it directly.
// TypeMember: u16 type code (kind 7: a signed offset from this member to the kind-3 member whose nested
// definition is its type), u16 array count (a bit field: bit position, then width; kinds 3 and 6: the nested
// definition's size), u16 byte offset, u16 name length with its NUL (bits 0-13), u16 offset from this member to
// the next one (bits 0-13, 0 = last), u16 member kind (bits 0-3), the name and its NUL; kinds 3, 6 and 8 follow the
// name with a u16 offset from that field to the nested definition's first member (0 = none).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct SymbolRecord;

// Type codes of the type words; user types are 8 and up.
enum : uint16_t {
    kTypeVoid = 0,
    kTypeUnsigned = 1,
    kTypeChar = 2,
    kTypeByte = 3,
    kTypeShort = 4,
    kTypeWord = 5,
    kTypeLong = 6,
    kTypeDword = 7,
    kTypeFirstUser = 8,
};
// Type codes are 16 bits: the last user type has the code 0xFFFF.
constexpr uint32_t kMaxUserTypes = 0x10000u - kTypeFirstUser;
// The table's pages hold 256 entries each.
constexpr uint32_t kTypeTablePage = 256;

// Member kinds.
enum : int {
    kMemberScalar = 0,
    kMemberBitField = 1,
    kMemberNested = 3,          // named nested STRUCT/UNION definition (takes no storage)
    kMemberBase = 4,
    kMemberUserType = 5,
    kMemberAnonymous = 6,       // anonymous nested definition, its members spliced into the chain
    kMemberOfNested = 7,        // member whose type is a named nested definition of the same struct
    kMemberNestedPending = 8,   // named nested definition whose body has not been read yet
};

constexpr uint32_t kMemberHeaderSize = 12;
constexpr uint32_t kMemberLinkMask = 0x3FFF;

inline uint16_t TypeGet16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void TypeSet16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

// A view over one member record.
struct TypeMember {
    uint8_t* p = nullptr;

    explicit operator bool() const { return p != nullptr; }
    uint16_t GetTypeCode() const { return TypeGet16(p); }
    uint16_t GetCount() const { return TypeGet16(p + 2); }
    uint16_t GetOffset() const { return TypeGet16(p + 4); }
    uint16_t GetNameLength() const { return TypeGet16(p + 6) & kMemberLinkMask; }
    uint16_t GetNextLink() const { return TypeGet16(p + 8) & kMemberLinkMask; }
    int GetKind() const { return TypeGet16(p + 10) & 0xF; }
    const char* GetName() const { return reinterpret_cast<const char*>(p + kMemberHeaderSize); }
    bool HasNested() const
    {
        const int k = GetKind();
        return k == kMemberNested || k == kMemberAnonymous || k == kMemberNestedPending;
    }
    // The position of the nested-definition link (kinds 3, 6, 8).
    uint8_t* NestedLinkAt() const { return p + kMemberHeaderSize + GetNameLength(); }
    // Bit field: position 0-7 within its byte and width.
    int GetBitPosition() const { return GetCount() & 0xFF; }
    int GetBitWidth() const { return GetCount() >> 8; }

    TypeMember GetNext() const;
    // The first member of the nested definition (kinds 3, 6, 8), or none.
    TypeMember GetNested() const;
    // The next member of a walk that enters anonymous nested definitions.
    TypeMember GetNextInWalk() const;
    // Kind 7: the kind-3 member whose definition is the type.
    TypeMember GetNestedType() const;
    // The member's byte size: its type's size times the array count (the type size when the count is 0).
    uint32_t GetSize() const;
};

// A view over a TypeDef.
struct TypeDef {
    uint8_t* p = nullptr;

    explicit operator bool() const { return p != nullptr; }
    uint16_t GetTypeCode() const { return TypeGet16(p); }
    uint16_t GetSize() const { return TypeGet16(p + 2); }
    TypeMember GetFirstMember() const
    {
        const uint16_t link = TypeGet16(p + 4);
        return TypeMember{link ? p + link : nullptr};
    }
};
constexpr uint32_t kTypeDefSize = 6;

// ---- the type table ------------------------------------------------------------------------------------------
struct TypeTable {
    uint32_t entries = 0;  // pool offset: one page of 256 symbol offsets, or a directory of page offsets
    uint32_t count = 0;
};
extern TypeTable g_TypeTable;

// Appends a type's symbol; its type code, or 0 after "too many types" (reported).
uint16_t AsmAddUserType(SymbolRecord* symbol);
// The symbol of user type index i (type code - 8), or null.
SymbolRecord* AsmTypeTableAt(uint32_t index);
// The symbol of a type code of 8 and up, or null.
SymbolRecord* AsmUserTypeSymbol(uint16_t code);
// The type code of a struct or union symbol (kinds 26 and 28), whether its body has been read or not.
uint16_t AsmStructTypeCode(const SymbolRecord* symbol);
// The TypeDef of a type code whose body has been read, or none.
TypeDef AsmUserTypeDef(uint16_t code);
// The byte size of a type code (0 for an unknown code and a body not read yet).
uint32_t AsmGetTypeSize(uint16_t code);
// The size of a type code and array count pair (a TypeLink, a member, a local variable).
uint32_t AsmGetTypeCountSize(uint16_t code, uint16_t count);
// The name under which a variable's type is reported ("BYTE", "WORD", ... or "STRUCT").
const char* AsmTypeReportName(uint16_t code);

// ---- member lookup -------------------------------------------------------------------------------------------
// Walks a member chain (entering anonymous nested definitions) for a member named `name`, ASCII case ignored; with
// prefixLength n > 0 the member's name must be exactly the first n characters of `name`.
TypeMember AsmFindMember(TypeMember first, const char* name, int prefixLength);
// Searches the base structs at the start of a chain, and their bases, adding the offset of the base that holds the
// member to *offset. A name held by two bases is ambiguous: quietly (prefixLength > 0) *ambiguous is set, else
// messages 143, 144 and 145 are reported (145 abandons the statement). `structName` names the struct in them.
TypeMember AsmFindBaseMember(TypeMember first, const char* name, int prefixLength, uint32_t* offset,
                             const char* structName, bool* ambiguous = nullptr);
// The member of a user type by name: its own members first, then its bases. *offset gets the member's offset
// from the start of the type (the base offsets included).
TypeMember AsmLookupTypeMember(uint16_t typeCode, const char* name, uint32_t* offset, bool quiet);

// ---- typed access ----------------------------------------------------------------------------------------------
// Where an access such as "[2].field.sub" or "::field" leads from a variable of a type code and array count.
struct TypeAccess {
    uint32_t offset = 0;     // bytes from the variable's start
    uint16_t typeCode = 0;   // the type reached (0 while `nested` is set)
    uint16_t count = 0;      // its array count (0 when an element or a plain member)
    int bitPosition = -1;    // a bit field: its bit within the byte at offset; else -1
    int bitWidth = 0;
    TypeMember nested;       // reached through a member of a named nested definition: that definition's member
};

// Why one step of an access cannot be taken.
enum class TypeAccessFault {
    None,
    NotAnArray,        // an index on something that is not an array
    IndexOutOfRange,   // an index not below the array count
    NotAStruct,        // a member name on something that is not a structure or union
    UnknownMember,
    NotData,           // a member that is a nested definition, not storage
    BitFieldHasParts,  // an index or a member after a bit field
};

// The steps of an access, shared by the debugger's text form and the operand form in the source. An element step
// adds index times the element size; a member step adds the member's offset (through bases and anonymous nested
// definitions; `quiet` leaves an ambiguous name unreported).
TypeAccessFault AsmTypeAccessElement(TypeAccess* access, uint32_t index);
TypeAccessFault AsmTypeAccessMember(TypeAccess* access, const char* name, bool quiet);

// Follows "[n]" element and ".name" / "::name" member steps. False (with *error naming why) for an index outside
// the array, an index on a non-array, an unknown member or a malformed text.
bool AsmResolveTypeAccess(uint16_t typeCode, uint16_t count, const char* text, TypeAccess* out, std::string* error);

// The type pair of a typed symbol (type code | array count << 16): the TypeLink of a typed global, the last four
// bytes of the LocalVarHeader of a parameter or procedure local; both stand right in front of the record.
uint32_t AsmTypedSymbolTypeLink(SymbolRecord* symbol);

// ---- lifecycle -------------------------------------------------------------------------------------------------
// The typed global variables, newest first, through their list links (pool offsets of their records).
extern uint32_t g_TypedDataList;
// Takes a typed global out of the typed-data list; nothing when it is not in it.
void AsmUnlinkTypedData(SymbolRecord* symbol);
