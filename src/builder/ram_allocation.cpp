/*
 * Gives the used typed globals, parameters and local variables of a program their RAM addresses by
 * walking the call tree from the leaves up. A table maps procedure numbers to symbols, while
 * caller records and callee counts hold the call edges. LinkAllocateProcVariables places the
 * globals, then starts at the procedures with no unplaced callee; LinkAllocateProc hands each
 * finished end address to the callers until their counts reach 0. The pass reuses ProcBlock fields
 * in place, so the table and the edges must be complete before it starts, and afterwards a block's
 * number is a state and its frame size an address.
 */
#include "builder/ram_allocation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/encode/code_generators.h"
#include "asm/flow/flow_compiler.h"
#include "asm/base/messages.h"
#include "asm/decl/procedures.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "chip/chip_record.h"

namespace {

// A line of the Build pane and the message file at the symbol's source position; an error makes the build's output
// invalid.
void LineAt(const SymbolRecord* symbol, const std::string& text, int severity)
{
    const ReportPosition at = AsmUnpackPosition(symbol->position);
    AsmWriteErrFileLine(at.line, at.file, text, severity);
    AsmOutputLine(at.Empty() ? nullptr : AsmSourcePath(at.file).c_str(), at.line, text, severity);
    if (severity == kSeverityError)
        g_Report.asmOutputValid = 0;
}

std::string WithName(const char* format, const char* name)
{
    // Text beyond 511 characters is cut by snprintf, so a very long symbol name shortens the
    // message instead of overrunning the buffer.
    char text[512];
    std::snprintf(text, sizeof text, format, name);
    return text;
}

uint32_t* TableEntries()
{
    return reinterpret_cast<uint32_t*>(AsmPoolPtr(g_Procs.table));
}

// Takes a 0-based index, while caller records hold 1-based numbers; hence the "caller - 1u" at the
// calls. Gives null without a table or past its end.
SymbolRecord* ProcAt(uint32_t index)
{
    if (g_Procs.table == 0 || index >= g_Procs.count)
        return nullptr;
    uint32_t offset;
    std::memcpy(&offset, AsmPoolPtr(g_Procs.table) + index * 4, sizeof offset);
    return AsmSymbolAt(offset);
}

bool IsExtern(const SymbolRecord& proc)
{
    return (proc.flags & kProcFlagDeclared) != 0;
}

// Lasts for one allocation: LinkAllocateProcVariables clears it at its start.
bool s_beyondRamReported = false;

// Defines a variable at its address: the references that waited on it are patched. A variable that would not lie
// in the chip's RAM is an error (reported once per build) and stays undefined, so that no word gets an address
// outside RAM; so is one that crosses from user RAM into the system registers (54).
void DefineAt(SymbolRecord* symbol, int32_t address, uint32_t size)
{
    // The last byte the variable occupies; a size of 0 is checked as one byte. The 64-bit sum
    // cannot overflow, so a huge array still fails the range test below.
    const int64_t last = static_cast<int64_t>(address) + (size ? size : 1) - 1;
    if (address < 0 || last > 0xFFFF || !AsmDataLocationValid(static_cast<uint32_t>(last))) {
        if (!s_beyondRamReported) {
            s_beyondRamReported = true;
            char text[200];
            std::snprintf(text, sizeof text, "The variable %s needs RAM up to 0x%04X, beyond the chip's RAM",
                          symbol->GetName(), static_cast<unsigned>(last & 0xFFFFF));
            LineAt(symbol, text, kSeverityError);
        }
        // Set outside the report-once test, so variables refused after the first one invalidate
        // the output too, though they print nothing.
        g_Report.asmOutputValid = 0;
        return;
    }
    // User RAM ends at 0x7F where the system registers begin: a block may not run from one into the other, as DS
    // in the data segment may not.
    if (address < 0x100 && last > 0x7F) {
        AsmErrorAt(msg::Over_RAM_Bank, AsmUnpackPosition(symbol->position));
        return;
    }
    // The flags are saved before the symbol is defined and put back afterwards, without the chain
    // bit: the value is now an address and no longer the head of a reference chain. The referenced
    // bit therefore reads the same after placement as before.
    const uint8_t keep = symbol->flags & static_cast<uint8_t>(~kSymFlagValueInChain);
    AsmDefineSymbolWord(symbol, symbol->kind, address);
    symbol->flags = keep;
}

// The caller records of a procedure, newest first. The walk never takes more steps than there can be callers.
template <class Fn>
void ForEachCaller(ProcBlock* block, Fn&& fn)
{
    // The budget ends the walk even if the chain were to run in a circle.
    uint32_t budget = kMaxCallerRecords;
    for (uint32_t at = block->callers; at != 0 && budget-- > 0;) {
        ProcCaller* record = reinterpret_cast<ProcCaller*>(AsmPoolPtr(at));
        if (record == nullptr)
            return;
        // The link is read before the callback runs, so the callback may change the record it is
        // given.
        const uint32_t next = record->next;
        fn(*record);
        at = next;
    }
}

// The parameter records of a procedure with their symbols.
template <class Fn>
void ForEachParam(ProcBlock* block, Fn&& fn)
{
    ProcParam* param = block->paramCount ? AsmProcFirstParam(block) : nullptr;
    for (uint32_t i = 0; i < block->paramCount && param != nullptr; ++i) {
        fn(*param);
        // A distance of 0 marks the last record, so the walk can end before paramCount is reached.
        if (param->distance == 0)
            return;
        param = AsmProcNextParam(param);
    }
}

uint32_t ParamSize(const ProcParam& param)
{
    return AsmGetTypeCountSize(param.typeCode, param.arrayCount);
}

// A parameter's symbol, and the symbol of its declaration that a call before the definition stored into (linked
// through the definition's link field): both get the address.
void DefineParam(SymbolRecord* symbol, int32_t address, uint32_t size)
{
    // The link is fetched before DefineAt works on the symbol, so finding the declaration does not
    // depend on what defining changes.
    SymbolRecord* declared = (symbol->flags & kSymFlagReferenced) ? AsmSymbolAt(symbol->link) : nullptr;
    DefineAt(symbol, address, size);
    if (declared != nullptr && declared != symbol && declared->kind == kSymProcParam)
        DefineAt(declared, address, size);
}

bool ParamUsed(SymbolRecord* symbol)
{
    if (LinkSymbolUsed(*symbol))
        return true;
    SymbolRecord* declared = (symbol->flags & kSymFlagReferenced) ? AsmSymbolAt(symbol->link) : nullptr;
    return declared != nullptr && declared != symbol && LinkSymbolUsed(*declared);
}

}  // namespace

