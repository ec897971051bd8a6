/*
 * Rebuilds the link's global state from the bytes of one module file. LinkReadObjectFile clears
 * the recorded reason and runs ReadObjectRecords, which checks the header, fixes the module's load
 * base and scope offset, and then dispatches record after record to a small reader. The readers
 * append straight to shared state (code image, file lists, placement lists, reference table), so a
 * refusal halfway leaves the earlier records in place; every refusal therefore also stops the
 * assembly. Relocation and file mapping go through g_LinkState, which is set up again for each
 * module. The source folder has to arrive before the file names, because those are resolved
 * against it.
 */
#include "builder/object_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "builder/object_file_internal.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/paths.h"

using namespace objfile;

namespace {

constexpr const char* kVersionDiffers = "%s : the version is different ...";
constexpr const char* kFormatError = "%s : the format-struct happen error, please all rebuild ...";
constexpr const char* kChipDiffers = "Chip is different : %s -> %s";
constexpr const char* kCodeOverRange = "%s : code size over range, exist : %d, need : %d, free : %d ...";
constexpr const char* kTooManyModules = "%s : one link takes at most 255 modules ...";

// A stored name that needs no base folder: an absolute path, or a name with a drive.
bool IsAbsoluteName(const std::string& name)
{
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() >= 2 && name[1] == ':');
}

// ---- the file list of a link ---------------------------------------------------------------------------------------
// Every module read puts its own entries into the build's file list between two bracket entries, the single bytes
// 0x01 (followed by the module path) and 0x02, so that the views can group the files of each module.
bool s_moduleOpen = false;

// Opens the bracket for a module. The path is compared without regard to case against the whole
// list, so a module that is already listed gets no second bracket, and CloseModule then adds
// nothing either.
void AddModuleFile(const std::string& path)
{
    // ReadFileNames can return early without reaching CloseModule, so a flag left over from such a
    // read is dropped here.
    s_moduleOpen = false;
    for (const std::string& name : g_AsmSourceFiles)
        if (AsciiEqualNoCase(name, path))
            return;
    s_moduleOpen = true;
    g_AsmSourceFiles.push_back("\x01");
    g_AsmSourceFiles.push_back(path);
}

void CloseModule()
{
    // The closing byte is written only if AddModuleFile really pushed an opening one; otherwise
    // the list would hold an unpaired 0x02.
    if (s_moduleOpen)
        g_AsmSourceFiles.push_back("\x02");
    s_moduleOpen = false;
}

// Linear search without regard to case. A name that differs only in case yields the existing
// index, and the spelling stored first stays.
uint32_t FindOrAddName(std::vector<std::string>& list, const std::string& name)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (AsciiEqualNoCase(list[i], name))
            return static_cast<uint32_t>(i);
    list.push_back(name);
    return static_cast<uint32_t>(list.size() - 1);
}

// ---- records ------------------------------------------------------------------------------------------------------

// The mandatory records: a module file that lacks one of them was cut off at a record boundary.
enum : uint32_t {
    kSeenFolder = 1u << 0,
    kSeenNames = 1u << 1,
    kSeenChip = 1u << 2,
    kSeenMarker = 1u << 3,
    kSeenBinIncludes = 1u << 4,
    kSeenDataPosition = 1u << 5,
    kSeenPool = 1u << 6,
    kSeenSimCommands = 1u << 7,
    // Bits 0 to 7, that is 0xFF. A further mandatory record needs a new bit and a larger shift
    // here, or the final comparison in ReadObjectRecords fails for every module.
    kSeenAll = (1u << 8) - 1,
};

// Why reading a module ended early.
enum class Stop { None, Damaged, Reported };

// The first reason of the current read (LinkRefuse).
std::string s_refusal;

// A damaged record, and why.
Stop Refuse(const char* why)
{
    // Damaged makes ReadObjectRecords print the general format error; Reported, below, suppresses
    // that line because a more precise one is already out.
    LinkRefuse(why);
    return Stop::Damaged;
}

// A refusal that was reported on its own line already, and why.
Stop Reported(const char* why)
{
    LinkRefuse(why);
    return Stop::Reported;
}

