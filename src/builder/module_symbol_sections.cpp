/*
 * Carries the register, alias and RAM symbol lists between the assembler's symbol table and the
 * records of a module file. On writing, a list is walked oldest first, filtered, counted and
 * written behind a record header. On reading, an entry becomes a module record that a per-section
 * classifier checks, joins with the table's symbol of that name, or inserts and links into the
 * list it belongs to. Conflicts between modules are reported and reading goes on; a damaged entry
 * or a failed insertion ends the section. LinkInstallSymbolSections must run before the hooks are
 * used.
 */
#include "builder/module_symbol_sections.h"

#include <cstdio>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/directives/equ_directives.h"
#include "asm/base/messages.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "asm/front/pass_hooks.h"
#include "builder/linker.h"
#include "builder/module_proc_section.h"
#include "builder/module_sections_internal.h"
#include "builder/module_type_sections.h"
#include "builder/object_file.h"
#include "builder/ram_allocation.h"
#include "platform/ide_settings.h"

namespace modsec {

// The symbols of a list, oldest first (the lists are built newest first).
std::vector<SymbolRecord*> OldestFirst(uint32_t head)
{
    std::vector<SymbolRecord*> list;
    // No list can hold more records than headers fit in the pool, so this bound ends the walk even
    // when a link leads back into the list.
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    for (SymbolRecord* s = AsmSymbolAt(head); s && steps; s = s->NextInList(), --steps)
        list.push_back(s);
    return {list.rbegin(), list.rend()};
}

// The old head must be saved in the symbol before the list is overwritten; in the other order the
// symbol would link to itself and the rest of the list would be lost.
void LinkInto(uint32_t& list, SymbolRecord* s)
{
    s->link = list;
    list = AsmSymbolOffset(s);
}

void AddUsed(SymbolRecord* s, const SymbolRecord* m)
{
    // Only the referenced bit is taken over. The module's other flags, such as declared-only, must
    // not change what the table knows about its own symbol.
    s->flags = static_cast<uint8_t>(s->flags | (m->flags & kSymFlagReferenced));
}

}  // namespace modsec

using namespace modsec;

