#include "asm/base/symbols.h"

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/name_index.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/run_state.h"

// ---- kinds and classes ----------------------------------------------------------------------------------------

namespace {
struct KindClassTable {
    uint8_t bits[kSymbolKindClassCount] = {};
};

constexpr KindClassTable BuildKindClasses()
{
    KindClassTable t;
    auto set = [&t](int from, int to, uint8_t cls) {
        for (int k = from; k <= to; ++k)
            t.bits[k] = cls;
    };
    set(kSymProcLabel, kSymPlacedCodeLabel, kClassCode);
    set(kSymProc, kSymPrivateProc, kClassCode);
    set(kSymCodeLabel, kSymCodeLabelAssign, kClassCode);
    set(kSymRelocDataLabel, kSymPlacedDataLabel, kClassData);
    set(kSymDataLabel, kSymTypedDataLabelAssign, kClassData);
    set(kSymProcParam, kSymTypedVariable, kClassData);
    set(kSymTypedLibVariable, kSymTypedLibVariable, kClassData);
    // a library module's own typed global once linked: its RAM comes after the link
    set(kSymHiddenTypedData, kSymHiddenTypedData, kClassData);
    set(kTokNumber, kTokNumber, kClassValue);
    set(kSymUndefined, kSymUndefined, kClassValue);
    set(kSymEqu, kSymEquAssign, kClassValue);
    set(kSymBit, kSymBitAssign, kClassBit);
    set(kSymSysRegister, kSymSysRegisterAssign, kClassSysReg);
    set(kSymSysRegAlias, kSymSysRegAliasPrivate, kClassSysReg);
    set(kSymSysRegBits, kSymSysRegBitsAssign, kClassSysBits);
    set(kSymSysBitsAlias, kSymSysBitsAliasPrivate, kClassSysBits);
    return t;
}

constexpr KindClassTable kKindClasses = BuildKindClasses();
}  // namespace

uint8_t k_SymbolKindClass[kSymbolKindClassCount] = {};

void AsmInitSymbolKindClasses()
{
    for (int k = 0; k < kSymbolKindClassCount; ++k)
        k_SymbolKindClass[k] = kKindClasses.bits[k];
}


bool AsmIsFileLocalKind(int kind)
{
    switch (kind) {
    case kSymSysRegAliasHere: case kSymSysRegAliasPrivate: case kSymSysBitsAliasHere: case kSymSysBitsAliasPrivate:
    case kSymRelocCodeLabel: case kSymPlacedCodeLabel: case kSymRelocDataLabel: case kSymPlacedDataLabel:
    case kSymUnusedExternProc: case kSymUnusedProc: case kSymPrivateProc:
    case kSymTypedLibVariable: case kSymHiddenTypedVariable:
    case kSymHiddenTypedLibVariable: case kSymHiddenTypedData: case kSymLibDataLabel: case kSymLibDataPrivate:
    case kSymLibBit: case kSymLibBitPrivate:
        return true;
    default:
        return false;
    }
}

bool AsmIsProcRangeKind(int kind)
{
    switch (kind) {
    case kSymProcLabel: case kSymProcParam: case kSymHiddenProcParam:
    case kSymProcLocal: case kSymHiddenProcLocal:
    case kSymOpenProc: case kSymHiddenOpenProc:
        return true;
    default:
        return false;
    }
}

// ---- hash and names -------------------------------------------------------------------------------------------

uint32_t AsmHashName(const char* name)
{
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    uint32_t h = 0;
    for (;;) {
        const uint32_t lo = p[0];
        if (!lo)
            break;
        const uint32_t hi = p[1];
        h ^= lo | hi << 8;
        if (!hi)
            break;
        p += 2;
    }
    return ((h & 0x1F00) >> 3) | (h & 0x1F);
}

// ---- pool access ----------------------------------------------------------------------------------------------

SymbolRecord* AsmSymbolAt(uint32_t offset)
{
    if (!g_StringPool || offset < kPoolFirstOffset || (offset & 3) != 0 ||
        offset > kStringPoolSize - SymbolRecord::kHeaderSize)
        return nullptr;
    return reinterpret_cast<SymbolRecord*>(g_StringPool + offset);
}