// ---- the table -------------------------------------------------------------------------------------------------

void LinkBuildProcTable(const uint16_t* marks, uint32_t markCount)
{
    const uint32_t count = g_Procs.count;
    if (count == 0) {
        g_Procs.table = 0;
        return;
    }
    uint8_t* at = AsmPoolAlloc(static_cast<size_t>(count) * 4);
    if (at == nullptr)
        return;
    // Entries start as 0, so a number that no procedure carries leaves a 0 offset rather than
    // stale pool bytes.
    std::memset(at, 0, static_cast<size_t>(count) * 4);
    g_Procs.table = AsmPoolOffset(at);
    uint32_t* entries = TableEntries();
    AsmForEachProc([&](SymbolRecord& proc, ProcBlock& block) {
        // The number is still the procedure's own here. LinkAllocateProcVariables overwrites it
        // with a state, so the table has to be filled before that point.
        const uint32_t number = block.number;
        if (number >= 1 && number <= count) {
            const uint32_t offset = AsmSymbolOffset(&proc);
            std::memcpy(&entries[number - 1], &offset, sizeof offset);
        }
        if (!LinkSymbolUsed(proc) && proc.kind <= kSymLibProc && !(proc.kind == kSymProc && !IsExtern(proc)))
            LinkReportUnusedProc(&proc);
        // Only the word at the entry address counts. A start address that is negative or beyond
        // the mark array leaves the procedure unflagged, and it is then placed with the ordinary
        // procedures.
        if (marks != nullptr && !IsExtern(proc) && block.startAddress >= 0 &&
            static_cast<uint32_t>(block.startAddress) < markCount && (marks[block.startAddress] & kProcReachInterrupt))
            proc.flags |= kProcFlagInterrupt;
    });
}

