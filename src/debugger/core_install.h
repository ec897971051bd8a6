// The one place where the parts of the tool chain and the debugger's target are wired together at start-up, in
// an explicit order: the chip model, the assembler and the build; the simulator; then what joins the layers that
// do not know each other: the simulator on the emulator link's register link, and the assembler's keyword
// installer filling the simulator's opcode map in debugger mode. Called by main, by the test programs and by the
// benchmarks; the shell installs the Qt services after it. No part installs anything from a static initialiser.
#pragma once

// Runs once per process; later calls do nothing.
void CoreInstall();
