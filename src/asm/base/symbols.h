// The symbol table and the keyword hash. Every name the assembler knows lives in one of two hashes of 1024
// buckets: [1] the static keyword rows (directives, mnemonics, built-in registers), [0] the symbol records that the
// source defines or references. Symbol records are carved from the string pool with their name inline, so that
// the tokenizer can scan a name straight into the place of the next record; records and bucket links are 32-bit
// pool offsets. Names are compared without regard to ASCII case, and the hash ignores case as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "asm/base/asm_globals.h"
#include "asm/base/fixup_registry.h"
#include "chip/program_image.h"

// ---- kinds and classes ----------------------------------------------------------------------------------------
// The kind byte of every symbol, shared with the keyword rows and the token kinds. A '=' form is the partner kind
// that may be assigned again; a "here" form is declared in the module being built (file-local until a PUBLIC
// name binds it); a private form stays in its module: no PUBLIC name binds it.
enum SymbolKind : int {
    // Keyword rows.
    kKwInstruction = 5,         // instruction mnemonic: the handler is its encoder
    kKwDefinition = 6,          // directive written after a name (EQU, TEXTEQU ...): the handler gets the name
    kKwDirective = 7,           // directive: the value is its conditional class
    kKwData = 8,                // data definition, optionally after a name
    kKwTypeWord = 9,            // type word of the declaration language: the value is the type code
    kKwStatement = 12,          // the statement keyword @@
    kSymTableEnd = 13,          // end of a keyword table (head or closing row)
    kSymDeleted = 14,           // deleted symbol: only the declaration scans still see it
    kKwLocalLabelRef = 17,      // @B, @F
    kKwFunction = 18,           // built-in function: the value is its number
    kSymAlias = 19,             // takes another symbol's value and position (the names of the chip's syntax table)
    kSymMacro = 20,             // MACRO
    kSymExpandMacro = 21,       // EXPAND
    kSymTextEqu = 22,           // TEXTEQU text
    kSymDefine = 23,            // #DEFINE name
    // The declaration language's type names.
    kSymTypedefName = 24,       // a type made by TYPEDEF
    kSymStructToken = 25,       // the token kind of a struct name
    kSymStructType = 26,
    kSymUnionToken = 27,        // the token kind of a union name
    kSymUnionType = 28,
    kSymAccumulator = 29,
    kSymSysRegister = 30,       // system register
    kSymSysRegisterAssign = 31,
    kSymSysRegBits = 32,        // system register bit field
    kSymSysRegBitsAssign = 33,
    // User names of a system register or bit field (the register alias sections of module files).
    kSymSysRegAlias = 34,
    kSymSysRegAliasHere = 35,
    kSymSysRegAliasPrivate = 36,
    kSymSysBitsAlias = 37,
    kSymSysBitsAliasHere = 38,
    kSymSysBitsAliasPrivate = 39,
    kSymUndefined = 40,         // not defined yet: the value is the reference chain
    kSymSegment = 41,
    kSymProcLabel = 42,         // label local to a PROC
    // The labels of a relocatable project build: defined in the module (their value waits for the placement) and
    // placed by the link.
    kSymRelocCodeLabel = 43,
    kSymPlacedCodeLabel = 44,
    kSymRelocDataLabel = 45,
    kSymPlacedDataLabel = 46,
    kSymProc = 47,              // PROC: the value is its start address
    kSymLibProc = 48,           // PROC of a module built for a library: the link fixes its address
    // Procedures out of reach: never tokens, never bound by a PUBLIC name.
    kSymUnusedExternProc = 49,  // reported unused by the RAM allocation
    kSymUnusedProc = 50,
    kSymPrivateProc = 51,       // a library module's own procedure, once linked (never joined by name)
    kSymCodeLabel = 64,
    kSymCodeLabelAssign = 65,
    kSymEqu = 66,               // value set by EQU
    kSymEquAssign = 67,         // also the value of SIZESTR and INSTR
    kSymDataLabel = 68,         // value has bit 16 set
    kSymDataLabelAssign = 69,
    kSymTypedDataLabel = 70,
    kSymTypedDataLabelAssign = 71,
    kSymBit = 80,               // address, bit number in bits 16-19
    kSymBitAssign = 81,
    kSymImmediate = 82,         // immediate byte constant
    kSymImmediateAssign = 83,
    kSymOtherValue = 84,        // a defined value of no other kind: definitions take it as an immediate
    kSymOtherValueAssign = 85,
    kSymProcParam = 87,
    kSymProcLocal = 88,
    kSymTypedVariable = 89,
    kSymOpenProc = 90,          // symbol of an open PROC
    kSymTypedLibVariable = 91,  // typed variable of a module built for a library
    // Names out of reach of the PROC-scoped and typed kinds: never tokens, never bound by a PUBLIC name; the
    // lookup keeps them in the group of the kind they stand beside.
    kSymHiddenProcParam = 92,
    kSymHiddenProcLocal = 93,
    kSymHiddenTypedVariable = 94,
    kSymHiddenOpenProc = 95,
    kSymHiddenTypedLibVariable = 96,
    // A library module's own typed global, once linked; the debugger's queries take it as a typed RAM variable.
    kSymHiddenTypedData = 97,
    kSymLibDataLabel = 98,      // data label made while building a library
    kSymLibDataPrivate = 99,
    kSymLibBit = 100,           // bit variable made while building a library
    kSymLibBitPrivate = 101,
};

