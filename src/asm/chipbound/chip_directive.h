// What the chip model's directive handlers (CHIP, `.ASSEMBLY`, `.Help`) share. Every failure of theirs ends the
// assembly, and each may be called outside any recovery point (by a caller outside the source pass), where a
// stop must end the handler instead of escaping it; both the selection and the attribute lines define value
// symbols.
#pragma once

#include "asm/base/asm_globals.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"

namespace ChipDirective {

// Reports a message that ends the assembly and leaves the statement.
[[noreturn]] inline void Stop(int id)
{
    AsmFatal(id);
    // Outside any recovery point the reporter cannot leave the statement; leave it ourselves.
    throw AsmAbandon{id};
}

// Runs a handler; a stop raised outside any recovery point ends it there.
template <class F>
void RunHandler(F&& body)
{
    try {
        body();
    } catch (const AsmAbandon&) {
        if (g_Report.errorJmpStack.depth >= 0)
            throw;
    }
}

inline bool TokenIsComma()
{
    return AsmTokenIsChar(',');
}

// (Re)defines a value symbol (kind 66).
inline void DefineValueSymbol(const char* name, uint32_t value)
{
    SymbolRecord* s = AsmFindSymbolIf(
        name, [](const SymbolRecord& r) { return r.kind == kSymUndefined || r.kind == kSymEqu; });
    if (!s)
        s = AsmDefineSymbol(name);
    if (s)
        AsmDefineValueKind(s, kSymEqu, static_cast<int32_t>(value));
}

}  // namespace ChipDirective
