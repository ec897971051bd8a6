/*
 * Forwards emulator operations to the function pointers of one shared table, so that callers do
 * not depend on the routines behind it. Each entry is tested on its own, which lets a partly
 * filled table work. Where an entry is empty, actions do nothing and most value-returning calls
 * answer 0.
 */
#include "ice/ice_dispatch.h"

#include "chip/program_image.h"

int g_IceDetectedType = -1;
IceDispatchTable g_IceDispatch;
void (*g_IceStopLatchHook)() = nullptr;

// The table is copied, so the caller's own may go away afterwards; null installs a default one.
// Passing the returned table back in restores the earlier state.
IceDispatchTable IceSetDispatchTable(const IceDispatchTable* table)
{
    IceDispatchTable before = g_IceDispatch;
    g_IceDispatch = table ? *table : IceDispatchTable{};
    return before;
}

// Only the connect entry decides: a table without it counts as not installed, though its other
// entries are still called.
bool IceDispatchInstalled()
{
    return g_IceDispatch.connect != nullptr;
}

int IceConnect()
{
    return g_IceDispatch.connect ? g_IceDispatch.connect() : 0;
}

int IceDownloadCodeImage()
{
    return g_IceDispatch.downloadCodeImage ? g_IceDispatch.downloadCodeImage() : 0;
}

namespace {
void Run(void (*routine)())
{
    if (routine)
        routine();
}
}  // namespace

void IceStepInto() { Run(g_IceDispatch.stepInto); }
void IceStepOver() { Run(g_IceDispatch.stepOver); }
void IceStepOut() { Run(g_IceDispatch.stepOut); }
void IceGo() { Run(g_IceDispatch.go); }
void IceRunToCursor() { Run(g_IceDispatch.runToCursor); }
void IceFinishReset() { Run(g_IceDispatch.finishReset); }
void IceClearHardwareSlots() { Run(g_IceDispatch.clearHardwareSlots); }
void IceDisableWatchdogStop() { Run(g_IceDispatch.disableWatchdogStop); }

int IceReadRamByte(int address)
{
    return g_IceDispatch.readRamByte ? g_IceDispatch.readRamByte(address) : 0;
}

// Without an entry the answer is g_IceType rather than 0, so it changes with the emulator kind in
// use; IceWriteCodeWord does the same.
int IceWriteRamByte(int address, int value)
{
    return g_IceDispatch.writeRamByte ? g_IceDispatch.writeRamByte(address, value) : g_IceType;
}

int IceWriteCodeWord(int address, int word)
{
    return g_IceDispatch.writeCodeWord ? g_IceDispatch.writeCodeWord(address, word) : g_IceType;
}

int IceWriteBreakOrCodeWord(int address, int flag)
{
    if (!g_IceDispatch.writeCodeWord)
        return 0;
    // A zero flag puts the program's own word back from the host's code image, cut to 16 bits:
    // 0x12345 would be written as 0x2345.
    const int word = flag ? kIceSoftwareBreakWord : static_cast<int>(ImgGetCodeWord(address) & 0xFFFF);
    return g_IceDispatch.writeCodeWord(address, word);
}

int IceGetUserPort()
{
    return g_IceDispatch.getUserPort ? g_IceDispatch.getUserPort() : 0;
}

int IceStopFlags()
{
    return g_IceDispatch.stopFlags ? g_IceDispatch.stopFlags() : 0;
}

int IceReadTracePointer() { return g_IceDispatch.readTracePointer ? g_IceDispatch.readTracePointer() : 0; }

void IceSetTracePointer(int position)
{
    if (g_IceDispatch.setTracePointer)
        g_IceDispatch.setTracePointer(position);
}

int IceReadTraceRecord() { return g_IceDispatch.readTraceRecord ? g_IceDispatch.readTraceRecord() : 0; }

uint32_t IceReadCycleCounter() { return g_IceDispatch.readCycleCounter ? g_IceDispatch.readCycleCounter() : 0; }

void IceEndStopReads()
{
    if (g_IceDispatch.endStopReads)
        g_IceDispatch.endStopReads();
}

// With no entry the result is 0 and neither output is written, so callers must not use them unset.
int IceReadStopCounters(int* tracePointer, uint32_t* cycles)
{
    return g_IceDispatch.readStopCounters ? g_IceDispatch.readStopCounters(tracePointer, cycles) : 0;
}

// This hook lies outside the table and therefore survives IceSetDispatchTable.
void IceLatchStopState()
{
    if (g_IceStopLatchHook)
        g_IceStopLatchHook();
}
