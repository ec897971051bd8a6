// The connection's state that every part of the emulator link reads: the printer-port base in use, the USB link's
// flags, and what the USB parts and the older printer-port emulator give the connect. The connect (ice_connect.h)
// sets them; the transports and the emulator kinds below it read and clear them.
#pragma once

// The printer-port base in use; 0: the next connect selects a port again. Set through IceSetActivePort
// (ice_connect.h), which also records it in the per-user instance registry so that other instances leave the port
// alone.
extern int g_IceActivePort;

// The link flags: the USB link works, the chip is run by the USB emulator, the printer-port protocol runs over the
// USB adapter, the adapter is open.
extern int g_IceLinkAlive;
extern int g_IceUsbLoaded;
extern int g_IceLptOverUsb;
extern int g_IceAdapterOpened;
extern int g_IceUsbNoPower;
extern int g_IceClockFault;
// The About dialog's version query: the adapter has answered (the connect ends there).
extern int g_IceVersionQueryDone;
// Set while the Download command runs: the USB emulator's failure messages stay silent.
extern int g_IceDownloadCommand;

// What the USB layers give the connect. Every entry may stay empty: then no USB device is ever found.
struct IceUsbConnectHooks {
    int (*openEmulator)() = nullptr;      // 1 when a USB emulator opened; sets g_IceDetectedType
    int (*openAdapter)() = nullptr;       // 1 when the USB-to-printer-port adapter opened; sets g_IceDetectedType
    int (*adapterIs65Byte)() = nullptr;   // the adapter runs in its 65-byte form
    void (*putByte)(int byte) = nullptr;  // queue a byte for the USB emulator
    void (*flushPacket)() = nullptr;      // send the queued bytes
};
extern IceUsbConnectHooks g_IceUsbHooks;

// The older printer-port emulator's detection on a port base (1 when it answers); null: no such emulator.
extern int (*g_IceDetectType1)(int port);
