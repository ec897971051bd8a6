#include "ice/t0/ice_t0_row.h"

#include <cstdint>

#include "ice/t0/ice_break_slots.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_t0_code_ram.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_trace.h"

void IceInstallType0Row()
{
    IceDispatchRow& row = g_IceDispatch.t0;
    row.initialise = IceT0Connect;
    row.downloadCodeImage = IceT0DownloadImage;
    row.readRamByte = IceT0ReadRamByte;
    row.writeRamByte = IceT0WriteRamByte;
    row.writeCodeWord = [](int address, int word) {
        return IceT0WriteCodeWord(static_cast<uint32_t>(address), static_cast<uint16_t>(word));
    };
    row.stepInto = IceT0DispatchStepInto;
    row.stepOver = IceT0DispatchStepOver;
    row.stepOut = IceT0DispatchStepOut;
    row.go = IceT0DispatchGo;
    row.runToCursor = IceT0DispatchRunToCursor;
    row.finishReset = IceT0FinishReset;
    row.disableWatchdogStop = IceT0DisableWatchdogStop;
    // The trace and the cycle counter that the debugger latches at every stop, and the register breakpoint.
    row.readTracePointer = IceT0ReadTracePointer;
    row.setTracePointer = IceT0SetTracePointer;
    row.readTraceRecord = IceT0ReadTraceRecord;
    row.readCycleCounter = IceT0ReadCycleCounter;
    row.endStopReads = IceT0EndStopReads;
    row.sendRegisterBreak = IceT0SendRegisterBreak;
    // Run to Cursor arms its line through the breakpoint slots' scan.
    g_IceCursorLineScan = IceScanLineBreak;
}
