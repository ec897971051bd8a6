/*
 * Joins the compiled modules of a project into one program image and symbol table.
 * LinkProjectModules selects the chip and hands each module to LinkLibraryModule, which saves the
 * assembler's state around LinkReadObjectFile. The mapping, symbol and reference functions turn a
 * module's own numbers into those of the link through g_LinkState, and take the value to patch
 * from g_Patch, which must be set before a list is read. While linkPlacementPending is set, label
 * references are kept in chains instead of being patched; LinkFinishLinkStep then runs the
 * placement that moves and patches them.
 */
#include "builder/linker.h"

#include <cstring>
#include <optional>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/pass/chip_select.h"
#include "asm/base/fixup_registry.h"
#include "asm/base/messages.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/source_text.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/expr/user_types.h"
#include "builder/build_globals.h"
#include "builder/code_placement.h"
#include "builder/output_files.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/paths.h"

// The chip name that SelectProjectChip copies to the name slot; it must be set before
// LinkProjectModules runs.
std::string g_LinkProjectChip;
// Becomes the line of the chip statement position after a link, if the first item is found among
// the source files.
uint32_t g_LinkMainChipLine = 0;
std::string g_LinkModuleFolder;
// The base address, the file and type maps and the scope offset that turn a module's numbers into
// the link's. LinkResetState puts back the defaults.
LinkState g_LinkState;

namespace {

// ---- reference lists ----------------------------------------------------------------------------------------------

enum class RefAction { Apply, ApplyOwnAddress, Attach, Skip, Routine };

// Reads one reference list up to its end entry (an entry whose kind byte is 0). Every entry is checked before it is
// used: the fixup kind must be one of the registry's, the moved address must lie in the image, and a long entry's
// file index must lie in the module's file-index map.
bool ReadReferences(ObjReader& in, bool longEntries, RefAction action, SymbolRecord* symbol,
                    LinkRefRoutine routine)
{
    // An entry is an address and a kind word; a long one adds a line, a file index and a padding
    // word. The end entry has no such tail even in a long list, so its kind is tested before the
    // tail is read.
    for (;;) {
        int32_t address;
        uint32_t kindWord;
        if (!in.I32(address) || !in.U32(kindWord))
            return LinkRefuse("a reference list cut off");
        const int kind = static_cast<int>(kindWord & 0xFF);
        if (kind == 0)
            return true;
        uint32_t line = 0;
        uint16_t file = 0, pad = 0;
        if (longEntries && (!in.U32(line) || !in.U16(file) || !in.U16(pad)))
            return LinkRefuse("a reference list cut off");
        if (kind >= kFixupKindCount)
            return LinkRefuse("a reference of a fixup kind outside the registry");
        // The sum is formed in 64 bits, so a corrupt address cannot wrap back into the image. With
        // base 0x100, a module address of 0x20 becomes 0x120.
        const int64_t at = static_cast<int64_t>(address) + g_LinkState.base;
        if (at < 0 || at >= static_cast<int64_t>(kCodeAddressCount))
            return LinkRefuse("a reference outside the image");

        // The record starts zeroed and gets its line and file only if the module's file has a
        // place in the link's list that fits 16 bits. Otherwise the reference is still used, just
        // without a source position.
        FixupRecord r{};
        r.address = static_cast<int32_t>(at);
        r.SetKindWord(kind, kNoListIndex);
        if (longEntries) {
            if (file >= g_LinkState.fileIndexMap.size())
                return LinkRefuse("a reference of a file the module does not list");
            const int32_t mapped = g_LinkState.fileIndexMap[file];
            if (mapped >= 0 && mapped <= 0xFFFF) {
                r.line = static_cast<int32_t>(line);
                r.file = static_cast<uint16_t>(mapped);
            }
        }

        switch (action) {
        case RefAction::Apply:
            AsmApplyFixup(r);
            break;
        case RefAction::ApplyOwnAddress:
            // The value patched in is the place of the reference itself, already moved by the
            // base. This overwrites g_Patch.value, so a caller that still needs the old value must
            // keep a copy.
            g_Patch.value = r.address;
            AsmApplyFixup(r);
            break;
        case RefAction::Attach:
            if (!symbol || !symbol->AddReferenceRecord(r))
                return LinkRefuse("a reference that the chain cannot take");
            break;
        case RefAction::Skip:
            break;
        case RefAction::Routine:
            routine(r.address, kind);
            break;
        }
    }
}

// Patches every reference with the kind and value that g_Patch holds on entry.
bool ApplyReferences(ObjReader& in, bool longEntries)
{
    return ReadReferences(in, longEntries, RefAction::Apply, nullptr, nullptr);
}

bool AttachReferences(ObjReader& in, bool longEntries, SymbolRecord* symbol)
{
    // A symbol keeps references only in a reference chain: one whose value is not kept in a value block gets one.
    if (symbol->kind != kSymUndefined && !(symbol->flags & kSymFlagValueInChain) &&
        !AsmSetSymbolChainValue(symbol, symbol->value))
        return LinkRefuse("a reference chain that cannot be started");
    return ReadReferences(in, longEntries, RefAction::Attach, symbol, nullptr);
}

// Reads past a list without using it, so that the reader stands on the data behind it. The entries
// are checked as in the other readers, so a bad list is refused here too.
bool SkipReferences(ObjReader& in, bool longEntries)
{
    return ReadReferences(in, longEntries, RefAction::Skip, nullptr, nullptr);
}

// Compares full paths, so two spellings of one path match; a path that cannot be resolved is
// compared as it was given.
bool SameSourceFile(const std::string& a, const std::string& b)
{
    if (a.size() < 2 || b.size() < 2)  // the one-byte bracket entries of a link's file list name no file
        return false;
    return AppFullPath(a).value_or(a) == AppFullPath(b).value_or(b);
}

// The chip of the project: its name where a selection by the build reads it, then the selection itself.
void SelectProjectChip()
{
    const std::string& name = g_LinkProjectChip;
    // Room for the header, the name with its NUL and some spare bytes is checked first, because
    // the copy below has no bound of its own.
    if (AsmPoolRoom() < SymbolRecord::kHeaderSize + name.size() + 8) {
        AsmPoolOverflow();
        return;
    }
    g_NameStart = AsmNameSlot();
    std::memcpy(g_NameStart, name.c_str(), name.size() + 1);
    // ChipSelect is entered with '(' as the current token, as if the name had just been read from
    // a statement.
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = '(';
    ChipSelect(1);
}


}  // namespace

