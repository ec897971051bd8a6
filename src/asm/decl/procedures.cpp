/*
 * Carries a procedure from PROC to ENDP: its block, parameters, local labels and local variables,
 * and the choice between definition, end and call when a statement starts with a procedure's name.
 * The open procedure is held in g_Procs.current, g_Procs.currentNumber and g_Tok.curProcScope,
 * which AsmMakeProcBlock sets together and which AsmDirEndp or the end of the source clears
 * together. Records live in the string pool and refer to one another by offset. Several must lie
 * directly behind one another, so the order of pool allocations matters as much as their content.
 */
#include "asm/decl/procedures.h"

#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/front/statement_labels.h"
#include "asm/front/pass_hooks.h"
#include "asm/encode/emit.h"
#include "asm/encode/encoder_support.h"
#include "asm/expr/expr_eval.h"
#include "asm/flow/flow_compiler.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/expr/user_types.h"
#include "chip/chip_record.h"

namespace {

// The block goes right behind the procedure's name: the name must be the last thing carved from the pool. The
// name's NUL is followed by NUL bytes up to the pool's alignment, and the symbol's link field takes that length.
bool PlaceBlockBehindName(SymbolRecord* proc)
{
    char* name = proc->GetName();
    uint8_t* nameEnd = reinterpret_cast<uint8_t*>(name) + std::strlen(name) + 1;
    // A gap of up to three bytes is alignment padding; a larger one means that something else was
    // carved after the name, and the block would not be adjacent.
    if (nameEnd > g_RecordCursor || g_RecordCursor - nameEnd >= 4)
        return false;
    std::memset(nameEnd, 0, static_cast<size_t>(g_RecordCursor - nameEnd));
    // For a four-letter name at offset 0x100 with the cursor at 0x108, nameEnd is 0x105, three
    // bytes are cleared and link becomes 8, so name plus link is where the block starts.
    proc->link = static_cast<uint32_t>(g_RecordCursor - reinterpret_cast<uint8_t*>(name));
    return true;
}

// Reads a parameter name; "" when none (the delimiter is then the token).
std::string ScanParamName()
{
    if (!AsmScanName(kScanIdentifier))
        return {};
    return g_NameStart;
}

// Reports a mismatch at the place of the earlier declaration. The report position is changed for
// this one message and then put back, so that later messages point at the current statement again.
void ReportAtDeclaration(int id, SymbolRecord* proc, uint32_t parameter)
{
    const ReportPosition saved = g_Report.reportPos;
    // When a definition is opened, AsmMakeProcBlock stamps the symbol with the new position, so
    // the declaration's place has to come from declaredAt.
    g_Report.reportPos = AsmUnpackPosition(g_Procs.declaredAt ? g_Procs.declaredAt : proc->position);
    AsmReportf(kReportError | kReportInvalid, id, static_cast<int>(parameter));
    g_Report.reportPos = saved;
}

void RequireLineEnd()
{
    if (!AsmTokenIsLineEnd())
        AsmErrorSkipStatement(msg::Detrop_Char);
}

// The parameter symbol of a PROC definition: kind 87, pending value, the procedure's number as its scope.
SymbolRecord* MakeParamSymbol(const std::string& name, uint32_t number)
{
    if (AsmFindKeyword(name.c_str()) != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Var_Keyword, name.c_str());
        return nullptr;
    }
    // Two parameters of one procedure may not share a name.
    SymbolRecord* same = AsmFindSymbolIf(name.c_str(), [number](const SymbolRecord& s) {
        // The scope is part of the test, so parameters of different procedures may have the same
        // name.
        return s.kind == kSymProcParam && s.scope == number;
    });
    if (same != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Proc_P_Redefined, name.c_str());
        return nullptr;
    }
    return AsmDefineParamSymbol(name.c_str(), static_cast<uint16_t>(number));
}

