/*
 * Binds source lines to breakpoints by walking the address records that carry the line and writing
 * a break byte into each record's state. The arming functions choose between software breakpoints,
 * range slots, counted slots and single-address slots according to what the policy and the
 * family's masks allow, and the free functions undo that choice. Scans pass their result on
 * through runTarget and g_keptRun, so an allocation has to follow its scan directly. Slot number 0
 * means that no slot was taken.
 */
#include "ice/breaks/ice_break_slots.h"

#include <algorithm>
#include <vector>

#include "chip/program_image.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_run_state.h"
#include "ice/breaks/ice_break_board.h"
#include "ice/breaks/ice_break_policy.h"
#include "platform/run_state.h"

IceBreakPools g_IceBreakPools;
uint32_t (*g_IceScanLimitHook)() = nullptr;

namespace {

uint32_t ScanLimit()
{
    // Without records the limit is 0, which makes each walk below end at once instead of reading
    // through a null pointer.
    if (!g_SourceRecords)
        return 0;
    const uint32_t limit = g_IceScanLimitHook ? g_IceScanLimitHook() : kCodeAddressCount;
    return std::min(limit, kCodeAddressCount);
}

bool OnLine(const AddressSourceRecord& r, int file, int line)
{
    return r.file == static_cast<uint32_t>(file) && r.line == static_cast<uint32_t>(line);
}

bool Matches(const AddressSourceRecord& r, int file, int line)
{
    // States above kBreakByteCode match too, so a line that is already armed is still found;
    // IceUnmarkLineBreak depends on this.
    return OnLine(r, file, line) && r.state >= kBreakByteCode;
}

// The lowest clear bit from bit 1 up among `bits` bits, set; 0 when none.
template <typename Mask>
int Allocate(Mask& mask, int bits)
{
    // Bit 0 is skipped because 0 is the failure result. A mask of 6 (bits 1 and 2 taken) gives
    // slot 3 and becomes 14.
    for (int k = 1; k < bits; ++k)
        if (!(mask & (Mask{1} << k))) {
            mask |= Mask{1} << k;
            return k;
        }
    return 0;
}

void SetBreakByte(uint32_t address, int value)
{
    AddressSourceRecord& r = g_SourceRecords[address];
    r.state = static_cast<uint8_t>(value);
    // An attached emulator must have its word changed together with the record. Range and
    // single-address slots set the state directly instead, as they plant no word.
    if (g_IceAttached)
        IceWriteBreakOrCodeWord(static_cast<int>(address), value > kBreakByteCode);
}

// A range slot for start..end, programmed on the board, with its break bytes; 0 when the pool is full.
int AllocateRange(int start, int end)
{
    IceBreakPools& p = g_IceBreakPools;
    // Slots the family lacks count as taken. With family mask 14 and slot 1 in use, bit 2 is the
    // lowest clear one, so slot 2 is given. This is a local copy, hence the separate update of the
    // pool below.
    uint64_t usable = p.rangeSlotMask | ~IceFamilyRangeMask();
    const int r = Allocate(usable, 64);
    if (r == 0)
        return 0;
    p.rangeSlotMask |= uint64_t{1} << r;
    IceSetHwBreakRange(r, start, end, 1);
    for (int a = start; a <= end; ++a)
        g_SourceRecords[a].state = static_cast<uint8_t>(kBreakByteRangeBase + r);
    p.rangeStart[r] = start;
    p.rangeEnd[r] = end;
    // 255 ends a chain: it lies outside the 1 to 63 that IceClearBreakRangeChain follows.
    p.rangeNext[r] = 255;
    return r;
}

// A single-address slot at the classified address; 0 when none is free.
int AllocateHwSlot()
{
    IceBreakPools& p = g_IceBreakPools;
    uint32_t usable = p.hwSlotMask | ~IceFamilyHwSlotMask();
    const int s = Allocate(usable, 32);
    // The bit was set in the local copy only, so leaving here for want of a target does not use up
    // a slot.
    if (s == 0 || g_IceBreakPools.runTarget < 0)
        return 0;
    p.hwSlotMask |= 1u << s;
    g_SourceRecords[g_IceBreakPools.runTarget].state = static_cast<uint8_t>(kBreakByteHwSlotBase + s);
    p.hwSlotAddress[s] = g_IceBreakPools.runTarget;
    return s;
}

// The last address of the run that starts at `a`.
uint32_t RunEnd(uint32_t a, uint32_t limit)
{
    const AddressSourceRecord& first = g_SourceRecords[a];
    while (a + 1 < limit && g_SourceRecords[a + 1].Equals(first))
        ++a;
    return a;
}

int g_keptRun = -1;  // the first address of the run that the last marking scan left for hardware

// The addresses of the lines being bound, found in one pass over the image (see IceIndexLines).
struct LineIndex {
    bool active = false;
    std::vector<uint64_t> keys;                  // sorted (file << 32 | line)
    std::vector<std::vector<uint32_t>> addresses;  // per key, ascending
};
LineIndex g_lineIndex;

uint64_t KeyOf(int file, int line)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(file)) << 32 | static_cast<uint32_t>(line);
}

