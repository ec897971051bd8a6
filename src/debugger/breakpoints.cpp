/*
 * Keeps the table of line breakpoints and turns its rows into armed break resources through
 * DbgBreaks(). A row is in use while its line is nonzero, and it reaches the build's source
 * records in two steps: its file field selects an entry of g_BreakpointFiles, and
 * g_BreakpointFileProject at the same position holds the index in the build. Toggling claims or
 * frees one row, while binding arms the enabled rows and disables those that fail. Disarming works
 * from the row's file, line, type, hardware flag and slot, so it has to run before any of these is
 * changed.
 */
#include "debugger/breakpoints.h"

#include "chip/program_image.h"
#include "debugger/debug_target.h"
#include "debugger/run_services.h"
#include "debugger/source_lines.h"
#include "debugger/target_session.h"
#include "debugger/target_values.h"
#include "ice/base/ice_break_bytes.h"
#include "ice/base/ice_dispatch.h"
#include "platform/ascii.h"
#include "platform/editor_services.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

BreakpointEntry g_BreakpointTable[kBreakpointRows];
std::vector<std::string> g_BreakpointFiles;
int g_BreakpointFileProject[kBreakpointFilesMax];
std::atomic<uint32_t> g_CountTriggers[32];
int g_BreakpointMarkersDirty = 0;
int g_BreakpointAttrChanged = 0;
void (*g_DbgBreakpointMarkersHook)(int row) = nullptr;

namespace {

// Paths compare as the platform compares them: either separator, ASCII case.
bool SamePath(std::string_view a, std::string_view b)
{
    // Folding separators and case never changes the length, so "src/a.asm" matches "SRC\A.ASM",
    // but a doubled separator makes a different path.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '\\' ? '/' : a[i];
        char y = b[i] == '\\' ? '/' : b[i];
        if (AsciiToUpper(x) != AsciiToUpper(y))
            return false;
    }
    return true;
}

int FindFile(std::string_view path)
{
    for (size_t i = 0; i < g_BreakpointFiles.size(); ++i)
        if (SamePath(g_BreakpointFiles[i], path))
            return static_cast<int>(i);
    return -1;
}

int ProjectIndexOfFile(int file)
{
    // The bound is that of the fixed array, and -1 stands both for an index outside it and for a
    // file that is not in the build.
    return file >= 0 && file < kBreakpointFilesMax ? g_BreakpointFileProject[file] : -1;
}

bool ValidRow(int row)
{
    return row >= 0 && row < kBreakpointRows;
}

void FreeRow(int row)
{
    // The other fields keep their old values in a free row; DbgToggleBreakpoint rewrites every one
    // of them when it claims the row.
    g_BreakpointTable[row].line = 0;
}

void RepaintMargins()
{
    EditRepaintMargins();
}

// The row at a line of the breakpoint file whose project index is projectFile; -1 when none.
int RowAt(int projectFile, int line)
{
    if (projectFile < 0 || line == 0)
        return -1;
    for (int r = 0; r < kBreakpointRows; ++r) {
        const BreakpointEntry& e = g_BreakpointTable[r];
        if (e.line == static_cast<uint32_t>(line) && ProjectIndexOfFile(e.file) == projectFile)
            return r;
    }
    return -1;
}

// Puts every scanned record above kBreakByteCode back to that value. The parameter above only
// selects which of them also get their code word restored; it does not limit the reset.
void MarkCodeBreakBytesAbove(int above, bool restoreWords)
{
    const uint32_t limit = DbgCodeScanLimit();
    for (uint32_t a = 0; a < limit; ++a) {
        AddressSourceRecord& r = g_SourceRecords[a];
        if (r.state <= kBreakByteCode)
            continue;
        if (restoreWords && r.state > above)
            DbgActiveTarget().RestoreCodeWord(static_cast<int>(a));
        r.state = kBreakByteCode;
    }
}

}  // namespace

bool DbgBreakpointsBound()
{
    return g_BreakpointsUnbound.load() == 0;
}

