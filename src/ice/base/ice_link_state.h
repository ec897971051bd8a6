// What the USB parts and the older printer-port emulator give the connect; the connection's flags themselves are
// the link's record (g_Ice.link, ice_services.h).
#pragma once

#include "ice/base/ice_services.h"

// What the USB layers give the connect. Every entry may stay empty: then no USB device is ever found.
struct IceUsbConnectHooks {
    // 1 when a USB emulator, or the USB-to-printer-port adapter, opened; each sets g_Ice.search.detectedType.
    int (*openEmulator)() = nullptr;
    int (*openAdapter)() = nullptr;
    int (*adapterIs65Byte)() = nullptr;   // the adapter runs in its 65-byte form
    void (*putByte)(int byte) = nullptr;  // queue a byte for the USB emulator
    void (*flushPacket)() = nullptr;      // send the queued bytes
};
extern IceUsbConnectHooks g_IceUsbHooks;

// The older printer-port emulator's detection on a port base (1 when it answers); null: no such emulator.
extern int (*g_IceDetectType1)(int port);