// ---- build steps ------------------------------------------------------------------------------------------------

void LinkResetState()
{
    // An item of an absolute project build continues where the item before it ended; any other build starts at 0.
    if (g_AsmRequest.libraryTarget && g_LinkMode == kLinkAbsolute && !g_AsmRequest.linkExpectMain && !g_BuildLinkStep)
        g_LinkModuleStart = LinkCurrentCounters();
    else
        g_LinkModuleStart = ModuleCounters{};

    g_CarriedPairs.clear();

    g_LinkState = LinkState{};
}

// Takes over the counters that LinkResetState chose, so it has to run after it.
void LinkApplyModuleStart()
{
    LinkSetCurrentCounters(g_LinkModuleStart);
    g_Emit.locationMark = g_Emit.locationCounter;
}

// Links the items in order. A module's result is not looked at here: a failure ends the loop
// through the report flags. The order matters, since only the first item is read with
// linkExpectMain set and only its source is searched for the chip statement.
void LinkProjectModules(const std::vector<std::string>& items)
{
    AsmOutputPrintf("Link ...");
    SelectProjectChip();
    g_AsmRequest.linkExpectMain = 1;
    for (const std::string& item : items) {
        if (g_Report.asmStopped || g_Report.asmPassDone)
            break;
        LinkLibraryModule(AppPathToSubfolderExt(item, "OBJ", ".LIB"));
        g_AsmRequest.linkExpectMain = 0;
    }
    // Cleared again for an empty list or a loop that stopped before its first module.
    g_AsmRequest.linkExpectMain = 0;
    // Both sizes end at the code position the last module reached. LinkPlaceCode reads them as the
    // bounds of the assembled code, so they must be set before LinkFinishLinkStep.
    g_ChipPostAssembly.usedSize = g_Emit.codeSegPos;
    g_Emit.highestEmitted = g_Emit.codeSegPos;
    // The chip was selected by the link, not by a statement: the checks of the whole program that find no source
    // line of their own name the first source's CHIP statement, never a line of the chip's description.
    g_CurrentChip.statementPos = ChipStatementPosition{};
    // The index stops at 0xFFF, the largest number that fits the 12 bits above the 20 line bits of
    // a packed position.
    if (!items.empty())
        for (std::size_t i = 0; i < g_AsmSourceFiles.size() && i <= 0xFFF; ++i)
            if (SameSourceFile(g_AsmSourceFiles[i], items.front())) {
                g_CurrentChip.statementPos.line = g_LinkMainChipLine;
                g_CurrentChip.statementPos.file = static_cast<uint32_t>(i);
                break;
            }
}

