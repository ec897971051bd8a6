// The runner of the simulator commands that a source queued with .DBG_CMD and .PRINTF: the simulator calls it
// when it executes a command marker word. Besides stopping or restarting the run, the commands name the run log
// (LOG_CREATE empties it at its first opening, LOG_APPEND appends), stamp it with the date (LOG_DATE) and print
// formatted values of the accumulator, RAM and constants into it and into the Log pane (.PRINTF). It sits above both the assembler, whose build holds the queued commands, and
// the simulator, whose run it stops or restarts.
#pragma once

#include <cstdint>

// What the runner asks of the debugger's run control: the scripted sequence of ASM_RUN (5: re-assemble, reset
// and run), RST_RUN (6: reset and run) and QUIT_ASM (7: close the program). Left null, these commands only stop
// the run.
extern void (*g_DbgStartScriptedRun)(int code);

// Runs the first command queued at the marker's address. The simulator has moved the PC past the marker already;
// BREAK stops there (on the NOP word behind the marker), the scripted runs set it back to the marker. The run log
// is reopened for every LOG_DATE and .PRINTF line (the Log pane brought to the front when it was not open).
void AsmRunSimulatorCommand(uint32_t markerAddress);