// A held row that is enabled is removed, and one that is disabled is armed again at the given
// line. Without a held row the first free one is claimed. *entry is written only on kToggleSet, so
// after a removal the caller still has the old number.
int DbgToggleBreakpoint(const std::string& path, int line, int* entry, int noBaseLine)
{
    int row = -1;
    int file = -1;
    bool reset = false;
    const int held = *entry - 1;
    if (*entry != 0 && ValidRow(held) && g_BreakpointTable[held].line != 0) {
        if (g_BreakpointTable[held].enabled) {
            // The row's marks go with it even after an edit that was not built yet: the image that the next run
            // uses still carries them, at the line the row names (a saved edit moves the image's lines too).
            DbgDisarmBreakpoint(held);
            FreeRow(held);
            g_BreakpointMarkersDirty = 1;
            RepaintMargins();
            return kToggleRemoved;
        }
        // The held row keeps its own file, so path is not looked at in this case.
        row = held;
        file = g_BreakpointTable[held].file;
        reset = true;
    } else {
        for (int r = 0; r < kBreakpointRows && row < 0; ++r)
            if (g_BreakpointTable[r].line == 0)
                row = r;
        if (row < 0)
            return kToggleFull;
        file = FindFile(path);
        if (file < 0) {
            // Files stay listed after their last row is freed, so a full list may still have room
            // once the unused ones are dropped.
            if (g_BreakpointFiles.size() >= kBreakpointFilesMax)
                DbgCompactBreakpointFiles();
            if (g_BreakpointFiles.size() >= kBreakpointFilesMax)
                return kToggleFull;
            g_BreakpointFiles.push_back(path);
            file = static_cast<int>(g_BreakpointFiles.size()) - 1;
            g_BreakpointFileProject[file] = DbgFileIndexOfPath(path.c_str());
        }
    }

    // While the table is not bound nothing is armed here, and this value alone decides whether the
    // row is marked as hardware.
    int c = DbgBreaks().SwBreaksDisabled();
    if (DbgBreakpointsBound()) {
        const int p = ProjectIndexOfFile(file);
        const bool armed = p != -1 && DbgBreaks().ArmHwLine(p, line, &c);
        if (!armed) {
            // Nothing has been written to the row yet, so a new row simply stays free and a
            // disabled held row stays as it was. Only the case below, a held row that cannot be
            // armed for another reason, frees it.
            if (c == -1)
                return kToggleFull;
            if (!reset)
                return kToggleNoCode;
            FreeRow(row);
            g_BreakpointMarkersDirty = 1;
            return kToggleRemoved;
        }
    }
    BreakpointEntry& e = g_BreakpointTable[row];
    e.file = file;
    e.line = static_cast<uint32_t>(line) & 0xFFFFF;
    // A base line of 0 makes the breakpoint vanish when the edit is discarded, because
    // DbgUpdateBreakpointLine with how 3 copies it into line and so frees the row.
    e.baseLine = noBaseLine ? 0 : e.line;
    e.enabled = true;
    e.hardware = c != 0;
    e.slot = c & 0xFF;
    // Type and count restart as well, so a disabled count trigger that is toggled on again comes
    // back as a single break.
    e.type = kBreakSingle;
    e.count = kBreakpointCountMin;
    *entry = row + 1;
    g_BreakpointMarkersDirty = 1;
    RepaintMargins();
    return kToggleSet;
}

int DbgGetBreakpointIconId(int rowPlusOne)
{
    // A marker without a row passes 0, which becomes row -1 and gives icon 0.
    const int row = rowPlusOne - 1;
    if (!ValidRow(row))
        return 0;
    const BreakpointEntry& e = g_BreakpointTable[row];
    if (!e.enabled)
        return kIconBreakDisabled;
    if (e.hardware || DbgBreaks().SwBreaksDisabled())
        return kIconBreakHardware;
    return kIconBreakEnabled;
}