// A reading routine's answer as a stop; the routine recorded its own reason, `why` stands in when it had none.
Stop Checked(bool ok, const char* why)
{
    return ok ? Stop::None : Refuse(why);
}

// The error line of a damaged module; the link goes no further. A failure that was reported already (a full pool,
// a refused allocation) stopped the assembly itself and needs no second line.
void ReportDamaged(const std::string& path)
{
    if (!g_Report.asmStopped)
        AsmOutputErrorf(kFormatError, path.c_str());
    AsmStopAssembly();
}

void ReportAndStop(const char* format, const std::string& path)
{
    AsmOutputErrorf(format, path.c_str());
    AsmStopAssembly();
}

// Fills fileIndexMap with exactly one entry per stored name, brackets included, so that a file
// index stored in this module's source records stays a valid position. The names 0x01, "old.obj",
// "b.asm", 0x02 give four entries: -1, the index of 0x04, the index of b.asm, and the index of
// 0x04 again.
Stop ReadFileNames(ObjReader& in, const std::string& path, uint32_t count)
{
    // Every name takes at least its length byte.
    if (!in.CanHold(count, 1))
        return Refuse("more file names than bytes");
    AddModuleFile(path);
    // Without a module folder relative names cannot be resolved, so each one maps to -1 and none
    // is registered.
    const bool noFolder = g_LinkModuleFolder.empty();
    auto addMapped = [noFolder](const std::string& name) {
        g_LinkState.fileIndexMap.push_back(noFolder ? -1 : static_cast<int32_t>(AsmRegisterSourceFile(name)));
    };
    for (uint32_t i = 0; i < count; ++i) {
        std::string raw;
        if (!in.CountedText(raw))
            return Refuse("a file name cut off or holding a NUL byte");
        if (raw == "\x01") {
            // A bracket from an earlier link: the module path after it is no file of this module.
            if (i + 1 >= count)
                return Refuse("a bracket as the last file name");
            g_LinkState.fileIndexMap.push_back(-1);
            if (!in.CountedText(raw))
                return Refuse("a file name cut off or holding a NUL byte");
            // The path after the bracket counts as one of the `count` names. Without this step the
            // loop would read one name too many and run into the next record.
            ++i;
            addMapped("\x04");
            continue;
        }
        addMapped(raw == "\x02" ? std::string("\x04") : LinkRestoreModuleFileName(raw));
    }
    CloseModule();
    return Stop::None;
}

// The name is compared without regard to case, against the project's chip during a build's link
// step and against the current chip otherwise.
Stop ReadChip(ObjReader& in)
{
    std::string chip;
    if (!in.CountedText(chip))
        return Refuse("the chip name cut off or holding a NUL byte");
    const std::string& expected = g_BuildLinkStep ? g_LinkProjectChip : g_CurrentChip.name;
    if (!AsciiEqualNoCase(chip, expected)) {
        AsmOutputErrorf(kChipDiffers, expected.c_str(), chip.c_str());
        AsmStopAssembly();
        return Reported("another chip");
    }
    return Stop::None;
}

// The code-option state of the main module: option layout, program type, the 64-bit option value.
Stop ReadOptionState(ObjReader& in)
{
    uint32_t layout, pgmType, low, high;
    if (!in.U32(layout) || !in.U32(pgmType) || !in.U32(low) || !in.U32(high))
        return Refuse("the option state cut off");
    // Checked before the first store, so a refused record leaves the options as they were.
    if (layout > 2)
        return Refuse("an option layout beyond 2");
    g_CodeOptions.layout = layout;
    ChipAttributes::PgmType = pgmType;
    // The low word comes first in the file: low 5 and high 1 give 0x100000005. The cast has to
    // precede the shift, since shifting a 32-bit value by 32 is undefined.
    g_CodeOptions.value = static_cast<uint64_t>(high) << 32 | low;
    return Stop::None;
}

