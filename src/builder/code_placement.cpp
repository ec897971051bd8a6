#include "builder/code_placement.h"

#include <algorithm>
#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/base/fixup_registry.h"
#include "asm/decl/procedures.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/symbols.h"
#include "builder/linker.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"

namespace {

constexpr const char* kOverCodeSize = "Over code size, %X -> %X";
constexpr const char* kAllocateFail = "Allocate memory fail";
constexpr const char* kOverlap = "Code placed twice at 0x%X (assembled at 0x%X and 0x%X)";

// The kinds whose value is a code address that moves with the code. Data labels (45, 46, 70) hold RAM addresses:
// their references move, their values do not.
bool IsCodeLabelKind(int kind)
{
    return kind == kSymProcLabel || kind == kSymRelocCodeLabel || kind == kSymPlacedCodeLabel ||
           kind == kSymCodeLabel;
}
bool IsDataLabelKind(int kind)
{
    return kind == kSymRelocDataLabel || kind == kSymPlacedDataLabel || kind == kSymTypedDataLabel;
}
// Data symbols whose values the RAM allocation gives later: only their references move.
bool IsPendingDataKind(int kind)
{
    return kind >= kSymProcParam && kind <= kSymHiddenTypedData;
}

// The copies of the placed words, indexed by the placed position.
struct PlacedCopies {
    std::vector<uint16_t> word;
    std::vector<uint16_t> tag;
    std::vector<AddressSourceRecord> record;
    std::vector<uint32_t> from;  // the assembled address each position was copied from
    bool Real(uint32_t i) const { return i < record.size() && !ImgRecordIsEmpty(&record[i]); }
};

// One walk of a fixed block or a range: consecutive assembled addresses from `start` take consecutive positions
// from p on; an address placed already stops the walk. Returns the position after the last one taken.
uint64_t WalkRange(PlacementMaps& maps, uint32_t start, uint32_t count, uint64_t p)
{
    for (uint64_t i = start; i < static_cast<uint64_t>(start) + count; ++i) {
        if (i >= maps.map.size() || maps.map[i] != kPlaceUnplaced)
            break;
        maps.map[i] = static_cast<uint32_t>(p);
        ++p;
    }
    return p;
}

template <class Entry>
std::vector<Entry> SortedByStart(const std::vector<Entry>& list)
{
    std::vector<Entry> sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
    return sorted;
}

void FailBuild()
{
    g_Report.asmOutputValid = 0;
}

// Moves the code address of every reference in a symbol's chain.
void RemapChain(const PlacementMaps& maps, const SymbolRecord& symbol)
{
    const uint32_t head = symbol.ChainHead();
    if (!head)
        return;
    AsmWalkRefChain(
        head,
        [&](FixupRecord& r) {
            const uint32_t to = maps.At(static_cast<uint32_t>(r.address));
            if (to != kPlaceUnplaced)
                r.address = static_cast<int32_t>(to);
        },
        false);
}

// A procedure moves with its code: its block's start and end, the references waiting on it, and in the final pass
// its value, which patches them.
void RemapProc(const PlacementMaps& maps, SymbolRecord& s, int final)
{
    RemapChain(maps, s);
    ProcBlock* block = AsmProcBlockOf(&s);
    if (!block)
        return;
    for (int32_t* address : {&block->startAddress, &block->endAddress}) {
        if (*address < 0)
            continue;
        const uint32_t to = maps.At(static_cast<uint32_t>(*address));
        if (to != kPlaceUnplaced)
            *address = static_cast<int32_t>(to);
    }
    if (!final || block->startAddress < 0 || !(s.flags & kSymFlagValueInChain) || (s.flags & kProcFlagDeclared))
        return;
    const uint8_t keep = s.flags & (kProcFlagCalled | kProcFlagInterrupt);
    AsmDefineSymbolValue(&s, s.kind, block->startAddress);
    s.flags = static_cast<uint8_t>(s.flags | keep);
}

void RemapSymbol(const PlacementMaps& maps, SymbolRecord& s, int final)
{
    const int kind = s.kind;
    if (kind >= kSymProc && kind <= kSymPrivateProc) {
        RemapProc(maps, s, final);
        return;
    }
    const bool code = IsCodeLabelKind(kind);
    if (!code && !IsDataLabelKind(kind)) {
        if (IsPendingDataKind(kind))
            RemapChain(maps, s);
        return;
    }
    RemapChain(maps, s);
    const int32_t value = LinkSymbolValueWord(&s);
    int32_t moved = value;
    if (code) {
        const uint32_t to = maps.At(static_cast<uint32_t>(value));
        if (to != kPlaceUnplaced)
            moved = static_cast<int32_t>(to);
    }
    if (!final) {
        AsmSetSymbolChainValue(&s, moved);
        return;
    }
    // Patches what waited on the label at its new place; the value is then the plain value.
    if (s.flags & kSymFlagValueInChain)
        AsmDefineSymbolValue(&s, kind, moved);
    else
        s.value = moved;
    s.flags = static_cast<uint8_t>(s.flags & ~kSymFlagValueInChain);
    s.value = moved;
}

}  // namespace

