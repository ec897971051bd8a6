// The USB emulator (type 4) as an emulator kind, and its entries in the connect.
#include "ice/breaks/ice_break_board.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_kind.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/usbice/ice_usb_ice_run.h"

namespace {

// The emulator analyses its own stops (ice_usb_ice_run.h).
class UsbIceKind final : public IceKindWithoutStopState {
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
    void ClearHardwareSlots() override { IceUsbClearSlotTable(); }
    int RomHoldsOddWordsOnly() override { return g_IceUsb.keptStatus != 0; }
};

UsbIceKind g_iceUsbKind;

}  // namespace

void IceInstallUsbIce()
{
    g_IceUsbHooks.openEmulator = IceFindUsbIce;
    g_IceUsbHooks.putByte = [](int byte) { IceUsbPutByte(static_cast<uint8_t>(byte)); };
    g_IceUsbHooks.flushPacket = [] { IceUsbFlushPacket(); };
    IceInstallKind(kIceUsb, &g_iceUsbKind);
    // Family 18 keeps its breakpoint slots in the emulator: the breakpoint layer programs and empties them here.
    // The emulator breaks at a range's start only, so the end stays with the layer.
    g_IceUsbBreakHooks.setRange = [](int slot, int start, int, int enable) { IceUsbSetHwBreak(slot, start, enable); };
    g_IceUsbBreakHooks.reset = IceUsbResetBreaks;
}