// Calls visit(a) for every code address of the line in ascending order; visit returns the last address it has
// dealt with (the end of a run), and the walk goes on after it; a negative result ends the walk.
template <typename Visit>
void ForEachMatch(int file, int line, Visit visit)
{
    const uint32_t limit = ScanLimit();
    if (g_lineIndex.active) {
        const auto it = std::lower_bound(g_lineIndex.keys.begin(), g_lineIndex.keys.end(), KeyOf(file, line));
        // A line that was not indexed falls through to the full scan; an indexed line without code
        // ends here with no visit.
        if (it != g_lineIndex.keys.end() && *it == KeyOf(file, line)) {
            int64_t done = -1;
            for (uint32_t a : g_lineIndex.addresses[static_cast<size_t>(it - g_lineIndex.keys.begin())]) {
                // Skips the rest of a run already dealt with: after a visit to 0x100 returns
                // 0x102, 0x101 and 0x102 are passed over. The record is tested again because its
                // state may have changed since the index was built.
                if (static_cast<int64_t>(a) <= done || a >= limit || !Matches(g_SourceRecords[a], file, line))
                    continue;
                done = visit(a);
                if (done < 0)
                    return;
            }
            return;
        }
    }
    for (uint32_t a = 0; a < limit; ++a) {
        if (!Matches(g_SourceRecords[a], file, line))
            continue;
        const int64_t done = visit(a);
        if (done < 0)
            return;
        a = static_cast<uint32_t>(done);
    }
}

}  // namespace

// The index is a snapshot: addresses that gain code or another line afterwards are not added, so
// it has to be rebuilt or dropped when the records change.
void IceIndexLines(const std::vector<std::pair<int, int>>& lines)
{
    LineIndex& x = g_lineIndex;
    x.keys.clear();
    for (const auto& [file, line] : lines)
        x.keys.push_back(KeyOf(file, line));
    std::sort(x.keys.begin(), x.keys.end());
    x.keys.erase(std::unique(x.keys.begin(), x.keys.end()), x.keys.end());
    x.addresses.assign(x.keys.size(), {});
    const uint32_t limit = ScanLimit();
    for (uint32_t a = 0; a < limit; ++a) {
        const AddressSourceRecord& r = g_SourceRecords[a];
        if (r.state < kBreakByteCode)
            continue;
        const auto it = std::lower_bound(x.keys.begin(), x.keys.end(), KeyOf(r.file, static_cast<int>(r.line)));
        if (it != x.keys.end() && *it == KeyOf(r.file, static_cast<int>(r.line)))
            x.addresses[static_cast<size_t>(it - x.keys.begin())].push_back(a);
    }
    x.active = true;
}

void IceDropLineIndex()
{
    g_lineIndex = LineIndex{};
}

int IceHasFreeBreakRange()
{
    // Bit 0 is forced on since it is never handed out; all ones then means that every slot is
    // either taken or absent from the family.
    return IceBreakBoardAttached() && (g_IceBreakPools.rangeSlotMask | ~IceFamilyRangeMask() | 1u) != ~uint64_t{0};
}