uint32_t AsmSymbolOffset(const SymbolRecord* symbol)
{
    return AsmPoolOffset(symbol);
}

SymbolRecord* AsmSymbolBucketHead(uint32_t bucket)
{
    if (bucket >= kNameHashBuckets || !g_SymbolHash[0])
        return nullptr;
    return AsmSymbolAt(g_SymbolHash[0][bucket]);
}

bool AsmIsSymbolRecord(const SymbolHead* head)
{
    return head && AsmPoolOffset(head) != 0;
}

SymbolRecord* SymbolRecord::NextInBucket() const
{
    return AsmSymbolAt(next);
}

SymbolRecord* SymbolRecord::NextInList() const
{
    return AsmSymbolAt(link);
}

// ---- records by name ------------------------------------------------------------------------------------------
// Through the index of the records by name (name_index.h), which the linking below keeps up to date.

SymbolRecord* AsmFirstSymbolNamed(const char* name, SymbolNameCursor* cursor)
{
    if (!name)
        return g_SymbolNameIndex.Place(cursor, 0);
    return g_SymbolNameIndex.First(name, AsmHashNameBoth(name), cursor);
}

SymbolRecord* AsmFirstSymbolNamedHashed(const char* name, const AsmNameHashes& hashes, SymbolNameCursor* cursor)
{
    if (!name)
        return g_SymbolNameIndex.Place(cursor, 0);
    return g_SymbolNameIndex.First(name, hashes, cursor);
}

SymbolRecord* AsmNextSymbolNamed(SymbolNameCursor* cursor)
{
    return g_SymbolNameIndex.Next(cursor);
}

void AsmVisitSymbolsUnordered(void (*visit)(void*, SymbolRecord&), void* context)
{
    g_SymbolNameIndex.VisitAll(visit, context);
}

// ---- positions ------------------------------------------------------------------------------------------------

namespace {
bool g_positionOverflowReported = false;
}

bool SymbolRecord::StampPosition()
{
    uint32_t packed;
    if (AsmPackPosition(g_Reader.curFile, g_Reader.curLine, &packed)) {
        position = packed;
        return true;
    }
    // An older position would point at the wrong place; the record keeps none, and the build says why once.
    position = 0;
    if (!g_positionOverflowReported) {
        g_positionOverflowReported = true;
        const std::string text = "Source position out of range (file index " + std::to_string(g_Reader.curFile) +
                                 ", line " + std::to_string(g_Reader.curLine) + "): symbol positions are not recorded";
        AsmMessageText(text.c_str());
    }
    return false;
}

void SymbolRecord::StampIfUnplaced()
{
    if (position == 0)
        StampPosition();
}

void SymbolRecord::SetValueHere(int newKind)
{
    kind = static_cast<uint8_t>(newKind);
    value = static_cast<int32_t>(g_Emit.locationCounter);
    flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
    StampPosition();
}

void SymbolRecord::DefineHere(int newKind)
{
    // A value that is not a chain is dropped first, so that it is never taken for one.
    if (!ChainHead())
        value = 0;
    kind = static_cast<uint8_t>(newKind);
    flags |= kSymFlagValueInChain;
    AsmSetSymbolChainValue(this, static_cast<int32_t>(g_Emit.locationCounter));
}

void SymbolRecord::StampDefine(int newKind, int32_t newValue)
{
    StampPosition();
    AsmDefineSymbolValue(this, newKind, newValue);
}

void SymbolRecord::StampDefineData(int newKind, int32_t newValue)
{
    StampPosition();
    AsmDefineSymbolWord(this, newKind, newValue);
}

// ---- defining -------------------------------------------------------------------------------------------------


