// Connecting an emulator: the USB emulator or the USB-to-printer-port adapter when one opens, else a printer port
// found by probing the candidate bases (a loopback test, then the type detection), with a choice when several
// answer; then the set-up of the kind found. Also the reconnect of an E.V. board before a FLASH download.
#pragma once

#include "ice/base/ice_link_state.h"

// Sets g_Ice.link.activePort (ice_link_state.h) and records it in the per-user instance registry, so that other
// instances leave the port alone.
void IceSetActivePort(int port);
// Tells the USB emulator that the host is done with it for now (command 31 with 0), through g_IceUsbHooks; nothing
// when they are empty.
void IceUsbSendIdle();

// The E.V. board's detection on a port base (1 when it answers). Runs with g_Ice.Type() 0 for its duration, since
// the type-0 layer only touches the port while type 0 is in use, and puts g_Ice.Type() back.
int IceDetectTypeEv(int port);

// 1 when an emulator is connected and initialised, else 0 (with the messages of the failure).
int IceConnectEmulator();
// The connect that the debugger calls: g_IceDispatch.connect when a test put one there, else IceConnectEmulator.
// It forgets the lost link of the last connection (g_IceLinkFault), so that the dispatchers (ice_dispatch.h) reach
// the board again.
int IceConnect();
// 1 when a printer port with an emulator is selected (g_IcePort.base and g_Ice.link.activePort then hold it).
int IceSelectPort();
// The chosen port base or 0.
int IceFindPort();
// 1 when the port's data register reads back 0x55 and 0xAA.
int IceLoopbackTest(int port);
// 0 (E.V. board), 1 (the older emulator) or -1 (nothing).
int IceDetectType(int port);
// 1 when an E.V. board could be initialised on the active port or a newly selected one; otherwise the active
// port is cleared, g_Ice.Type() is -1 and the result 0.
int IceReconnectEv();

// The choice dialog in its port mode: the index of the pressed button (0-4), -1 when closed otherwise. The user
// interface installs the dialog; without it nothing is chosen.
int IceChoosePort(int mask);
struct IceChoiceHooks {
    int (*choosePort)(int mask) = nullptr;
};
extern IceChoiceHooks g_IceChoiceHooks;