int IceHasFreeHwBreakSlot()
{
    return IceBreakBoardAttached() && (g_IceBreakPools.hwSlotMask | ~IceFamilyHwSlotMask() | 1u) != ~uint32_t{0};
}

int IceAreSwBreaksDisabled()
{
    return g_IceAttached && !g_IceBreakPolicy.swBreaksAllowed;
}

int IceCanUseSwBreaks()
{
    return g_IceAttached ? (g_IceBreakPolicy.swBreaksAllowed != 0) : 1;
}

int IceCanUseCountedBreak()
{
    if (g_IceBreakPools.countedSlotMask == kIceCountedSlotsFull)
        return 0;
    return IceCanUseSwBreaks();
}

// Gives 0 for no code, 3 for one target and 2 for several, so bit 0 tests for a single target. A
// run at 0x100 and 0x101 is one target while software breakpoints are off, but two when they are
// allowed. runTarget receives the first match and is left alone when there is none.
int IceClassifyLineCode(int file, int line)
{
    const uint32_t limit = ScanLimit();
    int result = 0;
    ForEachMatch(file, line, [&](uint32_t a) -> int64_t {
        if (result != 0) {
            result = 2;
            return -1;
        }
        g_IceBreakPools.runTarget = static_cast<int>(a);
        result = 3;
        return IceAreSwBreaksDisabled() ? RunEnd(a, limit) : a;
    });
    return result;
}

// Returns the number of runs marked or kept, 0 on failure. With software breakpoints every run is
// marked. Without them a single run can be left for a slot, its start in g_keptRun and nothing
// written, so a second run fails with no bytes to take back.
int IceMarkLineBreak(int file, int line, int breakByte, int hardwareAllowed)
{
    g_keptRun = -1;
    const bool software = !g_IceAttached || g_IceBreakPolicy.swBreaksAllowed;
    const uint32_t limit = ScanLimit();
    int runs = 0;
    bool incomplete = false;
    ForEachMatch(file, line, [&](uint32_t a) -> int64_t {
        const uint32_t end = RunEnd(a, limit);
        ++runs;
        if (software) {
            for (uint32_t b = a; b <= end; ++b)
                if (g_SourceRecords[b].state >= kBreakByteCode)
                    SetBreakByte(b, breakByte);
        } else if (hardwareAllowed && runs == 1) {
            g_keptRun = static_cast<int>(a);
            g_IceBreakPools.runTarget = g_keptRun;
        } else {
            incomplete = true;
            return -1;
        }
        return end;
    });
    if (incomplete) {
        g_keptRun = -1;
        return 0;
    }
    return runs;
}

void IceUnmarkLineBreak(int file, int line)
{
    // Returns the address itself, not the end of the run, so that each one is reset. Slots are not
    // released here; that is the free functions' work.
    ForEachMatch(file, line, [](uint32_t a) -> int64_t {
        SetBreakByte(a, kBreakByteCode);
        return a;
    });
}

int IceArmCursorLine(int file, int line, int window)
{
    IceScanTarget found;
    const int matches = IceScanLineBreak(file, line, window, &found);
    g_IceRun.runTarget = found.start;
    g_IceRun.runTargetEnd = found.end;
    return matches;
}

