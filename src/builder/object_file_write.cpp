/*
 * Serialises the state of the assembled module into the record format and puts it on disk.
 * LinkBuildObjectFile composes everything in memory through one ObjWriter, and LinkWriteObjectFile
 * hands the finished bytes to an atomic file writer. The record bodies have to match the readers
 * in object_file_read.cpp field by field. Records that the reader demands are written even when
 * empty, while empty range and pair lists are left out.
 */
#include "builder/object_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "builder/object_file_internal.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/file_errors.h"
#include "platform/paths.h"

using namespace objfile;

namespace {

constexpr const char* kCannotOpen = "Cannot open output file %s (%s)";
constexpr const char* kCannotWrite = "Cannot write output file %s (%s)";
constexpr const char* kNameTooLong = "Cannot write output file %s : \"%s\" is longer than 255 characters";

// The kinds of the label list that a module file carries.
bool IsLabelRecordKind(int kind)
{
    // The range test relies on the four relocatable and placed label kinds having consecutive
    // values.
    return (kind >= kSymRelocCodeLabel && kind <= kSymPlacedDataLabel) || kind == kSymCodeLabel || kind == kSymTypedDataLabel;
}

// ---- records ------------------------------------------------------------------------------------------------------

void WriteCounters(ObjWriter& out, const ModuleCounters& c)
{
    // LinkReadModuleCounters reads these five words in the same order, so a change has to be made
    // on both sides.
    out.U32(c.location);
    out.U32(c.highestLocation);
    out.U32(c.highestEmitted);
    out.U32(c.codeSegPos);
    out.U32(c.dataSegPos);
}

// Names are stored relative to the module's folder, and LinkRestoreModuleFileName undoes this when
// reading. A name too long for its length byte is not noticed here but through out.failed() at the
// end of LinkBuildObjectFile.
void WriteNames(ObjWriter& out, uint8_t type, const std::vector<std::string>& names, const std::string& folder)
{
    out.RecordHeader(type, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names)
        out.CountedString(AppPathEncodeRelative(name, folder));
}

// An empty list produces no record at all, which the reader accepts because ranges are not
// mandatory.
void WriteRanges(ObjWriter& out, uint8_t type, const std::vector<SegmentRangeEntry>& list)
{
    if (list.empty())
        return;
    out.RecordHeader(type, static_cast<uint32_t>(list.size()));
    for (const SegmentRangeEntry& e : list) {
        out.U32(e.start);
        out.U32(e.second);
        out.U32(e.length);
    }
}

void WritePairs(ObjWriter& out, uint8_t type, const std::vector<AddressPairEntry>& list)
{
    if (list.empty())
        return;
    out.RecordHeader(type, static_cast<uint32_t>(list.size()));
    for (const AddressPairEntry& e : list) {
        out.U32(e.address);
        out.U32(e.second);
    }
}

// Stores only addresses that have a source record, as separate runs. Records at 0x10 to 0x12 and
// at 0x20 give a chunk of 3 words and a chunk of 1; a run longer than kObjectChunkMaxWords
// continues in the next chunk.
void WriteCodeChunks(ObjWriter& out)
{
    uint32_t address = 0;
    for (;;) {
        const uint32_t n = LinkNextCodeChunk(&address, kObjectChunkMaxWords);
        if (n == 0)
            return;
        out.RecordHeader(kObjCodeChunk, n, address);
        for (uint32_t i = 0; i < n; ++i)
            out.U16(static_cast<uint16_t>(ImgGetCodeWord(address + i)));
        for (uint32_t i = 0; i < n; ++i) {
            const AddressSourceRecord* r = ImgGetSourceRecord(address + i);
            out.U32(r->line);
            out.U16(r->file);
            out.U8(r->state);
            out.U8(r->scope);
        }
        for (uint32_t i = 0; i < n; ++i)
            out.U16(g_WordTags[address + i]);
        address += n;
    }
}

// The label list: full head and name; a label whose value is kept in its value block adds its references.
void WriteLabels(ObjWriter& out)
{
    // The string pool cannot hold more symbols than this, so the walk ends even if the list were
    // linked into a ring.
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    for (SymbolRecord* s = AsmSymbolAt(g_Pass.labelSymbols); s && steps; s = s->NextInList(), --steps) {
        if (!IsLabelRecordKind(s->kind))
            continue;
        // The long-reference flag goes into the stored copy only; the symbol's own flags stay
        // unchanged.
        const uint8_t flags = static_cast<uint8_t>(s->flags | kObjFlagLongRefs);
        if (!(s->flags & kSymFlagValueInChain)) {
            ObjWriteSymbolHead(out, *s, true, static_cast<uint32_t>(s->value), flags);
            continue;
        }
        uint32_t value;
        if (s->flags & kSymFlagDeclaredOnly) {
            // An extern label that nothing here uses has nothing to tell the link.
            if (AsmCountReferences(s->ChainHead()) == 0)
                continue;
            // A label that is only declared has no value yet, so all bits set are stored in its
            // place, and its references follow for the link to resolve.
            value = 0xFFFFFFFFu;
        } else {
            value = static_cast<uint32_t>(LinkSymbolValueWord(s));
        }
        ObjWriteSymbolHead(out, *s, true, value, flags);
        ObjWriteReferenceList(out, *s, true);
    }
}

// The header's last field carries the group's target instead of a count, so the number of
// references is not stored.
void WriteAddressReferences(ObjWriter& out)
{
    g_AddrRefTable.ForEach([&out](bool loose, uint32_t target, const std::vector<AddrRef>& refs) {
        if (refs.empty())
            return;
        if (loose)
            out.RecordHeader(kObjLooseRefs, kObjectLooseCount);
        else
            out.RecordHeader(kObjRefGroup, target);
        // Newest first, as the table hands them to the placement.
        for (auto r = refs.rbegin(); r != refs.rend(); ++r) {
            out.U32(static_cast<uint32_t>(r->address));
            out.U32(r->kind);
        }
        // A pair of zero words ends the list; it is the only mark of where the references stop.
        out.U32(0);
        out.U32(0);
    });
}

}  // namespace