void LinkRemapAddresses(const PlacementMaps& maps, int final)
{
    g_AddrRefTable.ForEachMutable([&](bool loose, uint32_t& target, std::vector<AddrRef>& refs) {
        if (!loose)
            target = maps.At(target);
        for (AddrRef& r : refs) {
            const uint32_t to = maps.At(static_cast<uint32_t>(r.address));
            if (to == kPlaceUnplaced)
                continue;
            r.address = static_cast<int32_t>(to);
            if (!final)
                continue;
            const uint32_t value = loose ? to : target;
            if (value == kPlaceUnplaced)
                continue;
            FixupRecord f{};
            f.address = r.address;
            f.SetKindWord(r.kind, kNoListIndex);
            g_Patch.kind = kSymCodeLabel;
            g_Patch.value = static_cast<int32_t>(value);
            AsmApplyFixup(f);
        }
    });
    AsmForEachSymbol([&](SymbolRecord& s) { RemapSymbol(maps, s, final); });
}

void LinkShiftForAlignment(PlacementMaps& maps, const std::vector<bool>& real, uint32_t k, int64_t d, uint32_t last)
{
    maps.map[k] = static_cast<uint32_t>(maps.map[k] + d);
    for (uint32_t i = k + 1; i <= last && i < maps.map.size(); ++i) {
        const uint8_t m = maps.marker[i];
        if (m == 0) {
            maps.map[i] = static_cast<uint32_t>(maps.map[i] + d);
            if (i < real.size() && real[i])
                k = i;
            continue;
        }
        if (m == kPlaceFixedMarker)
            return;
        int64_t t = maps.map[k];
        if (m <= 16) {
            // The next boundary above the last real word.
            const int64_t size = int64_t{1} << m;
            t = (static_cast<int64_t>(maps.map[k]) + size) & ~(size - 1);
        }
        if (t == static_cast<int64_t>(maps.map[i]))
            return;
        d = t - static_cast<int64_t>(maps.map[i]);
        maps.map[i] = static_cast<uint32_t>(t);
    }
}