// The parameter list of a PROC statement; the current token is the one after PROC.
void ReadProcParams(SymbolRecord* proc, bool declared)
{
    // Without a prototype each name adds a record to the block. With one, no record is added: the
    // names are matched in order against the prototype's records, and the number of names has to
    // agree in the end.
    ProcBlock* block = AsmProcBlockOf(proc);
    const uint32_t number = block->number;
    const uint32_t declaredCount = block->paramCount;
    ProcParam* declaredParam = declared && declaredCount ? AsmProcFirstParam(block) : nullptr;
    uint32_t n = 0;
    bool afterComma = false;
    for (;;) {
        bool reference = false;
        if (AsmMatchChar('&'))
            reference = true;
        const std::string name = ScanParamName();
        if (name.empty()) {
            // Reaching the line end here is fine for an empty list, but not after a comma or a
            // lone '&'.
            if (AsmTokenIsLineEnd() && !reference) {
                if (afterComma) {
                    AsmErrorSkipStatement(msg::Detrop_Char);
                    return;
                }
                if (declared && n != declaredCount)
                    AsmErrorAbort(msg::Param_Match);
                return;
            }
            AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
        ++n;
        if (declared && n > declaredCount) {
            AsmErrorAbort(msg::Param_Match);
            return;
        }
        // The record: the next one of the declaration, or a new one at the cursor (with the symbol behind it).
        ProcParam* record = nullptr;
        uint8_t* recordAt = nullptr;
        if (!declared) {
            // The record is allocated before the symbol is made, so that the symbol, its name and
            // a default all lie behind it and the step to the next record can span them.
            recordAt = AsmPoolAlloc(kParamRecordSize);
            if (recordAt == nullptr)
                return;
            record = reinterpret_cast<ProcParam*>(recordAt);
            std::memset(record, 0, sizeof *record);
            // A PROC statement gives no types, so a parameter is a byte. The comparison below uses
            // the same type, and a prototype with another one is reported as different.
            record->typeCode = kTypeByte;
            record->mode = reference ? kParamByReference : kParamByValue;
        } else {
            record = declaredParam;
        }
        SymbolRecord* param = MakeParamSymbol(name, number);
        if (param == nullptr)
            return;
        if (declared && record->symbol != 0) {
            // A call made before the definition stored into the declaration's own symbol: the new one is used and
            // links to it, so that both get the address.
            param->flags |= kSymFlagReferenced;
            param->link = record->symbol;
        }
        // The prototype's symbol offset must already be saved in the link, because this overwrites
        // it.
        record->symbol = AsmSymbolOffset(param);
        AsmNextToken();
        bool hasDefault = false;
        uint8_t mode = reference ? kParamByReference : kParamByValue;
        uint16_t value = 0;
        if (AsmTokenIsAssign()) {
            if (!AsmReadParamDefault(reference, &mode, &value))
                return;
            hasDefault = true;
        }
        if (!declared) {
            // AsmReadParamDefault replaces the plain passing mode by one that tells what kind of
            // default there is, so the mode is stored again.
            record->mode = mode;
            if (hasDefault) {
                uint8_t* at = AsmAppendParamDefault(value);
                if (at == nullptr)
                    return;
                record->defaultRecord = AsmPoolOffset(at);
            }
            // The record's one-byte step to the next record covers the parameter's symbol and name: a longer name
            // would make the step wrap and the records overlap.
            const uintptr_t distance = AsmPoolOffset(g_RecordCursor) - AsmPoolOffset(recordAt);
            // The cursor was read after the default was appended, so its bytes count too. A
            // distance of 0xFF still fits; 0x104 would be stored as 4.
            if (distance > 0xFF) {
                AsmErrorTextAbort("The parameter name is too long");
                return;
            }
            record->distance = static_cast<uint8_t>(distance);
            // Counted last, so a parameter abandoned halfway through never becomes part of the
            // list.
            ++block->paramCount;
        } else {
            // After the last declared parameter there is no next record to step to; a further name
            // is stopped by the count check above before declaredParam is used again.
            AsmCompareProcParam(proc, record, n, kTypeByte, reference, hasDefault, mode, value);
            if (n < declaredCount)
                declaredParam = AsmProcNextParam(declaredParam);
        }
        if (AsmTokenIsLineEnd()) {
            if (declared && n != declaredCount)
                AsmErrorAbort(msg::Param_Match);
            return;
        }
        if (!AsmTokenIsChar(',')) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
        afterComma = true;
    }
}

// The label list of a procedure runs through the labels' link fields; the procedure's block holds the newest.
void LinkLocalLabel(SymbolRecord* label)
{
    SymbolRecord* proc = AsmCurrentProc();
    if (proc == nullptr)
        return;
    ProcBlock* block = AsmProcBlockOf(proc);
    // New labels go to the front, so the list runs from the newest label to the oldest.
    label->link = block->localLabels;
    block->localLabels = AsmSymbolOffset(label);
}

}  // namespace

