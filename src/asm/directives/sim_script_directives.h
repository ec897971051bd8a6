// The directives by which a source scripts the simulator and asks for debug output: .DBG_CMD and .PRINTF
// (formatted values for the run log and the Log pane) queue a command that the simulator runs when it reaches the
// marker word 0x001F left in the code; .MONITOR, .LOG, .MONITOR_XY and .SAVE_TO_DATA emit a marker word
// 0x0011-0x0014 and a jump over a block of data addresses for the simulator's debug output; .SIMULATE
// sets the simulated clocks; .Ram_EndAdr limits the debugger's RAM view.
#pragma once

#include <cstdint>
#include <string>

// Command codes of the queued simulator commands.
enum SimCommandCode : uint32_t {
    kSimCmdBreak = 4,
    kSimCmdAsmRun = 5,
    kSimCmdRstRun = 6,
    kSimCmdQuitAsm = 7,
    kSimCmdLogCreate = 11,
    kSimCmdLogAppend = 12,
    kSimCmdLogDate = 13,
    kSimCmdPrintf = 15,
};

// The kinds of a .PRINTF value: the accumulator, a value printed as it is, a RAM address whose content is printed.
enum SimPrintfValueKind : uint32_t {
    kSimPrintfAccumulator = 0,
    kSimPrintfValue = 1,
    kSimPrintfRamAddress = 2,
};

// The marker words.
constexpr uint32_t kAsmCommandMarker = 0x001F;
constexpr uint32_t kAsmMarkerMonitor = 0x0011;
constexpr uint32_t kAsmMarkerLog = 0x0012;
constexpr uint32_t kAsmMarkerMonitorXy = 0x0013;
constexpr uint32_t kAsmMarkerSaveToData = 0x0014;

// What the debug directives of a build leave for the debugger (beside the queued commands, g_SimCommandList). The
// build reset assigns SimScriptState{}.
struct SimScriptState {
    // The number of .LOG directives of the build (the debug output lays its dump lines out by it).
    int logDirectiveCount = 0;
    // .Ram_EndAdr: the value and whether it was given.
    uint32_t ramEndAdr = 0;
    int ramEndAdrEnabled = 0;
};
extern SimScriptState g_SimScript;
// Sets the simulator's clock rate from a high clock (the start-up wiring installs the simulator's routine).
extern void (*g_AsmSetSimClockRate)(uint32_t cyclesPerSecond);


// Emits the command marker 0x001F as a code word, then 0x0000 when withNop is set.
void AsmEmitCommandMarker(bool withNop);
// Emits a debug-output block: the marker, a jump over the operand words (expressions up to the line end, each a
// data word) when withOperands, and none otherwise.
void AsmEmitDebugBlock(uint32_t marker, bool withOperands);

// The command word of .DBG_CMD and .ASM_CMD (any case) as its command code; error 1 (0 returned) for a missing or
// unknown word.
uint32_t AsmScanCommandWord();
// The statement of .PRINTF and .ASM_PRINTF after the directive word, read under the multi-line mode: '(' and the
// quoted format (adjacent strings joined), then the values separated by ',' and closed by ')'. readValue reads one
// value from the next token and leaves the token after it current. Error 1 abandons the statement for a missing
// '(' or format, a bad format, another separator, an eleventh value, and a number of values other than the
// format's conversions. The ')' has been read; the caller reads the token after it.
void AsmReadPrintfStatement(std::string* format, void (*readValue)());

void AsmDirDbgCmd();
void AsmDirPrintf();
void AsmDirMonitor();
void AsmDirMonitorXy();
void AsmDirLog();
void AsmDirSaveToData();
void AsmDirSimulate();
void AsmDirRamEndAdr();

void AsmInstallSimScriptDirectives();
