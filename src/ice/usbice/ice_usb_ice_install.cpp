// The USB emulator's entries in the connect and in its row of the emulator dispatch.
#include "ice/t0/ice_break_board.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_ops.h"
#include "ice/usbice/ice_usb_ice_run.h"

void IceInstallUsbIce()
{
    g_IceUsbHooks.openEmulator = IceFindUsbIce;
    g_IceUsbHooks.putByte = [](int byte) { IceUsbPutByte(static_cast<uint8_t>(byte)); };
    g_IceUsbHooks.flushPacket = [] { IceUsbFlushPacket(); };
    IceDispatchRow& row = g_IceDispatch.usb;
    row.initialise = IceUsbInitializeAndHide;
    row.downloadCodeImage = IceUsbDownloadImage;
    row.stepInto = [] { IceUsbStepInto(); };
    row.stepOver = [] { IceUsbStepOver(); };
    row.stepOut = [] { IceUsbStepOut(); };
    row.go = [] { IceUsbGo(); };
    row.runToCursor = [] { IceUsbRunToCursor(); };
    row.readRamByte = IceUsbReadRamByte;
    row.readRamBlock = IceUsbReadRamBlock;
    row.writeRamByte = IceUsbWriteRamByte;
    row.writeCodeWord = IceUsbWriteCodeWord;
    row.downloadFile = [](int) { return 1; };
    row.clearHardwareSlots = IceUsbClearSlotTable;
    // Family 18 keeps its breakpoint slots in the emulator: the breakpoint layer programs and empties them here.
    // The emulator breaks at a range's start only, so the end stays with the layer.
    g_IceUsbBreakHooks.setRange = [](int slot, int start, int, int enable) { IceUsbSetHwBreak(slot, start, enable); };
    g_IceUsbBreakHooks.reset = IceUsbResetBreaks;
}
