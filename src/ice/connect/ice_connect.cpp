// The connect and the printer-port search. Every port access goes through g_IcePort.io; other instances' ports come
// from the per-user instance registry.
#include "ice/connect/ice_connect.h"

#include "ice/base/ice_dispatch.h"
#include "ice/base/ice_kind.h"
#include "ice/connect/ice_download_file.h"
#include "ice/port/ice_port_io.h"
#include "ice/port/ice_ppdev.h"
#include "ice/base/ice_progress.h"
#include "ice/base/ice_report.h"
#include "ice/t0/ice_t0_identify.h"
#include "platform/ide_settings.h"
#include "platform/instance_registry.h"
#include "platform/message_box.h"

IceChoiceHooks g_IceChoiceHooks;

namespace {

int Call(int (*hook)())
{
    return hook ? hook() : 0;
}

// The set-up of the kind now in use.
int InitialiseType()
{
    IceKind* kind = g_Ice.Kind();
    return kind ? kind->Initialise() : 0;
}

void Forget()
{
    IceSetActivePort(0);
    IceUseKind(kIceNone);
}

// The candidates of this search: the third is the ADD_PORT setting unless it repeats one of the first two.
int FillCandidates()
{
    const int added = g_Cfg.addPort;
    g_Ice.search.candidates[2] = added == g_Ice.search.candidates[0] || added == g_Ice.search.candidates[1] ? 0 : added;
    int count = 0;
    while (count < 3 && g_Ice.search.candidates[count])
        ++count;
    return count;
}

// A machine whose kernel serves none of the candidate ports has no printer-port emulator: the connect then ends
// without asking for a device that is not there, which a user of the simulator alone would be told about at every
// first reset.
bool NoPrinterPortHere()
{
    if (g_IcePort.directIo)
        return false;
    const int count = FillCandidates();
    for (int i = 0; i < count; ++i)
        if (IceDriverDeviceServes(g_Ice.search.candidates[i]))
            return false;
    return true;
}

void ClosePort()
{
    if (g_IcePort.io.close)
        g_IcePort.io.close();
}

// Step 6: a USB device answered.
int InitialiseUsbDevice()
{
    IceUseKind(g_Ice.search.detectedType);
    const int ok = InitialiseType();
    if (g_Ice.Type() == kIceUsb && (g_Ice.link.lptOverUsb || g_Ice.link.usbLoaded))
        IceProgressEnd();
    if (ok)
        return 1;
    if (!g_Ice.search.preferUsb) {
        IceMessageBox(kIceCannotFind, kMbIconInformation);
        return 0;
    }
    if (!g_Ice.link.downloadCommand && !g_Ice.link.usbNoPower)
        IceMessageBox(g_Ice.link.clockFault ? "Please check Crystal/Resonator !" : std::string(" ") + kIceCannotFind,
                      kMbIconInformation);
    if (!g_Ice.link.usbNoPower)
        IceUsbSendIdle();
    return 0;
}

}  // namespace

int IceConnect()
{
    // The user's Reset: whatever failed in the last connection is tried again, and told again when it fails.
    g_IceLinkFault = IceLinkFaultState{};
    g_IcePpdev.told = 0;
    return IceUnlessLinkLost(g_IceDispatch.connect ? g_IceDispatch.connect() : IceConnectEmulator(), 0);
}

void IceUsbSendIdle()
{
    if (!g_IceUsbHooks.putByte || !g_IceUsbHooks.flushPacket)
        return;
    g_IceUsbHooks.putByte(31);
    g_IceUsbHooks.putByte(0);
    g_IceUsbHooks.flushPacket();
}

void IceSetActivePort(int port)
{
    if (g_Ice.link.activePort == port)
        return;
    g_Ice.link.activePort = port;
    InstanceRegistryRecordPort(port);
}

int IceConnectEmulator()
{
    g_Ice.search.savedPort = g_Ice.link.activePort;
    g_Ice.search.usbLibrary = 0;
    if (g_Ice.Type() == kIcePrinterPort0) {
        if (!g_Ice.link.lptOverUsb) {
            if (InitialiseType())
                return 1;
        } else if (g_Ice.link.activePort) {
            IceSetActivePort(0);
        }
    }
    g_Ice.link.usbLoaded = 0;
    g_Ice.link.lptOverUsb = 0;
    g_Ice.link.alive = 0;
    g_Ice.search.usbFound = Call(g_Ice.search.preferUsb ? g_IceUsbHooks.openEmulator : g_IceUsbHooks.openAdapter);

    if (g_Ice.link.versionQueryDone) {
        g_Ice.link.versionQueryDone = 0;
        return 0;
    }
    if (g_Ice.search.queryRetry) {
        g_Ice.search.queryRetry = 0;
        if (!Call(g_IceUsbHooks.adapterIs65Byte))
            return 0;
    }
    if (g_Ice.search.usbFound)
        return InitialiseUsbDevice();

    // A port kept from an earlier connect is used again without a search; selecting it cannot fail but for the
    // port access.
    const int reused = g_Ice.link.activePort != 0;
    if (!IceSelectPort()) {
        Forget();
        return 0;
    }
    if (reused) {
        // The emulator on a kept port may have changed since its kind was found: it is found again, and a failure
        // there is told rather than passed over in silence.
        g_Ice.search.detectedType = IceDetectType(g_Ice.link.activePort);
        g_Ice.search.portChanged = g_Ice.search.detectedType != g_Ice.Type();
        IceUseKind(g_Ice.search.detectedType);
        if (g_Ice.Type() != kIceNone && InitialiseType())
            return 1;
        IceMessageBox(kIceCannotFind, kMbIconInformation);
        Forget();
        return 0;
    }
    g_Ice.search.portChanged = 1;
    IceUseKind(g_Ice.search.detectedType);
    return InitialiseType();
}