// Gives 0 if the chip statement stands in another source or its file index is outside the list.
uint32_t LinkChipStatementLineIn(const std::string& source)
{
    const ChipStatementPosition at = g_CurrentChip.statementPos;
    return at.file < g_AsmSourceFiles.size() && SameSourceFile(g_AsmSourceFiles[at.file], source) ? at.line : 0;
}

// Reads one module into the running link. A file that cannot be opened stops the whole assembly; a
// module that is refused or abandoned while reading only gives false, after the saved state is
// back in place.
bool LinkLibraryModule(const std::string& modulePath)
{
    std::optional<std::string> bytes;
    if (std::optional<std::string> found = AppFindFileNoCase(modulePath))
        bytes = ReadWholeFile(*found);
    if (!bytes) {
        // No statement of the link is current: the message stands without a source position.
        g_Report.reportPos = ReportPosition{};
        AsmReportKeepPosition(msg::File_Null, AsmOpenFailureDetail(modulePath));
        AsmStopAssembly();
        return false;
    }
    g_LinkState.modulePath = modulePath;
    // Closed before the state below is saved, so that the module starts with no segment of an
    // earlier one open.
    AsmCloseSegment();

    const uint8_t segmentKind = g_Emit.segmentKind;
    const int curChar = g_Reader.curChar;
    const ExprValue token = g_Tok.token;
    const int listState = g_Listing.state;
    const int linking = g_FixupLinking;
    g_Reader.curChar = ' ';
    // No statement is open: a report that abandons "the statement" has nothing to skip.
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
    // An active listing is held in state 1 during the read; one that is off stays off.
    if (g_Listing.state != 0)
        g_Listing.state = 1;
    g_FixupLinking = 1;

    bool read = false;
    // A report can leave the read halfway, in which case `read` keeps its false. Running it under
    // recovery makes sure that the restoring lines below are reached.
    const int abandoned = AsmWithRecovery([&] { read = LinkReadObjectFile(modulePath, *bytes); });

    g_Emit.segmentKind = segmentKind;
    g_Reader.curChar = curChar;
    g_Tok.token = token;
    g_Listing.state = listState;
    g_FixupLinking = linking;
    // The counter is not restored from a copy but taken from the position of the restored segment
    // kind, so that it includes what the module added there.
    g_Emit.locationCounter = segmentKind == kSegData ? g_Emit.dataSegPos : g_Emit.codeSegPos;
    g_Emit.locationMark = g_Emit.locationCounter;
    return read && abandoned == 0;
}

// Does nothing for a failed build or outside the link step. The pending flag is cleared first, so
// placement runs once, and the checksum comes last because placement still moves and patches code
// words.
void LinkFinishLinkStep()
{
    if (!g_Report.asmOutputValid || !g_BuildLinkStep)
        return;
    if (g_AsmRequest.linkPlacementPending) {
        g_AsmRequest.linkPlacementPending = 0;
        LinkPlaceCode();
        if (!g_Report.asmOutputValid)
            return;
    }
    BuildReportChecksum();
}