void LinkReportUnusedProc(SymbolRecord* proc)
{
    if (IsExtern(*proc)) {
        LineAt(proc, WithName("%s not be used, and be bypass", proc->GetName()), kSeverityMessage);
        proc->kind = kSymUnusedExternProc;
    } else {
        LineAt(proc, WithName("%s not be used", proc->GetName()), kSeverityMessage);
        proc->kind = kSymUnusedProc;
    }
}

bool LinkSymbolUsed(const SymbolRecord& symbol)
{
    return (symbol.flags & kSymFlagReferenced) != 0;
}

void LinkBypassSymbol(SymbolRecord* symbol)
{
    LineAt(symbol, WithName("%s not be used, and be bypass", symbol->GetName()), kSeverityMessage);
    // The new kind also takes the symbol out of later kind tests: a bypassed parameter no longer
    // passes the kSymProcParam check in LinkAllocateProc.
    symbol->kind = static_cast<uint8_t>(symbol->kind + 5);
}

void LinkMarkProcEntries(uint16_t* marks, uint32_t markCount)
{
    if (marks == nullptr)
        return;
    AsmForEachProc([&](SymbolRecord& proc, ProcBlock& block) {
        // The number replaces the whole word, including a kProcReachInterrupt bit already there,
        // so reach marks have to be set after this step to be seen by LinkBuildProcTable.
        if (!IsExtern(proc) && block.startAddress >= 0 && static_cast<uint32_t>(block.startAddress) < markCount)
            marks[block.startAddress] = block.number;
    });
}

void LinkAddProcCall(uint32_t callerNumber, uint32_t calleeNumber)
{
    ProcBlock* callee = AsmProcBlockOf(AsmProcByNumber(calleeNumber));
    ProcBlock* caller = AsmProcBlockOf(AsmProcByNumber(callerNumber));
    if (callee == nullptr || caller == nullptr)
        return;
    bool known = false;
    // One record for each pair of caller and callee keeps the count in step with LinkAllocateProc,
    // which takes off 1 per record. If A calls B three times, B gets one record and A's count
    // rises by 1, so placing B once frees A.
    ForEachCaller(callee, [&](ProcCaller& record) { known = known || record.caller == callerNumber; });
    if (known)
        return;
    uint8_t* at = AsmPoolAlloc(sizeof(ProcCaller));
    if (at == nullptr)
        return;
    ProcCaller* record = reinterpret_cast<ProcCaller*>(at);
    record->caller = static_cast<uint16_t>(callerNumber);
    record->frameSize = 0;
    record->next = callee->callers;
    callee->callers = AsmPoolOffset(at);
    ++caller->calleeCount;
}

// ---- the allocation -------------------------------------------------------------------------------------------

