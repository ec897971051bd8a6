// The records of procedures in the string pool: the block behind a procedure symbol's name, its parameter records
// and caller records, the procedure state of an assembly, and the walks over them that expressions, declarations,
// the call statement and the RAM allocation share.
#pragma once

#include <cstdint>

#include "asm/base/symbols.h"
#include "chip/program_image.h"

struct SymbolRecord;

// Flags of procedure symbols (their kinds are in SymbolKind).
enum : uint8_t {
    kProcFlagCalled = 1,        // called at least once (the symbol's used flag)
    kProcFlagDeclared = 2,      // declared by a prototype or EXTERN PROC, not defined yet
    kProcFlagAddressPending = 4,  // a library procedure: its address is fixed at link time
    kProcFlagInterrupt = 0x10,  // reached from the interrupt routine
};

// Passing modes of a parameter.
enum : uint8_t {
    kParamByValue = 0,
    kParamRamDefault = 1,
    kParamImmediateDefault = 2,
    kParamByReference = 4,
    kParamRefRamDefault = 5,
    // A `*` parameter of a prototype: refused with a message, never recorded (its loads would be dropped).
};

#pragma pack(push, 1)
struct ProcBlock {
    int32_t endAddress;      // the address of the last word; -1 until ENDP
    int32_t startAddress;    // -1 for a procedure that is only declared
    uint32_t nextProc;       // the previously declared procedure's symbol
    uint32_t localVars;      // the newest local variable's symbol (list through the symbols' link fields)
    uint32_t localLabels;    // the newest local label's symbol (list through the symbols' link fields)
    uint32_t callers;        // the newest caller record
    uint16_t frameSize;      // the largest block-local frame; the RAM allocation turns it into the RAM base
    uint16_t number;         // 1 for the first procedure of the build; the RAM allocation's state afterwards
    uint16_t calleeCount;    // distinct procedures this one calls
    uint16_t returnType;     // from a typed prototype; 0 from PROC
    uint16_t paramCount;
    uint16_t unused;
};
static_assert(sizeof(ProcBlock) == 36);

struct ProcParam {
    uint16_t typeCode;    // 3 (BYTE) for every parameter of a PROC statement
    uint16_t arrayCount;  // 0
    uint8_t mode;         // kParam...
    uint8_t distance;     // bytes to the next parameter record
    uint16_t unused;
    uint32_t defaultRecord;  // ParamDefault, or 0
    uint32_t symbol;         // the parameter's symbol (0 in a prototype until a call needs one)
};
static_assert(sizeof(ProcParam) == 16);

struct ParamDefault {
    uint32_t line;
    uint16_t file;
    uint16_t value;  // a RAM address (modes 1 and 5) or the immediate (mode 2)
};
static_assert(sizeof(ParamDefault) == 8);

struct ProcCaller {
    uint16_t caller;     // the caller's procedure number; 0 = code outside any procedure
    uint16_t frameSize;  // the caller's block-local frame size at the call
    uint32_t next;       // the next caller record
};
static_assert(sizeof(ProcCaller) == 8);
#pragma pack(pop)

// A caller list holds a record for every call made outside any procedure: walks over it are bounded by the
// number of records the pool can hold, not by the number of procedures.
constexpr uint32_t kMaxCallerRecords = static_cast<uint32_t>(kStringPoolSize / sizeof(ProcCaller));

// A prototype's parameter record and one of a PROC definition (the record, its symbol) step this far.
constexpr uint8_t kParamRecordSize = 16;
constexpr uint8_t kParamDefaultSize = 8;

// The procedure state of an assembly.
struct ProcState {
    uint32_t list = 0;          // the newest procedure's symbol
    uint32_t count = 0;         // procedures made in this build (the last number given)
    uint32_t current = 0;       // the open procedure's symbol; 0 = none
    uint32_t currentNumber = 0; // its number
    uint32_t table = 0;         // g_ProcTable: count u32 symbol offsets (entry n - 1 = procedure n); 0 = not built
    int32_t ramHighWater = 0;   // the highest RAM address + 1 given out so far
    uint32_t declaredAt = 0;    // the position of the declaration being compared (the see-declaration position)
};
extern ProcState g_Procs;

// ---- access --------------------------------------------------------------------------------------------------
bool AsmIsProcKind(int kind);
// The block behind a procedure symbol's name (null for another kind).
ProcBlock* AsmProcBlockOf(SymbolRecord* proc);
// The first parameter record, and the one after a record.
ProcParam* AsmProcFirstParam(ProcBlock* block);
inline ProcParam* AsmProcNextParam(ProcParam* param)
{
    return reinterpret_cast<ProcParam*>(reinterpret_cast<uint8_t*>(param) + param->distance);
}
// The procedure symbol of a number (1-based), through the table when it is built, else the list; null when none.
SymbolRecord* AsmProcByNumber(uint32_t number);
// The procedure whose start address it is and that has a definition position; else the first code label (kind 64)
// at that address with a definition position; else null.
SymbolRecord* AsmProcAtAddress(int32_t address);
// The parameter record whose symbol this is (a kind-87 symbol, scoped by its procedure's number); null when none.
ProcParam* AsmParamRecordOf(SymbolRecord* param);
// The procedure that is open (null when none).
SymbolRecord* AsmCurrentProc();
// Calls fn(SymbolRecord&, ProcBlock&) for every procedure, newest first (defined at the end of this header).
template <class Fn>
void AsmForEachProc(Fn&& fn);

// The newest procedure, and the one declared before a procedure (null at the end of the list).
SymbolRecord* AsmProcListHead();
SymbolRecord* AsmProcNextInList(SymbolRecord* proc);

template <class Fn>
void AsmForEachProc(Fn&& fn)
{
    uint32_t budget = g_Procs.count + 1;
    for (SymbolRecord* s = AsmProcListHead(); s && budget-- > 0; s = AsmProcNextInList(s))
        fn(*s, *AsmProcBlockOf(s));
}