// The marker type must agree with linkExpectMain: a main module where one is expected, a further
// module everywhere else. The body depends on both mode and type: counters in absolute mode only,
// then the option state for a main module only.
Stop ReadMarker(ObjReader& in, uint8_t type)
{
    const bool main = type == kObjMainModule;
    if (main != (g_AsmRequest.linkExpectMain != 0))
        return Refuse(main ? "a main marker after the first module" : "a further marker in the first module");
    // With apply 0 the counters are merely consumed, which moves the reader on to the option state
    // or the next record; the current counters are neither compared nor changed.
    if (g_LinkMode == kLinkAbsolute && !LinkReadModuleCounters(in, main ? 1 : 0, 0))
        return Refuse("the marker's counters cut off");
    return main ? ReadOptionState(in) : Stop::None;
}

// Merges the names into the build's list, so a binary included by several modules appears once.
// Names are restored to full paths before the comparison.
Stop ReadBinIncludes(ObjReader& in, uint32_t count)
{
    if (!in.CanHold(count, 1))
        return Refuse("more included binaries than bytes");
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!LinkReadModuleFileName(in, &name))
            return Refuse("an included binary's name cut off or holding a NUL byte");
        FindOrAddName(g_BinIncludeFiles, name);
    }
    return Stop::None;
}

// Places a run of code words with their source records and tags at address + base. With base
// 0x200, address 0x10 and count 4 the words land at 0x210 to 0x213 and codeSegPos becomes 0x214.
Stop ReadCodeChunk(ObjReader& in, const std::string& path, uint32_t address, uint32_t count)
{
    // Both sums are formed in 64 bits, so a huge address or count from the file cannot wrap around
    // and slip under the range check.
    const int64_t at = static_cast<int64_t>(address) + g_LinkState.base;
    const int64_t end = at + count;
    if (address >= kCodeAddressCount || at < 0 || end > static_cast<int64_t>(kCodeAddressCount)) {
        const int64_t exist = g_Emit.codeSegPos;
        // The three numbers are the code position before this chunk, the words needed from there
        // to the chunk's end, and the words left in the image.
        AsmOutputErrorf(kCodeOverRange, path.c_str(), static_cast<int>(exist), static_cast<int>(end - exist),
                        static_cast<int>(static_cast<int64_t>(kCodeAddressCount) - exist));
        AsmStopAssembly();
        return Reported("a code chunk past the image");
    }
    // 2 bytes of code word, 8 of source record and 2 of word tag per address, all there before anything is taken.
    if (!in.CanHold(count, 12))
        return Refuse("a code chunk longer than the file");
    // Everything is read into local copies first, so a refused source record leaves the image
    // untouched. The file holds three consecutive arrays (words, records, tags), not interleaved
    // entries, and the reads must keep that order.
    std::vector<uint16_t> words(count), tags(count);
    std::vector<AddressSourceRecord> records(count);
    for (uint16_t& w : words)
        in.U16(w);
    for (AddressSourceRecord& r : records) {
        in.U32(r.line);
        in.U16(r.file);
        in.U8(r.state);
        in.U8(r.scope);
        if (r.line != 0 && !r.IsSpecialLine() && !LinkMapSourceRecord(r))
            return Refuse("a source record");
    }
    for (uint16_t& t : tags)
        in.U16(t);
    const uint32_t base = static_cast<uint32_t>(at);
    for (uint32_t i = 0; i < count; ++i) {
        g_CodeWords[base + i] = words[i];
        g_SourceRecords[base + i] = records[i];
        g_WordTags[base + i] = tags[i];
    }
    // The position follows the chunk just read, and the writer emits chunks by rising address.
    // g_LinkState.base stays fixed meanwhile, so later chunks are still placed relative to the
    // module's start.
    g_Emit.codeSegPos = static_cast<uint32_t>(end);
    return Stop::None;
}