// The cursor packs the file index in its low 16 bits and the next row to look at in the high 16. A
// hit in row 4 for file 3 leaves 0x50003. The high half is at least 1 after a call that found the
// file, so even file 0 never yields the start value 0 again. The path is read on the first call
// only.
int DbgNextBreakpointOfFile(const char* path, unsigned* cursor, int* row)
{
    int file;
    int next;
    if (*cursor == 0) {
        file = FindFile(path ? path : "");
        if (file < 0)
            return 0;
        next = 0;
    } else {
        file = static_cast<int>(*cursor & 0xFFFF);
        next = static_cast<int>(*cursor >> 16);
    }
    for (int r = next; r < kBreakpointRows; ++r) {
        const BreakpointEntry& e = g_BreakpointTable[r];
        if (e.line != 0 && e.file == file) {
            *row = r;
            *cursor = static_cast<unsigned>(file) | static_cast<unsigned>(r + 1) << 16;
            return static_cast<int>(e.line);
        }
    }
    *cursor = static_cast<unsigned>(file) | static_cast<unsigned>(kBreakpointRows) << 16;
    // The cursor now stands past the last row, so further calls return 0 instead of starting over.
    return 0;
}

int DbgRemoveBreakpointsOfFile(const char* path)
{
    const int file = FindFile(path ? path : "");
    if (file < 0)
        return 1;
    // Only the rows are freed; the file itself stays listed until DbgCompactBreakpointFiles drops
    // it.
    for (BreakpointEntry& e : g_BreakpointTable)
        if (e.file == file)
            e.line = 0;
    return 0;
}

void DbgUpdateBreakpointLine(int line, int row, int how)
{
    if (!ValidRow(row))
        return;
    BreakpointEntry& e = g_BreakpointTable[row];
    const uint32_t l = static_cast<uint32_t>(line) & 0xFFFFF;
    switch (how) {
    case 0: e.line = l; break;
    case 1: e.line = e.baseLine = l; break;
    // The base line is kept, so how 3 can bring the row back as long as it has not been claimed
    // again.
    case 2: e.line = 0; break;
    case 3: e.line = e.baseLine; break;
    default: break;
    }
}

// With a count of 3 the first two hits store 1 and 2 passes and return 0; the third finds 2 + 1 <
// 3 false, clears the passes and returns 1. A slot outside 1 to 31 has no counter and is due at
// once.
int DbgCountTriggerHit(int slot)
{
    if (slot <= 0 || slot >= 32)
        return 1;
    const uint32_t v = g_CountTriggers[slot].load();
    const int row = static_cast<int>(v & 0xFFFF);
    const uint32_t passes = v >> 16;
    const int count = ValidRow(row) ? g_BreakpointTable[row].count : kBreakpointCountMin;
    if (static_cast<int>(passes) + 1 < count) {
        g_CountTriggers[slot] = (passes + 1) << 16 | (v & 0xFFFF);
        return 0;
    }
    g_CountTriggers[slot] = v & 0xFFFF;
    return 1;
}

int DbgCheckCountTrigger(int slot)
{
    if (DbgCountTriggerHit(slot))
        return 1;
    DbgBreaks().ResumeAfterStop(1);
    return 0;
}

int DbgIsBreakpointEnabledAt(int projectFile, int line)
{
    const int row = RowAt(projectFile, line);
    return row >= 0 && g_BreakpointTable[row].enabled ? -1 : 0;
}

int DbgGetBreakpointIconAt(int projectFile, int line)
{
    const int row = RowAt(projectFile, line);
    return row >= 0 ? DbgGetBreakpointIconId(row + 1) : 0;
}