namespace {

// DATA_UNUSED "Enable": unused aliases and variables are left out of the module file.
bool DropUnused()
{
    return g_Cfg.dataUnused == 0;
}


// A symbol whose kind `takes` rejects is skipped without a word, as it is not this section's
// business. `bypass` matters only for one of the right kind that `keep` turns down: true hands it
// to LinkBypassSymbol, false drops it quietly.
template <class Keep>
void WriteSection(ObjWriter& out, uint8_t type, uint32_t head, bool (*takes)(int kind), Keep&& keep, bool bypass)
{
    // The header carries the count in front of the entries, so the filter has to finish first.
    // With five symbols, one of a foreign kind and one turned down, the header says 3.
    std::vector<SymbolRecord*> kept;
    for (SymbolRecord* s : OldestFirst(head)) {
        if (!takes(s->kind))
            continue;
        if (keep(*s))
            kept.push_back(s);
        else if (bypass)
            LinkBypassSymbol(s);
    }
    if (kept.empty())
        return;
    out.RecordHeader(type, static_cast<uint32_t>(kept.size()));
    for (const SymbolRecord* s : kept)
        ObjWriteSymbolHead(out, *s, true, static_cast<uint32_t>(s->value), s->flags);
}


// ---- reading ------------------------------------------------------------------------------------------------------

// Reads the full head of one entry and prepares its record (name, position mapped); null when the entry is damaged.
SymbolRecord* ReadEntry(ObjReader& in)
{
    uint32_t word, value, position;
    if (!in.U32(word) || !in.U32(value) || !in.U32(position)) {
        LinkRefuse("a symbol entry cut off");
        return nullptr;
    }
    ObjSymbolHead head;
    // The first word packs three fields: 0x0E010002 gives aux 0x0002, flags 0x01 and kind 0x0E.
    head.aux = static_cast<uint16_t>(word & 0xFFFF);
    head.flags = static_cast<uint8_t>(word >> 16);
    head.kind = static_cast<uint8_t>(word >> 24);
    head.value = value;
    head.position = position;
    return LinkReadModuleSymbol(in, head);
}


// A new symbol of the module's own (never joined by name): its scope moves with the module's scope ids.
bool KeepPrivate(SymbolRecord* m, uint32_t& list)
{
    // There is no lookup by name here, so two modules may each bring a private symbol of the same
    // name. The scope is moved on the inserted record, which is then the head of the list.
    SymbolRecord* s = LinkInsertModuleSymbol(m);
    if (!s)
        return false;
    s->scope = static_cast<uint16_t>(s->scope + g_LinkState.poolOffset);
    LinkInto(list, s);
    return true;
}

// The symbol of the module's name, or the module's record made a new symbol at the head of the list (*isNew).
// Null when the pool is full.
SymbolRecord* JoinOrKeep(SymbolRecord* m, uint32_t& list, bool* isNew)
{
    SymbolRecord* s = nullptr;
    // The result has three cases: negative is a failure, zero a new symbol, positive one that
    // existed. On failure *isNew is left alone, so callers test for null first. Only a new symbol
    // is linked, because linking overwrites the link field of a symbol that may sit in a list
    // already.
    const int found = LinkLookupOrInsert(m, &s);
    if (found < 0)
        return nullptr;
    *isNew = found == 0;
    if (*isNew)
        LinkInto(list, s);
    return s;
}


// `classify` returns false only to give up the section. For a name conflict it reports and returns
// true, so that one link shows the conflicts of later entries too.
template <class Classify>
bool ReadSymbolSection(ObjReader& in, uint32_t count, Classify&& classify)
{
    for (uint32_t i = 0; i < count; ++i) {
        SymbolRecord* m = ReadEntry(in);
        if (!m)
            return false;
        if (!classify(m))
            return false;
    }
    return true;
}

// A typed global declared extern that a module's RAM variable defines.
bool JoinTypedGlobal(SymbolRecord* s, SymbolRecord* m)
{
    // Without the declared-only flag the global has its definition already, so the RAM variable is
    // a second one.
    if (!(s->flags & kSymFlagDeclaredOnly)) {
        AsmReportLinkSymbolError(msg::LIB_Symbol2, "REG", m, s);
        return true;
    }
    if (!LinkResolveExternIfSizeMatches(s, m))
        AsmReportLinkSymbolError(msg::LIB_Symbol, "extern", m, s);
    // The definition patches the references that wait in the chain, then drops the chain.
    s->flags = static_cast<uint8_t>(s->flags & ~kSymFlagDeclaredOnly);
    // After a size mismatch the symbol is still in the typed-data list. It has to leave that list
    // before LinkInto reuses its link field for g_DataSymbols.
    LinkRemoveExternEntry(s);
    AsmDefineSymbolWord(s, g_AsmRequest.libraryTarget ? kSymLibDataLabel : kSymDataLabel, m->value);
    LinkInto(g_DataSymbols, s);
    // An entry without a position keeps the place of the extern declaration.
    if (m->position)
        s->position = m->position;
    AddUsed(s, m);
    return true;
}

}  // namespace

// ---- writing ------------------------------------------------------------------------------------------------------

void LinkWriteRegisterSections(ObjWriter& out)
{
    // Unused chip registers are left out whatever DATA_UNUSED says, and without a message: the
    // reader only compares them with the selected chip's own declarations and never creates one.
    WriteSection(
        out, kObjChipRegisters, g_Equ.chipRegisterSymbols,
        [](int k) { return k == kSymSysRegister || k == kSymSysRegBits; },
        [](const SymbolRecord& s) { return LinkSymbolUsed(s); }, false);
    WriteSection(
        out, kObjRegisterAliases, g_Equ.userRegisterAliases,
        [](int k) { return k >= kSymSysRegAlias && k <= kSymSysBitsAliasPrivate; },
        [](const SymbolRecord& s) {
            // Only the two "Here" kinds can be dropped, and only when unused with DATA_UNUSED in
            // force. The range test above depends on the alias kinds being numbered without a gap.
            const bool here = s.kind == kSymSysRegAliasHere || s.kind == kSymSysBitsAliasHere;
            return !here || LinkSymbolUsed(s) || !DropUnused();
        },
        true);
    WriteSection(
        out, kObjDataSymbols, g_DataSymbols,
        [](int k) { return k == kSymDataLabel || k == kSymBit || (k >= kSymLibDataLabel && k <= kSymLibBitPrivate); },
        [](const SymbolRecord& s) {
            const bool isExtern = (s.flags & kSymFlagDeclaredOnly) != 0;
            const bool library = s.kind == kSymLibDataLabel || s.kind == kSymLibBit;
            // An unused variable that is defined and not of the two library kinds stays in the
            // file even when unused ones are dropped. An unused extern declaration or library
            // variable stays only when DropUnused() is false.
            return LinkSymbolUsed(s) || (!isExtern && !library) || !DropUnused();
        },
        true);
}

