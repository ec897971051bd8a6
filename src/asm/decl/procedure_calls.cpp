// The call statement of a procedure: name ( arguments ). Every argument goes through the accumulator into its
// parameter's RAM cell, the routine is called, reference parameters are copied back, and the call is recorded in
// the callee's caller list for the RAM allocation.
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/encode/code_generators.h"
#include "asm/flow/flow_compiler.h"
#include "asm/base/messages.h"
#include "asm/decl/procedures.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"

namespace {

uint16_t DefaultValue(const ProcParam& param)
{
    const ParamDefault* d = AsmParamDefault(param);
    return d ? d->value : 0;
}

// The symbol a call stores the argument into. A procedure known only by its declaration has none yet: a symbol
// is made for the declaration's record (kind 87, the procedure's number as its scope, a name no source can
// write), which its definition later links to, so that both get the parameter's address.
SymbolRecord* ParamSymbol(ProcBlock* block, ProcParam* param, uint32_t index)
{
    if (SymbolRecord* s = AsmSymbolAt(param->symbol))
        return s;
    const std::string name = "?" + std::to_string(block->number) + "." + std::to_string(index + 1);
    SymbolRecord* s = AsmDefineParamSymbol(name.c_str(), block->number);
    if (s == nullptr)
        return nullptr;
    param->symbol = AsmSymbolOffset(s);
    return s;
}

// The argument is absent when the next token is ',' or ')'.
bool ArgumentAbsent()
{
    return AsmTokenIsChar(',') || AsmTokenIsChar(')');
}

}  // namespace

void AsmNoteProcCall(SymbolRecord* callee)
{
    ProcBlock* block = AsmProcBlockOf(callee);
    if (block == nullptr)
        return;
    const uint32_t caller = g_Procs.currentNumber;
    const uint16_t frame = static_cast<uint16_t>(g_Flow.frameSize > 0xFFFF ? 0xFFFF : g_Flow.frameSize);
    if (caller != 0) {
        uint32_t budget = kMaxCallerRecords;
        for (uint32_t at = block->callers; at != 0 && budget-- > 0;) {
            ProcCaller* record = reinterpret_cast<ProcCaller*>(AsmPoolPtr(at));
            if (record == nullptr)
                break;
            if (record->caller == caller) {
                if (frame > record->frameSize)
                    record->frameSize = frame;
                return;
            }
            at = record->next;
        }
    }
    uint8_t* at = AsmPoolAlloc(sizeof(ProcCaller));
    if (at == nullptr)
        return;
    ProcCaller* record = reinterpret_cast<ProcCaller*>(at);
    record->caller = static_cast<uint16_t>(caller);
    record->frameSize = frame;
    record->next = block->callers;
    block->callers = AsmPoolOffset(at);
    if (caller != 0) {
        if (ProcBlock* callerBlock = AsmProcBlockOf(AsmCurrentProc()))
            ++callerBlock->calleeCount;
    }
}

void AsmEmitProcCallStatement(SymbolRecord* proc)
{
    ProcBlock* block = AsmProcBlockOf(proc);
    if (block == nullptr)
        return;
    if (!AsmRequireSegment(kSegCode))
        return;
    if (!AsmTokenIsChar('(')) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    proc->flags |= kProcFlagCalled;
    std::vector<CallCopyBack> copies;
    ProcParam* param = block->paramCount ? AsmProcFirstParam(block) : nullptr;
    bool closed = false;
    AsmNextToken();
    for (uint32_t i = 0; i < block->paramCount; ++i) {
        const bool present = !closed && !ArgumentAbsent();
        const bool reference = (param->mode & kParamByReference) != 0;
        if (!present && !AsmParamHasDefault(*param)) {
            AsmErrorAbort(msg::Param_Match);
            return;
        }
        SymbolRecord* target = ParamSymbol(block, param, i);
        if (target == nullptr)
            return;
        ArgumentSource source;
        if (present) {
            source.ramOnly = reference;
        } else {
            source.form = param->mode == kParamImmediateDefault ? ArgumentForm::DefaultImmediate
                                                                 : ArgumentForm::DefaultRam;
            source.value = DefaultValue(*param);
        }
        CallCopyBack copy;
        AsmEmitArgumentMove(source, target, reference ? &copy : nullptr);
        if (reference)
            copies.push_back(copy);
        // After the argument: ',' leads to the next one, ')' ends the list (the rest take their defaults).
        if (!closed) {
            if (AsmTokenIsChar(')')) {
                closed = true;
            } else if (AsmTokenIsChar(',')) {
                if (i + 1 < block->paramCount)
                    AsmNextToken();
            } else {
                AsmErrorSkipStatement(msg::Detrop_Char);
                return;
            }
        }
        if (i + 1 < block->paramCount)
            param = AsmProcNextParam(param);
    }
    if (!closed) {
        if (block->paramCount == 0 && AsmTokenIsChar(')')) {
            // f() of a procedure without parameters.
        } else if (!AsmTokenIsChar(')')) {
            // More arguments than parameters.
            AsmErrorAbort(msg::Param_Match);
            return;
        }
    }
    AsmNextToken();
    if (!AsmTokenIsLineEnd()) {
        AsmErrorSkipStatement(msg::Detrop_Char);
        return;
    }
    AsmEmitCallWithCopyBack(proc, copies);
    AsmNoteProcCall(proc);
}