void AsmResetSymbolTable()
{
    if (g_SymbolHash[0])
        std::memset(g_SymbolHash[0], 0, kNameHashBuckets * sizeof(uint32_t));
    AsmClearKeywordHash();
    g_RefBlockPool.FreeAll();
    AsmResetStringPool();
    g_SymbolNameIndex.Clear();
    // Mostly untouched: its pages are given back rather than written, so that a small build never maps them.
    ImgZeroArena(g_LabelByAddress, sizeof g_LabelByAddress);
    g_DataSymbols = 0;
    g_PendingLabel = nullptr;
    g_Tok.curSymbol = nullptr;
    g_positionOverflowReported = false;
}

SymbolRecord* AsmLinkPreparedRecord(SymbolRecord* behind, const char* hashedName, const AsmNameHashes* hashes)
{
    const size_t room = AsmPoolRoom();
    if (room <= SymbolRecord::kHeaderSize || !g_SymbolHash[0]) {
        AsmPoolOverflow();
        return nullptr;
    }
    // The room is there (measured from the aligned cursor): the record is written at the cursor and carved below.
    auto* record = reinterpret_cast<SymbolRecord*>(AsmPoolAlignCursor());
    const char* name = record->GetName();
    const size_t length = strnlen(name, room - SymbolRecord::kHeaderSize);
    if (SymbolRecord::kHeaderSize + length + 1 > room) {
        AsmPoolOverflow();
        return nullptr;
    }
    record->scope = 0;
    record->flags = 0;
    record->kind = kSymUndefined;
    record->value = 0;
    record->position = 0;
    record->link = 0;
    const AsmNameHashes nameHashes = hashes != nullptr && name == hashedName ? *hashes : AsmHashNameBoth(name);
    const uint32_t bucket = nameHashes.bucket;
    const uint32_t offset = AsmSymbolOffset(record);
    bool indexed = g_SymbolNameIndex.Usable(bucket);
    const SymbolRecord* predecessor = nullptr;  // the last record of the name that the walk meets before this one
    if (behind && AsmIsSymbolRecord(behind) && AsmHashName(behind->GetName()) == bucket) {
        if (indexed && AsmNameEquals(behind->GetName(), name)) {
            predecessor = behind;
        } else if (indexed) {
            // Behind a record of another name: the new one follows the last of its own name before that record.
            bool met = false;
            for (SymbolRecord* s = AsmSymbolBucketHead(bucket); s && !met; s = s->NextInBucket()) {
                if (AsmNameEquals(s->GetName(), name))
                    predecessor = s;
                met = s == behind;
            }
            indexed = met;  // behind a record the walk never meets, the new one is out of its reach as well
        }
        record->next = behind->next;
        behind->next = offset;
    } else {
        record->next = g_SymbolHash[0][bucket];
        g_SymbolHash[0][bucket] = offset;
    }
    if (indexed)
        g_SymbolNameIndex.Added(record, predecessor, nameHashes);
    AsmPoolAlloc(SymbolRecord::kHeaderSize + length + 1);
    g_Tok.curSymbol = record;
    return record;
}

SymbolRecord* AsmDefineSymbol(const char* name)
{
    const size_t length = std::strlen(name);
    if (SymbolRecord::kHeaderSize + length + 1 > AsmPoolRoom()) {
        AsmPoolOverflow();
        return nullptr;
    }
    AsmPoolAlloc(0);  // aligns the cursor
    std::memmove(AsmNameSlot(), name, length + 1);  // the name may already stand there (a scanned name)
    return AsmLinkPreparedRecord();
}

SymbolRecord* AsmDefineSymbolChecked(const char* name)
{
    if (SymbolRecord* old = AsmFindSymbolIf(name, [](const SymbolRecord&) { return true; })) {
        g_Report.reportPos = ReportPosition{AsmPositionLine(old->position), AsmPositionFile(old->position)};
        AsmReportf(kReportInvalid, msg::Var_Keyword, name);
    }
    return AsmDefineSymbol(name);
}

SymbolRecord* AsmFindSymbolOfKind(const char* name, int kind)
{
    return AsmFindSymbolIf(name, [kind](const SymbolRecord& s) { return s.kind == kind; });
}

// ---- lookup ---------------------------------------------------------------------------------------------------

SymbolLookupContext g_SymbolLookup;