// ---- mapping ------------------------------------------------------------------------------------------------------

bool LinkMapTypeCode(uint16_t code, uint16_t* mapped)
{
    // Codes below kTypeFirstUser mean the same in every module and pass unchanged.
    if (code < kTypeFirstUser) {
        *mapped = code;
        return true;
    }
    // User types are numbered from kTypeFirstUser in each module: kTypeFirstUser + 2 is looked up
    // as typeMap[2]. A code beyond the map gives false and leaves the output untouched.
    const uint32_t index = code - kTypeFirstUser;
    if (index >= g_LinkState.typeMap.size())
        return false;
    *mapped = g_LinkState.typeMap[index];
    return true;
}

bool LinkMapPosition(uint32_t position, uint32_t* mapped)
{
    if (position == 0) {
        *mapped = 0;
        return true;
    }
    const uint32_t file = AsmPositionFile(position);
    if (file >= g_LinkState.fileIndexMap.size())
        return false;
    const int32_t index = g_LinkState.fileIndexMap[file];
    if (index < 0 || index > static_cast<int32_t>(kPositionMaxFile))
        *mapped = 0;
    else
        *mapped = static_cast<uint32_t>(index) << 20 | AsmPositionLine(position);
    return true;
}

bool LinkMapSourceRecord(AddressSourceRecord& record)
{
    if (record.file >= g_LinkState.fileIndexMap.size())
        return LinkRefuse("a source record of a file the module does not list");
    // The shifted scope has to fit its byte: with an offset of 0x10, scope 0xEF becomes 0xFF and
    // 0xF0 is refused. Both checks come before the first change, so a refused record stays as it
    // was.
    if (record.scope + g_LinkState.poolOffset > 0xFF)
        return LinkRefuse("a scope id beyond the table");
    const int32_t index = g_LinkState.fileIndexMap[record.file];
    if (index < 0 || index > 0xFFFF) {
        record.file = 0;
        record.line = 0xFFFFFFFFu;
    } else {
        record.file = static_cast<uint16_t>(index);
    }
    record.scope = static_cast<uint8_t>(record.scope + g_LinkState.poolOffset);
    return true;
}

// A symbol's value field holds either the value or, with kSymFlagValueInChain, the index of a
// chain head that holds it. Reading the field directly would then give the index. A null symbol or
// a missing head gives 0, which cannot be told from a real value of 0.
int32_t LinkSymbolValueWord(const SymbolRecord* symbol)
{
    if (!symbol)
        return 0;
    if (symbol->flags & kSymFlagValueInChain) {
        const RefChainHead* head = AsmRefHeadAt(static_cast<uint32_t>(symbol->value));
        return head ? static_cast<int32_t>(head->value) : 0;
    }
    return symbol->value;
}

// ---- reference-list readers -----------------------------------------------------------------------------------------

bool LinkApplyShortReferences(ObjReader& in)
{
    return ApplyReferences(in, false);
}

bool LinkApplyLongReferences(ObjReader& in)
{
    return ApplyReferences(in, true);
}

bool LinkAttachShortReferences(ObjReader& in, SymbolRecord* symbol)
{
    return AttachReferences(in, false, symbol);
}

bool LinkAttachLongReferences(ObjReader& in, SymbolRecord* symbol)
{
    return AttachReferences(in, true, symbol);
}

bool LinkSkipShortReferences(ObjReader& in)
{
    return SkipReferences(in, false);
}

bool LinkSkipLongReferences(ObjReader& in)
{
    return SkipReferences(in, true);
}

bool LinkReadLooseReferences(ObjReader& in)
{
    return ReadReferences(in, false, RefAction::ApplyOwnAddress, nullptr, nullptr);
}