// ---- writing ------------------------------------------------------------------------------------------------------

uint32_t LinkNextCodeChunk(uint32_t* address, uint32_t maxWords)
{
    const uint32_t end = std::min(g_ChipPostAssembly.usedSize, kCodeAddressCount);
    while (*address < end && ImgRecordIsEmpty(ImgGetSourceRecord(*address)))
        ++*address;
    if (*address >= end)
        return 0;
    uint32_t n = 0;
    while (n < maxWords && *address + n < kCodeAddressCount && !ImgRecordIsEmpty(ImgGetSourceRecord(*address + n)))
        ++n;
    return n;
}

uint32_t LinkCountSymbolChain(uint32_t head)
{
    uint32_t n = 0;
    // The same upper bound as in WriteLabels, so a ring in the list cannot keep the count running.
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    for (SymbolRecord* s = AsmSymbolAt(head); s && steps; s = s->NextInList(), --steps)
        ++n;
    return n;
}

bool LinkBuildObjectFile(const std::string& path, std::string* bytes, std::string* overlong)
{
    ObjWriter out;
    out.U32(kObjectFormatVersion);
    out.U32(static_cast<uint32_t>(g_LinkMode));

    // The source folder is the folder above the module file's OBJ folder; inside the project it is stored
    // relative to the project folder.
    const std::string folder = AppPathFolderUp(path, 1);
    // A lasting side effect: the global module folder now belongs to the module being written.
    g_LinkModuleFolder = folder;
    const std::string project = ProjectFolder();
    // The comparison ignores case but matches character for character, so cutting project.size()
    // characters is correct: "/work/lib/" in "/work/" is stored as "lib/". A module in the project
    // folder itself stores an empty name.
    const bool inProject = !project.empty() && AsciiStartsWithNoCase(folder, project);
    out.RecordHeader(kObjSourceFolder, 0);
    out.CountedString(inProject ? folder.substr(project.size()) : folder);

    WriteNames(out, kObjFileNames, g_AsmSourceFiles, folder);
    out.RecordHeader(kObjChip, 1);
    out.CountedString(g_CurrentChip.name);

    const bool main = g_AsmRequest.linkExpectMain != 0;
    out.RecordHeader(main ? kObjMainModule : kObjFurtherModule, 1);
    // The counters must follow the marker directly and in this order, start then end, since
    // ReadMarker picks the layout from the mode and the marker type alone.
    if (g_LinkMode == kLinkAbsolute) {
        if (!main)
            WriteCounters(out, g_LinkModuleStart);
        WriteCounters(out, LinkCurrentCounters());
    }
    if (main) {
        out.U32(g_CodeOptions.layout);
        out.U32(ChipAttributes::PgmType);
        // Low half first: 0x100000005 is written as 5, then 1.
        out.U32(static_cast<uint32_t>(g_CodeOptions.value));
        out.U32(static_cast<uint32_t>(g_CodeOptions.value >> 32));
    }

    WriteNames(out, kObjBinIncludes, g_BinIncludeFiles, folder);
    out.RecordHeader(kObjDataPosition, g_Emit.dataSegPos);
    WritePairs(out, kObjCarriedPairs, g_CarriedPairs);
    WritePairs(out, kObjAlignPoints, g_Placement.alignPoints);
    WriteRanges(out, kObjCodeRanges, g_Placement.codeRanges);
    WriteRanges(out, kObjRomRanges, g_Placement.romRanges);
    WriteRanges(out, kObjOrgBlocks, g_Placement.orgBlocks);

    WriteCodeChunks(out);

    // The clamp keeps the copy within the table, and the reader refuses a longer one.
    const uint32_t poolLength = std::min(g_LinkState.byteChainPool.length, kByteChainPoolSize);
    out.RecordHeader(kObjByteChainPool, poolLength);
    out.Bytes(g_LinkState.byteChainPool.bytes, poolLength);

    WriteLabels(out);
    WriteAddressReferences(out);
    if (g_ObjectSectionHooks.writeSections)
        g_ObjectSectionHooks.writeSections(out);

    // Written even with no commands, because the reader treats this record as mandatory.
    out.RecordHeader(kObjSimCommands, static_cast<uint32_t>(g_SimCommandList.size()));
    for (const SimCommandEntry& e : g_SimCommandList) {
        out.U32(e.address);
        out.U32(e.code);
        for (const std::string& text : e.text)
            out.CountedString(text);
    }

    // The writer remembers a failure, so one test after all records is enough. On failure `bytes`
    // is left alone and `overlong` receives the offending text; either pointer may be null.
    if (out.failed()) {
        if (overlong)
            *overlong = out.overlongText();
        return false;
    }
    if (bytes)
        *bytes = out.bytes();
    return true;
}

bool LinkWriteObjectFile(const std::string& path)
{
    std::string bytes, overlong;
    // The module is complete in memory before the output is opened, so an overlong name is
    // reported without touching the file on disk.
    if (!LinkBuildObjectFile(path, &bytes, &overlong)) {
        AsmOutputErrorf(kNameTooLong, path.c_str(), overlong.c_str());
        return false;
    }
    AtomicFileWriter writer(path, AtomicSync::kReplaceOnly);
    if (!writer.Open()) {
        AsmOutputErrorf(kCannotOpen, path.c_str(), AppFileErrorText(path, writer.error()).c_str());
        return false;
    }
    // Commit runs only after a successful Write, and both failures share one message.
    if (!writer.Write(bytes) || !writer.Commit()) {
        AsmOutputErrorf(kCannotWrite, path.c_str(), AppFileErrorText(path, writer.error()).c_str());
        return false;
    }
    return true;
}
