/*
 * Turns an evaluated right-hand side into the kind and value of a symbol. AsmDefineAssignment
 * evaluates the expression itself, while AsmDirEqu hands in a value whose kind it may have
 * rewritten. That kind then picks the path: a direct write to the record, a definition that must
 * come before any use, or a register symbol.
 */
#include "asm/directives/define_value.h"

#include "asm/front/listing.h"
#include "asm/base/messages.h"
#include "asm/encode/operands.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"

void AsmDefineFromValue(SymbolRecord* symbol, const ExprValue& value, int variant)
{
    // Added before the kind is checked, so a definition rejected below has its record too.
    if (g_Listing.state == 2)
        AsmListAddRecord(static_cast<int32_t>(value.value), kListValue, 0);
    const int kind = value.Kind();
    const int32_t v = static_cast<int32_t>(value.value);
    switch (kind) {
    case kSymAlias:
        // The alias takes the other symbol's value and position; a name in use already cannot become one.
        if (symbol->ChainHead() != 0) {
            AsmErrorAbort(msg::Symbol_Predef);
            return;
        }
        // The name becomes an alias here, so it must not stay pending as a label.
        if (g_PendingLabel == symbol)
            g_PendingLabel = nullptr;
        symbol->kind = kSymAlias;
        symbol->value = v;
        symbol->position = value.third;
        return;
    case kSymSysRegister:
    case kSymSysRegBits:
    case kSymBit:
    case kSymImmediate:
    case kSymOtherValue:
        // Relies on each '=' partner being numbered one above its EQU kind: 84 becomes 85.
        AsmDefineBeforeUse(symbol, kind + variant, v);
        return;
    case kSymSysRegAliasHere:
    case kSymSysBitsAliasHere:
    case kSymLibBit:
        AsmDefineBeforeUse(symbol, kind, v);
        return;
    case kSymEqu:
        if (variant)
            AsmDefineBeforeUse(symbol, kSymEquAssign, v);
        else
            AsmDefineRegisterSymbol(symbol, v);
        return;
    default:
        AsmErrorAbort(msg::Symbol_BadType);
        return;
    }
}

void AsmDefineAssignment(SymbolRecord* symbol)
{
    const ExprValue value = AsmEvalEquValue();
    if (value.Kind() == kSymUndefined)
        return;
    AsmDefineFromValue(symbol, value, 1);
}
