// Breakpoints on source lines: one fixed table of 255 rows, independent of the loaded debug information. Rows name
// their file through a separate list of breakpoint files; each breakpoint file carries the index of the same file
// in the last build's files, which is what the program image's source records use. While the table is bound to a
// good build every enabled row is armed: the line's code addresses get break bytes (the target's DbgBreakSlots,
// debug_target.h), which the run routines test at every address (DbgShouldBreakAtPc).
//
// Everything runs on the user-interface thread except the count-trigger test, which the run thread calls while the
// user interface only reads the table.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/edit_debug_hooks.h"

constexpr int kBreakpointRows = 255;
constexpr int kBreakpointFilesMax = 255;
constexpr int kBreakpointSlotNotArmed = 255;  // a loaded row's slot until it is armed
constexpr int kBreakpointCountMin = 2;
constexpr int kBreakpointCountMax = 256;

enum BreakpointType : int { kBreakSingle = 0, kBreakCountTrigger = 1 };


struct BreakpointEntry {
    int file = 0;           // index in g_BreakpointFiles
    uint32_t line = 0;      // 1-based; 0 = free row
    uint32_t baseLine = 0;  // the line when set or last saved; restored when an edit is discarded
    bool enabled = false;
    bool hardware = false;  // uses a hardware break resource
    int type = kBreakSingle;
    int slot = 0;           // hardware slot, range-chain head or counted slot that arming returned
    int count = kBreakpointCountMin;  // pass count of a count trigger (2 to 256)
};

extern BreakpointEntry g_BreakpointTable[kBreakpointRows];
extern std::vector<std::string> g_BreakpointFiles;
// The index in the last build's files of breakpoint file k; -1 when it is not one of them.
extern int g_BreakpointFileProject[kBreakpointFilesMax];
// One entry per counted slot number (1 to 31): low 16 bits the row, high 16 bits the passes counted so far.
extern std::atomic<uint32_t> g_CountTriggers[32];
extern int g_BreakpointMarkersDirty;
extern int g_BreakpointAttrChanged;

// What the table asks of the windows: re-pin the markers of a row's file (-1: every document), installed by the
// user interface; the margins are repainted through the editor services.
extern void (*g_DbgBreakpointMarkersHook)(int row);

// Results of DbgToggleBreakpoint: kToggleSet, kToggleRemoved, kToggleFull, kToggleNoCode.
// *entry: the row + 1 that the line's marker holds (0 none), receives the new row + 1.
int DbgToggleBreakpoint(const std::string& path, int line, int* entry, int noBaseLine);
int DbgGetBreakpointIconId(int rowPlusOne);
// The next line of the file's rows (0 when none); *cursor starts at 0.
int DbgNextBreakpointOfFile(const char* path, unsigned* cursor, int* row);
// Frees every row of the file; 0 when the file is in the list.
int DbgRemoveBreakpointsOfFile(const char* path);
// how 0: sets the line; 1: line and base line; 2: frees the row; 3: line back to the base line.
void DbgUpdateBreakpointLine(int line, int row, int how);

int DbgCountTriggerHit(int slot);
// The run's test of counted slot `slot`: 1 when the trigger is due; otherwise the run goes on over the break
// (DbgBreakSlots::ResumeAfterStop) and 0.
int DbgCheckCountTrigger(int slot);
// -1 when an enabled row stands at the line of the file with this project index, else 0.
int DbgIsBreakpointEnabledAt(int projectFile, int line);
int DbgGetBreakpointIconAt(int projectFile, int line);

bool DbgBreakpointsBound();
int DbgArmBreakpoint(int row);
void DbgDisarmBreakpoint(int row);
int DbgBindAllBreakpoints();
void DbgReapplyBreakpoints();
void DbgRemoveAllBreakpoints();
void DbgClearAllBreakpoints();
void DbgRefreshBreakpointMarkers(int row);
int DbgCompactBreakpointFiles();
// The project indexes of the breakpoint files taken again from the last build's files.
void DbgBindBreakpointFileIndexes();
// The project file's BREAKFILE and BREAKPOINT sections; only while a project is open. false when a write failed.
bool DbgLoadSaveBreakpoints(int load, const std::string& iniPath);

// Wires the count-trigger test and the scans' limit.
void DbgInstallBreakpointHooks();