// Class bits of k_SymbolKindClass.
enum : uint8_t {
    kClassCode = 1,     // code label
    kClassData = 2,     // data label
    kClassValue = 4,    // number, register, pending
    kClassBit = 8,
    kClassSysReg = 16,
    kClassSysBits = 32,
};

constexpr int kSymbolKindClassCount = 102;
extern uint8_t k_SymbolKindClass[kSymbolKindClassCount];
// Fills k_SymbolKindClass (at start-up, AsmInstall; calling this again changes nothing).
void AsmInitSymbolKindClasses();
// The class bits of a kind; 0 for a kind outside the table.
inline uint8_t AsmSymbolKindClass(int kind)
{
    return (kind >= 0 && kind < kSymbolKindClassCount) ? k_SymbolKindClass[kind] : 0;
}

// Kinds that match a lookup only in their own file (or, in debugger mode, by nearest scope).
bool AsmIsFileLocalKind(int kind);
// Kinds that match only inside the range of their PROC.
bool AsmIsProcRangeKind(int kind);

// ---- positions ------------------------------------------------------------------------------------------------
// A packed position is file index << 20 | line; 0 means none.
constexpr uint32_t kPositionMaxFile = 0xFFF;
constexpr uint32_t kPositionMaxLine = 0xFFFFF;
inline bool AsmPackPosition(uint32_t file, uint32_t line, uint32_t* packed)
{
    if (file > kPositionMaxFile || line > kPositionMaxLine)
        return false;
    *packed = file << 20 | line;
    return true;
}
inline uint32_t AsmPositionFile(uint32_t packed) { return packed >> 20; }
inline uint32_t AsmPositionLine(uint32_t packed) { return packed & kPositionMaxLine; }

// ---- records --------------------------------------------------------------------------------------------------
// Flag bits of a symbol.
enum : uint8_t {
    kSymFlagReferenced = 1,
    kSymFlagDeclaredOnly = 2,     // PUBLIC or EXTERN without a definition yet
    kSymFlagValueInChain = 4,     // the value is word 0 of the reference chain's head block
    kSymFlagUndefReported = 8,    // "is Undefine" already reported
};

// The head that symbol records and keyword rows share, so that a token can carry either.
struct SymbolHead {
    uint16_t scope;   // PROC scope number of a scoped symbol; its low byte is the debugger's scope id
    uint8_t flags;
    uint8_t kind;     // SymbolKind
    int32_t value;    // number, address or pool offset the kind implies; while kind 40, the reference chain
};

// A symbol record in the string pool: 20 bytes, then the name, NUL-terminated.
struct SymbolRecord : SymbolHead {
    uint32_t position;  // file << 20 | line of the definition; 0 none
    uint32_t link;      // next record of the list the symbol belongs to (pool offset), or a 16-bit name length
    uint32_t next;      // next record in the hash bucket (pool offset)

