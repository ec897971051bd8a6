#include "builder/object_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "asm/asm_globals.h"
#include "asm/assembly_pass.h"
#include "asm/report.h"
#include "asm/string_pool.h"
#include "asm/symbols.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ascii.h"
#include "platform/paths.h"

std::vector<SegmentRangeEntry> g_CodeRanges;
std::vector<SegmentRangeEntry> g_RomRanges;
std::vector<SegmentRangeEntry> g_OrgBlocks;
std::vector<AddressPairEntry> g_AlignPoints;
std::vector<AddressPairEntry> g_CarriedPairs;
ModuleCounters g_LinkModuleStart;
ObjectSectionHooks g_ObjectSectionHooks;

namespace {

constexpr const char* kVersionDiffers = "%s : the version is different ...";
constexpr const char* kFormatError = "%s : the format-struct happen error, please all rebuild ...";
constexpr const char* kChipDiffers = "Chip is different : %s -> %s";
constexpr const char* kCodeOverRange = "%s : code size over range, exist : %d, need : %d, free : %d ...";
constexpr const char* kTooManyModules = "%s : one link takes at most 255 modules ...";
constexpr const char* kCannotOpen = "Cannot open output file %s";
constexpr const char* kCannotWrite = "Cannot write output file %s";
constexpr const char* kNameTooLong = "Cannot write output file %s : \"%s\" is longer than 255 characters";

// The kinds of the label list that a module file carries.
bool IsLabelRecordKind(int kind)
{
    return (kind >= 43 && kind <= 46) || kind == kSymCodeLabel || kind == kSymTypedDataLabel;
}

uint32_t LoadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The project folder with its trailing separator ("" without a project folder).
std::string ProjectFolder()
{
    std::string folder = AppNormalizePath(g_ProjectFolder);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// A stored name that needs no base folder: an absolute path, or a name with a drive.
bool IsAbsoluteName(const std::string& name)
{
    return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() >= 2 && name[1] == ':');
}

// ---- the file list of a link ---------------------------------------------------------------------------------------
// Every module read puts its own entries into the build's file list between two bracket entries, the single bytes
// 0x01 (followed by the module path) and 0x02, so that the views can group the files of each module.
bool s_moduleOpen = false;

void AddModuleFile(const std::string& path)
{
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
    if (s_moduleOpen)
        g_AsmSourceFiles.push_back("\x02");
    s_moduleOpen = false;
}

uint32_t FindOrAddName(std::vector<std::string>& list, const std::string& name)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (AsciiEqualNoCase(list[i], name))
            return static_cast<uint32_t>(i);
    list.push_back(name);
    return static_cast<uint32_t>(list.size() - 1);
}

// ---- writing ------------------------------------------------------------------------------------------------------

void WriteCounters(ObjWriter& out, const ModuleCounters& c)
{
    out.U32(c.location);
    out.U32(c.highestLocation);
    out.U32(c.highestEmitted);
    out.U32(c.codeSegPos);
    out.U32(c.dataSegPos);
}

void WriteNames(ObjWriter& out, uint8_t type, const std::vector<std::string>& names, const std::string& folder)
{
    out.RecordHeader(type, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names)
        out.CountedString(AppPathEncodeRelative(name, folder));
}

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
    uint32_t steps = static_cast<uint32_t>(kStringPoolSize / SymbolRecord::kHeaderSize);
    for (SymbolRecord* s = AsmSymbolAt(g_LabelSymbols); s && steps; s = s->NextInList(), --steps) {
        if (!IsLabelRecordKind(s->kind))
            continue;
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
            value = 0xFFFFFFFFu;
        } else {
            value = static_cast<uint32_t>(LinkSymbolValueWord(s));
        }
        ObjWriteSymbolHead(out, *s, true, value, flags);
        ObjWriteReferenceList(out, *s, true);
    }
}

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
        out.U32(0);
        out.U32(0);
    });
}

// ---- reading ------------------------------------------------------------------------------------------------------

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
    kSeenAll = (1u << 8) - 1,
};

// Why reading a module ended early.
enum class Stop { None, Damaged, Reported };

