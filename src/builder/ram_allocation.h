// RAM allocation by call tree, at the end of a program build: the used typed global variables from the data start
// upward, then the block-local area of the code outside procedures, then the parameters and local variables of the
// procedures, placed so that procedures that can never be active at the same time share RAM (a caller's base lies
// above the end of every procedure it calls). Procedures reached from the interrupt routine get an area of their
// own above everything else. Every symbol that gets an address is defined with it, which patches the references
// that waited on it. Unused variables and procedures are reported and get no RAM; a call loop is an error.
//
// The procedure records are the assembler's (asm/base/proc_records.h). During the allocation the ProcBlock's frame size
// is the RAM base, its number the state and its callee count the number of callees not placed yet.
#pragma once

#include <cstdint>

struct SymbolRecord;
struct ProcBlock;

// The reach mark of the call-depth analysis: an entry address reached from the interrupt routine.
constexpr uint16_t kProcReachInterrupt = 0x8000;

// States of a procedure during the allocation (in its number field).
enum : uint16_t {
    kAllocPending = 0,
    kAllocExtern = 3,
    kAllocPlaced = 4,
    // during the loop search
    kLoopInProgress = 1,
    kLoopStart = 2,
    kLoopDone = 3,
};

// Used: named by the source (flag bit 0). The stores of a procedure call into its parameters do not count, so
// that a parameter its procedure never reads gets no RAM and those stores become NOPs. The allocation and the
// module writer both take a symbol's use from here.
bool LinkSymbolUsed(const SymbolRecord& symbol);

// Reserves g_ProcTable (g_Procs.count symbol offsets, entry n - 1 = procedure n) and fills it from the procedure
// list. Each unused procedure is reported (LinkReportUnusedProc) unless it is a procedure defined here of kind 47.
// With marks (one u16 per code address, `markCount` entries): a procedure defined here whose entry carries the
// interrupt reach mark gets kProcFlagInterrupt. The table is built again when called again.
void LinkBuildProcTable(const uint16_t* marks = nullptr, uint32_t markCount = 0);
// "%s not be used, and be bypass" for an extern procedure (the symbol becomes kind 49), "%s not be used" for one
// defined here (kind 50), at the procedure's position.
void LinkReportUnusedProc(SymbolRecord* proc);
// "%s not be used, and be bypass" at the symbol's position; its kind grows by 5 (out of use for the rest of the
// build).
void LinkBypassSymbol(SymbolRecord* symbol);
// Writes each defined procedure's number at its entry address in the mark array (entries below markCount only).
void LinkMarkProcEntries(uint16_t* marks, uint32_t markCount);
// A call edge found by the call-depth analysis: when the callee has no caller record of that caller, one is added
// (call offset 0) and the caller's callee count rises by 1. Numbers outside 1..g_Procs.count are ignored.
void LinkAddProcCall(uint32_t callerNumber, uint32_t calleeNumber);
// The allocation, from the data start. Run after the call-depth analysis while the build is valid.
void LinkAllocateProcVariables(int32_t dataStart);
// Allocates one procedure and, through its callers, every procedure that becomes ready.
void LinkAllocateProc(SymbolRecord* proc);
// Depth-first search over caller lists from procedure index `index` (0-based) for a cycle; collects up to four of
// its procedures in out[] (*count of them). True when the walk stands inside a loop.
bool LinkFindCallLoop(SymbolRecord** out, uint32_t index, int* count);