    char* GetName() { return reinterpret_cast<char*>(this) + kHeaderSize; }
    const char* GetName() const { return reinterpret_cast<const char*>(this) + kHeaderSize; }
    // The kind-specific data behind a record whose name length is kept in its link field.
    uint8_t* GetExtra() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize + (link & 0xFFFF); }
    // The 16-byte local-variable header and the 4-byte type link in front of typed records.
    uint8_t* GetLocalVarHeader() { return reinterpret_cast<uint8_t*>(this) - 16; }
    uint8_t* TypeLinkAt() { return reinterpret_cast<uint8_t*>(this) - 4; }
    uint32_t GetTypeLink()
    {
        uint32_t word;
        std::memcpy(&word, TypeLinkAt(), sizeof word);
        return word;
    }
    SymbolRecord* NextInBucket() const;
    SymbolRecord* NextInList() const;
    // A fresh record of a name not yet defined: kind 40, no value, position, list or bucket link.
    void ClearAsUndefined()
    {
        scope = 0;
        flags = 0;
        kind = kSymUndefined;
        value = 0;
        position = 0;
        link = 0;
        next = 0;
    }

    // Stamps the current statement's position. A position that cannot be packed (file index above 4095 or
    // line above 0xFFFFF) is reported once per build and leaves the record without a position (0).
    bool StampPosition();
    void StampIfUnplaced();
    // Sets the kind, the location counter as value, and the position.
    void SetValueHere(int newKind);
    // Sets the kind and flag bit 2 and keeps the location counter in the head block of the reference chain.
    void DefineHere(int newKind);
    // Stamp the position, then define through AsmDefineSymbolValue / AsmDefineSymbolWord.
    void StampDefine(int newKind, int32_t newValue);
    void StampDefineData(int newKind, int32_t newValue);

    // The head of the reference chain (0 when the symbol has none or its value is not a chain).
    uint32_t ChainHead() const;
    // Appends one reference. The filler writes the record first, so a filler that abandons the statement
    // leaves the chain as it was. Returns false when nothing was recorded.
    template <class Fill>
    bool AddReference(Fill&& fill);
    bool AddReferenceRecord(const FixupRecord& record);

    static constexpr size_t kHeaderSize = 20;
};
static_assert(sizeof(SymbolRecord) == SymbolRecord::kHeaderSize);

// ---- keyword rows ---------------------------------------------------------------------------------------------
using KeywordRoutine = void (*)();

// One static keyword row. Its head is laid out like a symbol record's head.
struct KeywordEntry : SymbolHead {
    union Handler {
        KeywordRoutine routine;   // the routine that carries the keyword out
        int* liveValue;           // kind 66: the live int whose content is the value, or null
        intptr_t parentIndex;     // head row: the parent table's index (-1 none)
    } handler;
    uint32_t next;                // next row in the keyword bucket (installed-row index, 0 = none)
    struct Second {
        KeywordRoutine routine;   // head row: the table's hook (none of our tables has one); 0 elsewhere
    } second;
    int32_t installType;          // instruction rows: how the chip's row fills the simulator's opcode map
    const char* name;             // compared without regard to case

    // Row builders; every field they do not name is 0.
    static KeywordEntry KeywordRow(int kind, const char* name, int32_t value, KeywordRoutine routine);
    static KeywordEntry ValueRow(const char* name, int32_t value, int* liveValue);
    // A head row; when 0 <= index < 44 the row registers itself in k_KeywordTables (so build it in place).
    void InitTableHead(int index, int parent, const char* rowName, KeywordRoutine hook);
    static KeywordEntry ClosingRow();

    // Links the row at the head of its bucket in the keyword hash.
    void AddToHash();
};

constexpr int kKeywordTableCount = 44;
// Head rows by table index; a slot no table claims stays null.
extern KeywordEntry* k_KeywordTables[kKeywordTableCount];
enum : int { kTableAllCpu = 0, kTableInitCpu = 1, kTableInitCpu2 = 2, kTableDiffCpu = 3 };

// Adds the rows behind a head row (up to the next row of kind 13) to the keyword hash. A value row (kind 66)
// that points at a live int takes its value from it.
void AsmInstallKeywordTable(KeywordEntry* head);
// Installs the keyword table of a chip's instruction set (index 37, 38 or 39) and then each parent table its head
// names, and stores the root head's value in g_ChipRecord.rootFamilyIndex. In debugger mode the family fills the
// simulator's opcode map instead, through g_AsmInstallOpcodeMap (asm/encode/instruction_keywords.h).
void AsmInstallChipKeywords(int index);
// False when no installed directive row that the conditional skipper reacts to (a directive whose class is not
// the plain one) has a name of that length starting with that character (either case): such a word needs no
// lookup to be known as none of them. True may be a false alarm.
bool AsmMayBeConditionalKeyword(int first, size_t length);
// The keyword row of a name, or null.
KeywordEntry* AsmFindKeyword(const char* name);
// The same with the name's bucket already known (AsmHashName of the name).
KeywordEntry* AsmFindKeywordInBucket(const char* name, uint32_t bucket);
// For the editor's colouring: copies the names of the INITCPU, INITCPU2, ALLCPU and DIFFCPU rows into names[],
// filling it from the end and decrementing *count, until *count is 0.
void AsmCollectKeywordNames(const char** names, int* count);