bool LinkReadGroupReferences(ObjReader& in, LinkRefRoutine routine)
{
    // The reader calls the routine for every entry without testing it, so a missing one is refused
    // before anything is read.
    if (!routine)
        return LinkRefuse("a reference group without its routine");
    return ReadReferences(in, false, RefAction::Routine, nullptr, routine);
}

// ---- module symbols -----------------------------------------------------------------------------------------------

SymbolRecord* LinkReadModuleSymbol(ObjReader& in, const ObjSymbolHead& head)
{
    std::string name;
    if (!in.CountedText(name) || name.empty()) {
        LinkRefuse("a symbol without its name");
        return nullptr;
    }
    return LinkPrepareModuleSymbol(name, head);
}

// Builds a record in the free room of the pool, with the name written first at its slot and the
// fields filled in after it. The record is not in the symbol table until LinkInsertModuleSymbol
// links it.
SymbolRecord* LinkPrepareModuleSymbol(const std::string& name, const ObjSymbolHead& head)
{
    uint32_t position;
    if (!LinkMapPosition(head.position, &position)) {
        LinkRefuse("a symbol of a file the module does not list");
        return nullptr;
    }
    // The record, its name, the NUL and the alignment of the next record.
    if (AsmPoolRoom() < SymbolRecord::kHeaderSize + name.size() + 8) {
        AsmPoolOverflow();
        return nullptr;
    }
    std::memcpy(AsmNameSlot(), name.c_str(), name.size() + 1);
    SymbolRecord* m = AsmPreparedRecord();
    m->scope = head.aux;
    m->flags = head.flags;
    m->kind = head.kind;
    m->value = static_cast<int32_t>(head.value);
    m->position = position;
    m->link = 0;
    m->next = 0;
    return m;
}

SymbolRecord* LinkPrepareModuleSymbolBehind(const void* front, std::size_t size, const std::string& name,
                                            const ObjSymbolHead& head)
{
    // Taking the block first makes the free room begin behind it, which is where the record is
    // then prepared.
    uint8_t* at = AsmPoolAlloc(size);
    if (!at)
        return nullptr;
    SymbolRecord* m = LinkPrepareModuleSymbol(name, head);
    if (!m)
        return nullptr;
    // The data in front is reached by its distance from the record, so a gap between the two, such
    // as one from rounding the block size up, is refused.
    if (reinterpret_cast<uint8_t*>(m) != at + size) {
        LinkRefuse("a record out of place in the pool");
        return nullptr;
    }
    std::memcpy(at, front, size);
    return m;
}

// Links the prepared record into the table. The module's head and position are copied out
// beforehand and written back afterwards, so they hold whatever the linking itself puts into those
// fields.
SymbolRecord* LinkInsertModuleSymbol(SymbolRecord* prepared)
{
    const SymbolHead head = *prepared;
    const uint32_t position = prepared->position;
    SymbolRecord* s = AsmLinkPreparedRecord();
    if (!s)
        return nullptr;
    static_cast<SymbolHead&>(*s) = head;
    s->position = position;
    return s;
}

// Symbols of these kinds belong to one module or are out of use. A later module's symbol of the
// same name gets its own record instead of being merged with them.
bool LinkNeverMatchedByName(int kind)
{
    switch (kind) {
    case kSymDeleted: case kSymProcLabel: case kSymPlacedCodeLabel: case kSymPlacedDataLabel: case kSymUnusedExternProc:
    case kSymUnusedProc: case kSymPrivateProc: case kSymProcParam: case kSymProcLocal: case kSymOpenProc:
    case kSymHiddenProcParam: case kSymHiddenProcLocal: case kSymHiddenTypedVariable: case kSymHiddenOpenProc:
    case kSymHiddenTypedLibVariable: case kSymHiddenTypedData: case kSymLibDataPrivate: case kSymLibBitPrivate:
        return true;
    default:
        return false;
    }
}

SymbolRecord* LinkFindSymbol(const char* name)
{
    return AsmFindSymbolIf(name, [](const SymbolRecord& s) { return !LinkNeverMatchedByName(s.kind); });
}