// ---- reading ------------------------------------------------------------------------------------------------------

bool LinkReadDataSection(ObjReader& in, uint32_t count)
{
    return ReadSymbolSection(in, count, [](SymbolRecord* m) {
        bool isNew = false;
        switch (m->kind) {
        case kSymDataLabel: {
            SymbolRecord* s = JoinOrKeep(m, g_DataSymbols, &isNew);
            if (!s)
                return false;
            if (isNew)
                return true;
            // A typed global is the one symbol of another kind that a RAM variable may meet, since
            // it can be the definition the extern declaration waits for.
            if (s->kind == kSymTypedVariable || s->kind == kSymTypedLibVariable)
                return JoinTypedGlobal(s, m);
            // Two data labels of one name are a double definition (LIB_Symbol2); a label meeting
            // any other kind of symbol is a mismatch (LIB_Symbol).
            const bool data = s->kind == kSymDataLabel || s->kind == kSymLibDataLabel;
            AsmReportLinkSymbolError(data ? msg::LIB_Symbol2 : msg::LIB_Symbol, "REG", m, s);
            return true;
        }
        case kSymBit: {
            SymbolRecord* s = JoinOrKeep(m, g_DataSymbols, &isNew);
            if (!s)
                return false;
            if (!isNew)
                AsmReportLinkSymbolError(
                    s->kind == kSymBit || s->kind == kSymLibBit ? msg::LIB_Symbol2 : msg::LIB_Symbol, "BIT", m, s);
            return true;
        }
        case kSymLibDataLabel: {
            // The value holds the size in its top half and the address in its low half: 0x00020100
            // is two bytes at 0x0100.
            const uint32_t address = static_cast<uint32_t>(m->value) & 0xFFFF;
            m->kind = kSymLibDataPrivate;
            if (!KeepPrivate(m, g_DataSymbols))
                return false;
            // KeepPrivate has just linked the new symbol, so it is the head of the list. The first
            // label at an address keeps its place in g_LabelByAddress, and addresses beyond the
            // table are passed over.
            SymbolRecord* s = AsmSymbolAt(g_DataSymbols);
            if (address < kLabelByAddressCount && !g_LabelByAddress[address])
                g_LabelByAddress[address] = s;
            return true;
        }
        case kSymLibBit:
            m->kind = kSymLibBitPrivate;
            return KeepPrivate(m, g_DataSymbols);
        case kSymLibDataPrivate:
        case kSymLibBitPrivate:
            return KeepPrivate(m, g_DataSymbols);
        default:
            return LinkRefuse("a RAM variable of an unknown kind");
        }
    });
}

bool LinkReadChipRegisterSection(ObjReader& in, uint32_t count)
{
    return ReadSymbolSection(in, count, [](SymbolRecord* m) {
        if (m->kind != kSymSysRegister && m->kind != kSymSysRegBits)
            return LinkRefuse("a chip register symbol of an unknown kind");
        // Only a register the selected chip declares can be named.
        SymbolRecord* s = LinkFindSymbol(m->GetName());
        // Kind and value must both match, so a module built for a chip with the same register name
        // at another address is reported here.
        if (!s || s->kind != m->kind || s->value != m->value) {
            AsmReportLinkSymbolError(msg::LIB_Symbol, m->kind == kSymSysRegister ? "IO" : "IO Bit", m, s);
            return true;
        }
        AddUsed(s, m);
        return true;
    });
}

