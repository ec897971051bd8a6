// The build subsystem's part of the start-up wiring: today only the assembler's part, which the build drives.
// CoreInstall (debugger/core_install.h) runs it; the build's tests run it on their own.
#pragma once

// Runs once per process; later calls do nothing.
void BuilderInstall();