// Appends the module's scope parents to the shared table, moving each by the module's offset. With
// offset 5 the bytes 0, 0, 1 become 5, 5, 6, and the first is then reset to 0, so the table reads
// 0, 5, 6 from position 5.
Stop ReadBytePool(ObjReader& in, const std::string& path, uint32_t count, uint32_t* moduleLength)
{
    const uint32_t offset = g_LinkState.poolOffset;
    // This test comes first because it bounds the local buffer below and keeps offset + count from
    // wrapping.
    if (count > kByteChainPoolSize)
        return Refuse("a byte-chain table longer than the table");
    if (offset >= kByteChainPoolSize || offset + count > kByteChainPoolSize) {
        ReportAndStop(kTooManyModules, path);
        return Reported("too many modules");
    }
    if (!in.CanHold(count, 1))
        return Refuse("a byte-chain table longer than the file");
    uint8_t bytes[kByteChainPoolSize];
    in.Bytes(bytes, count);
    // A parent lies inside the module's own table.
    for (uint32_t i = 0; i < count; ++i)
        if (bytes[i] >= count)
            return Refuse("a parent scope outside the module's table");
    for (uint32_t i = 0; i < count; ++i)
        g_LinkState.byteChainPool.bytes[offset + i] = static_cast<uint8_t>(bytes[i] + offset);
    // The module's first scope hangs under entry 0 of the shared table. Without this line it would
    // hold its own offset and be its own parent, so a walk up the parents would not end.
    g_LinkState.byteChainPool.bytes[offset] = 0;
    *moduleLength = count;
    return Stop::None;
}

// This function and AddLooseRef have the plain signature that LinkReadGroupReferences takes as a
// callback; they decide whether a reference joins the open group or the loose ones.
void AddGroupRef(int32_t address, int kind)
{
    g_AddrRefTable.AddRef(address, kind);
}
void AddLooseRef(int32_t address, int kind)
{
    g_AddrRefTable.AddLooseRef(address, kind);
}

// Here `count` is the target address of the group, not a number of entries. While placement is
// pending the references are collected under the moved target for later; otherwise they are
// patched at once with g_Patch.value.
Stop ReadRefGroup(ObjReader& in, uint32_t count)
{
    g_Patch.kind = kSymCodeLabel;
    const int32_t value = static_cast<int32_t>(count + static_cast<uint32_t>(g_LinkState.base));
    if (g_AsmRequest.linkPlacementPending) {
        // AddRef receives no target, so the group has to be opened before the references are read.
        g_AddrRefTable.BeginGroup(static_cast<uint32_t>(value));
        return Checked(LinkReadGroupReferences(in, AddGroupRef), "a reference group");
    }
    g_Patch.value = value;
    return Checked(LinkApplyShortReferences(in), "a reference group");
}

// Loose references have no common target, so the header's count is not consulted. As with groups,
// they are either collected for the placement or handled immediately.
Stop ReadLooseRefs(ObjReader& in)
{
    if (g_AsmRequest.linkPlacementPending)
        return Checked(LinkReadGroupReferences(in, AddLooseRef), "the loose references");
    g_Patch.kind = kSymCodeLabel;
    return Checked(LinkReadLooseReferences(in), "the loose references");
}

// Appends to the entries of the modules read before. Only `start` is an address to be moved by the
// base; `second` and `length` are kept as stored. The size check up front, 12 bytes per entry, is
// why the single reads go unchecked.
Stop ReadRangeList(ObjReader& in, uint32_t count, std::vector<SegmentRangeEntry>& list)
{
    if (!in.CanHold(count, 12))
        return Refuse("more ranges than bytes");
    for (uint32_t i = 0; i < count; ++i) {
        SegmentRangeEntry e;
        in.U32(e.start);
        in.U32(e.second);
        in.U32(e.length);
        e.start += static_cast<uint32_t>(g_LinkState.base);
        list.push_back(e);
    }
    return Stop::None;
}

// Like ReadRangeList with 8 bytes per entry: `address` moves with the module, `second` does not.
Stop ReadPairList(ObjReader& in, uint32_t count, std::vector<AddressPairEntry>& list)
{
    if (!in.CanHold(count, 8))
        return Refuse("more address pairs than bytes");
    for (uint32_t i = 0; i < count; ++i) {
        AddressPairEntry e;
        in.U32(e.address);
        in.U32(e.second);
        e.address += static_cast<uint32_t>(g_LinkState.base);
        list.push_back(e);
    }
    return Stop::None;
}