// Gives 1 for a symbol already in the table, 0 for one inserted now and -1 on failure. With 1 the
// prepared record stays unlinked, and the caller has to merge what it needs from it.
int LinkLookupOrInsert(SymbolRecord* prepared, SymbolRecord** symbol)
{
    if (SymbolRecord* s = LinkFindSymbol(prepared->GetName())) {
        g_Tok.curSymbol = s;
        *symbol = s;
        return 1;
    }
    SymbolRecord* s = LinkInsertModuleSymbol(prepared);
    if (!s)
        return -1;
    *symbol = s;
    return 0;
}

// Inserts a label without looking for its name, so equal names from two modules stay separate. The
// caller must have put the label's value in g_Patch.value. The long-reference flag only describes
// the list that follows in the module and is removed before the record is made.
SymbolRecord* LinkReadLabelSymbol(ObjReader& in, const ObjSymbolHead& head)
{
    ObjSymbolHead h = head;
    const bool longRefs = (h.flags & kObjFlagLongRefs) != 0;
    h.flags = static_cast<uint8_t>(h.flags & ~kObjFlagLongRefs);
    SymbolRecord* m = LinkReadModuleSymbol(in, h);
    if (!m)
        return nullptr;
    SymbolRecord* s = LinkInsertModuleSymbol(m);
    if (!s)
        return nullptr;
    if (!(s->flags & kSymFlagValueInChain))
        return s;
    g_Patch.kind = h.kind;
    const int32_t value = g_Patch.value;
    if (g_AsmRequest.linkPlacementPending) {
        // With the flag set, this field is taken as a chain index, so the module's number must not
        // stay in it. It starts as 0, no chain, and the value goes into the chain once the
        // references are attached.
        s->value = 0;
        if (!(longRefs ? LinkAttachLongReferences(in, s) : LinkAttachShortReferences(in, s)))
            return nullptr;
        AsmSetSymbolChainValue(s, value);
        return s;
    }
    if (!(longRefs ? LinkApplyLongReferences(in) : LinkApplyShortReferences(in)))
        return nullptr;
    // The references are patched, so nothing waits any more and the field can hold the plain
    // value.
    s->flags = static_cast<uint8_t>(s->flags & ~kSymFlagValueInChain);
    s->value = value;
    return s;
}