// ---- hash and pool access -------------------------------------------------------------------------------------
// h = XOR of the name's bytes taken as little-endian 16-bit words; bucket = ((h & 0x1F00) >> 3) | (h & 0x1F).
uint32_t AsmHashName(const char* name);
// Both hashes of a name, taken in one pass over it: its bucket (AsmHashName) and the hash of the index of the
// records by name (the same for names that differ only in the case of their letters). The tokenizer takes them
// once per identifier and hands them to every lookup of that identifier.
struct AsmNameHashes {
    uint32_t bucket = 0;
    uint32_t folded = 0;
};
// Inline: every identifier read is hashed once, and the call would cost a good part of the hash. The index's hash
// is taken over the same 16-bit words as the bucket, one step a word. It only has to agree for names that differ in
// the case of their letters, so each word drops the case bit of both its bytes (names that differ only there share
// a hash, and the compare of the names tells them apart).
inline AsmNameHashes AsmHashNameBoth(const char* name)
{
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    uint32_t x = 0;
    uint32_t h = 2166136261u;
    for (;;) {
        const uint32_t lo = p[0];
        if (!lo)
            break;
        const uint32_t hi = p[1];
        const uint32_t word = lo | hi << 8;
        x ^= word;
        h = (h ^ (word & 0xDFDFu)) * 16777619u;
        if (!hi)
            break;
        p += 2;
    }
    // The index takes the low bits for its slot: the high bits, which every byte has stirred, are folded into them.
    return AsmNameHashes{((x & 0x1F00) >> 3) | (x & 0x1F), h ^ h >> 16};
}
// ASCII case-insensitive equality of two NUL-terminated names. Inline: every lookup of a name ends in it.
inline bool AsmNameEquals(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca != cb) {
            if (ca >= 'a' && ca <= 'z')
                ca = static_cast<char>(ca - 32);
            if (cb >= 'a' && cb <= 'z')
                cb = static_cast<char>(cb - 32);
            if (ca != cb)
                return false;
        }
        if (!ca)
            return true;
    }
}

// The record at a pool offset (null for 0 or an offset outside the pool).
SymbolRecord* AsmSymbolAt(uint32_t offset);
uint32_t AsmSymbolOffset(const SymbolRecord* symbol);
SymbolRecord* AsmSymbolBucketHead(uint32_t bucket);
// True when the head is a symbol record in the pool (false for a keyword row).
bool AsmIsSymbolRecord(const SymbolHead* head);

// The records of one name (ASCII case ignored), in the order in which a walk of their bucket meets them: newest
// first, and a record linked behind another right after it. A lookup steps through these alone, so that its cost
// does not grow with the number of other names that share the bucket. The cursor remembers where the walk stands
// (records may be linked while it runs); null ends the walk.
struct SymbolNameCursor {
    uint32_t entry = 0;       // where the walk stands in the table of the records by name
    uint32_t record = 0;      // the pool offset of the record it gave last
    uint32_t generation = 0;  // the table's generation then: a table built anew finds the record again
};
SymbolRecord* AsmFirstSymbolNamed(const char* name, SymbolNameCursor* cursor);
// The same with the name's hashes already known (AsmHashNameBoth of the name).
SymbolRecord* AsmFirstSymbolNamedHashed(const char* name, const AsmNameHashes& hashes, SymbolNameCursor* cursor);
SymbolRecord* AsmNextSymbolNamed(SymbolNameCursor* cursor);

// The first record of the bucket walk with that name (ignoring case) that the predicate accepts; null when none.
// No allocation: the tokenizer's scoped lookup runs on this.
template <class Accept>
SymbolRecord* AsmFindSymbolIf(const char* name, Accept&& accept)
{
    SymbolNameCursor cursor;
    for (SymbolRecord* s = AsmFirstSymbolNamed(name, &cursor); s; s = AsmNextSymbolNamed(&cursor))
        if (accept(*s))
            return s;
    return nullptr;
}