Stop ReadSimCommands(ObjReader& in, uint32_t count)
{
    // Address, code and three length bytes at the least.
    if (!in.CanHold(count, 11))
        return Refuse("more simulator commands than bytes");
    for (uint32_t i = 0; i < count; ++i) {
        SimCommandEntry e;
        // CanHold only tested the smallest possible size. Longer texts can use up the bytes early,
        // so each read is checked again here.
        if (!in.U32(e.address) || !in.U32(e.code))
            return Refuse("a simulator command cut off");
        for (std::string& text : e.text)
            if (!in.CountedText(text))
                return Refuse("a simulator command's text cut off or holding a NUL byte");
        e.address += static_cast<uint32_t>(g_LinkState.base);
        g_SimCommandList.push_back(std::move(e));
    }
    return Stop::None;
}

Stop ReadSection(ObjReader& in, uint8_t type, uint32_t count)
{
    // The hook table is indexed from kObjProcedures, and only the six section types of the switch
    // in ReadObjectRecords get here. A new section type needs its own slot in the table as well as
    // a case there.
    const auto reader = g_ObjectSectionHooks.readSection[type - kObjProcedures];
    if (!reader)
        return Refuse("a section nobody reads");
    return Checked(reader(in, count), "a symbol section");
}

// A label symbol of the kinds 43 to 46: a new symbol at the head of the label list, of the link's own kind.
Stop ReadAddressLabel(ObjReader& in, const ObjSymbolHead& head)
{
    // Only code labels move with the module; data labels keep their stored value. Whichever of the
    // four kinds came in, the symbol ends up as one of the two placed kinds.
    const bool relocated = head.kind == kSymRelocCodeLabel || head.kind == kSymPlacedCodeLabel;
    g_Patch.value = static_cast<int32_t>(head.value + (relocated ? static_cast<uint32_t>(g_LinkState.base) : 0u));
    // The scope is widened to 32 bits for the test, as the 16-bit sum would wrap: 0xFFFE with
    // offset 3 is refused instead of becoming scope 1.
    if (static_cast<uint32_t>(head.aux) + g_LinkState.poolOffset > 0xFFFF)
        return Refuse("a label's scope beyond the table");
    SymbolRecord* s = LinkReadLabelSymbol(in, head);
    if (!s)
        return Refuse("a label");
    AsmLinkIntoLabelList(s);
    s->kind = static_cast<uint8_t>(relocated ? kSymPlacedCodeLabel : kSymPlacedDataLabel);
    s->scope = static_cast<uint16_t>(s->scope + g_LinkState.poolOffset);
    return Stop::None;
}

}  // namespace

// ---- reading ------------------------------------------------------------------------------------------------------

bool LinkCheckObjectHeader(ObjReader& in)
{
    // The first eight bytes are the format version and the link mode, and both must match exactly.
    // A file shorter than that also answers false, so the caller reports it as a different
    // version.
    uint32_t version, mode;
    if (!in.U32(version) || !in.U32(mode))
        return false;
    return version == kObjectFormatVersion && mode == static_cast<uint32_t>(g_LinkMode);
}

// A main module stores one counter block, its end state; a further module stores its start state
// before that. With `apply` set, the start must equal the current counters, meaning the module
// continues exactly where the previous one ended, and the end state then becomes current.
bool LinkReadModuleCounters(ObjReader& in, int mainFlag, int apply)
{
    auto read = [&in](ModuleCounters& c) {
        return in.U32(c.location) && in.U32(c.highestLocation) && in.U32(c.highestEmitted) &&
               in.U32(c.codeSegPos) && in.U32(c.dataSegPos);
    };
    if (!mainFlag) {
        ModuleCounters start;
        if (!read(start))
            return false;
        if (apply && !(start == LinkCurrentCounters()))
            return false;
    }
    ModuleCounters end;
    if (!read(end))
        return false;
    if (apply)
        LinkSetCurrentCounters(end);
    return true;
}