// Arming may grant another kind of resource than the row asks for, and the hardware flag then
// follows what was granted. Only a change from hardware to software sets g_BreakpointAttrChanged.
int DbgArmBreakpoint(int row)
{
    if (!ValidRow(row))
        return 0;
    BreakpointEntry& e = g_BreakpointTable[row];
    const int p = ProjectIndexOfFile(e.file);
    const int line = static_cast<int>(e.line);
    if (p < 0)
        return 0;
    int v = 0;
    if (e.type == kBreakSingle && e.hardware) {
        if (!DbgBreaks().ArmHwLine(p, line, &v))
            return 0;
        e.slot = v & 0xFF;
        // A result of 0 means that the line was armed without a hardware resource.
        if (v == 0) {
            e.hardware = false;
            g_BreakpointAttrChanged = 1;
        }
    } else if (e.type == kBreakSingle) {
        if (!DbgBreaks().ArmLine(p, line, &v))
            return 0;
        e.slot = v & 0xFF;
        if (v != 0)
            e.hardware = true;
    } else if (e.type == kBreakCountTrigger && e.hardware) {
        if (!DbgBreaks().ArmCountedHwLine(p, line, &v))
            return 0;
        // For counted breaks the top bit says that the other kind was granted. A hardware request
        // answered with 0x80000005 becomes software slot 5, and storing the bare row number in
        // g_CountTriggers[5] also sets its passes to 0.
        if (v & 0x80000000) {
            e.hardware = false;
            g_BreakpointAttrChanged = 1;
            const int k = v & 0xFFFF;
            if (k > 0 && k < 32)
                g_CountTriggers[k] = static_cast<uint32_t>(row);
        } else {
            DbgBreaks().SetPassCount(e.count);
        }
        e.slot = v & 0xFF;
    } else if (e.type == kBreakCountTrigger) {
        if (!DbgBreaks().ArmCountedLine(p, line, &v))
            return 0;
        if (v & 0x80000000) {
            e.hardware = true;
            DbgBreaks().SetPassCount(e.count);
        } else if (v > 0 && v < 32) {
            g_CountTriggers[v] = static_cast<uint32_t>(row);
        }
        e.slot = v & 0xFF;
    } else {
        return 0;
    }
    return 1;
}

void DbgDisarmBreakpoint(int row)
{
    if (!ValidRow(row))
        return;
    const BreakpointEntry& e = g_BreakpointTable[row];
    // A loaded row that was never armed holds no resource.
    const bool armed = e.slot != kBreakpointSlotNotArmed;
    // Hardware rows release their resource and return; only software rows go on to unmark the
    // source line.
    if (e.type == kBreakSingle && e.hardware) {
        if (armed)
            DbgBreaks().FreeRangeChain(e.slot);
        return;
    }
    if (e.type == kBreakCountTrigger && e.hardware) {
        if (armed)
            DbgBreaks().FreeHwSlot(e.slot);
        return;
    }
    if (e.type == kBreakCountTrigger && armed && e.slot != 0)
        DbgBreaks().FreeCountedSlot(e.slot);
    const int p = ProjectIndexOfFile(e.file);
    if (p >= 0)
        DbgBreaks().UnmarkLine(p, static_cast<int>(e.line));
}

int DbgBindAllBreakpoints()
{
    g_BreakpointAttrChanged = 0;
    bool failed = false;
    std::vector<std::pair<int, int>> lines;
    for (const BreakpointEntry& e : g_BreakpointTable)
        if (e.line != 0 && e.enabled)
            lines.emplace_back(ProjectIndexOfFile(e.file), static_cast<int>(e.line));
    // The index covers just the lines about to be armed, so it is built before the loop and
    // dropped after it.
    DbgBreaks().IndexLines(lines);
    for (int r = 0; r < kBreakpointRows; ++r) {
        BreakpointEntry& e = g_BreakpointTable[r];
        if (e.line == 0 || !e.enabled)
            continue;
        // The row keeps its line and stays in the table, so it can be enabled again later.
        if (!DbgArmBreakpoint(r)) {
            e.enabled = false;
            failed = true;
        }
    }
    DbgBreaks().DropLineIndex();
    if (failed) {
        DbgRefreshBreakpointMarkers(-1);
        return 1;
    }
    // A failure outranks changed attributes, which are reported only with an emulator attached.
    return g_IceAttached && g_BreakpointAttrChanged ? 4 : 0;
}

