/*
 * Turns each trace or counter request into board transactions; a position must be set before the
 * record read that is meant to use it.
 */
#include "ice/t0/ice_t0_trace.h"

#include "ice/command/ice_t0_command.h"

int IceT0ReadTracePointer() { return static_cast<int>(IceT0Transact(5, 10, 4)); }

void IceT0SetTracePointer(int position)
{
    IceT0SendCommand(10, kIceNoOperand, position & 0xFF, (position >> 8) & 0xFF);
}

int IceT0ReadTraceRecord() { return IceT0ReadNibbles(4); }

uint32_t IceT0ReadCycleCounter()
{
    IceT0Transact(5, 9, 0);
    return IceT0Transact(7, 192, 8);
}

void IceT0EndStopReads() { IceT0Transact(6, 0, 4096); }