// ---- parameters --------------------------------------------------------------------------------------------------

bool AsmReadParamDefault(bool reference, uint8_t* mode, uint16_t* value)
{
    // Reads the value behind '='. A number or '#' expression is an immediate default, while a
    // register or data label stands for the RAM cell whose contents are passed. The mode and value
    // are written only on success; false means that a message was given and the caller must leave
    // the list.
    AsmNextTokenMode0();
    uint32_t v = 0;
    bool immediate = false;
    switch (g_Tok.token.Kind()) {
    case kSymImmediate:
    case kSymImmediate + 1:
        immediate = true;
        v = g_Tok.token.value;
        AsmNextToken();
        break;
    case kSymSysRegister:
    case kSymSysRegAliasHere:
    case kSymEqu:  // a RAM register named by EQU
    case kSymDataLabel:
    case kSymTypedDataLabel:
    case kSymLibDataLabel:
        v = g_Tok.token.value & 0xFFFF;
        AsmNextToken();
        break;
    case kTokChar:
        if (g_Tok.token.value == '#') {
            immediate = true;
            v = AsmEvalOperand(kEncKindAtOnce).value;
            break;
        }
        [[fallthrough]];
    default:
        AsmErrorAbort(msg::Param_Default);
        return false;
    }
    // A reference parameter is copied back after the call, which needs a RAM cell; a number has
    // none.
    if (immediate && reference) {
        AsmErrorAbort(msg::Param_DefMem);
        return false;
    }
    // An immediate has to fit in one byte: 0xFF is accepted, 0x100 is not. A RAM address is not
    // limited here and keeps 16 bits.
    if (immediate && v > 0xFF) {
        AsmErrorAbort(msg::Over_0x100);
        return false;
    }
    *mode = immediate ? kParamImmediateDefault : (reference ? kParamRefRamDefault : kParamRamDefault);
    *value = static_cast<uint16_t>(v);
    return true;
}

// Stores a default together with the source line and file where it was given. The caller has to
// put the returned record's offset into defaultRecord, or the default is not found. Null means the
// allocation failed.
uint8_t* AsmAppendParamDefault(uint16_t value)
{
    uint8_t* at = AsmPoolAlloc(kParamDefaultSize);
    if (at == nullptr)
        return nullptr;
    const ParamDefault d{g_Reader.curLine, static_cast<uint16_t>(g_Reader.curFile), value};
    std::memcpy(at, &d, sizeof d);
    return at;
}

// Makes a parameter symbol for a PROC statement or for a call to a procedure that is only
// declared. Its value is still pending, because the RAM address comes later. The flags are
// assigned here, so a caller that needs more of them has to add them afterwards.
SymbolRecord* AsmDefineParamSymbol(const char* name, uint16_t number)
{
    SymbolRecord* s = AsmDefineSymbol(name);
    if (s == nullptr)
        return nullptr;
    s->kind = kSymProcParam;
    s->flags = kSymFlagValueInChain;
    s->scope = number;
    s->StampPosition();
    return s;
}