// Calls fn(SymbolRecord&) for every record, bucket by bucket, newest first within a bucket.
template <class Fn>
void AsmForEachSymbol(Fn&& fn)
{
    for (uint32_t b = 0; b < kNameHashBuckets; ++b)
        for (SymbolRecord* s = AsmSymbolBucketHead(b); s; s = s->NextInBucket())
            fn(*s);
}

// Calls fn(SymbolRecord&) for every record that AsmForEachSymbol meets, each once, in no particular order. The
// bucket walk is a chain of loads, each waiting for the one before, and in a big table each of them misses the
// cache; here each record is found without waiting for the others. A check over the whole table that will most
// likely find nothing to report runs here, and leaves the bucket walk for the order in which reports come.
// fn must not link records.
void AsmVisitSymbolsUnordered(void (*visit)(void*, SymbolRecord&), void* context);
template <class Fn>
void AsmForEachSymbolUnordered(Fn&& fn)
{
    using F = std::remove_reference_t<Fn>;
    AsmVisitSymbolsUnordered([](void* context, SymbolRecord& s) { (*static_cast<F*>(context))(s); },
                             const_cast<void*>(static_cast<const void*>(&fn)));
}

// ---- defining and finding -------------------------------------------------------------------------------------
// Clears both hashes, the string pool, the reference blocks, g_LabelByAddress and the data-label list (the
// symbol-table part of the build reset).
void AsmResetSymbolTable();
// Clears the keyword hash only (the keyword rows are installed again afterwards).
void AsmClearKeywordHash();
// Changes whenever the keyword hash may find a name differently (cleared, a row added, a table installed): what a
// look-up found holds while it stays the same.
uint32_t AsmKeywordHashVersion();

// Where the next record goes, and where the name of a record being scanned is written (cursor + 20).
inline SymbolRecord* AsmPreparedRecord() { return reinterpret_cast<SymbolRecord*>(g_RecordCursor); }
inline char* AsmNameSlot() { return reinterpret_cast<char*>(g_RecordCursor) + SymbolRecord::kHeaderSize; }
// Links the prepared record around the name already written at AsmNameSlot(): kind 40, all other fields 0,
// at the head of its bucket or right behind `behind` (a record of the same bucket). It becomes g_Tok.curSymbol and
// the cursor moves behind the name. Null (after fatal 63) when the pool is full.
// A caller that has hashed the name it wrote at `hashedName` (AsmHashNameBoth) passes both: when the record's name
// stands there, it is not hashed again.
SymbolRecord* AsmLinkPreparedRecord(SymbolRecord* behind = nullptr, const char* hashedName = nullptr,
                                    const AsmNameHashes* hashes = nullptr);
// Copies the name to the prepared record and links it as above.
SymbolRecord* AsmDefineSymbol(const char* name);
// As AsmDefineSymbol; when a symbol of that name exists, first reports message 210 at its position.
SymbolRecord* AsmDefineSymbolChecked(const char* name);
// The first record with exactly that kind and that name, or null.
SymbolRecord* AsmFindSymbolOfKind(const char* name, int kind);

// What a lookup outside the assembly statement needs: set by its caller (the debugger, the editor's tips).
struct SymbolLookupContext {
    uint32_t file = 0;      // the lookup file: file-local symbols of other files are not found
    uint32_t line = 0;      // the lookup line
    uint32_t address = 0;   // the current program address (debugger mode)
    int lastBuildOk = 0;    // PROC-range symbols are tested against the lookup line only after a good build
    const uint8_t* scopeParents = nullptr;  // 256 bytes: the parent of each scope id (0 ends a chain)
    // The debugger's containment tests; when not installed a PROC-range symbol counts as contained.
    int (*procContainsAddress)(const SymbolRecord* symbol) = nullptr;
    int (*procContainsLine)(const SymbolRecord* symbol) = nullptr;
};
extern SymbolLookupContext g_SymbolLookup;

// Looks a name up: with keywords, a keyword row of that name comes first; otherwise the newest symbol record
// that the scope rules accept. Returns a KeywordEntry or a SymbolRecord (AsmIsSymbolRecord tells), or null.
SymbolHead* AsmLookupSymbol(const char* name, int withKeywords);
// Steps from the scope of the current program address up the parent chain to the symbol's scope id; -1 when
// the symbol's scope is not on that chain.
int AsmScopeDistance(const SymbolRecord* symbol);

template <class Fill>
bool SymbolRecord::AddReference(Fill&& fill)
{
    FixupRecord record{};
    fill(record);
    return AddReferenceRecord(record);
}
