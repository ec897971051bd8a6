// The chip model's part of the start-up wiring: the program image reserved (the chip tables start from their
// initialisers). The layers above call it from their own install routines; CoreInstall (debugger/core_install.h)
// runs them all in one visible order.
#pragma once

// Runs once per process; later calls do nothing.
void ChipInstall();