ParamDefault* AsmParamDefault(const ProcParam& param)
{
    return reinterpret_cast<ParamDefault*>(AsmPoolPtr(param.defaultRecord));
}

// Compares parameter n, counted from 1, with its earlier record. Type and passing mode have to
// agree; a default may be left out the second time, and the declared one then stays in force.
void AsmCompareProcParam(SymbolRecord* proc, ProcParam* record, uint32_t n, uint16_t type, bool reference,
                         bool hasDefault, uint8_t mode, uint16_t value)
{
    if (record->typeCode != type || ((record->mode & kParamByReference) != 0) != reference) {
        ReportAtDeclaration(msg::Param_TypeDiff, proc, n);
        return;
    }
    if (!hasDefault)
        return;
    if (AsmParamHasDefault(*record)) {
        const ParamDefault* d = AsmParamDefault(*record);
        // A repeated default must agree in kind as well as value: #5 given twice is accepted, but
        // #5 against RAM cell 5 differs in mode.
        if (record->mode != mode || d == nullptr || d->value != value)
            ReportAtDeclaration(msg::Param_Redef_Def, proc, n);
        return;
    }
    // A default given now where the declaration had none is taken over.
    uint8_t* at = AsmAppendParamDefault(value);
    if (at == nullptr)
        return;
    // The record changes only after the allocation succeeded. Its distance stays as it was, since
    // the new default is reached through defaultRecord and not by stepping.
    record->mode = mode;
    record->defaultRecord = AsmPoolOffset(at);
}

// ---- the block -----------------------------------------------------------------------------------------------

ProcBlock* AsmMakeProcBlock(SymbolRecord* proc, int mode)
{
    // The two compare modes return the block a declaration made, and the two make modes build a
    // new one. Only kProcCompareAndOpen and kProcMakeDefined also make the procedure the open one.
    if (mode == kProcCompare || mode == kProcCompareAndOpen) {
        ProcBlock* block = AsmProcBlockOf(proc);
        if (block == nullptr)
            return nullptr;
        // Must come before StampPosition below, which replaces the declaration's position with
        // that of the definition.
        g_Procs.declaredAt = proc->position;
        if (mode == kProcCompareAndOpen) {
            g_Procs.current = AsmSymbolOffset(proc);
            g_Procs.currentNumber = block->number;
            g_Tok.curProcScope = block->number;
            block->startAddress = static_cast<int32_t>(g_Emit.locationCounter);
            proc->StampPosition();
        }
        return block;
    }
    // Procedure numbers are stored in 16 bits and 0 means no procedure, so 0xFFFF is the last
    // usable number.
    if (g_Procs.count >= 0xFFFF) {
        AsmErrorTextStop("Too many procedures in one build");
        return nullptr;
    }
    // Has to run before the block is allocated: it checks that the name ends at the cursor, and
    // the allocation moves the cursor.
    if (!PlaceBlockBehindName(proc)) {
        AsmErrorStop(msg::Inter_Error);
        return nullptr;
    }
    uint8_t* at = AsmPoolAlloc(sizeof(ProcBlock));
    if (at == nullptr)
        return nullptr;
    ProcBlock* block = reinterpret_cast<ProcBlock*>(at);
    std::memset(block, 0, sizeof *block);
    // An address of -1 means not known yet. A prototype has neither address; a definition has its
    // start at once and gets its end from ENDP.
    block->endAddress = -1;
    block->startAddress = mode == kProcMakeDefined ? static_cast<int32_t>(g_Emit.locationCounter) : -1;
    block->number = static_cast<uint16_t>(++g_Procs.count);
    block->nextProc = g_Procs.list;
    g_Procs.list = AsmSymbolOffset(proc);
    // Parameters, local labels and local variables carry the same number as their scope, which
    // ties them to this procedure.
    proc->scope = block->number;
    proc->StampPosition();
    if (mode == kProcMakeDefined) {
        g_Procs.current = AsmSymbolOffset(proc);
        g_Procs.currentNumber = block->number;
        g_Tok.curProcScope = block->number;
    }
    return block;
}

