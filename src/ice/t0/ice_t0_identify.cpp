/*
 * Finds the E.V. board on a printer port by testing the data path, reading an id word and looking
 * it up in the table of kinds. IceT0OpenPort sets the port base, runs that identification and
 * falls back to JTAG when it fails. The exchange starts from a resync and takes the control steps
 * in the order command, op1, op2, op3. The latch self-test drives the same lines but waits for the
 * user's answer between patterns.
 */
#include "ice/t0/ice_t0_identify.h"

#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "platform/message_box.h"

namespace {

constexpr int kIdNibbles = 4;

bool Open() { return g_Ice.Type() == kIcePrinterPort0; }

}  // namespace

int IceAdapterTestLink()
{
    if (!Open())
        return 0;
    if (g_Ice.link.lptOverUsb)
        return IceAdapterTestLinkOverUsb();
    int matched = 0;
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; ++j) {
            g_IcePort.io.writeByte2(static_cast<uint16_t>(g_IcePort.data), static_cast<uint8_t>(j + 16 * i));
            // Bit 7 arrives inverted on a PC printer port, so it is flipped before the compare.
            // For i = 5 and j = 3 the byte 0x53 goes out and 5 XOR 3 = 6 must return: status 0xE0
            // becomes 0x60, nibble 6.
            const int status = g_IcePort.io.readByte2(static_cast<uint16_t>(g_IcePort.status));
            if ((((status & 0xF0) ^ 0x80) >> 4) == (i ^ j))
                ++matched;
        }
    }
    return matched == 256 ? 1 : 0;
}

int IceT0Identify() { return Open() ? IceT0IdentifyBoard(0) : 0; }

int IceT0IdentifyBoard(int report)
{
    if (!Open())
        return 0;
    IceT0Control(kIceCtlOp3);
    IceT0Resync();
    IceT0Data(0);
    IceT0Control(kIceCtlCommand);
    if (!IceAdapterTestLink())
        return 0;
    IceT0Control(kIceCtlOp1);
    const uint32_t id = static_cast<uint32_t>(IceT0ReadNibbles(kIdNibbles));
    const int row = IceT0FindEvKind(id);
    if (row < 0) {
        // A board whose id no kind serves carries an FPGA configuration newer than this program knows; it cannot
        // be driven, so the identification fails after the message.
        if (report)
            IceMessageBox("The .BIT file must update !!!", kMbIconQuestion);
        return 0;
    }
    // Both values are stored only after the lookup succeeded, so a failed identification leaves
    // the earlier ones in place. IceT0CheckEpp later reads kindFlags to decide whether the board
    // has an EPP path.
    g_Ice.family = static_cast<int>(k_IceEvKinds[row].family);
    g_IceEv.kindFlags = static_cast<int>(k_IceEvKinds[row].wiring);
    IceT0Control(kIceCtlOp2);
    IceT0Control(kIceCtlOp3);
    return 1;
}

int IceT0OpenPort(int base)
{
    IceSetPort(base);
    if (IceT0IdentifyBoard(0))
        return 1;
    // IceT0IdentifyBoard returns 0 both for another emulator type and for a board that does not
    // answer; only the second case goes on to JTAG.
    if (!Open())
        return 0;
    // A board whose emulator FPGA is not configured yet still shows its straps and answers over JTAG.
    IceReadHwPattern();
    if (IceJtagIdentify(k_IceEvKinds) >= 0)
        return 1;
    // These tests do not change the result, which stays 0.
    if (g_IceProbe.diagnostics) {
        IceTestHc157();
        IceTestU4();
        IceTestHc373();
        IceTestU5();
    }
    return 0;
}

void IceT0LatchSelfTest()
{
    if (!Open())
        return;
    constexpr unsigned kAsk = kMbYesNo | kMbIconQuestion;
    constexpr const char* kCaption = "Debug ICE";
    IceT0Control(kIceCtlOp3);
    IceT0Resync();
    IceT0Data(0);
    IceT0Control(kIceCtlCommand);
    IceT0Data(0xFF);
    // The flush comes before the message box so that the levels are on the lines while the user
    // measures them.
    IceT0Flush();
    if (IceMessageBoxCaption("Please check 74HC14(U4) pin 2,4,6,8,10,12, 74HC14(U5) pin 2,4, and 74HC157 pin "
                             "4,7,9,12 if stay on low level in the ICE!!",
                             kCaption, kAsk) == kIdNo)
        return;
    IceT0Data(0x00);
    IceT0Flush();
    if (IceMessageBoxCaption("Please check 74HC14(U4) pin 2,4,6,8,10,12 and 74HC14(U5) pin 2,4, if stay on high "
                             "level in the ICE!!",
                             kCaption, kAsk) == kIdNo)
        return;
    // The nibbles 5 and A give 0xF under XOR, while 0xFF and 0x00 both give 0, so by the rule of
    // IceAdapterTestLink the returned nibble now differs from the earlier steps.
    IceT0Data(0x5A);
    IceT0Flush();
    if (IceMessageBoxCaption("Please check 74HC157 pin 4,7,9,12 if stay on high level in the ICE!!", kCaption,
                             kAsk) == kIdNo)
        return;
    IceT0Control(kIceCtlOp1);
    IceT0Control(kIceCtlOp2);
    IceT0Control(kIceCtlOp3);
}