void LinkAllocateProc(SymbolRecord* first)
{
    // The callers that become ready are allocated in turn; a work list keeps deep call chains off the C++ stack.
    std::vector<SymbolRecord*> work{first};
    while (!work.empty()) {
        SymbolRecord* proc = work.back();
        work.pop_back();
        ProcBlock* block = AsmProcBlockOf(proc);
        // Skips extern procedures and those already placed. The second round of
        // LinkAllocateProcVariables relies on this, as it offers every procedure with a count of 0
        // again.
        if (block == nullptr || block->number != kAllocPending)
            continue;
        block->number = kAllocPlaced;
        // By now the field holds an address: the area start plus the procedure's own frame, raised
        // by its callees. Locals lie at base minus their frame offset and parameters from base
        // upward. With an area start of 0x20 and a frame of 4, base is 0x24; a local at offset 4
        // gets 0x20 and the first parameter 0x24.
        const int32_t base = block->frameSize;
        // No more symbols than this fit in the pool, so the count ends the walk of a list that
        // does not end by itself.
        uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
        for (SymbolRecord* local = AsmSymbolAt(block->localVars); local && steps;
             local = local->NextInList(), --steps) {
            if (LinkSymbolUsed(*local)) {
                const auto* header = reinterpret_cast<const LocalVarHeader*>(local->GetLocalVarHeader());
                DefineAt(local, base - static_cast<int32_t>(header->frameOffset), AsmLocalVarSize(*header));
            } else {
                LinkBypassSymbol(local);
            }
        }
        int32_t p = base;
        ForEachParam(block, [&](ProcParam& param) {
            SymbolRecord* symbol = AsmSymbolAt(param.symbol);
            if (symbol == nullptr || symbol->kind != kSymProcParam)
                return;
            if (ParamUsed(symbol)) {
                DefineParam(symbol, p, ParamSize(param));
                p += static_cast<int32_t>(ParamSize(param));
            } else {
                // The references are turned into NOPs before the kind changes. p stays where it
                // is, so the next used parameter takes this place.
                AsmNopOutReferences(symbol);
                LinkBypassSymbol(symbol);
            }
        });
        if (p > g_Procs.ramHighWater)
            g_Procs.ramHighWater = p;
        ForEachCaller(block, [&](ProcCaller& record) {
            // Caller 0 stands for no procedure, so there is no block to raise or count down.
            if (record.caller == 0)
                return;
            ProcBlock* caller = AsmProcBlockOf(ProcAt(record.caller - 1u));
            if (caller == nullptr)
                return;
            // The caller's base must clear this procedure's end plus the frame noted in the call
            // record. With p at 0x26 and a noted frame of 3, needed is 0x29, and a caller local at
            // offset 3 gets 0x26, the first byte above the callee. The largest need among all
            // callees wins.
            const int32_t needed = p + record.frameSize;
            if (needed > caller->frameSize)
                caller->frameSize = static_cast<uint16_t>(needed > 0xFFFF ? 0xFFFF : needed);
            // A caller is queued only when its last callee is placed, because until then its base
            // can still rise. Procedures in a call loop never reach 0 and stay unplaced.
            if (caller->calleeCount > 0 && --caller->calleeCount == 0)
                work.push_back(ProcAt(record.caller - 1u));
        });
    }
}