// ---- statements --------------------------------------------------------------------------------------------------

void AsmEnterCodeContext()
{
    if (g_ChipRecord.familyIndex == 0) {
        AsmErrorAbort(msg::After_Chip);
        return;
    }
    if (!AsmRequireSegment(kSegCode))
        return;
    // Procedures do not nest, so an open one has to be closed by ENDP first.
    if (g_Procs.current != 0) {
        AsmErrorStop(msg::Proc_Exist);
        AsmAbortStatement();
        return;
    }
    AsmFlowEndRoutine();
}

// Opens a procedure definition. The label is either a fresh name or a procedure known only from a
// prototype; other symbols are refused. The block is made or reopened, the start address is
// settled, and the parameters are read last because their symbols need the block's number as
// scope.
void AsmDirProc(SymbolRecord* label)
{
    if (label == nullptr) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    AsmEnterCodeContext();
    if (!AsmFlowAtRoutineLevel()) {
        AsmErrorAbort(msg::Cmd_X_here);
        return;
    }
    const char* name = label->GetName();
    bool declared = false;
    if (label->kind == kSymUndefined) {
        // Uses made while the name was unknown had no parameter list to go by, so a definition
        // after them is an error. A prototype ahead of the first use avoids this.
        if (label->ChainHead() != 0 || (label->flags & kSymFlagReferenced)) {
            AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_Predef, name);
            return;
        }
    } else if (AsmIsProcKind(label->kind)) {
        if (!(label->flags & kProcFlagDeclared)) {
            AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_Redef, name);
            return;
        }
        // With the flag gone, a second PROC for the same name ends in the redefinition error
        // above.
        label->flags &= static_cast<uint8_t>(~kProcFlagDeclared);
        declared = true;
    } else {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_BadType, name);
        return;
    }
    AsmFlowBeginRoutine();
    const bool library = g_AsmRequest.libraryTarget != 0;
    AsmNoteLabelHere();
    if (library) {
        // The address is fixed by the link: it is kept as the value of the pending chain.
        label->kind = kSymLibProc;
        if (!(label->flags & kSymFlagValueInChain))
            AsmSetSymbolChainValue(label, static_cast<int32_t>(g_Emit.locationCounter));
        label->flags |= kProcFlagAddressPending;
    } else if (label->kind == kSymUndefined) {
        label->kind = kSymProc;
    }
    // For a new procedure, nothing may have been carved from the pool since the label's name was
    // stored, or this stops with an internal error. A declared procedure already has its block.
    ProcBlock* block = AsmMakeProcBlock(label, declared ? kProcCompareAndOpen : kProcMakeDefined);
    if (block == nullptr)
        return;
    if (!library) {
        if (label->flags & kSymFlagValueInChain) {
            // Calls made after a prototype wait for the start address.
            const uint8_t keep = label->flags & (kProcFlagCalled | kProcFlagInterrupt);
            // The called and interrupt flags are saved before this call and put back after it, so
            // that a call made after the prototype still counts.
            AsmDefineSymbolValue(label, kSymProc, static_cast<int32_t>(g_Emit.locationCounter));
            label->flags = static_cast<uint8_t>((label->flags & ~kSymFlagValueInChain) | keep);
        } else {
            label->value = static_cast<int32_t>(g_Emit.locationCounter);
        }
    }
    // A PROC statement names no return type, so it matches only a prototype whose return type is
    // 0.
    if (declared && block->returnType != 0) {
        AsmErrorAbort(msg::Param_Match);
        return;
    }
    ReadProcParams(label, declared);
}