// Merges a public or external label with the table's symbol of that name. If the module has
// references for it, they follow in the reader, so every path that succeeds must consume them
// exactly once by apply, attach or skip; otherwise the next item would be read from the middle of
// the list.
bool LinkResolveLabel(ObjReader& in, const ObjSymbolHead& head, int kind, int relocatedKind)
{
    ObjSymbolHead h = head;
    const bool longRefs = (h.flags & kObjFlagLongRefs) != 0;
    h.flags = static_cast<uint8_t>(h.flags & ~kObjFlagLongRefs);
    SymbolRecord* m = LinkReadModuleSymbol(in, h);
    if (!m)
        return false;
    g_Patch.kind = h.kind;
    // Set for a label the module only declares; its address has to come from another module.
    const bool mExtern = (h.flags & kSymFlagDeclaredOnly) != 0;
    const bool mRefs = (h.flags & kSymFlagValueInChain) != 0;
    const uint32_t mPosition = m->position;
    const bool placing = g_AsmRequest.linkPlacementPending != 0;

    auto apply = [&](int32_t value) {
        g_Patch.value = value;
        return !mRefs || ApplyReferences(in, longRefs);
    };
    auto attach = [&](SymbolRecord* s) { return !mRefs || AttachReferences(in, longRefs, s); };
    auto skip = [&] { return !mRefs || SkipReferences(in, longRefs); };

    SymbolRecord* s = nullptr;
    const int found = LinkLookupOrInsert(m, &s);
    if (found < 0)
        return false;
    const int32_t value = g_Patch.value;

    if (found == 0) {
        AsmLinkIntoLabelList(s);
        // A definition whose code will not move is final: it is stored plain and its references
        // are patched at once. A declaration, or any label before placement, keeps its references
        // in a chain.
        if (!placing && !mExtern) {
            s->flags = static_cast<uint8_t>(s->flags & ~kSymFlagValueInChain);
            s->value = value;
            return apply(value);
        }
        s->value = 0;
        if (!attach(s))
            return false;
        return AsmSetSymbolChainValue(s, value);
    }

    if (s->kind == kSymUndefined) {
        // Referenced by an earlier module, not defined yet.
        s->position = mPosition;
        if (placing || mExtern) {
            // The references already waiting stay in the chain, which now also holds the value.
            s->flags = static_cast<uint8_t>(s->flags | h.flags | kSymFlagValueInChain);
            s->kind = static_cast<uint8_t>(kind);
            if (!attach(s))
                return false;
            AsmSetSymbolChainValue(s, value);
        } else {
            // Defining the symbol patches the references that earlier modules left waiting; the
            // call after it patches this module's own.
            AsmDefineSymbolValue(s, kind, value);
            if (!apply(value))
                return false;
        }
        AsmLinkIntoLabelList(s);
        return true;
    }

    if (s->kind != kind && s->kind != relocatedKind) {
        // The list is still read, so that the link can go on and report further errors. The report
        // itself marks the output invalid.
        if (!skip())
            return false;
        AsmReportLinkSymbolError(msg::LIB_Symbol, mExtern ? kLinkKindExternLabel : kLinkKindPublicLabel, m, s);
        return true;
    }

    // Two definitions are an error. One definition and one declaration settle the value, whichever
    // came first, and set `known`. Two declarations leave it open, and the references go on
    // waiting.
    const bool sExtern = (s->flags & kSymFlagDeclaredOnly) != 0;
    bool known = false;
    int32_t patch = value;
    if (!mExtern) {
        if (!sExtern) {
            if (!skip())
                return false;
            AsmReportLinkSymbolError(msg::LIB_Symbol2, kLinkKindLabel, m, s);
            return true;
        }
        s->flags = static_cast<uint8_t>(s->flags & ~kSymFlagDeclaredOnly);
        // The position of the definition replaces that of the declaration, while a declaration
        // below only fills in a missing one.
        if (mPosition)
            s->position = mPosition;
        known = true;
    } else {
        if (!s->position)
            s->position = mPosition;
        if (!sExtern) {
            // The table's symbol is the definition here, so its value is used, not this module's;
            // it may still be in a chain.
            patch = LinkSymbolValueWord(s);
            known = true;
        }
    }

    // Before placement even a known value stays in the chain, since the label's address can still
    // change.
    if (!placing && known) {
        // A definition from this module always gives the table's symbol its value (and patches what waited on it).
        if ((s->flags & kSymFlagValueInChain) || !mExtern)
            AsmDefineSymbolValue(s, kind, patch);
        return apply(patch);
    }
    if (!attach(s))
        return false;
    return AsmSetSymbolChainValue(s, patch);
}

// ---- messages -----------------------------------------------------------------------------------------------------

void AsmReportLinkSymbolError(int id, const char* kindWord, const SymbolRecord* moduleSymbol,
                              const SymbolRecord* tableSymbol)
{
    // Either symbol may be null; the module's name is preferred, and with neither the name is
    // empty.
    const SymbolRecord* named = moduleSymbol ? moduleSymbol : tableSymbol;
    const char* name = named ? named->GetName() : "";
    g_Report.reportPos = ReportPosition{};
    // The two messages take their arguments in a different order: the module path comes first in
    // LIB_Symbol and last in LIB_Symbol2, which is also used for any other id.
    if (id == msg::LIB_Symbol)
        AsmReportf(kReportError | kReportInvalid, msg::LIB_Symbol, g_LinkState.modulePath.c_str(), kindWord, name);
    else
        AsmReportf(kReportError | kReportInvalid, msg::LIB_Symbol2, kindWord, name, g_LinkState.modulePath.c_str());
    AsmReportSeeDeclaration(tableSymbol);
    AsmReportSeeDeclaration(moduleSymbol);
}
