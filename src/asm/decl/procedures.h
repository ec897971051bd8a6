// Procedures with parameters: PROC ... ENDP, typed prototypes and EXTERN PROC, and the call statement that loads
// every argument through the accumulator into the parameter's RAM cell, calls the routine and copies reference
// parameters back.
//
// A procedure is a symbol of kind 47 (48 in a library module) whose ProcBlock follows its name in the string pool
// (the symbol's link field holds the name length with its NUL and the NUL bytes up to the pool's 4-byte alignment).
// The parameter records follow the block. Every
// link between these records is a 32-bit string-pool offset (0 = none), never a pointer. The records are packed:
// the block starts right after the name, at any byte.
//
// What the RAM allocation after the assembly reads: the procedure list, the caller lists with their frame sizes,
// the local-variable lists and the parameter records (builder/ram_allocation.h).
#pragma once

#include <cstdint>

#include "asm/base/proc_records.h"
#include "asm/base/symbols.h"
#include "chip/program_image.h"

struct SymbolRecord;

// ---- parameters ----------------------------------------------------------------------------------------------
inline bool AsmParamHasDefault(const ProcParam& param)
{
    return param.mode == kParamRamDefault || param.mode == kParamImmediateDefault ||
           param.mode == kParamRefRamDefault;
}
// The default record of a parameter (null when it has none).
ParamDefault* AsmParamDefault(const ProcParam& param);
// Carves a default record from the string pool: the current statement's position and the value. Null when the
// pool is full.
uint8_t* AsmAppendParamDefault(uint16_t value);
// Defines the name as a parameter symbol of procedure `number`: kind 87, the value pending in its reference chain,
// the procedure's number as its scope, the definition position stamped. Null when the name cannot be defined.
SymbolRecord* AsmDefineParamSymbol(const char* name, uint16_t number);
// Compares parameter n (1-based) as a second declaration gives it with the record of the first: another type or
// passing kind is 206, another default 207 (both at the first declaration's position, the assembly goes on); a
// default given now where the first had none is taken over.
void AsmCompareProcParam(SymbolRecord* proc, ProcParam* record, uint32_t n, uint16_t type, bool reference,
                         bool hasDefault, uint8_t mode, uint16_t value);

// ---- statements ----------------------------------------------------------------------------------------------
// What PROC and INCLUDEBIN require: a chip (76), a code segment, no open procedure (200, which stops the assembly);
// then any structured block is closed.
void AsmEnterCodeContext();
// PROC with the statement's label as the name.
void AsmDirProc(SymbolRecord* label);
// ENDP alone.
void AsmDirEndp();
// A statement that begins with a procedure's name: name ENDP, name PROC ..., or a call. With null (the end of the
// source), an open procedure is closed and reported (201).
void AsmEmitProcCall(SymbolRecord* proc);
// The modes of AsmMakeProcBlock.
enum : int {
    kProcMakeDeclared = 0,
    kProcMakeDefined = 1,
    kProcCompare = 2,
    kProcCompareAndOpen = 3,
};
ProcBlock* AsmMakeProcBlock(SymbolRecord* proc, int mode);
// The call: "(" arguments ")" after the procedure's name (the current token is the one after the name).
void AsmEmitProcCallStatement(SymbolRecord* proc);
// A typed prototype: the return type code and the name (new, or a procedure declared or defined before, which is
// compared); "(" is the current token. Reads the parameter list and the token after ")".
void AsmDeclareProcPrototype(uint16_t returnType, const char* name);
// The default after '=' of a parameter (the current token): a register or RAM symbol gives mode 1 (5 for a
// reference), an immediate (#value or an immediate symbol, at most 0xFF) mode 2. False after a message.
bool AsmReadParamDefault(bool reference, uint8_t* mode, uint16_t* value);
// EXTERN PROC name(...) [, name(...)]; the current token is PROC.
void AsmDeclareExternProc();
// Records a call of `callee` from the current procedure (or from code outside any procedure).
void AsmNoteProcCall(SymbolRecord* callee);
// "name:" inside an open procedure: a label local to it (kind 42), in its label list.
void AsmDefineProcLocalLabel(SymbolRecord* symbol);
// A typed variable declared inside the open procedure: a LocalVarHeader, then the symbol (kind 88), linked into
// the procedure's local variables, its offset from the block-local frame.
void AsmDeclareProcLocal(const char* name, uint16_t typeCode, uint16_t count);

// Installs PROC and ENDP into their directive slots and the statement routine's hooks.
void AsmInstallProcedures();