// `buffer` receives the folder as stored, while g_LinkModuleFolder receives it resolved: "lib/"
// under the project "/work/" becomes "/work/lib/". An empty stored folder resolves to the project
// folder itself.
bool LinkReadModuleFolder(ObjReader& in, std::string* buffer, int apply)
{
    std::string stored;
    if (!in.CountedText(stored))
        return false;
    if (buffer)
        *buffer = stored;
    if (apply)
        g_LinkModuleFolder = IsAbsoluteName(stored) ? stored : ProjectFolder() + stored;
    return true;
}

// A leading 0x01 stands for the program folder, and other relative names get the module folder.
// Names of at most one character come back unchanged, which keeps the 0x02 bracket intact. A lone
// 0x01 would turn into the program folder, so ReadFileNames handles that bracket before calling
// this.
std::string LinkRestoreModuleFileName(const std::string& stored)
{
    if (!stored.empty() && stored[0] == '\x01')
        return g_ProgramFolder + stored.substr(1);
    if (stored.size() <= 1 || IsAbsoluteName(stored))
        return stored;
    return g_LinkModuleFolder + stored;
}

// A null `buffer` skips the name: it is still consumed and checked, but not restored.
bool LinkReadModuleFileName(ObjReader& in, std::string* buffer)
{
    std::string stored;
    if (!in.CountedText(stored))
        return false;
    if (buffer)
        *buffer = LinkRestoreModuleFileName(stored);
    return true;
}

