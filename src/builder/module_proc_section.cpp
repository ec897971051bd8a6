/*
 * Saves the procedures of an assembled module as one record of its module file, and reads that
 * record back during a link. An entry is a symbol head with its name, a fixed block, a value or
 * reference list, then parameters, local variables, local labels and callers. Nothing marks where
 * a part ends, so writer and reader must agree on the order and on which parts are left out. The
 * reader either makes a new procedure in the pool or joins the entry to one of the same name from
 * an earlier module. Caller records keep the module's own procedure numbers until all entries are
 * read, then get the link's numbers.
 */
#include "builder/module_proc_section.h"

#include <cstring>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/flow/flow_compiler.h"
#include "asm/base/messages.h"
#include "asm/decl/procedures.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "builder/linker.h"
#include "builder/module_sections_internal.h"
#include "builder/object_file.h"

using namespace modsec;

namespace {

// The bytes of a parameter record that a module file carries: type code, 0, passing mode.
constexpr std::size_t kParamFileSize = 5;
// Six 32-bit words and six 16-bit words, as WriteBlock puts them out and ReadBlock takes them in:
// 6 * 4 + 6 * 2 = 36. It is part of the least size of an entry that LinkReadProcSection checks the
// count against.
constexpr std::size_t kBlockFileSize = 36;
// Two 16-bit words: the caller's number and the frame size.
constexpr std::size_t kCallerFileSize = 4;

// A procedure counts as defined when its declared flag is clear. The reader clears that flag when
// a definition joins a declaration, so the answer for a symbol of the link can change from one
// module to the next.
bool DefinedHere(const SymbolRecord& s)
{
    return !(s.flags & kProcFlagDeclared);
}

// The parameter records of a block, in order (a record whose distance is 0 ends the walk: its successor cannot
// be found).
std::vector<ProcParam*> ParamsOf(ProcBlock* block)
{
    std::vector<ProcParam*> params;
    ProcParam* p = AsmProcFirstParam(block);
    for (uint32_t i = 0; i < block->paramCount; ++i) {
        params.push_back(p);
        // The result can therefore be shorter than paramCount. WriteProc writes the length of the
        // result, and ReadProc compares both numbers.
        if (p->distance == 0)
            break;
        p = AsmProcNextParam(p);
    }
    return params;
}

// The caller records of a block, oldest first.
std::vector<ProcCaller*> CallersOf(const ProcBlock* block)
{
    std::vector<ProcCaller*> callers;
    // The budget ends the walk even if the chain runs in a circle.
    uint32_t budget = kMaxCallerRecords;
    for (uint32_t at = block->callers; at != 0 && budget-- > 0;) {
        auto* c = reinterpret_cast<ProcCaller*>(AsmPoolPtr(at));
        if (c == nullptr)
            break;
        callers.push_back(c);
        at = c->next;
    }
    // The chain starts with the newest record, so the walk is turned round. ReadCallers puts each
    // record it reads in front of the chain: a chain C, B, A is written as A, B, C and is C, B, A
    // again after reading.
    return {callers.rbegin(), callers.rend()};
}

// The parameter symbol of the declaration that a definition's parameter replaced: the calls made before the
// definition store into it. Its references travel with the definition's parameter, which is the only one the
// module file names, so that the link gives them the parameter's cell.
const SymbolRecord* DeclaredParamOf(const SymbolRecord& param)
{
    if (!(param.flags & kSymFlagReferenced))
        return nullptr;
    // JoinParams sets the same link when a definition from a module replaces the parameter symbol
    // of a declaration. The checks for null, for the symbol itself and for the kind drop a link
    // that leads to no other parameter symbol.
    const SymbolRecord* declared = AsmSymbolAt(param.link);
    return declared != nullptr && declared != &param && declared->kind == kSymProcParam ? declared : nullptr;
}

// Writes the fixed part of an entry. The pool offsets of the lists mean nothing outside this
// build, so the next-procedure word is 0 and the three list words carry the number of records that
// follow instead.
void WriteBlock(ObjWriter& out, const ProcBlock& b, uint32_t locals, uint32_t labels, uint32_t callers)
{
    out.U32(static_cast<uint32_t>(b.endAddress));
    out.U32(static_cast<uint32_t>(b.startAddress));
    out.U32(0);
    out.U32(locals);
    out.U32(labels);
    out.U32(callers);
    out.U16(b.frameSize);
    out.U16(b.number);
    out.U16(b.calleeCount);
    out.U16(b.returnType);
    out.U16(b.paramCount);
    out.U16(0);
}

// Writes one entry; ReadProc and SkipRest have to follow a change of the order or of the
// conditions here. A procedure that is declared but not defined gets no local variables or labels,
// and their counts are 0.
void WriteProc(ObjWriter& out, SymbolRecord& s)
{
    ProcBlock* b = AsmProcBlockOf(&s);
    const bool here = DefinedHere(s);
    const std::vector<SymbolRecord*> locals = here ? OldestFirst(b->localVars) : std::vector<SymbolRecord*>{};
    const std::vector<SymbolRecord*> labels = here ? OldestFirst(b->localLabels) : std::vector<SymbolRecord*>{};
    const std::vector<ProcCaller*> callers = CallersOf(b);
    const std::vector<ProcParam*> params = ParamsOf(b);

    ObjWriteSymbolHead(out, s, false, 0, s.flags);
    // The copy lets the file's parameter count match the records really found, without touching
    // the block in the pool.
    ProcBlock written = *b;
    written.paramCount = static_cast<uint16_t>(params.size());
    WriteBlock(out, written, static_cast<uint32_t>(locals.size()), static_cast<uint32_t>(labels.size()),
               static_cast<uint32_t>(callers.size()));
    // The reader tells the two forms apart by this flag in the head written above, so flag and
    // form must agree.
    if (s.flags & kSymFlagValueInChain)
        ObjWriteReferenceList(out, s, false);
    else
        out.U32(static_cast<uint32_t>(s.value));

    // A declaration that nothing refers to leaves its parameters out, although the block still
    // gives their number. ReadProc works out the same condition from the head's flags.
    if (here || (s.flags & kSymFlagReferenced)) {
        // All the 5-byte records come first and the symbols with their references after them, so
        // the reader can compare types and modes before it touches a reference list.
        for (const ProcParam* p : params) {
            out.U16(p->typeCode);
            out.U16(0);
            out.U8(p->mode);
        }
        for (const ProcParam* p : params) {
            SymbolRecord* ps = AsmSymbolAt(p->symbol);
            // A definition's parameters all have their symbols (PROC makes them with the records).
            if (here)
                ObjWriteSymbolHead(out, ps ? *ps : s, false, 0, ps ? ps->flags : 0);
            if (ps) {
                // For a definition, the references of the replaced declaration's parameter go into
                // the same list. For a declaration no head was written, so the list stands alone.
                ObjWriteReferenceList(out, *ps, false, here ? DeclaredParamOf(*ps) : nullptr);
            } else {
                // Two zero words stand where the reference list would be, since the reader expects
                // one list for each parameter.
                out.U32(0);
                out.U32(0);
            }
        }
    }
    for (SymbolRecord* v : locals) {
        // The fields go out one by one and take 4 + 4 + 4 + 2 + 2 = 16 bytes. SkipRest passes over
        // them with sizeof(LocalVarHeader), so the structure and this sequence must stay the same
        // size.
        LocalVarHeader h;
        std::memcpy(&h, v->GetLocalVarHeader(), sizeof h);
        out.U32(h.declaredAt);
        out.U32(static_cast<uint32_t>(h.scopeEnd));
        out.U32(h.frameOffset);
        out.U16(h.typeCode);
        out.U16(h.arrayCount);
        ObjWriteSymbolHead(out, *v, false, 0, v->flags);
        ObjWriteReferenceList(out, *v, false);
    }
    for (SymbolRecord* l : labels) {
        const bool chain = (l->flags & kSymFlagValueInChain) != 0;
        // Unlike the other heads of an entry, a label's head carries a value word between its
        // flags and its position. The added flag marks the long form of the reference list, which
        // follows when the value is in a chain.
        ObjWriteSymbolHead(out, *l, true, static_cast<uint32_t>(LinkSymbolValueWord(l)),
                           static_cast<uint8_t>(l->flags | kObjFlagLongRefs));
        if (chain)
            ObjWriteReferenceList(out, *l, true);
    }
    for (const ProcCaller* c : callers) {
        out.U16(c->caller);
        out.U16(c->frameSize);
    }
}

// ---- reading ------------------------------------------------------------------------------------------------------

// One procedure as the file describes it.
struct Entry {
    std::string name;
    ObjSymbolHead head;
    // As read from the file: localVars, localLabels and callers hold counts here, not pool
    // offsets.
    ProcBlock block{};
    bool here = false;   // defined in the module
    bool chain = false;  // its references follow instead of its value
};

// A parameter record after reading, its type code already translated to the link's numbering.
struct Param5 {
    uint16_t typeCode = 0;
    uint8_t mode = 0;
};

// Reads a symbol head without a value word, and its name. The first word packs three fields:
// 0x2B040001 gives scope number 1 from the low 16 bits, flags 0x04 from the next 8 and kind 0x2B
// (43) from the top 8. An empty name is refused. The position stays in the module's file
// numbering.
bool ReadShortHead(ObjReader& in, ObjSymbolHead* head, std::string* name)
{
    uint32_t word, position;
    if (!in.U32(word) || !in.U32(position) || !in.CountedText(*name) || name->empty())
        return LinkRefuse("a procedure's symbol cut off");
    head->aux = static_cast<uint16_t>(word & 0xFFFF);
    head->flags = static_cast<uint8_t>(word >> 16);
    head->kind = static_cast<uint8_t>(word >> 24);
    head->value = 0;
    head->position = position;
    return true;
}

// Takes the fields in the order of WriteBlock. The next-procedure word is read and dropped,
// because NewProc links the block into the link's own list.
bool ReadBlock(ObjReader& in, ProcBlock* b)
{
    uint32_t end, start, next, locals, labels, callers;
    uint16_t unused;
    if (!in.U32(end) || !in.U32(start) || !in.U32(next) || !in.U32(locals) || !in.U32(labels) || !in.U32(callers) ||
        !in.U16(b->frameSize) || !in.U16(b->number) || !in.U16(b->calleeCount) || !in.U16(b->returnType) ||
        !in.U16(b->paramCount) || !in.U16(unused))
        return LinkRefuse("a procedure's block cut off");
    b->endAddress = static_cast<int32_t>(end);
    b->startAddress = static_cast<int32_t>(start);
    b->nextProc = 0;
    b->localVars = locals;    // counts, as the file holds them
    b->localLabels = labels;
    b->callers = callers;
    b->unused = 0;
    return true;
}

// A code address of the module moved by the link base; -1 (none) stays.
bool Relocate(int32_t* address)
{
    if (*address == -1)
        return true;
    // The sum is formed in 64 bits so that a damaged address cannot overflow before the range
    // check. With base 0x200, address 0x40 becomes 0x240. A refused address is left unchanged.
    const int64_t at = static_cast<int64_t>(*address) + g_LinkState.base;
    if (at < 0 || at >= static_cast<int64_t>(kCodeAddressCount))
        return LinkRefuse("a procedure outside the image");
    *address = static_cast<int32_t>(at);
    return true;
}

// The module's value or reference list of a procedure: attached to `s`, applied with g_Patch.value, or skipped.
enum class Use { Attach, Apply, Skip };
// Consumes the one item between block and parameters. Without a chain that is a single word,
// stored in *value whatever `use` says; with a chain *value is not touched, so a caller that looks
// at it must have set it before. `s` is needed for Attach alone.
bool ValueOrReferences(ObjReader& in, bool chain, Use use, SymbolRecord* s, uint32_t* value)
{
    if (!chain)
        return in.U32(*value) || LinkRefuse("a procedure's value cut off");
    switch (use) {
    case Use::Attach:
        return LinkAttachShortReferences(in, s);
    case Use::Apply:
        return LinkApplyShortReferences(in);
    case Use::Skip:
        break;
    }
    return LinkSkipShortReferences(in);
}

// Skips what follows a dropped procedure's value: parameters, local variables and labels, callers.
bool SkipRest(ObjReader& in, const Entry& e, bool withParams)
{
    // withParams is false when the entry has no parameters in the file or when the caller has
    // already consumed them.
    if (withParams) {
        // The count comes from the file, so it is checked against the bytes left before the
        // position moves.
        if (!in.CanHold(e.block.paramCount, kParamFileSize) || !in.Skip(e.block.paramCount * kParamFileSize))
            return LinkRefuse("a procedure's parameters cut off");
        for (uint32_t i = 0; i < e.block.paramCount; ++i) {
            ObjSymbolHead head;
            std::string name;
            // Named parameter heads exist for a definition only; the reference list is there in
            // both cases.
            if ((e.here && !ReadShortHead(in, &head, &name)) || !LinkSkipShortReferences(in))
                return false;
        }
    }
    if (!e.here)
        return in.CanHold(e.block.callers, kCallerFileSize) && in.Skip(e.block.callers * kCallerFileSize);
    for (uint32_t i = 0; i < e.block.localVars; ++i) {
        ObjSymbolHead head;
        std::string name;
        if (!in.Skip(sizeof(LocalVarHeader)) || !ReadShortHead(in, &head, &name) || !LinkSkipShortReferences(in))
            return LinkRefuse("a local variable cut off");
    }
    for (uint32_t i = 0; i < e.block.localLabels; ++i) {
        uint32_t word, value, position;
        std::string name;
        if (!in.U32(word) || !in.U32(value) || !in.U32(position) || !in.CountedText(name))
            return LinkRefuse("a local label cut off");
        // The flags sit in bits 16 to 23 of the first word, as in ReadShortHead. A label whose
        // value is not in a chain has no list to skip.
        if (((word >> 16) & kSymFlagValueInChain) && !LinkSkipLongReferences(in))
            return false;
    }
    return (in.CanHold(e.block.callers, kCallerFileSize) && in.Skip(e.block.callers * kCallerFileSize)) ||
           LinkRefuse("a procedure's callers cut off");
}

// The section's state: the module's numbers in the link, and the caller records made from the module.
struct SectionState {
    // Entry 0 stays 0. An entry also stays 0 when its procedure was dropped for a conflict, so
    // callers that name it end up with number 0.
    std::vector<uint32_t> number;  // entry i (1-based) -> link number, 0 none
    // Pointers to the records in the pool, kept so that their caller numbers can be replaced in
    // place at the end of the section.
    std::vector<ProcCaller*> callers;
};

// A new procedure of the link: the symbol, its block behind its name (as the assembler keeps it), a new number.
SymbolRecord* NewProc(const Entry& e, int kind)
{
    // Numbers are 16 bits wide and start at 1, with 0 for none, so 65535 is the last one.
    if (g_Procs.count >= 0xFFFF) {
        LinkRefuse("more procedures than a link can number");
        return nullptr;
    }
    ObjSymbolHead head = e.head;
    head.kind = static_cast<uint8_t>(kind);
    SymbolRecord* m = LinkPrepareModuleSymbol(e.name, head);
    if (!m)
        return nullptr;
    SymbolRecord* s = LinkInsertModuleSymbol(m);
    if (!s)
        return nullptr;
    uint8_t* name = reinterpret_cast<uint8_t*>(s->GetName());
    uint8_t* nameEnd = name + std::strlen(s->GetName()) + 1;
    uint8_t* at = AsmPoolAlloc(sizeof(ProcBlock));
    if (!at)
        return nullptr;
    // The symbol finds its block by the distance from its name, so the block has to follow the
    // name with at most three filling bytes. A 4-character name at offset 100 ends behind its NUL
    // at 105; a block at 108 leaves 3 bytes to clear and gives link 8.
    if (at < nameEnd || at - nameEnd >= 4) {
        LinkRefuse("a procedure block out of place in the pool");
        return nullptr;
    }
    std::memset(nameEnd, 0, static_cast<std::size_t>(at - nameEnd));
    s->link = static_cast<uint32_t>(at - name);
    ProcBlock b = e.block;
    // The new block becomes the head of the procedure list, so it takes the old head as its
    // successor before the head is replaced below.
    b.nextProc = g_Procs.list;
    // In e.block these are counts from the file. Left in place they would be taken for pool
    // offsets, so the lists start empty and are filled by ReadLocals and ReadCallers.
    b.localVars = b.localLabels = b.callers = 0;
    // AddParams counts this up as it finishes each record, so the block does not claim a parameter
    // that is not there yet.
    b.paramCount = 0;
    b.number = static_cast<uint16_t>(++g_Procs.count);
    std::memcpy(at, &b, sizeof b);
    g_Procs.list = AsmSymbolOffset(s);
    // The scope of a procedure symbol is its link number. AddParams, JoinParams and ReadLocals
    // take it from here for the symbols that belong to the procedure.
    s->scope = b.number;
    s->flags = static_cast<uint8_t>(e.head.flags & ~kObjFlagLongRefs);
    s->value = 0;
    return s;
}

// A parameter symbol of procedure `number`: the module's (named) or, for a declaration, one with a name no
// source can write.
SymbolRecord* NewParamSymbol(ObjReader& in, bool named, uint32_t number, uint32_t index)
{
    SymbolRecord* ps = nullptr;
    if (named) {
        ObjSymbolHead head;
        std::string name;
        if (!ReadShortHead(in, &head, &name))
            return nullptr;
        head.kind = kSymProcParam;
        SymbolRecord* m = LinkPrepareModuleSymbol(name, head);
        ps = m ? LinkInsertModuleSymbol(m) : nullptr;
    } else {
        // The name is built from the link number and the position counted from 1: the third
        // parameter (index 2) of procedure 12 is "?12.3". Different procedures therefore get
        // different names.
        ps = AsmDefineSymbol(("?" + std::to_string(number) + "." + std::to_string(index + 1)).c_str());
        if (ps)
            ps->kind = kSymProcParam;
    }
    if (!ps)
        return nullptr;
    // Of the flags, the referenced flag alone survives. The symbol has no address yet, so it is
    // marked as holding a chain and its value cleared before the references are attached.
    ps->flags = static_cast<uint8_t>((ps->flags & kSymFlagReferenced) | kSymFlagValueInChain);
    ps->scope = static_cast<uint16_t>(number);
    ps->value = 0;
    ps->link = 0;
    return LinkAttachShortReferences(in, ps) ? ps : nullptr;
}

// The parameters of a new procedure, each record followed by its symbol as the assembler lays them out.
bool AddParams(ObjReader& in, SymbolRecord* s, const Entry& e, const std::vector<Param5>& params)
{
    for (std::size_t i = 0; i < params.size(); ++i) {
        // The record must be carved before its symbol, because the symbol has to lie behind it.
        // Symbol offset and distance are filled in once the symbol exists.
        uint8_t* at = AsmPoolAlloc(sizeof(ProcParam));
        if (!at)
            return false;
        ProcParam p{};
        p.typeCode = params[i].typeCode;
        p.mode = params[i].mode;
        std::memcpy(at, &p, sizeof p);
        SymbolRecord* ps = NewParamSymbol(in, e.here, s->scope, static_cast<uint32_t>(i));
        if (!ps)
            return false;
        // The distance runs from the record to the pool's cursor after the symbol, and is what
        // leads a walk on to the next record. It is kept in one byte: 44 bytes fit, 256 do not.
        const uint32_t distance = AsmPoolOffset(g_RecordCursor) - AsmPoolOffset(at);
        if (distance > 0xFF)
            return LinkRefuse("a parameter name too long for its record");
        auto* record = reinterpret_cast<ProcParam*>(at);
        record->symbol = AsmSymbolOffset(ps);
        record->distance = static_cast<uint8_t>(distance);
        ++AsmProcBlockOf(s)->paramCount;
    }
    return true;
}

// The parameters of a procedure the link knew already: the module's references wait on its parameter symbols. A
// definition brings the named symbols: each links to the one a declaration made, so that both get the address.
bool JoinParams(ObjReader& in, SymbolRecord* s, const Entry& e)
{
    std::vector<ProcParam*> params = ParamsOf(AsmProcBlockOf(s));
    for (std::size_t i = 0; i < params.size(); ++i) {
        SymbolRecord* old = AsmSymbolAt(params[i]->symbol);
        if (!e.here && old) {
            if (!LinkAttachShortReferences(in, old))
                return false;
            continue;
        }
        SymbolRecord* ps = NewParamSymbol(in, e.here, s->scope, static_cast<uint32_t>(i));
        if (!ps)
            return false;
        // The earlier symbol stays reachable through the link, and the record names the new one
        // from now on. The link must be set first, as the next line overwrites the offset.
        ps->link = params[i]->symbol;
        params[i]->symbol = AsmSymbolOffset(ps);
    }
    return true;
}

// Reads the local variables and then the local labels of a definition, and hangs them on the
// procedure's block. Both loops run by the counts in e.block, since the lists in the pool's block
// start empty.
bool ReadLocals(ObjReader& in, SymbolRecord* s, const Entry& e)
{
    ProcBlock* b = AsmProcBlockOf(s);
    for (uint32_t i = 0; i < e.block.localVars; ++i) {
        LocalVarHeader h{};
        uint32_t scopeEnd;
        if (!in.U32(h.declaredAt) || !in.U32(scopeEnd) || !in.U32(h.frameOffset) || !in.U16(h.typeCode) ||
            !in.U16(h.arrayCount))
            return LinkRefuse("a local variable cut off");
        h.scopeEnd = static_cast<int32_t>(scopeEnd);
        int32_t declared = static_cast<int32_t>(h.declaredAt);
        // declaredAt is moved unless it holds the pattern of -1. scopeEnd is moved only when above
        // 0, so 0 and negative values keep their meaning. Both must be final before the header is
        // copied into the pool in front of the symbol.
        if (!Relocate(&declared) || (h.scopeEnd > 0 && !Relocate(&h.scopeEnd)))
            return false;
        h.declaredAt = static_cast<uint32_t>(declared);
        if (!LinkMapTypeCode(h.typeCode, &h.typeCode))
            return LinkRefuse("a local variable of a type the module does not declare");
        ObjSymbolHead head;
        std::string name;
        if (!ReadShortHead(in, &head, &name))
            return false;
        head.kind = kSymProcLocal;
        SymbolRecord* m = LinkPrepareModuleSymbolBehind(&h, sizeof h, name, head);
        if (!m)
            return false;
        SymbolRecord* v = LinkInsertModuleSymbol(m);
        if (!v)
            return false;
        v->flags = static_cast<uint8_t>((v->flags & kSymFlagReferenced) | kSymFlagValueInChain);
        v->scope = s->scope;
        v->value = 0;
        if (!LinkAttachShortReferences(in, v))
            return false;
        LinkInto(b->localVars, v);
    }
    for (uint32_t i = 0; i < e.block.localLabels; ++i) {
        uint32_t word, value, position;
        // The name is left unread here, because LinkReadLabelSymbol takes it from the file itself.
        if (!in.U32(word) || !in.U32(value) || !in.U32(position))
            return LinkRefuse("a local label cut off");
        const ObjSymbolHead head{static_cast<uint16_t>(word & 0xFFFF), static_cast<uint8_t>(word >> 16),
                                 kSymProcLabel, value, position};
        int32_t address = static_cast<int32_t>(value);
        if (!Relocate(&address))
            return false;
        // Must be set before the label is read, since its references may be patched with this
        // value during that call.
        g_Patch.value = address;
        SymbolRecord* l = LinkReadLabelSymbol(in, head);
        if (!l)
            return false;
        // In placement mode the references can still wait on the label, and its value field then
        // belongs to the chain. Writing the address there would lose them.
        if (!(l->flags & kSymFlagValueInChain))
            l->value = address;
        l->scope = s->scope;
        LinkInto(b->localLabels, l);
    }
    return true;
}

// Adds the module's caller records to those the procedure already has, so a procedure used by
// several modules collects the callers of all of them.
bool ReadCallers(ObjReader& in, SymbolRecord* s, uint32_t count, SectionState& state)
{
    if (!in.CanHold(count, kCallerFileSize))
        return LinkRefuse("a procedure's callers cut off");
    ProcBlock* b = AsmProcBlockOf(s);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t caller, frame;
        if (!in.U16(caller) || !in.U16(frame))
            return LinkRefuse("a procedure's callers cut off");
        uint8_t* at = AsmPoolAlloc(sizeof(ProcCaller));
        if (!at)
            return false;
        // The caller is still the module's number here. It cannot be translated yet, as the
        // calling procedure may stand later in the section.
        ProcCaller c{caller, frame, b->callers};
        std::memcpy(at, &c, sizeof c);
        b->callers = AsmPoolOffset(at);
        state.callers.push_back(reinterpret_cast<ProcCaller*>(at));
    }
    return true;
}