// The error line of a damaged module; the link goes no further. A failure that was reported already (a full pool,
// a refused allocation) stopped the assembly itself and needs no second line.
void ReportDamaged(const std::string& path)
{
    if (!g_AsmStopped)
        AsmOutputErrorf(kFormatError, path.c_str());
    AsmStopAssembly();
}

void ReportAndStop(const char* format, const std::string& path)
{
    AsmOutputErrorf(format, path.c_str());
    AsmStopAssembly();
}

Stop ReadFileNames(ObjReader& in, const std::string& path, uint32_t count)
{
    // Every name takes at least its length byte.
    if (!in.CanHold(count, 1))
        return Stop::Damaged;
    AddModuleFile(path);
    const bool noFolder = g_LinkModuleFolder.empty();
    auto addMapped = [noFolder](const std::string& name) {
        g_LinkFileIndexMap.push_back(noFolder ? -1 : static_cast<int32_t>(AsmRegisterSourceFile(name)));
    };
    for (uint32_t i = 0; i < count; ++i) {
        std::string raw;
        if (!in.CountedText(raw))
            return Stop::Damaged;
        if (raw == "\x01") {
            // A bracket from an earlier link: the module path after it is no file of this module.
            if (i + 1 >= count)
                return Stop::Damaged;
            g_LinkFileIndexMap.push_back(-1);
            if (!in.CountedText(raw))
                return Stop::Damaged;
            ++i;
            addMapped("\x04");
            continue;
        }
        addMapped(raw == "\x02" ? std::string("\x04") : LinkRestoreModuleFileName(raw));
    }
    CloseModule();
    return Stop::None;
}

Stop ReadChip(ObjReader& in)
{
    std::string chip;
    if (!in.CountedText(chip))
        return Stop::Damaged;
    const std::string& expected = g_BuildLinkStep ? g_LinkProjectChip : g_ChipName;
    if (!AsciiEqualNoCase(chip, expected)) {
        AsmOutputErrorf(kChipDiffers, expected.c_str(), chip.c_str());
        AsmStopAssembly();
        return Stop::Reported;
    }
    return Stop::None;
}

// The code-option state of the main module: option layout, program type, the 64-bit option value.
Stop ReadOptionState(ObjReader& in)
{
    uint32_t layout, pgmType, low, high;
    if (!in.U32(layout) || !in.U32(pgmType) || !in.U32(low) || !in.U32(high))
        return Stop::Damaged;
    if (layout > 2)
        return Stop::Damaged;
    g_OptionLayout = layout;
    ChipAttributes::PgmType = pgmType;
    g_CodeOptionValue = static_cast<uint64_t>(high) << 32 | low;
    return Stop::None;
}

Stop ReadMarker(ObjReader& in, uint8_t type)
{
    const bool main = type == kObjMainModule;
    if (main != (g_AsmRequest.linkExpectMain != 0))
        return Stop::Damaged;
    if (g_LinkMode == 0 && !LinkReadModuleCounters(in, main ? 1 : 0, 0))
        return Stop::Damaged;
    return main ? ReadOptionState(in) : Stop::None;
}

Stop ReadBinIncludes(ObjReader& in, uint32_t count)
{
    if (!in.CanHold(count, 1))
        return Stop::Damaged;
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!LinkReadModuleFileName(in, &name))
            return Stop::Damaged;
        FindOrAddName(g_BinIncludeFiles, name);
    }
    return Stop::None;
}

Stop ReadCodeChunk(ObjReader& in, const std::string& path, uint32_t address, uint32_t count)
{
    const int64_t at = static_cast<int64_t>(address) + g_LinkBase;
    const int64_t end = at + count;
    if (address >= kCodeAddressCount || at < 0 || end > static_cast<int64_t>(kCodeAddressCount)) {
        const int64_t exist = g_CodeSegPos;
        AsmOutputErrorf(kCodeOverRange, path.c_str(), static_cast<int>(exist), static_cast<int>(end - exist),
                        static_cast<int>(static_cast<int64_t>(kCodeAddressCount) - exist));
        AsmStopAssembly();
        return Stop::Reported;
    }
    // 2 bytes of code word, 8 of source record and 2 of word tag per address, all there before anything is taken.
    if (!in.CanHold(count, 12))
        return Stop::Damaged;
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
            return Stop::Damaged;
    }
    for (uint16_t& t : tags)
        in.U16(t);
    const uint32_t base = static_cast<uint32_t>(at);
    for (uint32_t i = 0; i < count; ++i) {
        g_CodeWords[base + i] = words[i];
        g_SourceRecords[base + i] = records[i];
        g_WordTags[base + i] = tags[i];
    }
    g_CodeSegPos = static_cast<uint32_t>(end);
    return Stop::None;
}