namespace {

// Reads header, then records until the bytes run out. Record order matters only where one record
// uses state set by another.
bool ReadObjectRecords(const std::string& path, std::string_view bytes)
{
    ObjReader in(bytes);
    if (!LinkCheckObjectHeader(in)) {
        ReportAndStop(kVersionDiffers, path);
        return LinkRefuse("another version or link mode");
    }
    // A relocatable module is appended at the current code position; an absolute one already holds
    // final addresses. The value is taken once, because ReadCodeChunk moves codeSegPos while the
    // module is being read.
    g_LinkState.base = g_LinkMode == kLinkRelocatable ? static_cast<int32_t>(g_Emit.codeSegPos) : 0;
    g_LinkState.poolOffset = g_LinkState.byteChainPool.length;
    // Each module takes at least one scope id, and scope ids are bytes: a module that finds the table full is
    // refused by name before any of its records is read.
    if (g_LinkState.poolOffset >= kByteChainPoolSize) {
        ReportAndStop(kTooManyModules, path);
        return LinkRefuse("too many modules");
    }
    // Both maps belong to a single module; entries left from the previous one would shift every
    // file index.
    g_LinkState.fileIndexMap.clear();
    g_LinkState.typeMap.clear();
    uint32_t poolLength = 0;
    uint32_t seen = 0;

    while (!in.AtEnd()) {
        uint8_t raw[kObjectRecordHeaderSize];
        if (!in.Bytes(raw, sizeof raw)) {
            LinkRefuse("a record header cut off");
            ReportDamaged(path);
            return false;
        }
        // Header layout: a 16-bit field, a flags byte, the type, then two little-endian words.
        // What `count` means depends on the type: a number of entries, a label's value, a group's
        // target or the data position.
        const uint8_t type = raw[3];
        const uint32_t count = LoadLE32(raw + 4);
        const uint32_t address = LoadLE32(raw + 8);
        Stop stop = Stop::None;
        switch (type) {
        case kObjFileNames:
            stop = ReadFileNames(in, path, count);
            seen |= kSeenNames;
            break;
        case kObjChip:
            stop = ReadChip(in);
            seen |= kSeenChip;
            break;
        case kObjMainModule:
        case kObjFurtherModule:
            stop = ReadMarker(in, type);
            seen |= kSeenMarker;
            break;
        case kObjBinIncludes:
            stop = ReadBinIncludes(in, count);
            seen |= kSeenBinIncludes;
            break;
        case kObjSourceFolder:
            stop = Checked(LinkReadModuleFolder(in, nullptr, g_BuildLinkStep),
                           "the source folder cut off or holding a NUL byte");
            seen |= kSeenFolder;
            break;
        case kObjCodeChunk:
            stop = ReadCodeChunk(in, path, address, count);
            break;
        case kObjByteChainPool:
            stop = ReadBytePool(in, path, count, &poolLength);
            seen |= kSeenPool;
            break;
        case kObjRefGroup:
            stop = ReadRefGroup(in, count);
            break;
        case kObjLooseRefs:
            stop = ReadLooseRefs(in);
            break;
        case kObjDataPosition:
            // The position sits in the header itself and the record has no body. The highest one
            // wins: after 0x40, a module with 0x30 leaves it at 0x40.
            g_Emit.dataSegPos = std::max(g_Emit.dataSegPos, count);
            seen |= kSeenDataPosition;
            break;
        case kObjProcedures:
        case kObjGlobalVariables:
        case kObjDataSymbols:
        case kObjChipRegisters:
        case kObjRegisterAliases:
        case kObjUserTypes:
            stop = ReadSection(in, type, count);
            break;
        case kObjCarriedPairs:
            stop = ReadPairList(in, count, g_CarriedPairs);
            break;
        case kObjAlignPoints:
            stop = ReadPairList(in, count, g_Placement.alignPoints);
            break;
        case kObjCodeRanges:
            stop = ReadRangeList(in, count, g_Placement.codeRanges);
            break;
        case kObjRomRanges:
            stop = ReadRangeList(in, count, g_Placement.romRanges);
            break;
        case kObjOrgBlocks:
            stop = ReadRangeList(in, count, g_Placement.orgBlocks);
            break;
        case kObjSimCommands:
            stop = ReadSimCommands(in, count);
            seen |= kSeenSimCommands;
            break;
        case kSymRelocCodeLabel:
        case kSymPlacedCodeLabel:
        case kSymRelocDataLabel:
        case kSymPlacedDataLabel: {
            const ObjSymbolHead head{static_cast<uint16_t>(raw[0] | raw[1] << 8), raw[2], type, count, address};
            stop = ReadAddressLabel(in, head);
            break;
        }
        case kSymCodeLabel:
        case kSymTypedDataLabel: {
            const ObjSymbolHead head{static_cast<uint16_t>(raw[0] | raw[1] << 8), raw[2], type, count, address};
            // For a code label the base is added only if the value-in-chain flag is set; typed
            // data labels are never moved.
            const bool relocated = type == kSymCodeLabel && (head.flags & kSymFlagValueInChain);
            g_Patch.value = static_cast<int32_t>(count + (relocated ? static_cast<uint32_t>(g_LinkState.base) : 0u));
            const bool ok = type == kSymCodeLabel
                                ? LinkResolveLabel(in, head, kSymCodeLabel, kSymRelocCodeLabel)
                                : LinkResolveLabel(in, head, kSymTypedDataLabel, kSymRelocDataLabel);
            stop = Checked(ok, "a label");
            break;
        }
        default:
            stop = Refuse("an unknown record type");
            break;
        }
        if (stop == Stop::Damaged)
            ReportDamaged(path);
        if (stop != Stop::None)
            return false;
    }
    // Code chunks, labels, ranges and pairs have no bit, since the writer leaves them out when
    // there is nothing to store.
    if (seen != kSeenAll) {
        LinkRefuse("a record missing");
        ReportDamaged(path);
        return false;
    }
    // The table grows only once the whole module was accepted. With offset 5 and 3 scopes the
    // length becomes 8, which is the next module's offset.
    g_LinkState.byteChainPool.length = g_LinkState.poolOffset + poolLength;
    // Leaves one address free after the module, so in relocatable mode the next base is one past
    // this module's end.
    if (g_AsmRequest.linkPlacementPending)
        ++g_Emit.codeSegPos;
    return true;
}

}  // namespace

// Keeps the first reason only, so the precise one from an inner routine survives the general one
// its caller adds. It returns false so that callers can refuse in a single return statement.
bool LinkRefuse(const char* why)
{
    if (s_refusal.empty())
        s_refusal = why;
    return false;
}

// `reason` may be null; on success it is set to an empty string.
bool LinkReadObjectFile(const std::string& path, std::string_view bytes, std::string* reason)
{
    s_refusal.clear();
    const bool ok = ReadObjectRecords(path, bytes);
    if (reason)
        *reason = ok ? std::string() : s_refusal;
    return ok;
}