bool LinkFindCallLoop(SymbolRecord** out, uint32_t index, int* count)
{
    // The depth-first search over caller lists, with an explicit stack: each frame is a procedure and the caller
    // record it is at.
    struct Frame {
        uint32_t index;
        uint32_t nextCaller;  // the caller record to visit next
    };
    auto blockAt = [](uint32_t i) { return AsmProcBlockOf(ProcAt(i)); };
    ProcBlock* root = blockAt(index);
    if (root == nullptr)
        return false;
    // kLoopDone has the same value as kAllocExtern, so an extern procedure is passed over here as
    // well.
    if (root->number == kLoopDone)
        return false;
    if (root->number != kAllocPending) {
        root->number = kLoopStart;
        return true;
    }
    std::vector<Frame> stack;
    root->number = kLoopInProgress;
    stack.push_back({index, root->callers});
    bool found = false;  // the result the frame on top receives from the callee it returned from
    bool returning = false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        ProcBlock* block = blockAt(frame.index);
        if (returning) {
            returning = false;
            if (found) {
                // Names are gathered while the stack unwinds, so the deepest frame comes first. If
                // A calls B and B calls A, a search from A stores B, then A, and stops because A
                // carries kLoopStart. The limit of 4 matches the size of the caller's array.
                out[*count] = ProcAt(frame.index);
                ++*count;
                const bool more = block->number != kLoopStart && *count < 4;
                stack.pop_back();
                found = more;
                returning = true;
                if (!more)
                    return false;  // the loop is complete: every frame below returns false without adding
                continue;
            }
            if (*count != 0) {
                stack.pop_back();
                found = false;
                returning = true;
                continue;
            }
        }
        // The next caller of this procedure.
        bool descended = false;
        while (frame.nextCaller != 0) {
            ProcCaller* record = reinterpret_cast<ProcCaller*>(AsmPoolPtr(frame.nextCaller));
            if (record == nullptr) {
                frame.nextCaller = 0;
                break;
            }
            // The position is advanced before anything is pushed: push_back may move the stack's
            // storage, after which the frame reference must not be used.
            frame.nextCaller = record->next;
            if (record->caller == 0)
                continue;
            const uint32_t callerIndex = record->caller - 1u;
            ProcBlock* caller = blockAt(callerIndex);
            if (caller == nullptr)
                continue;
            if (caller->number == kLoopDone)
                continue;  // the callee returned false: go on with the next entry (count is still 0)
            // A caller that is neither done nor pending is still on the stack, so the walk has
            // come back to it and the loop is closed. Marking it tells the unwinding where to
            // stop.
            if (caller->number != kAllocPending) {
                caller->number = kLoopStart;
                found = true;
                returning = true;
                descended = true;  // as if the callee returned true
                break;
            }
            caller->number = kLoopInProgress;
            stack.push_back({callerIndex, caller->callers});
            descended = true;
            break;
        }
        if (descended)
            continue;
        // All callers were followed without meeting a loop, so later searches need not go through
        // this procedure again while the state stands.
        block->number = kLoopDone;
        stack.pop_back();
        found = false;
        returning = true;
    }
    return found;
}