Stop ReadBytePool(ObjReader& in, const std::string& path, uint32_t count, uint32_t* moduleLength)
{
    const uint32_t offset = g_LinkPoolOffset;
    if (count > kByteChainPoolSize)
        return Stop::Damaged;
    if (offset >= kByteChainPoolSize || offset + count > kByteChainPoolSize) {
        ReportAndStop(kTooManyModules, path);
        return Stop::Reported;
    }
    if (!in.CanHold(count, 1))
        return Stop::Damaged;
    uint8_t bytes[kByteChainPoolSize];
    in.Bytes(bytes, count);
    // A parent lies inside the module's own table.
    for (uint32_t i = 0; i < count; ++i)
        if (bytes[i] >= count)
            return Stop::Damaged;
    for (uint32_t i = 0; i < count; ++i)
        g_ByteChainPool.bytes[offset + i] = static_cast<uint8_t>(bytes[i] + offset);
    g_ByteChainPool.bytes[offset] = 0;
    *moduleLength = count;
    return Stop::None;
}

void AddGroupRef(int32_t address, int kind)
{
    g_AddrRefTable.AddRef(address, kind);
}
void AddLooseRef(int32_t address, int kind)
{
    g_AddrRefTable.AddLooseRef(address, kind);
}

Stop ReadRefGroup(ObjReader& in, uint32_t count)
{
    g_PatchKind = kSymCodeLabel;
    const int32_t value = static_cast<int32_t>(count + static_cast<uint32_t>(g_LinkBase));
    if (g_AsmRequest.linkPlacementPending) {
        g_AddrRefTable.BeginGroup(static_cast<uint32_t>(value));
        return LinkReadGroupReferences(in, AddGroupRef) ? Stop::None : Stop::Damaged;
    }
    g_PatchValue = value;
    return LinkApplyShortReferences(in) ? Stop::None : Stop::Damaged;
}

Stop ReadLooseRefs(ObjReader& in)
{
    if (g_AsmRequest.linkPlacementPending)
        return LinkReadGroupReferences(in, AddLooseRef) ? Stop::None : Stop::Damaged;
    g_PatchKind = kSymCodeLabel;
    return LinkReadLooseReferences(in) ? Stop::None : Stop::Damaged;
}

Stop ReadRangeList(ObjReader& in, uint32_t count, std::vector<SegmentRangeEntry>& list)
{
    if (!in.CanHold(count, 12))
        return Stop::Damaged;
    for (uint32_t i = 0; i < count; ++i) {
        SegmentRangeEntry e;
        in.U32(e.start);
        in.U32(e.second);
        in.U32(e.length);
        e.start += static_cast<uint32_t>(g_LinkBase);
        list.push_back(e);
    }
    return Stop::None;
}

Stop ReadPairList(ObjReader& in, uint32_t count, std::vector<AddressPairEntry>& list)
{
    if (!in.CanHold(count, 8))
        return Stop::Damaged;
    for (uint32_t i = 0; i < count; ++i) {
        AddressPairEntry e;
        in.U32(e.address);
        in.U32(e.second);
        e.address += static_cast<uint32_t>(g_LinkBase);
        list.push_back(e);
    }
    return Stop::None;
}

Stop ReadSimCommands(ObjReader& in, uint32_t count)
{
    // Address, code and three length bytes at the least.
    if (!in.CanHold(count, 11))
        return Stop::Damaged;
    for (uint32_t i = 0; i < count; ++i) {
        SimCommandEntry e;
        if (!in.U32(e.address) || !in.U32(e.code))
            return Stop::Damaged;
        for (std::string& text : e.text)
            if (!in.CountedText(text))
                return Stop::Damaged;
        e.address += static_cast<uint32_t>(g_LinkBase);
        g_SimCommandList.push_back(std::move(e));
    }
    return Stop::None;
}

