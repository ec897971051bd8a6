// The simulator's part of the start-up wiring: after the chip model's part, the fixed pointers into the special
// registers bound to the program image's data memory, the trace ring (with its undo hook), the pacer, the pin
// stimulus, the LCD thread's redraw requests with the sound switch, and the debug output.
// CoreInstall (debugger/core_install.h) runs it; the simulator's tests run it on their own.
#pragma once

// Runs once per process; later calls do nothing.
void SimInstall();
