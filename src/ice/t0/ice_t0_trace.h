// The E.V. board's trace and cycle counter as its command layer reads them after a stop, for the trace entries of
// the emulator dispatch table (ice_dispatch.h).
#pragma once

#include <cstdint>

// Transaction (5, 10, 4): the trace write pointer.
int IceT0ReadTracePointer();
// Command 10 with the position's low and high byte: the record the next record read gives.
void IceT0SetTracePointer(int position);
// Four nibbles: the code address of the selected record.
int IceT0ReadTraceRecord();
// Transactions (5, 9, 0) and (7, 192, 8): the cycle counter of the last run, as the board counts it.
uint32_t IceT0ReadCycleCounter();
// Transaction (6, 0, 4096): closes the reads of a stop.
void IceT0EndStopReads();