Stop ReadSection(ObjReader& in, uint8_t type, uint32_t count)
{
    const auto reader = g_ObjectSectionHooks.readSection[type - kObjProcedures];
    if (!reader || !reader(in, count))
        return Stop::Damaged;
    return Stop::None;
}

// A label symbol of the kinds 43 to 46: a new symbol at the head of the label list, of the link's own kind.
Stop ReadAddressLabel(ObjReader& in, const ObjSymbolHead& head)
{
    const bool relocated = head.kind == 43 || head.kind == 44;
    g_PatchValue = static_cast<int32_t>(head.value + (relocated ? static_cast<uint32_t>(g_LinkBase) : 0u));
    if (static_cast<uint32_t>(head.aux) + g_LinkPoolOffset > 0xFFFF)
        return Stop::Damaged;
    SymbolRecord* s = LinkReadLabelSymbol(in, head);
    if (!s)
        return Stop::Damaged;
    s->link = g_LabelSymbols;
    g_LabelSymbols = AsmSymbolOffset(s);
    s->kind = static_cast<uint8_t>(relocated ? 44 : 46);
    s->scope = static_cast<uint16_t>(s->scope + g_LinkPoolOffset);
    return Stop::None;
}

}  // namespace

// ---- counters -----------------------------------------------------------------------------------------------------

ModuleCounters LinkCurrentCounters()
{
    return ModuleCounters{g_LocationCounter, g_UsedSize, g_HighestEmitted, g_CodeSegPos, g_DataSegPos};
}

void LinkSetCurrentCounters(const ModuleCounters& c)
{
    g_LocationCounter = c.location;
    g_UsedSize = c.highestLocation;
    g_HighestEmitted = c.highestEmitted;
    g_CodeSegPos = c.codeSegPos;
    g_DataSegPos = c.dataSegPos;
}

// ---- ObjReader ------------------------------------------------------------------------------------------------------

bool ObjReader::U8(uint8_t& v)
{
    if (Remaining() < 1)
        return false;
    v = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
}

bool ObjReader::U16(uint16_t& v)
{
    if (Remaining() < 2)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes_.data() + pos_);
    v = static_cast<uint16_t>(p[0] | p[1] << 8);
    pos_ += 2;
    return true;
}

bool ObjReader::U32(uint32_t& v)
{
    if (Remaining() < 4)
        return false;
    v = LoadLE32(reinterpret_cast<const uint8_t*>(bytes_.data() + pos_));
    pos_ += 4;
    return true;
}