int AsmScopeDistance(const SymbolRecord* symbol)
{
    if (!symbol || !ImgImageReady())
        return -1;
    const uint32_t target = symbol->scope & 0xFF;
    uint32_t id = ImgGetSourceRecord(g_SymbolLookup.address)->scope;
    // Scope ids are bytes, so a chain longer than 256 steps can only be a loop in the parent table.
    for (int steps = 0; steps <= 256; ++steps) {
        if (id == target)
            return steps;
        if (id == 0)
            return -1;
        id = g_SymbolLookup.scopeParents ? g_SymbolLookup.scopeParents[id] : 0;
    }
    return -1;
}

SymbolHead* AsmLookupSymbol(const char* name, int withKeywords)
{
    if (!name)
        return nullptr;
    if (withKeywords) {
        if (KeywordEntry* row = AsmFindKeyword(name))
            return row;
    }
    const bool debugger = g_DebuggerMode.load() != 0;
    const SymbolLookupContext& ctx = g_SymbolLookup;
    SymbolRecord* firstMatch = nullptr;  // debugger mode: the first code label or typed variable met
    SymbolRecord* nearest = nullptr;     // debugger mode: the file-local symbol of the nearest scope
    int nearestDistance = INT_MAX;
    SymbolNameCursor cursor;
    for (SymbolRecord* s = AsmFirstSymbolNamed(name, &cursor); s; s = AsmNextSymbolNamed(&cursor)) {
        const int kind = s->kind;
        if (kind == kSymDeleted)
            continue;
        if (AsmIsFileLocalKind(kind)) {
            if (debugger) {
                const int d = AsmScopeDistance(s);
                if (d >= 0 && d < nearestDistance) {
                    nearest = s;
                    nearestDistance = d;
                }
            } else if (s->position != 0 && AsmPositionFile(s->position) == ctx.file) {
                return s;
            }
            continue;
        }
        if (AsmIsProcRangeKind(kind)) {
            if (debugger) {
                if (!ctx.procContainsAddress || ctx.procContainsAddress(s))
                    return s;
            } else if (!ctx.lastBuildOk || !ctx.procContainsLine || ctx.procContainsLine(s)) {
                return s;
            }
            continue;
        }
        if (kind == kSymProc || kind == kSymCodeLabel || kind == kSymTypedVariable) {
            if (!debugger)
                return s;
            if (!firstMatch)
                firstMatch = s;
            continue;
        }
        return s;
    }
    return nearest ? nearest : firstMatch;
}

// ---- keyword hash ---------------------------------------------------------------------------------------------

KeywordEntry* k_KeywordTables[kKeywordTableCount];

namespace {
// The keyword rows are static, outside the pool: the keyword hash's bucket heads and the rows' next fields hold
// 1-based indexes into the rows installed since the hash was last cleared.
std::vector<KeywordEntry*> g_installedRows;

KeywordEntry* InstalledRow(uint32_t index)
{
    return (index != 0 && index < g_installedRows.size()) ? g_installedRows[index] : nullptr;
}

// Moves on whenever the keyword hash may answer a name differently: cleared, a row added, a table (re)installed.
uint32_t g_keywordHashVersion = 1;

// The shapes of the installed directive rows that are not of the plain conditional class: bit `length` (31 for
// 31 and longer) of the entry of the name's first byte, folded to lower case.
std::array<uint32_t, 256> g_condShapes{};

uint32_t ShapeBit(size_t length)
{
    return uint32_t{1} << (length < 31 ? length : 31);
}

void NoteRowShape(const KeywordEntry& row)
{
    if (row.kind != kKwDirective || row.value == 1 || row.name == nullptr || row.name[0] == 0)
        return;
    g_condShapes[static_cast<uint8_t>(AsciiToLower(row.name[0]))] |= ShapeBit(std::strlen(row.name));
}
}  // namespace

void AsmClearKeywordHash()
{
    if (g_SymbolHash[1])
        std::memset(g_SymbolHash[1], 0, kNameHashBuckets * sizeof(uint32_t));
    g_installedRows.clear();
    g_condShapes.fill(0);
    ++g_keywordHashVersion;
}