int IceSelectPort()
{
    if (NoPrinterPortHere() || !IceEnsurePortAccess())
        return 0;
    const int port = g_Ice.link.activePort ? g_Ice.link.activePort : IceFindPort();
    if (!port) {
        ClosePort();
        return 0;
    }
    IceSetPort(port);
    if (port != g_Ice.link.activePort) {
        IceSetActivePort(port);
        const int control = g_IcePort.io.readByte2(static_cast<uint16_t>(g_IcePort.control));
        g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.control), static_cast<uint8_t>(control & 0xDF));
    }
    return 1;
}

int IceFindPort()
{
    const int count = FillCandidates();
    g_Ice.search.portFound = g_Ice.search.portMask;

    for (const int other : InstanceRegistryOtherPorts())
        for (int i = 0; i < count; ++i)
            if (g_Ice.search.candidates[i] == other)
                g_Ice.search.portFound &= ~(1 << i);

    for (int i = 0; i < count; ++i) {
        if (!(g_Ice.search.portFound & (1 << i)) || IceLoopbackTest(g_Ice.search.candidates[i]))
            continue;
        g_Ice.search.portFound &= ~(1 << i);
        if (i < 2)
            g_Ice.search.portMask &= ~(1 << i);
    }
    g_Ice.search.portFound &= (1 << count) - 1;
    if (!g_Ice.search.portFound)
        IceMessageBox("Before use ICE, must set Parallel Port Address to 0x378 or 0x278 at BIOS !!", kMbIconQuestion);

    for (int i = 0; i < count; ++i) {
        if (!(g_Ice.search.portFound & (1 << i)))
            continue;
        g_Ice.search.detectedType = IceDetectType(g_Ice.search.candidates[i]);
        if (g_Ice.search.detectedType < 0)
            g_Ice.search.portFound &= ~(1 << i);
        else
            g_Ice.search.portFound |= g_Ice.search.detectedType << (8 + 2 * i);
    }

    const int candidates = g_Ice.search.portFound & 0xFF;
    if (!candidates)
        return 0;
    int index = -1;
    if ((candidates & (candidates - 1)) == 0) {
        index = __builtin_ctz(static_cast<unsigned>(candidates));
    } else {
        index = IceChoosePort(g_Ice.search.portFound);
        if (index < 0 || index >= count || !(candidates & (1 << index)))
            return 0;
    }
    g_Ice.search.detectedType = (g_Ice.search.portFound >> (8 + 2 * index)) & 3;
    return g_Ice.search.candidates[index];
}

int IceLoopbackTest(int port)
{
    const auto base = static_cast<uint16_t>(port);
    g_IcePort.io.writeByte2(static_cast<uint16_t>(base + 2), 4);
    for (const uint8_t pattern : {uint8_t{0x55}, uint8_t{0xAA}}) {
        g_IcePort.io.writeByte2(base, pattern);
        if (g_IcePort.io.readByte2(base) != pattern)
            return 0;
    }
    return 1;
}

int IceDetectTypeEv(int port)
{
    const int before = g_Ice.Type();
    IceUseKind(kIcePrinterPort0);
    const int found = IceT0OpenPort(port);
    IceUseKind(before);
    return found;
}

int IceDetectType(int port)
{
    if (IceDetectTypeEv(port))
        return kIcePrinterPort0;
    if (g_IceDetectType1 && g_IceDetectType1(port))
        return kIcePrinterPort1;
    return kIceNone;
}

int IceReconnectEv()
{
    const int before = g_Ice.link.activePort;
    if (g_Ice.Type() == kIcePrinterPort0) {
        if (InitialiseType())
            return 1;
        ClosePort();
        IceSetActivePort(0);
    }
    if (!IceSelectPort())
        return 0;
    if (g_Ice.link.activePort == before && g_Ice.Type() == g_Ice.search.detectedType) {
        Forget();
        return 0;
    }
    IceUseKind(g_Ice.search.detectedType);
    if (g_Ice.Type() == kIcePrinterPort0) {
        if (InitialiseType())
            return 1;
        ClosePort();
    }
    Forget();
    return 0;
}

int IceChoosePort(int mask)
{
    return g_IceChoiceHooks.choosePort ? g_IceChoiceHooks.choosePort(mask) : -1;
}