// Leaves one target unplanted for the caller and plants the others as software breakpoints.
// Without window, a lone address stays unplanted, but for 0x100, 0x101 and 0x102 the second match
// plants the first, all three end up planted, and the start stays 0x100. With window, each new run
// plants the one before, so the last run is handed back. With software breakpoints off, the board
// must step inside a window and the line must be one run.
int IceScanLineBreak(int file, int line, int window, IceScanTarget* found)
{
    const bool software = g_IceBreakPolicy.swBreaksAllowed != 0;
    const uint32_t limit = ScanLimit();
    int keptStart = -1;
    int keptEnd = -1;
    int target = -1;  // the last run start kept: it stays the target even once planted
    bool windowOpen = false;
    bool incomplete = false;
    int matches = 0;
    auto plantKept = [&] {
        if (keptStart < 0)
            return;
        for (int b = keptStart; b <= (keptEnd < 0 ? keptStart : keptEnd); ++b)
            if (g_SourceRecords[b].state >= kBreakByteCode)
                SetBreakByte(static_cast<uint32_t>(b), kBreakByteSoftware);
        keptStart = keptEnd = -1;
    };
    ForEachMatch(file, line, [&](uint32_t a) -> int64_t {
        if (windowOpen) {
            incomplete = true;
            return -1;
        }
        plantKept();
        ++matches;
        if (matches == 1) {
            keptStart = target = static_cast<int>(a);
            if (!software) {
                if (!g_IceBreakPolicy.windowStep) {
                    incomplete = true;
                    return -1;
                }
                windowOpen = true;
            } else if (!window) {
                return a;
            }
        } else if (!window) {
            if (!software) {
                incomplete = true;
                return -1;
            }
            SetBreakByte(a, kBreakByteSoftware);
            return a;
        } else {
            keptStart = target = static_cast<int>(a);
        }
        const uint32_t end = RunEnd(a, limit);
        if (end > a)
            keptEnd = static_cast<int>(end);
        return end;
    });
    found->start = g_IceBreakPools.runTarget = target;
    // An end of -1 tells the caller that there is no window, just the start address or nothing.
    found->end = keptStart >= 0 ? keptEnd : -1;
    if (!incomplete)
        return matches;
    if (matches > 1)
        IceUnmarkLineBreak(file, line);
    return 0;
}

int IceArmLineBreak(int file, int line, int* slot)
{
    *slot = 0;
    const int h = IceHasFreeBreakRange();
    if (g_IceAttached && IceAreSwBreaksDisabled() && !h)
        return 0;
    if (IceMarkLineBreak(file, line, kBreakByteSoftware, h) == 0)
        return 0;
    // A kept run means software breakpoints are off; the range covers its first address alone.
    // Otherwise slot stays 0 and the break bytes do the work.
    if (g_keptRun >= 0)
        *slot = AllocateRange(g_keptRun, g_keptRun);
    return 1;
}

int IceArmHwLineBreak(int file, int line, int* slot)
{
    *slot = 0;
    // With no range free, software breakpoints stand in and slot stays 0. If they are off as well,
    // slot becomes -1, which sets this case apart from a line without code.
    if (!IceHasFreeBreakRange()) {
        if (IceCanUseSwBreaks())
            return IceMarkLineBreak(file, line, kBreakByteSoftware, 0) != 0;
        *slot = -1;
        return 0;
    }
    if (g_IceBreakPolicy.swBreaksAllowed) {
        // One address takes the free range; more become software breakpoints.
        IceScanTarget found;
        const int matches = IceScanLineBreak(file, line, 0, &found);
        if (matches == 0)
            return 0;
        if (matches == 1 && found.start >= 0)
            *slot = AllocateRange(found.start, found.start);
        return 1;
    }
    // Software breakpoints are off: one range per contiguous run of the line, chained.
    int head = 255;
    bool full = false;
    const uint32_t limit = ScanLimit();
    ForEachMatch(file, line, [&](uint32_t a) -> int64_t {
        const uint32_t end = RunEnd(a, limit);
        const int r = AllocateRange(static_cast<int>(a), static_cast<int>(end));
        if (r == 0) {
            full = true;
            return -1;
        }
        // Each new slot points to the one before: three runs in slots 1, 2 and 3 give 3, 2, 1,
        // 255, and slot receives 3.
        g_IceBreakPools.rangeNext[r] = static_cast<uint8_t>(head);
        head = r;
        return end;
    });
    if (full) {
        // The runs armed so far are released, so a line is never left half armed.
        IceClearBreakRangeChain(head);
        return 0;
    }
    if (head == 255)
        return 0;
    *slot = head;
    return 1;
}

