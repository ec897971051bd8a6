// The assembler's part of the start-up wiring: its tables built (character and symbol-kind classes, operator
// routines, fixup kinds, the keyword tables of the directives, the instruction sets and the built-in registers)
// and every hook that the assembler fills for the parts it serves installed, after the chip model's own part.
// CoreInstall (debugger/core_install.h) runs it; the assembler's tests run it on its own.
#pragma once

// Runs once per process; later calls do nothing.
void AsmInstall();
