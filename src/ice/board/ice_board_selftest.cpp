// The technician's pin tests of the board's logic chips and the EPP switch of the block downloads.
#include "ice/board/ice_board_lines.h"
#include "ice/board/ice_board_probe.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "platform/message_box.h"

namespace {

bool DataJtag() { return (g_IceProbe.wiring & kIceWiringDataJtag) != 0; }

// Sends the pending writes and asks; false when the technician answers No.
bool Ask(const char* text)
{
    // The flush comes first because the message box holds this thread while the technician looks,
    // so the level must already have been sent.
    IceLineFlush();
    return IceMessageBoxCaption(text, "Debug ICE", kMbYesNo | kMbIconQuestion) != kIdNo;
}

}  // namespace

// The first No skips the second level; the last answer is ignored because nothing follows it.
void IceTestHc157()
{
    IceLineData(0x7F);
    IceLineControl(0);
    if (!Ask("Please check 74HC157 pin 3,4,6,7,9,10 if stay on low level in the ICE!!"))
        return;
    IceLineData(0);
    Ask("Please check 74HC157 pin 3,4,6,7,9,10 if stay on high level in the ICE!!");
}

// With JTAG clocked by the control port there is no question: the TMS step left in
// g_IceProbe.jtagTms and jtagCount is clocked out again.
void IceTestU4()
{
    if (!DataJtag()) {
        IceJtagClockTms();
        return;
    }
    IceLineData(0x6F);
    if (!Ask("Please check 74HC14(U4) pin 2,4,6, and 74HC373 pin 6 if stay on low level in the ICE!!"))
        return;
    // From 0x6F to 0x68 only bits 0 to 2 drop, the bits that JtagClock uses for TMS, TDI and TCK;
    // bits 3, 5 and 6 stay set as they do there.
    IceLineData(0x68);
    Ask("Please check 74HC14(U4) pin 2,4,6, and 74HC373 pin 6 if stay on high level in the ICE!!");
}

void IceTestHc373()
{
    if (!DataJtag()) {
        IceLineControl(12);
        // The status value is dropped; the read is made between the two control writes for its bus
        // access alone.
        IceLineStatus();
        IceLineControl(4);
        return;
    }
    IceLineData(0xF6);
    IceLineControl(0);
    if (!Ask("Please check 74HC373 pin 2, 3, 12, 13 if stay on low level in the ICE!!"))
        return;
    IceLineData(0xEE);
    if (!Ask("Please check 74HC373 pin 2, 3, 12, 13 if stay on high level in the ICE!!"))
        return;
    IceLineControl(4);
}

void IceTestU5()
{
    constexpr const char* kLow = "Please check 74HC14(U5) pin 6, 8 if stay on low level in the ICE!!";
    constexpr const char* kHigh = "Please check 74HC14(U5) pin 6, 8 if stay on high level in the ICE!!";
    if (g_IceProbe.wiring & kIceWiringDataConfig) {
        IceLineData(0xEB);
        if (!Ask(kLow))
            return;
        // From 0xEB to 0x8B only bits 5 and 6 change, so the two questions compare those lines
        // alone.
        IceLineData(0x8B);
        Ask(kHigh);
        return;
    }
    IceLineControl(4);
    if (!Ask(kLow))
        return;
    IceLineControl(7);
    Ask(kHigh);
}

void IceEppSwitchOn()
{
    // The order of the writes matters: bit 0 of the control port drops from 13 to 12, and the data
    // 0x40 is set up before that bit rises from 6 to 7 and falls again with 4.
    IceLineControl(13);
    IceLineControl(12);
    IceLineData(0x40);
    IceLineControl(6);
    IceLineControl(7);
    IceLineControl(4);
}

void IceEppSwitchOff()
{
    IceLineData(0xEE);
    IceLineControl(0);
    IceLineControl(4);
    // The address goes out last, after the data and control lines have left the levels of the
    // switch sequence.
    IceT0SetAddress32(0);
}