bool LinkReadAliasSection(ObjReader& in, uint32_t count)
{
    return ReadSymbolSection(in, count, [](SymbolRecord* m) {
        switch (m->kind) {
        case kSymSysRegAliasHere:
        case kSymSysBitsAliasHere:
            // The kind moves up by one and the alias is then kept like the private ones, so the
            // numbering order of these kinds must not change.
            m->kind = static_cast<uint8_t>(m->kind + 1);
            return KeepPrivate(m, g_Equ.userRegisterAliases);
        case kSymSysRegAliasPrivate:
        case kSymSysBitsAliasPrivate:
            return KeepPrivate(m, g_Equ.userRegisterAliases);
        case kSymSysRegAlias:
        case kSymSysBitsAlias: {
            const int publicKind = m->kind;
            bool isNew = false;
            SymbolRecord* s = JoinOrKeep(m, g_Equ.userRegisterAliases, &isNew);
            if (!s)
                return false;
            if (isNew)
                return true;
            // Two modules may declare the same public alias as long as the values agree. A table
            // symbol of the kind one above is raised to the public kind; otherwise the conflict is
            // reported and the table's symbol keeps its value.
            if (s->value == m->value && (s->kind == publicKind || s->kind == publicKind + 1))
                s->kind = static_cast<uint8_t>(publicKind);
            else
                AsmReportLinkSymbolError(msg::LIB_Symbol, publicKind == kSymSysRegAlias ? "IO" : "IO Bit", m, s);
            AddUsed(s, m);
            return true;
        }
        default:
            return LinkRefuse("a register alias of an unknown kind");
        }
    });
}

// ---- types --------------------------------------------------------------------------------------------------------

const char* LinkGetDataTypeName(uint32_t typeCode)
{
    static const char* const kNames[] = {"BIT", "unsigned", "char", "BYTE", "short", "WORD", "int", "DWORD"};
    return typeCode < 8 ? kNames[typeCode] : "STRUCT";
}

uint32_t LinkTypedByteSize(uint32_t typeLink)
{
    // The low half is the type code, the top half the array count: 0x000A0005 is ten WORDs, 20
    // bytes.
    const uint16_t code = static_cast<uint16_t>(typeLink & 0xFFFF);
    if (code < kTypeChar || code >= kTypeFirstUser)
        return 0;
    return AsmGetTypeCountSize(code, static_cast<uint16_t>(typeLink >> 16));
}

bool LinkResolveExternIfSizeMatches(SymbolRecord* declared, const SymbolRecord* defining)
{
    const uint32_t size = LinkTypedByteSize(declared->GetTypeLink());
    // Size 0 is turned down first, or a type without a size would match a defining symbol whose
    // size field is 0. The unsigned cast keeps sizes from 0x8000 up from turning negative in the
    // shift.
    if (size == 0 || size != static_cast<uint32_t>(defining->value) >> 16)
        return false;
    LinkRemoveExternEntry(declared);
    return true;
}

void LinkWriteSymbolSections(ObjWriter& out)
{
    // Types go first because LinkReadTypeSection gives them their link numbers, and the typed
    // globals behind them are read by translating their type codes to those numbers.
    LinkWriteTypeSections(out);
    LinkWriteRegisterSections(out);
    LinkWriteProcSection(out);
}

void LinkInstallSymbolSections()
{
    // A slot's index is the record type minus kObjProcedures: procedures (11) take slot 0, RAM
    // variables (13) slot 2 and user types (16) slot 5.
    g_ObjectSectionHooks.writeSections = LinkWriteSymbolSections;
    g_ObjectSectionHooks.readSection[kObjUserTypes - kObjProcedures] = LinkReadTypeSection;
    g_ObjectSectionHooks.readSection[0] = LinkReadProcSection;
    g_ObjectSectionHooks.readSection[kObjGlobalVariables - kObjProcedures] = LinkReadGlobalSection;
    g_ObjectSectionHooks.readSection[kObjDataSymbols - kObjProcedures] = LinkReadDataSection;
    g_ObjectSectionHooks.readSection[kObjChipRegisters - kObjProcedures] = LinkReadChipRegisterSection;
    g_ObjectSectionHooks.readSection[kObjRegisterAliases - kObjProcedures] = LinkReadAliasSection;
    // A typed variable declared EXTERN and given its room with DS in the source must get its declared size.
    g_PassHooks.externSizeMatches = [](SymbolRecord* symbol) { return LinkResolveExternIfSizeMatches(symbol, symbol); };
}
