// The USB emulator (type 4) as an emulator kind, and its entries in the connect.
#include "ice/t0/ice_break_board.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_kind.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/usbice/ice_usb_ice_run.h"

namespace {

// The emulator analyses its own stops (ice_usb_ice_run.h); it has nothing to finish after a reset, no watchdog stop
// to switch off, no trace or cycle counter the debugger reads after a stop and no register breakpoint: those calls
// read 0 and do nothing.
class UsbIceKind final : public IceKind {
public:
    int Initialise() override { return IceUsbInitializeAndHide(); }
    int DownloadCodeImage() override { return IceUsbDownloadImage(); }

    void StepInto() override { IceUsbStepInto(); }
    void StepOver() override { IceUsbStepOver(); }
    void StepOut() override { IceUsbStepOut(); }
    void Go() override { IceUsbGo(); }
    void RunToCursor() override { IceUsbRunToCursor(); }

    int ReadRamByte(int address) override { return IceUsbReadRamByte(address); }
    int ReadRamBlock(int address, int count) override { return IceUsbReadRamBlock(address, count); }
    int WriteRamByte(int address, int value) override { return IceUsbWriteRamByte(address, value); }
    int WriteCodeWord(int address, int word) override { return IceUsbWriteCodeWord(address, word); }

    void FinishReset() override {}
    void ClearHardwareSlots() override { IceUsbClearSlotTable(); }
    int StopFlags() override { return 0; }
    void DisableWatchdogStop() override {}

    int ReadTracePointer() override { return 0; }
    void SetTracePointer(int) override {}
    int ReadTraceRecord() override { return 0; }
    uint32_t ReadCycleCounter() override { return 0; }
    void EndStopReads() override {}
    int ReadStopCounters(int*, uint32_t*) override { return 0; }
    void SendRegisterBreak(int, int, int) override {}
};

UsbIceKind g_iceUsbKind;

}  // namespace

void IceInstallUsbIce()
{
    g_IceUsbHooks.openEmulator = IceFindUsbIce;
    g_IceUsbHooks.putByte = [](int byte) { IceUsbPutByte(static_cast<uint8_t>(byte)); };
    g_IceUsbHooks.flushPacket = [] { IceUsbFlushPacket(); };
    g_IceDispatch.usb = &g_iceUsbKind;
    // Family 18 keeps its breakpoint slots in the emulator: the breakpoint layer programs and empties them here.
    // The emulator breaks at a range's start only, so the end stays with the layer.
    g_IceUsbBreakHooks.setRange = [](int slot, int start, int, int enable) { IceUsbSetHwBreak(slot, start, enable); };
    g_IceUsbBreakHooks.reset = IceUsbResetBreaks;
}
