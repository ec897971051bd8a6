// Connecting an emulator: the USB emulator or the USB-to-printer-port adapter when one opens, else a printer port
// found by probing the candidate bases (a loopback test, then the type detection), with a choice when several
// answer; then the set-up of the kind found. Also the reconnect of an E.V. board before a FLASH download.
#pragma once

// The printer-port base in use; 0: the next connect selects a port again. Set through IceSetActivePort, which also
// records it in the per-user instance registry so that other instances leave the port alone.
extern int g_IceActivePort;
void IceSetActivePort(int port);
// g_IceActivePort as it was when the current connect began.
extern int g_IceSavedPort;
// 0x378, 0x278, the ADD_PORT setting (0 when unset or equal to one of the first two) and a 0 end mark; filled by
// each search.
extern int k_IcePortCandidates[4];
// Candidates still allowed in this run: candidate 0 or 1 loses its bit when its loopback test fails.
extern int g_IcePortMask;
// One search's working mask: bits 0-2 the candidates still in the race, the 2-bit type of each answering
// candidate i at bit 8 + 2i.
extern int g_IcePortFound;

// The link flags: the USB link works, the chip is run by the USB emulator, the USB emulator is open, the
// printer-port protocol runs over the USB adapter.
extern int g_IceLinkAlive;
extern int g_IceUsbLoaded;
extern int g_IceLptOverUsb;
// Connect bookkeeping.
extern int g_IceUsbFound;
extern int g_IcePortChanged;
extern int g_IceAdapterOpened;
extern int g_IceUsbLibrary;       // 0: no USB library loaded
extern int g_IceUsbNoPower;
extern int g_IceClockFault;
// The About dialog's version query: the adapter has answered (the connect ends there), and the retry that the
// debugger's reset asks for before a query connect.
extern int g_IceVersionQueryDone;
extern int g_IceQueryRetry;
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
// Tells the USB emulator that the host is done with it for now (command 31 with 0), through the hooks above;
// nothing when they are empty.
void IceUsbSendIdle();

// The older printer-port emulator's detection on a port base (1 when it answers); null: no such emulator.
extern int (*g_IceDetectType1)(int port);
// The E.V. board's detection on a port base (1 when it answers). Runs with g_IceType 0 for its duration, since
// the type-0 layer only touches the port while type 0 is in use, and puts g_IceType back.
int IceDetectTypeEv(int port);

// 1 when an emulator is connected and initialised, else 0 (with the messages of the failure).
int IceConnectEmulator();
// 1 when a printer port with an emulator is selected (g_IcePort and g_IceActivePort then hold it).
int IceSelectPort();
// The chosen port base or 0.
int IceFindPort();
// 1 when the port's data register reads back 0x55 and 0xAA.
int IceLoopbackTest(int port);
// 0 (E.V. board), 1 (the older emulator) or -1 (nothing).
int IceDetectType(int port);
// 1 when an E.V. board could be initialised on the active port or a newly selected one; otherwise the active
// port is cleared, g_IceType is -1 and the result 0.
int IceReconnectEv();

// The choice dialog in its port mode: the index of the pressed button (0-4), -1 when closed otherwise. The user
// interface installs the dialog; without it nothing is chosen.
int IceChoosePort(int mask);
struct IceChoiceHooks {
    int (*choosePort)(int mask) = nullptr;
};
extern IceChoiceHooks g_IceChoiceHooks;