void LinkPlaceCode()
{
    const uint32_t romSize = std::min(ChipAttributes::RomSize, kCodeAddressCount);
    const uint32_t limit = std::min(ChipAttributes::UserRomSize, kCodeAddressCount);
    const uint32_t highest = std::min(g_ChipPostAssembly.usedSize, kCodeAddressCount);
    const uint32_t highestEmitted = std::min(g_Emit.highestEmitted, kCodeAddressCount);

    // The map covers every assembled address up to the highest location and every position up to the ROM size.
    PlacementMaps maps;
    const size_t size = static_cast<size_t>(std::max(romSize, highest)) + 1;
    try {
        maps.map.assign(size, kPlaceUnplaced);
        maps.marker.assign(size, 0);
    } catch (const std::bad_alloc&) {
        AsmOutputErrorf(kAllocateFail);
        FailBuild();
        return;
    }

    // Fixed blocks first, at their targets; a target that lies outside the ROM cannot be placed.
    uint64_t p = 0;
    for (const SegmentRangeEntry& b : SortedByStart(g_Placement.orgBlocks)) {
        const uint64_t end = static_cast<uint64_t>(b.second) + b.length;
        if (end > romSize) {
            AsmOutputErrorf(kOverCodeSize, romSize, static_cast<unsigned>(std::min<uint64_t>(end, 0xFFFFFFFFu)));
            FailBuild();
            return;
        }
        p = b.second;
        maps.marker[p] = kPlaceFixedMarker;
        p = WalkRange(maps, b.start, b.length, p);
        if (p > 0)
            --p;
    }
    // The code ranges, then the ROM ranges, one after another; each next range starts on the separator word of the
    // range before it.
    for (const std::vector<SegmentRangeEntry>* list : {&g_Placement.codeRanges, &g_Placement.romRanges})
        for (const SegmentRangeEntry& r : SortedByStart(*list)) {
            if (p >= romSize)
                break;
            p = WalkRange(maps, r.start, r.length, p);
            if (p > 0)
                --p;
        }

    const uint64_t placed = p + 1;
    if (placed >= romSize) {
        AsmOutputErrorf(kOverCodeSize, romSize, static_cast<unsigned>(placed));
        FailBuild();
        return;
    }
    const uint32_t L = static_cast<uint32_t>(placed);

    PlacedCopies copies;
    try {
        copies.word.assign(L, 0);
        copies.tag.assign(L, 0xFFFF);
        copies.record.assign(L, AddressSourceRecord{});
        copies.from.assign(L, 0);
    } catch (const std::bad_alloc&) {
        AsmOutputErrorf(kAllocateFail);
        FailBuild();
        return;
    }
    for (uint32_t a = 0; a < highest; ++a) {
        const uint32_t to = maps.map[a];
        const AddressSourceRecord* record = ImgGetSourceRecord(a);
        if (to >= L || ImgRecordIsEmpty(record))
            continue;
        if (copies.Real(to)) {
            AsmOutputErrorf(kOverlap, to, copies.from[to], a);
            FailBuild();
            return;
        }
        copies.word[to] = static_cast<uint16_t>(ImgGetCodeWord(a));
        copies.tag[to] = g_WordTags[a];
        copies.from[to] = a;
        if (a < highestEmitted)
            copies.record[to] = *record;
    }
    maps.map[highest] = L;
    for (uint32_t a = 0; a < highestEmitted; ++a)
        *ImgGetSourceRecord(a) = AddressSourceRecord{};
    for (uint32_t a = 0; a < highest; ++a) {
        *ImgGetCodeWordPtr(a) = 0;
        g_WordTags[a] = 0xFFFF;
    }

    LinkRemapAddresses(maps, 0);

    // The alignment points at their placed positions.
    std::vector<AddressPairEntry> points = g_Placement.alignPoints;
    for (AddressPairEntry& point : points) {
        point.address = maps.At(point.address);
        if (point.address <= L && point.second >= 1 && point.second <= 16)
            maps.marker[point.address] = static_cast<uint8_t>(point.second);
    }

    // The map over the placed positions: placeholders vanish; an alignment point shares the position of the word
    // before it, which removes the word it reserved.
    uint32_t n = 0;
    for (uint32_t i = 0; i <= L; ++i) {
        const uint8_t m = maps.marker[i];
        if (m == kPlaceFixedMarker) {
            maps.map[i] = i;
            n = i + 1;
        } else if (m == 0) {
            maps.map[i] = n++;
        } else {
            maps.map[i] = n ? n - 1 : 0;
        }
    }
    std::vector<bool> real(L + 1, false);
    for (uint32_t i = 0; i < L; ++i)
        real[i] = copies.Real(i);
    for (const AddressPairEntry& point : points) {
        if (point.address > L || point.second < 1 || point.second > 16)
            continue;
        const uint32_t q = maps.map[point.address];
        const uint64_t align = uint64_t{1} << point.second;
        const uint64_t aligned = (q + align - 1) & ~(align - 1);
        if (aligned != q)
            LinkShiftForAlignment(maps, real, point.address, static_cast<int64_t>(aligned - q), L);
    }

    // The end of the program: the last position, and every real word (an alignment can push one past it).
    uint64_t end = L ? static_cast<uint64_t>(maps.map[L - 1]) + 1 : 0;
    for (uint32_t i = 0; i < L; ++i)
        if (real[i])
            end = std::max<uint64_t>(end, static_cast<uint64_t>(maps.map[i]) + 1);
    if (end >= limit) {
        AsmOutputErrorf(kOverCodeSize, limit, static_cast<unsigned>(end));
        // The size report shows the room the program needs.
        g_Emit.overflowReported = 1;
        g_ChipPostAssembly.usedSize = static_cast<uint32_t>(end);
        FailBuild();
        return;
    }

    std::vector<uint32_t> owner(end, kPlaceUnplaced);
    for (uint32_t i = 0; i < L; ++i) {
        if (!real[i])
            continue;
        const uint32_t at = maps.map[i];
        if (owner[at] != kPlaceUnplaced) {
            AsmOutputErrorf(kOverlap, at, copies.from[owner[at]], copies.from[i]);
            FailBuild();
            return;
        }
        owner[at] = i;
        *ImgGetCodeWordPtr(at) = copies.word[i];
        *ImgGetSourceRecord(at) = copies.record[i];
        g_WordTags[at] = copies.tag[i];
    }
    g_Emit.highestEmitted = static_cast<uint32_t>(end);
    g_ChipPostAssembly.usedSize = static_cast<uint32_t>(end);
    LinkRemapAddresses(maps, 1);
}
