#include "debugger/label_lists.h"

#include "asm/base/asm_globals.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"

void DbgForEachLabel(int kind, const std::function<void(const char* name, uint32_t position)>& each)
{
    // The list lives in the pool; the walk never takes more steps than the pool has records.
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    for (SymbolRecord* s = AsmSymbolAt(g_Pass.labelSymbols); s && steps; s = s->NextInList(), --steps)
        if (s->kind == kind && s->position != 0)
            each(s->GetName(), s->position);
}