void DbgReapplyBreakpoints()
{
    MarkCodeBreakBytesAbove(kBreakByteCode, false);
    DbgBreaks().ResetHardware(1);
    const int result = DbgBindAllBreakpoints();
    DbgBreaks().ResetHardware(0);
    if (result == 1)
        AppMessageBox("One or more breakpionts are not positioned on valid lines, now be removed !!", kMbIconQuestion);
    else if (result == 4)
        AppMessageBox("The attrib of some breakpionts has changed !!", kMbIconQuestion);
}

void DbgRemoveAllBreakpoints()
{
    DbgBreaks().ResetHardware(1);
    // The threshold is exclusive, so subtracting 1 includes the records at kBreakByteSoftware
    // itself in the restore.
    MarkCodeBreakBytesAbove(kBreakByteSoftware - 1, true);
    DbgBreaks().ResetHardware(0);
    DbgClearAllBreakpoints();
}

// Empties only the lists and leaves armed marks alone; DbgRemoveAllBreakpoints takes those off
// first.
void DbgClearAllBreakpoints()
{
    g_BreakpointFiles.clear();
    for (BreakpointEntry& e : g_BreakpointTable)
        e = BreakpointEntry{};
    DbgRefreshBreakpointMarkers(-1);
}

void DbgRefreshBreakpointMarkers(int row)
{
    g_BreakpointMarkersDirty = 1;
    if (g_DbgBreakpointMarkersHook)
        g_DbgBreakpointMarkersHook(row);
    RepaintMargins();
}

// Renumbers the files that rows still use. With three files of which the second is unused,
// newIndex becomes 0, -1, 1 and the rows of the third file move to index 1. File indexes taken
// before the call are no longer valid.
int DbgCompactBreakpointFiles()
{
    const int files = static_cast<int>(g_BreakpointFiles.size());
    std::vector<bool> used(static_cast<size_t>(files), false);
    for (const BreakpointEntry& e : g_BreakpointTable)
        if (e.line != 0 && e.file >= 0 && e.file < files)
            used[static_cast<size_t>(e.file)] = true;
    std::vector<int> newIndex(static_cast<size_t>(files), -1);
    std::vector<std::string> kept;
    int n = 0;
    for (int k = 0; k < files; ++k) {
        if (!used[static_cast<size_t>(k)])
            continue;
        newIndex[static_cast<size_t>(k)] = n;
        // n never exceeds k, so moving entries down in place cannot overwrite one that is still to
        // be read.
        g_BreakpointFileProject[n] = g_BreakpointFileProject[k];
        kept.push_back(std::move(g_BreakpointFiles[static_cast<size_t>(k)]));
        ++n;
    }
    g_BreakpointFiles = std::move(kept);
    for (BreakpointEntry& e : g_BreakpointTable)
        if (e.line != 0 && e.file >= 0 && e.file < files)
            e.file = newIndex[static_cast<size_t>(e.file)];
    return n;
}

void DbgBindBreakpointFileIndexes()
{
    // Positions must match g_BreakpointFiles one to one, since a row's file field indexes both.
    for (size_t k = 0; k < g_BreakpointFiles.size() && k < kBreakpointFilesMax; ++k)
        g_BreakpointFileProject[k] = DbgFileIndexOfPath(g_BreakpointFiles[k].c_str());
}

void DbgInstallBreakpointHooks()
{
    g_DbgCountTriggerHook = DbgCheckCountTrigger;
    DbgInstallBreakSlots();
    g_DbgSessionHooks.reapplyBreakpoints = DbgReapplyBreakpoints;
    g_DbgSessionHooks.revertRomPatches = DbgRevertRomPatches;
    // A patched ROM word makes the emulator's image old: the next reset downloads it again.
    g_DbgRomImageStaleHook = [] {
        g_IceImageCurrent = 0;
        g_TargetReady = 0;
    };
}
