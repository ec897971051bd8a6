/*
 * Finds procedures, their blocks and their parameter records in the string pool, where the links
 * are symbol offsets instead of pointers. The walk over procedures starts at g_Procs.list and
 * follows nextProc in the block behind each symbol, so the newest comes first. A parameter leads
 * back to its procedure by the number in its scope field, and that number is looked up in the
 * table or, until the table is built, by the walk.
 */
#include "asm/base/proc_records.h"

#include <cstring>

#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"

ProcState g_Procs;

// ---- access ------------------------------------------------------------------------------------------------------

bool AsmIsProcKind(int kind)
{
    return kind == kSymProc || kind == kSymLibProc;
}

ProcBlock* AsmProcBlockOf(SymbolRecord* proc)
{
    // 49 and 50: a procedure reported unused keeps its block; 51: a module's own procedure in a link.
    if (proc == nullptr || !(AsmIsProcKind(proc->kind) || proc->kind == kSymUnusedExternProc ||
                             proc->kind == kSymUnusedProc || proc->kind == kSymPrivateProc))
        return nullptr;
    return reinterpret_cast<ProcBlock*>(proc->GetExtra());
}

ProcParam* AsmProcFirstParam(ProcBlock* block)
{
    return reinterpret_cast<ProcParam*>(reinterpret_cast<uint8_t*>(block) + sizeof(ProcBlock));
}

SymbolRecord* AsmProcListHead()
{
    return AsmSymbolAt(g_Procs.list);
}

SymbolRecord* AsmProcNextInList(SymbolRecord* proc)
{
    const ProcBlock* block = AsmProcBlockOf(proc);
    return block ? AsmSymbolAt(block->nextProc) : nullptr;
}

ProcParam* AsmParamRecordOf(SymbolRecord* param)
{
    SymbolRecord* proc = param != nullptr ? AsmProcByNumber(param->scope) : nullptr;
    ProcBlock* block = AsmProcBlockOf(proc);
    if (block == nullptr)
        return nullptr;
    const uint32_t offset = AsmSymbolOffset(param);
    ProcParam* record = AsmProcFirstParam(block);
    // paramCount alone ends this walk, and each step is the record's own distance, not
    // sizeof(ProcParam).
    for (uint32_t i = 0; i < block->paramCount; ++i, record = AsmProcNextParam(record)) {
        if (record->symbol == offset)
            return record;
    }
    return nullptr;
}

SymbolRecord* AsmProcByNumber(uint32_t number)
{
    if (number == 0 || number > g_Procs.count)
        return nullptr;
    if (g_Procs.table != 0) {
        uint32_t offset;
        // Procedure 3 is the entry 8 bytes into the table; memcpy reads it without relying on the
        // table's alignment in the pool.
        std::memcpy(&offset, AsmPoolPtr(g_Procs.table) + (number - 1) * 4, sizeof offset);
        return AsmSymbolAt(offset);
    }
    SymbolRecord* found = nullptr;
    // The walk cannot be stopped early, so the null test keeps the first match.
    AsmForEachProc([&](SymbolRecord& s, ProcBlock&) {
        if (found == nullptr && s.scope == number)
            found = &s;
    });
    return found;
}

SymbolRecord* AsmCurrentProc()
{
    return AsmSymbolAt(g_Procs.current);
}

SymbolRecord* AsmProcAtAddress(int32_t address)
{
    SymbolRecord* found = nullptr;
    AsmForEachProc([&](SymbolRecord& s, ProcBlock& block) {
        if (found == nullptr && block.startAddress == address && s.position != 0)
            found = &s;
    });
    if (found != nullptr)
        return found;
    // Labels are searched only when no procedure matched, so a procedure wins over a label at the
    // same address.
    AsmForEachSymbol([&](SymbolRecord& s) {
        if (found == nullptr && s.kind == kSymCodeLabel && s.value == address && s.position != 0)
            found = &s;
    });
    return found;
}