int IceArmCountedLineBreak(int file, int line, int* slot)
{
    *slot = 0;
    const int h = IceHasFreeHwBreakSlot();
    if (IceCanUseCountedBreak()) {
        const int k = Allocate(g_IceBreakPools.countedSlotMask, kIceCountedSlots);
        *slot = k;
        // The counted slot's number is part of the break byte. If the line has no code, the slot
        // is given back.
        if (IceMarkLineBreak(file, line, kBreakByteCountedBase + k, h) == 0) {
            IceFreeCountedSlot(k);
            return 0;
        }
        if (g_keptRun < 0)
            return 1;
        IceFreeCountedSlot(k);
    } else if (!h || !(IceClassifyLineCode(file, line) & 1)) {
        return 0;
    }
    // Uses the runTarget that the scan or classification just set. The top bit in the result marks
    // a single-address slot, so slot 1 is returned as 0x80000001.
    const int s = AllocateHwSlot();
    if (s == 0)
        return 0;
    *slot = static_cast<int>(0x80000000u | static_cast<uint32_t>(s));
    return 1;
}

int IceArmCountedHwLineBreak(int file, int line, int* slot)
{
    *slot = 0;
    const int c = IceClassifyLineCode(file, line);
    if (c == 0)
        return 0;
    // Here the plain number is the single-address slot and the top bit marks a counted one, the
    // reverse of IceArmCountedLineBreak. A caller must remember which function armed the break.
    if (IceHasFreeHwBreakSlot() && c == 3) {
        *slot = AllocateHwSlot();
        return *slot != 0;
    }
    if (!IceCanUseCountedBreak())
        return 0;
    const int k = Allocate(g_IceBreakPools.countedSlotMask, kIceCountedSlots);
    *slot = static_cast<int>(0x80000000u | static_cast<uint32_t>(k));
    IceMarkLineBreak(file, line, kBreakByteCountedBase + k, 0);
    return 1;
}

void IceClearBreakRangeChain(int firstSlot)
{
    IceBreakPools& p = g_IceBreakPools;
    const bool board = IceBreakBoardAttached();
    // Ends at 255, at 0 or at a slot not in use; the guard bounds the walk to the 64 possible
    // slots.
    for (int r = firstSlot, guard = 0; r > 0 && r < 64 && guard < 64; ++guard) {
        if (!(p.rangeSlotMask & (uint64_t{1} << r)))
            break;
        p.rangeSlotMask &= ~(uint64_t{1} << r);
        // The E.V. board's slot is disabled as empty; the USB emulator's gets its old range with the disable.
        if (board)
            g_Ice.Type() == kIceUsb ? IceSetHwBreakRange(r, p.rangeStart[r], p.rangeEnd[r], 0)
                                 : IceSetHwBreakRange(r, 0, 0, 0);
        for (int a = p.rangeStart[r]; a <= p.rangeEnd[r] && a >= 0 && a < static_cast<int>(kCodeAddressCount); ++a)
            if (g_SourceRecords[a].state == kBreakByteRangeBase + r)
                g_SourceRecords[a].state = kBreakByteCode;
        r = p.rangeNext[r];
    }
}

void IceFreeHwBreakSlot(int slot)
{
    IceBreakPools& p = g_IceBreakPools;
    // A number with the top bit set is negative and is ignored here, so the caller has to strip
    // the mark first.
    if (slot <= 0 || slot >= 32 || !(p.hwSlotMask & (1u << slot)))
        return;
    p.hwSlotMask &= ~(1u << slot);
    if (g_IceAttached && g_Ice.Type() == kIcePrinterPort0)
        IceT0SetPassCounter(0, 0);
    const int a = p.hwSlotAddress[slot];
    if (a >= 0 && a < static_cast<int>(kCodeAddressCount) && g_SourceRecords[a].state == kBreakByteHwSlotBase + slot)
        g_SourceRecords[a].state = kBreakByteCode;
}

void IceFreeCountedSlot(int slot)
{
    // Slot 0 releases all counted slots at once; numbers out of range change nothing.
    if (slot == 0)
        g_IceBreakPools.countedSlotMask = 0;
    else if (slot > 0 && slot < kIceCountedSlots)
        g_IceBreakPools.countedSlotMask &= ~(1u << slot);
}

void IceResumeAfterStop(int on)
{
    // A plain assignment, so 0 withdraws an earlier request.
    g_IceBreakPolicy.swBreakResume = on;
}