uint32_t AsmKeywordHashVersion()
{
    return g_keywordHashVersion;
}

bool AsmMayBeConditionalKeyword(int first, size_t length)
{
    return (g_condShapes[static_cast<uint8_t>(AsciiToLower(static_cast<char>(first)))] & ShapeBit(length)) != 0;
}

KeywordEntry KeywordEntry::KeywordRow(int kind, const char* name, int32_t value, KeywordRoutine routine)
{
    KeywordEntry e{};
    e.kind = static_cast<uint8_t>(kind);
    e.value = value;
    e.handler.routine = routine;
    e.name = name;
    return e;
}

KeywordEntry KeywordEntry::ValueRow(const char* name, int32_t value, int* liveValue)
{
    KeywordEntry e{};
    e.kind = kSymEqu;
    e.value = value;
    e.handler.liveValue = liveValue;
    e.name = name;
    return e;
}

void KeywordEntry::InitTableHead(int index, int parent, const char* rowName, KeywordRoutine hook)
{
    *this = KeywordEntry{};
    kind = kSymTableEnd;
    value = index;
    handler.parentIndex = parent;
    second.routine = hook;
    name = rowName;
    if (index >= 0 && index < kKeywordTableCount)
        k_KeywordTables[index] = this;
}

KeywordEntry KeywordEntry::ClosingRow()
{
    KeywordEntry e{};
    e.kind = kSymTableEnd;
    e.value = -1;
    e.handler.parentIndex = -1;
    e.name = "-1";
    return e;
}

void KeywordEntry::AddToHash()
{
    if (!g_SymbolHash[1] || !name)
        return;
    const uint32_t bucket = AsmHashName(name);
    // A row installed twice would link to itself; it is already reachable, so the second install is skipped.
    size_t steps = 0;
    for (KeywordEntry* row = InstalledRow(g_SymbolHash[1][bucket]); row && steps <= g_installedRows.size();
         row = InstalledRow(row->next), ++steps) {
        if (row == this)
            return;
    }
    if (g_installedRows.empty())
        g_installedRows.push_back(nullptr);
    g_installedRows.push_back(this);
    ++g_keywordHashVersion;
    NoteRowShape(*this);
    next = g_SymbolHash[1][bucket];
    g_SymbolHash[1][bucket] = static_cast<uint32_t>(g_installedRows.size() - 1);
}

KeywordEntry* AsmFindKeyword(const char* name)
{
    if (!g_SymbolHash[1] || !name)
        return nullptr;
    return AsmFindKeywordInBucket(name, AsmHashName(name));
}

KeywordEntry* AsmFindKeywordInBucket(const char* name, uint32_t bucket)
{
    if (!g_SymbolHash[1] || !name || bucket >= kNameHashBuckets)
        return nullptr;
    size_t steps = 0;
    for (KeywordEntry* row = InstalledRow(g_SymbolHash[1][bucket]);
         row && steps <= g_installedRows.size(); row = InstalledRow(row->next), ++steps) {
        if (AsmNameEquals(row->name, name))
            return row;
    }
    return nullptr;
}

void AsmInstallKeywordTable(KeywordEntry* head)
{
    if (!head)
        return;
    ++g_keywordHashVersion;  // the rows' handlers may have been refreshed
    for (KeywordEntry* row = head + 1; row->kind != kSymTableEnd; ++row) {
        if (row->kind == kSymEqu && row->handler.liveValue)
            row->value = *row->handler.liveValue;
        row->AddToHash();
    }
}

void AsmCollectKeywordNames(const char** names, int* count)
{
    if (!names || !count)
        return;
    for (int index : {kTableInitCpu, kTableInitCpu2, kTableAllCpu, kTableDiffCpu}) {
        const KeywordEntry* head = k_KeywordTables[index];
        if (!head)
            continue;
        for (const KeywordEntry* row = head + 1; row->kind != kSymTableEnd; ++row) {
            if (*count <= 0)
                return;
            names[--*count] = row->name;
        }
    }
}
