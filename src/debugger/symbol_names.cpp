// Addresses back to names, the scope tests of the debugger-mode lookups, and the data and register iterators.
#include "debugger/symbol_names.h"

#include <cstdio>

#include "asm/base/proc_records.h"
#include "asm/base/symbols.h"
#include "chip/program_image.h"

DbgLookupPosition g_LookupPosition;

namespace {

// The procedure of a number, with its block; null when there is none.
ProcBlock* ProcBlockByNumber(uint32_t number, SymbolRecord** proc)
{
    SymbolRecord* s = number != 0 ? AsmProcByNumber(number) : nullptr;
    *proc = s;
    return s != nullptr ? AsmProcBlockOf(s) : nullptr;
}

// The source record of a code address, or null beyond the image.
const AddressSourceRecord* RecordAt(int32_t address)
{
    if (address < 0 || static_cast<uint32_t>(address) >= kCodeAddressCount)
        return nullptr;
    return &g_SourceRecords[address];
}

bool IsDataSymbolKind(int kind)
{
    return kind == kSymDataLabel || kind == kSymTypedDataLabel || kind == kSymLibDataLabel ||
           kind == kSymLibDataPrivate || (kind >= kSymProcLocal && kind <= kSymTypedLibVariable) ||
           kind == kSymHiddenTypedData;
}
bool IsRegisterSymbolKind(int kind)
{
    return kind == kSymSysRegister || kind == kSymSysRegAlias || kind == kSymSysRegAliasPrivate;
}

// The next symbol of the bucket walk that the filter accepts. The cursor holds the bucket in its high half and the
// pool offset of the record to look at next in its low half (0: the bucket's head).
template <class Accept>
const char* NextSymbolName(uint64_t* cursor, Accept&& accept)
{
    uint32_t bucket = static_cast<uint32_t>(*cursor >> 32);
    uint32_t record = static_cast<uint32_t>(*cursor);
    while (bucket < kNameHashBuckets) {
        SymbolRecord* s = record != 0 ? AsmSymbolAt(record) : AsmSymbolBucketHead(bucket);
        for (; s != nullptr; s = s->NextInBucket()) {
            if (!accept(s->kind))
                continue;
            const SymbolRecord* next = s->NextInBucket();
            const uint32_t nextBucket = next != nullptr ? bucket : bucket + 1;
            *cursor = static_cast<uint64_t>(nextBucket) << 32 | (next != nullptr ? AsmSymbolOffset(next) : 0);
            return s->GetName();
        }
        record = 0;
        ++bucket;
    }
    *cursor = 0;
    return nullptr;
}

}  // namespace

SymbolRecord* DbgProcAt(uint32_t address)
{
    const int32_t at = static_cast<int32_t>(address);
    for (uint32_t n = 1; n <= g_Procs.count; ++n) {
        SymbolRecord* proc = nullptr;
        const ProcBlock* block = ProcBlockByNumber(n, &proc);
        if (block == nullptr || proc->kind == kSymUnusedExternProc)
            continue;
        if (block->startAddress >= 0 && block->startAddress <= at && block->endAddress >= at)
            return proc;
    }
    return nullptr;
}

std::string DbgProcNameAt(uint32_t address)
{
    if (const SymbolRecord* proc = DbgProcAt(address))
        return proc->GetName();
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$ %06X", address);
    return buffer;
}

int DbgProcContainsAddress(const SymbolRecord* symbol)
{
    if (symbol == nullptr)
        return 0;
    SymbolRecord* proc = nullptr;
    const ProcBlock* block = ProcBlockByNumber(symbol->scope, &proc);
    if (block == nullptr)
        return 0;
    const int64_t at = g_SymbolLookup.address;
    return block->startAddress >= 0 && block->startAddress <= at && at <= block->endAddress ? 1 : 0;
}

int DbgProcContainsLine(const SymbolRecord* symbol)
{
    if (symbol == nullptr)
        return 0;
    SymbolRecord* proc = nullptr;
    const ProcBlock* block = ProcBlockByNumber(symbol->scope, &proc);
    if (block == nullptr || block->startAddress < 0 || block->endAddress < 0)
        return 0;
    const AddressSourceRecord* start = RecordAt(block->startAddress);
    const AddressSourceRecord* end = RecordAt(block->endAddress);
    if (start == nullptr || end == nullptr || start->file != end->file)
        return 0;
    if (g_LookupPosition.file < 0 || static_cast<uint32_t>(g_LookupPosition.file) != start->file)
        return 0;
    const int64_t line = g_LookupPosition.line;
    return line >= start->line && line <= end->line ? 1 : 0;
}

void DbgInstallScopeTests()
{
    g_SymbolLookup.procContainsAddress = DbgProcContainsAddress;
    g_SymbolLookup.procContainsLine = DbgProcContainsLine;
}

const char* DbgNextDataSymbolName(uint64_t* cursor)
{
    return NextSymbolName(cursor, IsDataSymbolKind);
}

const char* DbgNextRegisterSymbolName(uint64_t* cursor)
{
    return NextSymbolName(cursor, IsRegisterSymbolKind);
}