// The parameter mismatch of a declaration and a definition (or two declarations): 203 at the module's procedure,
// then the see-declaration lines of both.
void ReportParamMismatch(const SymbolRecord* m, const SymbolRecord* s)
{
    // Position 0 means that no source place is known, and the message then goes out without one.
    // The report position is shared state, so it is cleared again at the end.
    g_Report.reportPos = m->position ? ReportPosition{AsmPositionLine(m->position), AsmPositionFile(m->position)}
                              : ReportPosition{};
    AsmReportf(kReportError | kReportInvalid, msg::Param_Match);
    AsmReportSeeDeclaration(m->position ? m : nullptr);
    AsmReportSeeDeclaration(s);
    g_Report.reportPos = ReportPosition{};
}

// Reads one entry to its last byte, also when it is dropped for a conflict, so that the next entry
// is found. A conflict is reported and still returns true; false means damaged data or a failed
// allocation, and ends the section.
bool ReadProc(ObjReader& in, uint32_t index, SectionState& state)
{
    Entry e;
    if (!ReadShortHead(in, &e.head, &e.name) || !ReadBlock(in, &e.block))
        return false;
    const int kind = e.head.kind;
    if (kind < kSymProc || kind > kSymPrivateProc)
        return LinkRefuse("a procedure of an unknown kind");
    e.here = !(e.head.flags & kProcFlagDeclared);
    e.chain = (e.head.flags & kSymFlagValueInChain) != 0;
    if (!LinkMapTypeCode(e.block.returnType, &e.block.returnType))
        return LinkRefuse("a procedure of a type the module does not declare");
    // Addresses are moved for a definition only; the block of a declaration is not used for them.
    if (e.here && (!Relocate(&e.block.startAddress) || !Relocate(&e.block.endAddress)))
        return false;
    // While a placement is pending, code addresses are not final: references stay attached to the
    // symbol and its value is stored with the chain. Otherwise they are patched as soon as the
    // address is known.
    const bool placing = g_AsmRequest.linkPlacementPending != 0;
    const int32_t start = e.block.startAddress;

    // The value or references follow the block; the parameters follow them when the module defines or uses it.
    auto params = [&](std::vector<Param5>* out) {
        // Nothing is in the file in this case, so the list stays empty and the reading position
        // does not move.
        if (!e.here && !(e.head.flags & kSymFlagReferenced))
            return true;
        if (!in.CanHold(e.block.paramCount, kParamFileSize))
            return LinkRefuse("a procedure's parameters cut off");
        for (uint32_t i = 0; i < e.block.paramCount; ++i) {
            Param5 p;
            uint16_t zero;
            if (!in.U16(p.typeCode) || !in.U16(zero) || !in.U8(p.mode))
                return LinkRefuse("a procedure's parameters cut off");
            if (!LinkMapTypeCode(p.typeCode, &p.typeCode))
                return LinkRefuse("a parameter of a type the module does not declare");
            out->push_back(p);
        }
        return true;
    };
    const bool withParams = e.here || (e.head.flags & kSymFlagReferenced);

    SymbolRecord* s = nullptr;
    // Other procedure kinds belong to their module alone, so an equal name elsewhere does not join
    // them.
    SymbolRecord* found = kind == kSymProc ? LinkFindSymbol(e.name.c_str()) : nullptr;
    if (!found) {
        // A procedure new to the link (one the module keeps to itself is never joined by name).
        const int newKind = kind == kSymLibProc ? kSymPrivateProc : kind;
        s = NewProc(e, newKind);
        if (!s)
            return false;
        // Set before the callers are translated at the end of the section. A procedure of the
        // unused extern kind gets 0, so it does not appear as a caller.
        state.number[index] = kind == kSymUnusedExternProc ? 0 : AsmProcBlockOf(s)->number;
        uint32_t value = 0;
        if (!ValueOrReferences(in, e.chain, Use::Attach, s, &value))
            return false;
        // The word in the file is not moved by the link base, so a definition with a start address
        // uses the relocated start instead: base 0x200 and start 0x40 give 0x240.
        if (!e.chain)
            s->value = static_cast<int32_t>(e.here && start != -1 ? start : static_cast<int32_t>(value));
        else if (e.here && start != -1) {
            if (placing) {
                AsmSetSymbolChainValue(s, start);
            } else {
                // The called and interrupt flags are saved and put back, so that they hold
                // whatever defining the value does to the symbol's flags.
                const uint8_t keep = s->flags & (kProcFlagCalled | kProcFlagInterrupt);
                AsmDefineSymbolValue(s, s->kind, start);
                s->flags = static_cast<uint8_t>(s->flags | keep);
            }
        }
        std::vector<Param5> p;
        if (!params(&p) || !AddParams(in, s, e, p))
            return false;
    } else {
        // A procedure another module declared or defined.
        s = found;
        SymbolRecord* m = LinkPrepareModuleSymbol(e.name, e.head);
        if (!m)
            return false;
        // Copied out because the prepared record lies where the next symbol record goes, and a
        // later allocation may overwrite it.
        const uint32_t mPosition = m->position;
        const bool isProc = s->kind == kSymProc || s->kind == kSymLibProc;
        // Two conflicts: the name belongs to something that is not a procedure, or both sides
        // define it. A declaration meeting a definition, or a second declaration, passes.
        if (!isProc || (e.here && DefinedHere(*s))) {
            if (!isProc)
                AsmReportLinkSymbolError(msg::LIB_Symbol, e.here ? "public PROC" : "extern PROC", m, s);
            else
                AsmReportLinkSymbolError(msg::LIB_Symbol2, "PROC", m, s);
            uint32_t value;
            // The rest of the entry is consumed so that the following procedures can still be read
            // and checked.
            return ValueOrReferences(in, e.chain, Use::Skip, nullptr, &value) && SkipRest(in, e, withParams);
        }
        ProcBlock* sb = AsmProcBlockOf(s);
        state.number[index] = sb->number;
        s->flags = static_cast<uint8_t>(s->flags | (e.head.flags & (static_cast<unsigned>(kSymFlagReferenced) | kProcFlagInterrupt)));
        uint32_t value = 0;
        if (e.here) {
            // The definition fills in the block that the declaration made. The procedure keeps its
            // number, since caller records of earlier modules may already hold it.
            sb->startAddress = start;
            sb->endAddress = e.block.endAddress;
            sb->frameSize = e.block.frameSize;
            s->flags = static_cast<uint8_t>(s->flags & ~kProcFlagDeclared);
            if (mPosition)
                s->position = mPosition;
            if (placing) {
                // The module's references join those already waiting, then the chain is given the
                // start address for the placement.
                if (!ValueOrReferences(in, e.chain, Use::Attach, s, &value) || !AsmSetSymbolChainValue(s, start))
                    return false;
            } else {
                const uint8_t keep = s->flags & (kProcFlagCalled | kProcFlagInterrupt);
                // This settles the references that earlier modules left waiting. The module's own
                // are not attached to the symbol; they are patched directly below, with g_Patch
                // set after this call.
                AsmDefineSymbolValue(s, s->kind, start);
                s->flags = static_cast<uint8_t>(s->flags | keep);
                g_Patch.value = start;
                g_Patch.kind = s->kind;
                if (!ValueOrReferences(in, e.chain, Use::Apply, nullptr, &value))
                    return false;
            }
        } else {
            if (!s->position)
                s->position = mPosition;
            // A declaration's references can be patched at once only if the procedure is defined,
            // its value is not in a chain and no placement is pending.
            const bool waiting = placing || (s->flags & kSymFlagValueInChain) || !DefinedHere(*s);
            if (waiting) {
                // A symbol with a plain value first gets a chain that carries this value, so the
                // value is kept while references are attached.
                if (!(s->flags & kSymFlagValueInChain) && !AsmSetSymbolChainValue(s, s->value))
                    return LinkRefuse("a reference chain that cannot be started");
                s->flags |= kSymFlagValueInChain;
                if (!ValueOrReferences(in, e.chain, Use::Attach, s, &value))
                    return false;
            } else {
                g_Patch.value = LinkSymbolValueWord(s);
                g_Patch.kind = s->kind;
                if (!ValueOrReferences(in, e.chain, Use::Apply, nullptr, &value))
                    return false;
            }
        }
        // Each module counted its own part, so the counts add up: 2 from the link and 3 from this
        // module make 5.
        sb->calleeCount = static_cast<uint16_t>(sb->calleeCount + e.block.calleeCount);

        // The parameters: the same number, of the same types and passing modes.
        std::vector<Param5> p;
        if (!params(&p))
            return false;
        if (withParams) {
            // m's record is still the prepared one: nothing was carved from the pool since.
            const std::vector<ProcParam*> have = ParamsOf(sb);
            // The block's own count is compared too, because ParamsOf may stop before it.
            bool same = have.size() == p.size() && sb->paramCount == p.size();
            for (std::size_t i = 0; same && i < p.size(); ++i)
                same = have[i]->typeCode == p[i].typeCode && have[i]->mode == p[i].mode;
            if (!same) {
                if (have.size() != p.size())
                    AsmReportLinkSymbolError(msg::LIB_Symbol, "PROC", m, s);
                else
                    ReportParamMismatch(m, s);
                // The module's parameters, variables, labels and callers are read and dropped.
                for (std::size_t i = 0; i < p.size(); ++i) {
                    ObjSymbolHead head;
                    std::string name;
                    if ((e.here && !ReadShortHead(in, &head, &name)) || !LinkSkipShortReferences(in))
                        return false;
                }
                // The loop above has consumed the parameters, hence false: what is left are local
                // variables, labels and callers.
                return SkipRest(in, e, false);
            }
            if (!JoinParams(in, s, e))
                return false;
        }
    }
    // Comes after the parameters because the file has them in that order. A declaration has none
    // of these parts.
    if (e.here && !ReadLocals(in, s, e))
        return false;
    return ReadCallers(in, s, e.block.callers, state);
}

}  // namespace