void LinkAllocateProcVariables(int32_t dataStart)
{
    s_beyondRamReported = false;
    if (g_Procs.table == 0)
        LinkBuildProcTable();
    // Globals, from the data start up.
    int32_t p = dataStart;
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    for (SymbolRecord* s = AsmSymbolAt(g_TypedDataList); s && steps; s = s->NextInList(), --steps) {
        // kSymHiddenTypedData: a library module's own typed global, once linked.
        if (s->kind != kSymTypedVariable && s->kind != kSymTypedLibVariable && s->kind != kSymHiddenTypedData)
            continue;
        if (LinkSymbolUsed(*s)) {
            // The low 16 bits are the type code and the high 16 the array count: 0x00040001 is
            // type code 1 with count 4.
            const uint32_t link = s->GetTypeLink();
            const uint32_t size =
                AsmGetTypeCountSize(static_cast<uint16_t>(link & 0xFFFF), static_cast<uint16_t>(link >> 16));
            DefineAt(s, p, size);
            // p moves on even when DefineAt refused the variable, so the following globals keep
            // their own places.
            p += static_cast<int32_t>(size);
        } else {
            LinkBypassSymbol(s);
        }
    }
    const int32_t globalsEnd = p;
    const int32_t mainLocalsEnd = globalsEnd + static_cast<int32_t>(g_Flow.largestFrame);

    for (uint32_t i = 0; i < g_Procs.count; ++i) {
        SymbolRecord* proc = ProcAt(i);
        ProcBlock* block = AsmProcBlockOf(proc);
        if (block == nullptr)
            continue;
        if (IsExtern(*proc)) {
            block->number = kAllocExtern;
            if (LinkSymbolUsed(*proc)) {
                g_Report.reportPos = AsmUnpackPosition(proc->position);
                AsmReportf(kReportError | kReportInvalid, msg::Unresolved, proc->GetName());
            }
        } else {
            block->number = kAllocPending;
        }
        // Interrupt procedures keep their plain frame size for now, since the start of their area
        // is known only after the others are placed.
        if (!(proc->flags & kProcFlagInterrupt)) {
            const int32_t base = block->frameSize + globalsEnd;
            // The field has 16 bits: without the cap a base of 0x10005 would wrap to 0x0005 and
            // land on other variables.
            block->frameSize = static_cast<uint16_t>(base > 0xFFFF ? 0xFFFF : base);
        }
    }
    // An error so far, such as a global beyond RAM, ends the pass before any procedure variable
    // gets an address.
    if (!g_Report.asmOutputValid)
        return;

    g_Procs.ramHighWater = globalsEnd;
    for (uint32_t i = 0; i < g_Procs.count; ++i) {
        SymbolRecord* proc = ProcAt(i);
        ProcBlock* block = AsmProcBlockOf(proc);
        if (block != nullptr && !(proc->flags & kProcFlagInterrupt) && block->calleeCount == 0)
            LinkAllocateProc(proc);
    }
    // An interrupt can strike while block locals or ordinary procedures are active, so its area
    // starts above the higher of the two ends. With globals ending at 0x30, a largest frame of 6
    // and a high water of 0x34, it starts at 0x36.
    const int32_t interruptStart = mainLocalsEnd > g_Procs.ramHighWater ? mainLocalsEnd : g_Procs.ramHighWater;
    for (uint32_t i = 0; i < g_Procs.count; ++i) {
        ProcBlock* block = AsmProcBlockOf(ProcAt(i));
        if (block != nullptr && block->number == kAllocPending) {
            const int32_t base = block->frameSize + interruptStart;
            block->frameSize = static_cast<uint16_t>(base > 0xFFFF ? 0xFFFF : base);
        }
    }
    // Restarting the mark here lets the report below tell whether the interrupt procedures took
    // any RAM.
    g_Procs.ramHighWater = interruptStart;
    for (uint32_t i = 0; i < g_Procs.count; ++i) {
        SymbolRecord* proc = ProcAt(i);
        ProcBlock* block = AsmProcBlockOf(proc);
        if (block != nullptr && block->calleeCount == 0)
            LinkAllocateProc(proc);
    }

    // The ends are exclusive, hence the minus 1; an empty area prints no line.
    if (globalsEnd != dataStart)
        AsmOutputPrintf("Use global variable from 0x%04X to 0x%04X ..", dataStart, globalsEnd - 1);
    if (interruptStart != globalsEnd)
        AsmOutputPrintf("Use local variable from 0x%04X to 0x%04X ..", globalsEnd, interruptStart - 1);
    if (g_Procs.ramHighWater != interruptStart)
        AsmOutputPrintf("Use interrupt variable from 0x%04X to 0x%04X ..", interruptStart, g_Procs.ramHighWater - 1);

    // Procedures never placed are in or behind a call loop.
    for (uint32_t i = 0; i < g_Procs.count; ++i) {
        ProcBlock* block = AsmProcBlockOf(ProcAt(i));
        if (block == nullptr || block->calleeCount == 0)
            continue;
        SymbolRecord* found[4] = {};
        int count = 0;
        // The count, not the return value, tells of a loop, because a completed loop returns
        // false. A procedure that only calls into a loop yields 0, as the search climbs to
        // callers, and the next index is tried.
        LinkFindCallLoop(found, i, &count);
        if (count > 0) {
            std::string text;
            if (count == 1)
                text = std::string("Find loop call : ") + found[0]->GetName();
            else if (count == 2)
                text = std::string("Find loop call : ") + found[1]->GetName() + " -> " + found[0]->GetName();
            else
                text = std::string("Find loop call : ") + found[2]->GetName() + " -> " + found[1]->GetName() +
                       " -> " + found[0]->GetName();
            LineAt(found[0], text, kSeverityError);
            break;
        }
        block->number = kAllocPending;
    }
}

