#include "ice/t0/ice_t0_kind.h"

#include <cstdint>

#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_kind.h"
#include "ice/base/ice_services.h"
#include "ice/base/ice_code_classify.h"
#include "ice/command/ice_t0_code_ram.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/t0/ice_t0_download.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_step.h"
#include "ice/t0/ice_t0_trace.h"

namespace {

class Type0Kind final : public IceKind {
public:
    int Initialise() override { return IceT0Connect(); }
    int DownloadCodeImage() override { return IceT0DownloadImage(); }

    void StepInto() override { IceT0StepInto(0); }
    void StepOver() override { IceT0StepOver(0); }
    void StepOut() override { IceT0StepOut(0); }
    void Go() override { IceT0GoCommand(0); }
    void RunToCursor() override { IceT0RunToCursor(0); }

    int ReadRamByte(int address) override { return IceT0ReadRamByte(address); }
    // Block reads exist only while the printer-port protocol runs over the USB adapter; otherwise none is read and
    // the views read byte by byte.
    int ReadRamBlock(int address, int count) override { return IceAdapterReadRamBlock(address, count); }
    int WriteRamByte(int address, int value) override { return IceT0WriteRamByte(address, value); }
    int WriteCodeWord(int address, int word) override
    {
        return IceT0WriteCodeWord(static_cast<uint32_t>(address), static_cast<uint16_t>(word));
    }

    void FinishReset() override { IceT0FinishReset(); }
    // A reset does not empty this board's hardware slots.
    void ClearHardwareSlots() override {}
    void DisableWatchdogStop() override { IceT0DisableWatchdogStop(); }

    // The board records a trace when its core family does.
    int HasTraceBuffer() override { return IceFamilyHasTrace(); }
    int ReadTracePointer() override { return IceT0ReadTracePointer(); }
    void SetTracePointer(int position) override { IceT0SetTracePointer(position); }
    int ReadTraceRecord() override { return IceT0ReadTraceRecord(); }
    uint32_t ReadCycleCounter() override { return IceT0ReadCycleCounter(); }
    void EndStopReads() override { IceT0EndStopReads(); }
    // Over the USB adapter the stop's trace pointer and cycle counter come in one exchange; over the printer port
    // (the adapter's read refuses) the latch reads them one by one.
    int ReadStopCounters(int* tracePointer, uint32_t* cycles) override
    {
        if (!IceAdapterReadStopCounters())
            return 0;
        *tracePointer = g_IceAdapter.stopCounters.tracePointer;
        *cycles = g_IceAdapter.stopCounters.cycles;
        return 1;
    }
    void SendRegisterBreak(int mode, int high, int low) override { IceT0SendRegisterBreak(mode, high, low); }

    int CallLengthAt(int address) override { return IceIsCallAt(address); }
    int IsReturnAt(int address) override { return IceIsReturnAt(address); }
};

Type0Kind g_iceType0Kind;

}  // namespace

IceKind& IceType0Kind()
{
    return g_iceType0Kind;
}

void IceInstallType0Kind()
{
    IceInstallKind(kIcePrinterPort0, &g_iceType0Kind);
    // The simulator's statement finish runs the board to a source line through it.
    g_IceRunToSourceLine = IceT0RunSourceLineOnBoard;
}