// Writes the procedures in ascending number, passing over numbers without a symbol or block. A
// module without procedures gets no record at all.
void LinkWriteProcSection(ObjWriter& out)
{
    std::vector<SymbolRecord*> procs;
    for (uint32_t n = 1; n <= g_Procs.count; ++n)
        if (SymbolRecord* s = AsmProcByNumber(n); s && AsmProcBlockOf(s))
            procs.push_back(s);
    if (procs.empty())
        return;
    out.RecordHeader(kObjProcedures, static_cast<uint32_t>(procs.size()));
    for (SymbolRecord* s : procs)
        WriteProc(out, *s);
}

// Reads the section in two passes: the entries first, then the caller numbers, which need the
// complete table.
bool LinkReadProcSection(ObjReader& in, uint32_t count)
{
    // The smallest entry is a flag word, a position, a name length byte and the block: 4 + 4 + 1 +
    // 36 = 45 bytes. A count of 10 thus needs at least 450 bytes, which keeps a damaged count from
    // sizing the table below.
    if (!in.CanHold(count, 4 + 4 + 1 + kBlockFileSize))
        return LinkRefuse("more procedures than bytes");
    SectionState state;
    // One more than the count, so that the module's numbers, which start at 1, index it directly.
    state.number.assign(count + 1, 0);
    for (uint32_t i = 1; i <= count; ++i)
        if (!ReadProc(in, i, state))
            return false;
    // The callers named the module's procedures by the module's numbers.
    for (ProcCaller* c : state.callers) {
        // Checked before the lookup, as the number comes from the file. If entry 2 was joined to
        // procedure 4 of the link, a caller 2 becomes 4; caller 0 stays 0.
        if (c->caller > count)
            return LinkRefuse("a caller the module does not hold");
        c->caller = static_cast<uint16_t>(state.number[c->caller]);
    }
    return true;
}