void AsmDirEndp()
{
    // An ENDP with no procedure open is passed on to the general directive handler.
    SymbolRecord* proc = AsmCurrentProc();
    if (proc == nullptr) {
        AsmHandleEndpDirective();
        return;
    }
    if (!AsmRequireSegment(kSegCode))
        return;
    switch (g_Emit.lastEmitState) {
    // Execution could run on past the end of the procedure, so a RET is added. After a jump
    // nothing is needed.
    case kEmitOrdinaryWord:
        AsmEmitCodeWord(kOpRet);
        g_Emit.lastEmitState = kEmitJump;
        break;
    // The last instruction may skip the next word, which would lie outside the procedure, so this
    // is reported instead of being closed with a RET.
    case kEmitSkipFollows:
        g_Emit.lastEmitState = kEmitOrdinaryWord;
        AsmReportf(kReportError | kReportHere | kReportInvalid, msg::LOG_CHKCMD);
        break;
    default:
        break;
    }
    ProcBlock* block = AsmProcBlockOf(proc);
    // The end address is that of the last word, so it is taken after the RET was added. A
    // procedure of five words from 0x10 leaves the counter at 0x14 + 1 and gets the end 0x14.
    block->endAddress = static_cast<int32_t>(g_Emit.locationCounter) - 1;
    block->frameSize = static_cast<uint16_t>(g_Flow.largestFrame > 0xFFFF ? 0xFFFF : g_Flow.largestFrame);
    g_Procs.current = 0;
    g_Procs.currentNumber = 0;
    g_Tok.curProcScope = 0;
    AsmFlowEndRoutine();
    AsmNextToken();
}

// Defines a label that belongs to the open procedure. A fresh name keeps its symbol, while a name
// that already means something else gets a second symbol with this procedure's scope, so that the
// older meaning survives.
void AsmDefineProcLocalLabel(SymbolRecord* symbol)
{
    SymbolRecord* proc = AsmCurrentProc();
    if (proc == nullptr || symbol == nullptr)
        return;
    const ProcBlock* block = AsmProcBlockOf(proc);
    const int32_t here = static_cast<int32_t>(g_Emit.locationCounter);
    SymbolRecord* label = symbol;
    if (symbol->kind == kSymUndefined && symbol->ChainHead() != 0) {
        // The uses inside the procedure are this label's; uses outside stay with the global name.
        g_Patch.value = here;
        // The patch routine gets the label's address and kind through g_Patch, so both are set
        // before the references are walked.
        g_Patch.kind = kSymProcLabel;
        // With a procedure from 0x40 and its label at 0x48, a use at 0x42 is patched with 0x48,
        // while one at 0x12 stays in the chain. A non-zero result means that no use is left over.
        const bool none = AsmPatchReferencesInRange(symbol, block->startAddress, here, AsmApplyFixupForLabel) != 0;
        // Uses outside the procedure still wait on the old symbol, so the label needs one of its
        // own.
        if (!none) {
            label = AsmDefineSymbol(symbol->GetName());
            if (label == nullptr)
                return;
        } else {
            // All uses are resolved, so the chain is given up and its flag cleared; the symbol can
            // then hold the label's address as a plain value.
            AsmReleaseReferences(symbol);
            symbol->flags &= static_cast<uint8_t>(~kSymFlagValueInChain);
        }
    } else if (symbol->kind != kSymUndefined) {
        label = AsmDefineSymbol(symbol->GetName());
        if (label == nullptr)
            return;
    }
    label->kind = kSymProcLabel;
    label->value = here;
    label->scope = block->number;
    label->StampPosition();
    LinkLocalLabel(label);
}

