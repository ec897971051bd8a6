// The E.V. board's supply class, power and clock, and the check of the EPP data path.
#include "chip/chip_record.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_board_lines.h"
#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_epp.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/clock.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"

namespace {

int PowerCode()
{
    // Setting 0 means the ICE supplies no power; a value other than 0 and 1 selects 0xC0.
    if (g_Cfg.evPower == 0)
        return 0;
    return g_Cfg.evPower == 1 ? 0x80 : 0xC0;
}

// Selection 0 stops the clock; 1-4 pick the ranges 0x80, 0x40, 0x20, 0x10.
int RangeCode() { return g_Cfg.evClockSel >= 0 && g_Cfg.evClockSel <= 8 ? (0x100 >> g_Cfg.evClockSel) & 0xFF : 0; }

bool PowerSeen() { return (IceT0ReadStatus() & kIceStatusPower) != 0; }

}  // namespace

// Sends power, clock and range with command 26, waits, and returns 1 when the status shows power.
// With ICE power selected, flag turns the failure message on; without it, a nonzero flag accepts
// missing power silently.
int IceT0CheckPower(int flag)
{
    const int power = PowerCode();
    // The clock goes out as the low byte of the setting.
    const int clock = g_Cfg.evClock & 0xFF;
    IceT0Transact(kIceCtlCommand, 26, 0);
    IceT0Transact(kIceCtlOp1, power, 0);
    IceT0Transact(kIceCtlOp2, clock, 0);
    IceT0Transact(kIceCtlOp3, RangeCode(), 0);
    PowerSeen();
    SleepMs(30);
    if (PowerSeen())
        return 1;
    // The ICE was told to supply power but none is seen, so the command is repeated with power 0,
    // and flushed before the message box can hold up the program.
    if (power) {
        IceT0SendCommand(26, 0, clock, RangeCode());
        IceT0Flush();
        if (flag)
            IceMessageBox("The E.V. board waste too much current,\n      so force close power.", kMbIconQuestion);
        return 0;
    }
    if (flag)
        return 1;
    IceMessageBox("Please send power to E.V. board,\nor from MENU to select ICE power.", kMbIconQuestion);
    return 0;
}

int IceEvSendSupplyClass()
{
    const int supply = ChipAttributes::LcdBits;
    // Values above 5 keep class 0.
    int supplyClass = 0;
    if (supply < 4)
        supplyClass = 1;
    else if (supply == 4)
        supplyClass = 2;
    else if (supply == 5)
        supplyClass = 3;
    IceT0SendCommand(22, 0, 1, supplyClass);
    return IceT0CheckPower(0);
}

int IceT0CheckEpp()
{
    // Either of the two bits is enough. IceT0IdentifyBoard fills kindFlags, so it has to run
    // first.
    if (!(g_IceEv.kindFlags & 0x500))
        return 0;
    // 0 means not tested yet, 1 usable and -1 given up. IceT0PrepareEppWrite also sets -1 when its
    // pattern test fails.
    if (g_IceT0.eppState != 0)
        return g_IceT0.eppState == 1 ? 1 : 0;
    IceT0SetAddress32(0);
    IceT0SendCommand(31, 0, kIceNoOperand, kIceNoOperand);
    IceEppSwitchOn();
    // The status is read before each byte is written, and bit 5 must change with every write:
    // 0x60, then 0x40, then 0x60 again. A line that stays still fails by the second reading.
    for (int expected : {0x60, 0x40, 0x60}) {
        const int seen = IceT0ReadStatus() & 0xE0;
        IceT0EppWriteByte(0);
        if (seen != expected) {
            g_IceT0.eppState = -1;
            IceEppSwitchOff();
            return 0;
        }
    }
    g_IceT0.eppState = 1;
    IceEppSwitchOff();
    return 1;
}
