// Typed prototypes (a type, a name and a parenthesised parameter list) and EXTERN PROC: a procedure declared, to
// be defined by a PROC statement later or by another module. A second declaration of a procedure is compared with
// the first.
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/front/statement_labels.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/decl/procedures.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/decl/typed_decl.h"
#include "asm/expr/user_types.h"

namespace {

// The type of a parameter at the current token: a type word, a TYPEDEF name or a struct or union name; -1 when
// the token is none of them.
int ParamTypeCode()
{
    if (const KeywordEntry* row = AsmTokenKeyword()) {
        if (row->kind != kKwTypeWord)
            return -1;
        const int code = AsmTypeWordCode(row);
        if (code < 0) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return -2;
        }
        return code;
    }
    SymbolRecord* s = g_Tok.curSymbol;
    if (s == nullptr)
        return -1;
    switch (g_Tok.token.Kind()) {
    case kSymTypedefName:
        return static_cast<uint16_t>(s->value);
    case kSymStructToken:
    case kSymUnionToken:
        return AsmStructTypeCode(s);
    default:
        return -1;
    }
}

// The procedure a declaration names: a new symbol (declared only), or an existing procedure to compare with.
// Null after a message (the statement is abandoned).
SymbolRecord* DeclaredProc(const char* name, bool* existing)
{
    *existing = false;
    if (AsmFindKeyword(name) != nullptr) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_BadType, name);
        return nullptr;
    }
    SymbolRecord* s = AsmFindSymbolIf(name, [](const SymbolRecord& r) { return r.kind != kSymDeleted; });
    if (s == nullptr) {
        s = AsmDefineSymbol(name);
        if (s == nullptr)
            return nullptr;
        s->kind = kSymProc;
        s->flags = static_cast<uint8_t>(kProcFlagDeclared) | static_cast<uint8_t>(kSymFlagValueInChain);
        s->value = 0;
        return s;
    }
    if (s->kind == kSymUndefined) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_Predef, name);
        return nullptr;
    }
    if (!AsmIsProcKind(s->kind)) {
        AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::SymName_BadType, name);
        return nullptr;
    }
    *existing = true;
    return s;
}

}  // namespace

void AsmDeclareProcPrototype(uint16_t returnType, const char* name)
{
    bool existing = false;
    SymbolRecord* proc = DeclaredProc(name, &existing);
    if (proc == nullptr)
        return;
    ProcBlock* block = AsmMakeProcBlock(proc, existing ? kProcCompare : kProcMakeDeclared);
    if (block == nullptr)
        return;
    if (!existing) {
        block->returnType = returnType;
    } else if (block->returnType != returnType) {
        AsmErrorAbort(msg::Param_Match);
        return;
    }
    const uint32_t declaredCount = existing ? block->paramCount : 0;
    ProcParam* earlier = existing && declaredCount ? AsmProcFirstParam(block) : nullptr;
    uint32_t n = 0;
    AsmNextToken();
    if (AsmTokenIsChar(')')) {
        if (existing && declaredCount != 0)
            AsmErrorAbort(msg::Param_Match);
        AsmNextToken();
        return;
    }
    for (;;) {
        const int code = ParamTypeCode();
        if (code == -2)
            return;
        if (code < 0) {
            AsmReportf(kReportError | kReportHere | kReportInvalid | kReportAbandon, msg::NoVariable, "(");
            return;
        }
        if (code == kTypeVoid) {
            AsmNextToken();
            if (n == 0 && AsmTokenIsChar(')')) {
                if (existing && declaredCount != 0)
                    AsmErrorAbort(msg::Param_Match);
                AsmNextToken();
                return;
            }
            AsmErrorAbort(msg::ArgumentVoid);
            return;
        }
        ++n;
        bool reference = false;
        if (AsmMatchChar('&')) {
            reference = true;
        } else if (AsmMatchChar('*')) {
            // Such a parameter would get no passing mode and no load: every call would silently drop it.
            AsmErrorTextAbort("A '*' parameter is not supported in a procedure declaration");
            return;
        }
        // An optional name, read without making a symbol; without one the delimiter after the type is the token.
        if (AsmScanName(kScanIdentifier))
            AsmNextToken();
        uint8_t mode = reference ? kParamByReference : kParamByValue;
        uint16_t value = 0;
        bool hasDefault = false;
        if (AsmTokenIsAssign()) {
            if (!AsmReadParamDefault(reference, &mode, &value))
                return;
            hasDefault = true;
        }
        if (!existing) {
            uint8_t* at = AsmPoolAlloc(kParamRecordSize);
            if (at == nullptr)
                return;
            ProcParam* record = reinterpret_cast<ProcParam*>(at);
            *record = ProcParam{};
            record->typeCode = static_cast<uint16_t>(code);
            record->mode = mode;
            record->distance = kParamRecordSize;
            if (hasDefault) {
                uint8_t* d = AsmAppendParamDefault(value);
                if (d == nullptr)
                    return;
                record = reinterpret_cast<ProcParam*>(at);
                record->defaultRecord = AsmPoolOffset(d);
                record->distance = kParamRecordSize + kParamDefaultSize;
            }
            ++block->paramCount;
        } else {
            if (n > declaredCount) {
                AsmErrorAbort(msg::Param_Match);
                return;
            }
            AsmCompareProcParam(proc, earlier, n, static_cast<uint16_t>(code), reference, hasDefault, mode, value);
            if (n < declaredCount)
                earlier = AsmProcNextParam(earlier);
        }
        if (AsmTokenIsChar(')'))
            break;
        if (!AsmTokenIsChar(',')) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
        AsmNextToken();
    }
    if (existing && n != declaredCount) {
        AsmErrorAbort(msg::Param_Match);
        return;
    }
    AsmNextToken();
}

void AsmDeclareExternProc()
{
    for (;;) {
        if (!AsmScanName(kScanIdentifier)) {
            AsmErrorAbort(msg::Extern_Proc);
            return;
        }
        const std::string name = g_NameStart;
        AsmNextToken();
        if (!AsmTokenIsChar('(')) {
            AsmErrorAbort(msg::Extern_Proc);
            return;
        }
        AsmDeclareProcPrototype(kTypeVoid, name.c_str());
        if (AsmTokenIsLineEnd())
            return;
        if (!AsmTokenIsChar(',')) {
            AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
    }
}
