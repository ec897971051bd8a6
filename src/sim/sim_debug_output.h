// The debug output of the program's debug pseudo-instructions: a NOP-form word 0x0011-0x0014 followed by a JMP
// word over an argument block of data addresses. The simulator (and the emulator link) calls SimDebugOutput for
// one: mode 2 refreshes the debugger, mode 3 dumps RAM to the target's NAME.LOG, mode 1 plots two values in the Run
// window and logs them, mode 5 closes the log and keeps it as the next LOGnn.DAT beside the target. The target's
// path and the count of the program's .LOG directives come from the simulator's host (sim_host.h); without a host
// nothing is written and the count is taken as 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The main frame's notification that refreshes the debugger's views.
constexpr int kNotifyDebugRefresh = 2;
// Lines a plot writes to one log before the log is closed and the run stopped.
constexpr int kSimPlotLineLimit = 2048;
// The Run window's size while it plots.
constexpr int kSimPlotSize = 512;
constexpr uint32_t kSimColourPlotPoint = 0x00FF00;
constexpr uint32_t kSimColourPlotTrail = 0xFF00FF;

struct SimDebugOutputState {
    bool plotStarted = false;
    int lastX = -1;  // last plotted point, -1 none
    int lastY = -1;
    int plotLines = 0;
    int64_t lastDumpIp = -1;
    int valuesLeft = 0;  // values still to come on the current dump line
    int fileCounter = 0; // the next LOGnn.DAT number, 0-99
};
extern SimDebugOutputState g_SimDebugOutput;

// The run log: the one open output file of a run, shared by the debug output (which opens the target's NAME.LOG
// when none is open) and the commands that a source queues (which open it under the name they set when another
// one, or none, is open). Closed at the start and the end of every run.
extern std::FILE* g_SimRunLogFile;
// Opens the run log under this name, after closing the one that is open: create empties the file, else it is
// appended to. False when it cannot be opened (no log is open then).
bool SimOpenRunLog(const std::string& path, bool create);
// The name the open run log was opened under; empty while none is open.
const std::string& SimRunLogPath();

// The content of a data address as the debugger reads it (the low 16 bits mapped; an address outside the data
// memory reads the scratch cell).
uint32_t SimDebugReadRam(uint32_t address);

// Installs the debug output into execution and the run's frame.
void SimInstallDebugOutputHooks();

// The hook: mode, the address of the first argument word, the end of the block (exclusive).
void SimDebugOutput(int mode, uint32_t first, uint32_t end);
// At a run's start: plot not started, no file, no dump position. At its end: the file closed.
void SimResetDebugOutput();
void SimCloseDebugOutput();

// The Run window becomes a 512 x 512 plot; SimPlotPoint marks (2x, 2y) and leaves the previous point as a trail.
void SimStartTracePlot();
void SimPlotPoint(int x, int y);