bool ObjReader::I32(int32_t& v)
{
    uint32_t u;
    if (!U32(u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool ObjReader::Bytes(void* out, std::size_t n)
{
    if (Remaining() < n)
        return false;
    if (n)
        std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool ObjReader::Skip(std::size_t n)
{
    if (Remaining() < n)
        return false;
    pos_ += n;
    return true;
}

bool ObjReader::CountedString(std::string& out)
{
    const std::size_t start = pos_;
    uint8_t n;
    if (!U8(n))
        return false;
    if (Remaining() < n) {
        pos_ = start;
        return false;
    }
    out.assign(bytes_.data() + pos_, n);
    pos_ += n;
    return true;
}

bool ObjReader::CountedText(std::string& out)
{
    return CountedString(out) && out.find('\0') == std::string::npos;
}

// ---- ObjWriter ------------------------------------------------------------------------------------------------------

void ObjWriter::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void ObjWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        U8(static_cast<uint8_t>(v >> (8 * i)));
}

void ObjWriter::Bytes(const void* data, std::size_t n)
{
    bytes_.append(static_cast<const char*>(data), n);
}

void ObjWriter::CountedString(std::string_view text)
{
    if (text.size() > kObjectStringMax) {
        if (overlong_.empty())
            overlong_ = std::string(text);
        text = text.substr(0, kObjectStringMax);
    }
    U8(static_cast<uint8_t>(text.size()));
    Bytes(text.data(), text.size());
}

void ObjWriter::RecordHeader(uint8_t type, uint32_t count, uint32_t address)
{
    U8(0);
    U8(0);
    U8(0);
    U8(type);
    U32(count);
    U32(address);
}

// ---- symbol entries -------------------------------------------------------------------------------------------

void ObjWriteSymbolHead(ObjWriter& out, const SymbolRecord& symbol, bool full, uint32_t value, uint8_t flags)
{
    out.U16(symbol.scope);
    out.U8(flags);
    out.U8(symbol.kind);
    if (full)
        out.U32(value);
    out.U32(symbol.position);
    out.CountedString(symbol.GetName());
}

void ObjWriteReferenceList(ObjWriter& out, const SymbolRecord& symbol, bool longEntries)
{
    if (const uint32_t head = symbol.ChainHead()) {
        AsmWalkRefChain(
            head,
            [&](FixupRecord& r) {
                out.U32(static_cast<uint32_t>(r.address));
                out.U32(r.kindWord);
                if (longEntries) {
                    out.U32(static_cast<uint32_t>(r.line));
                    out.U16(r.file);
                    out.U16(0);
                }
            },
            false);
    }
    out.U32(0);
    out.U32(0);
}

// ---- writing ------------------------------------------------------------------------------------------------------

uint32_t LinkNextCodeChunk(uint32_t* address, uint32_t maxWords)
{
    const uint32_t end = std::min(g_UsedSize, kCodeAddressCount);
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
    g_LinkModuleFolder = folder;
    const std::string project = ProjectFolder();
    const bool inProject = !project.empty() && AsciiStartsWithNoCase(folder, project);
    out.RecordHeader(kObjSourceFolder, 0);
    out.CountedString(inProject ? folder.substr(project.size()) : folder);

    WriteNames(out, kObjFileNames, g_AsmSourceFiles, folder);
    out.RecordHeader(kObjChip, 1);
    out.CountedString(g_ChipName);

    const bool main = g_AsmRequest.linkExpectMain != 0;
    out.RecordHeader(main ? kObjMainModule : kObjFurtherModule, 1);
    if (g_LinkMode == 0) {
        if (!main)
            WriteCounters(out, g_LinkModuleStart);
        WriteCounters(out, LinkCurrentCounters());
    }
    if (main) {
        out.U32(g_OptionLayout);
        out.U32(ChipAttributes::PgmType);
        out.U32(static_cast<uint32_t>(g_CodeOptionValue));
        out.U32(static_cast<uint32_t>(g_CodeOptionValue >> 32));
    }

    WriteNames(out, kObjBinIncludes, g_BinIncludeFiles, folder);
    out.RecordHeader(kObjDataPosition, g_DataSegPos);
    WritePairs(out, kObjCarriedPairs, g_CarriedPairs);
    WritePairs(out, kObjAlignPoints, g_AlignPoints);
    WriteRanges(out, kObjCodeRanges, g_CodeRanges);
    WriteRanges(out, kObjRomRanges, g_RomRanges);
    WriteRanges(out, kObjOrgBlocks, g_OrgBlocks);

    WriteCodeChunks(out);

    const uint32_t poolLength = std::min(g_ByteChainPool.length, kByteChainPoolSize);
    out.RecordHeader(kObjByteChainPool, poolLength);
    out.Bytes(g_ByteChainPool.bytes, poolLength);

    WriteLabels(out);
    WriteAddressReferences(out);
    if (g_ObjectSectionHooks.writeSections)
        g_ObjectSectionHooks.writeSections(out);

    out.RecordHeader(kObjSimCommands, static_cast<uint32_t>(g_SimCommandList.size()));
    for (const SimCommandEntry& e : g_SimCommandList) {
        out.U32(e.address);
        out.U32(e.code);
        for (const std::string& text : e.text)
            out.CountedString(text);
    }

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
    if (!LinkBuildObjectFile(path, &bytes, &overlong)) {
        AsmOutputErrorf(kNameTooLong, path.c_str(), overlong.c_str());
        return false;
    }
    AtomicFileWriter writer(path);
    if (!writer.Open()) {
        AsmOutputErrorf(kCannotOpen, path.c_str());
        return false;
    }
    if (!writer.Write(bytes) || !writer.Commit()) {
        AsmOutputErrorf(kCannotWrite, path.c_str());
        return false;
    }
    return true;
}

// ---- reading ------------------------------------------------------------------------------------------------------

bool LinkCheckObjectHeader(ObjReader& in)
{
    uint32_t version, mode;
    if (!in.U32(version) || !in.U32(mode))
        return false;
    return version == kObjectFormatVersion && mode == static_cast<uint32_t>(g_LinkMode);
}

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

std::string LinkRestoreModuleFileName(const std::string& stored)
{
    if (!stored.empty() && stored[0] == '\x01')
        return g_ProgramFolder + stored.substr(1);
    if (stored.size() <= 1 || IsAbsoluteName(stored))
        return stored;
    return g_LinkModuleFolder + stored;
}

bool LinkReadModuleFileName(ObjReader& in, std::string* buffer)
{
    std::string stored;
    if (!in.CountedText(stored))
        return false;
    if (buffer)
        *buffer = LinkRestoreModuleFileName(stored);
    return true;
}

bool LinkReadObjectFile(const std::string& path, std::string_view bytes)
{
    ObjReader in(bytes);
    if (!LinkCheckObjectHeader(in)) {
        ReportAndStop(kVersionDiffers, path);
        return false;
    }
    g_LinkBase = g_LinkMode == 1 ? static_cast<int32_t>(g_CodeSegPos) : 0;
    g_LinkPoolOffset = g_ByteChainPool.length;
    g_LinkFileIndexMap.clear();
    uint32_t poolLength = 0;
    uint32_t seen = 0;

    while (!in.AtEnd()) {
        uint8_t raw[kObjectRecordHeaderSize];
        if (!in.Bytes(raw, sizeof raw)) {
            ReportDamaged(path);
            return false;
        }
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
            stop = LinkReadModuleFolder(in, nullptr, g_BuildLinkStep) ? Stop::None : Stop::Damaged;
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
            g_DataSegPos = std::max(g_DataSegPos, count);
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
            stop = ReadPairList(in, count, g_AlignPoints);
            break;
        case kObjCodeRanges:
            stop = ReadRangeList(in, count, g_CodeRanges);
            break;
        case kObjRomRanges:
            stop = ReadRangeList(in, count, g_RomRanges);
            break;
        case kObjOrgBlocks:
            stop = ReadRangeList(in, count, g_OrgBlocks);
            break;
        case kObjSimCommands:
            stop = ReadSimCommands(in, count);
            seen |= kSeenSimCommands;
            break;
        case 43:
        case 44:
        case 45:
        case 46: {
            const ObjSymbolHead head{static_cast<uint16_t>(raw[0] | raw[1] << 8), raw[2], type, count, address};
            stop = ReadAddressLabel(in, head);
            break;
        }
        case kSymCodeLabel:
        case kSymTypedDataLabel: {
            const ObjSymbolHead head{static_cast<uint16_t>(raw[0] | raw[1] << 8), raw[2], type, count, address};
            const bool relocated = type == kSymCodeLabel && (head.flags & kSymFlagValueInChain);
            g_PatchValue = static_cast<int32_t>(count + (relocated ? static_cast<uint32_t>(g_LinkBase) : 0u));
            const bool ok = type == kSymCodeLabel ? LinkResolveLabel(in, head, kSymCodeLabel, 43)
                                                  : LinkResolveLabel(in, head, kSymTypedDataLabel, 45);
            stop = ok ? Stop::None : Stop::Damaged;
            break;
        }
        default:
            stop = Stop::Damaged;
            break;
        }
        if (stop == Stop::Damaged)
            ReportDamaged(path);
        if (stop != Stop::None)
            return false;
    }
    if (seen != kSeenAll) {
        ReportDamaged(path);
        return false;
    }
    g_ByteChainPool.length = g_LinkPoolOffset + poolLength;
    if (g_AsmRequest.linkPlacementPending)
        ++g_CodeSegPos;
    return true;
}