// Declares a local variable of the open procedure and does nothing when none is open. Its address
// is left pending, and its header is handed to the flow compiler, which keeps the variables of the
// current block.
void AsmDeclareProcLocal(const char* name, uint16_t typeCode, uint16_t count)
{
    SymbolRecord* proc = AsmCurrentProc();
    if (proc == nullptr)
        return;
    const uint32_t number = AsmProcBlockOf(proc)->number;
    if (AsmFindKeyword(name) != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Var_Keyword, name);
        return;
    }
    SymbolRecord* same = AsmFindSymbolIf(name, [number](const SymbolRecord& s) {
        // Locals and parameters share one set of names within a procedure; the same name in
        // another procedure is no conflict.
        return (s.kind == kSymProcLocal || s.kind == kSymProcParam) && s.scope == number;
    });
    if (same != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::Var_Redefined, name);
        return;
    }
    // The header goes right in front of the record.
    uint8_t* headerAt = AsmPoolAlloc(sizeof(LocalVarHeader));
    if (headerAt == nullptr)
        return;
    SymbolRecord* s = AsmDefineSymbol(name);
    if (s == nullptr)
        return;
    // No field set here joins header and symbol, only their position does, so the symbol has to
    // start exactly where the header ends.
    if (reinterpret_cast<uint8_t*>(s) != headerAt + sizeof(LocalVarHeader)) {
        AsmErrorStop(msg::Inter_Error);
        return;
    }
    LocalVarHeader* header = reinterpret_cast<LocalVarHeader*>(headerAt);
    header->declaredAt = g_Emit.locationCounter;
    header->scopeEnd = 0;
    header->frameOffset = 0;
    header->typeCode = typeCode;
    header->arrayCount = count;
    s->kind = kSymProcLocal;
    s->flags = kSymFlagValueInChain;
    s->scope = static_cast<uint16_t>(number);
    s->StampPosition();
    ProcBlock* block = AsmProcBlockOf(proc);
    // The link field chains the variables of this procedure, newest first, starting from the
    // block's localVars.
    s->link = block->localVars;
    block->localVars = AsmSymbolOffset(s);
    AsmFlowAddBlockLocal(header);
}

// Entry point for a statement that starts with a procedure's name; the word after the name decides
// between ENDP, PROC and a call. A null procedure marks the end of the source, where the last
// routine is closed and a missing ENDP is reported.
void AsmEmitProcCall(SymbolRecord* proc)
{
    if (proc == nullptr) {
        // The end of the source.
        AsmFlowEndRoutine();
        SymbolRecord* open = AsmCurrentProc();
        if (open != nullptr) {
            g_Procs.current = 0;
            g_Procs.currentNumber = 0;
            g_Tok.curProcScope = 0;
            // The message is placed at the procedure's own symbol, so the report position is saved
            // and put back around it.
            const ReportPosition saved = g_Report.reportPos;
            AsmReportAtSymbol(msg::Endp_Loss, open);
            g_Report.reportPos = saved;
        }
        return;
    }
    AsmNextToken();
    const KeywordEntry* row = AsmTokenKeyword();
    if (row != nullptr && row->name != nullptr && AsmNameEquals(row->name, "ENDP")) {
        // The name in front of ENDP has to be that of the open procedure. With none open the
        // current procedure is null, and this fails as well.
        if (AsmCurrentProc() != proc) {
            AsmErrorAbort(msg::Endp_Match);
            return;
        }
        AsmDirEndp();
        RequireLineEnd();
        return;
    }
    // A name already known as a procedure arrives here, as when its prototype came first.
    // AsmDirProc itself refuses one that is already defined.
    if (row != nullptr && row->name != nullptr && AsmNameEquals(row->name, "PROC")) {
        AsmDirProc(proc);
        RequireLineEnd();
        return;
    }
    // The token after the name has been read already, and the call statement expects it to be the
    // opening parenthesis.
    AsmEmitProcCallStatement(proc);
}

// ---- install and reset -------------------------------------------------------------------------------------------

void AsmInstallProcedures()
{
    // PROC goes into the labelRoutine slot because its handler needs the label in front of the
    // word; the ENDP handler takes no argument and uses the plain slot.
    AsmDirHandlerSlot(DirHandler::AsmDirProc).labelRoutine = AsmDirProc;
    AsmDirHandlerSlot(DirHandler::AsmDirEndp).routine = AsmDirEndp;
    g_PassHooks.emitProcCall = AsmEmitProcCall;
    g_PassHooks.defineProcLocalLabel = AsmDefineProcLocalLabel;
}
