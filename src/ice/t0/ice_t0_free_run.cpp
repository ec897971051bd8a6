// The free run on the E.V. board with its stop polling and the board's control register.
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_run.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "ice/t0/ice_t0_step.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"

using namespace ice_run;

namespace {

enum : int { kRunCommand = 7, kStart = 0, kHaltTarget = 0x80, kCounterCommand = 9 };
enum : int { kControlCommand = 22, kControlRegister = 0x10 };
constexpr int kPollsPerPcRead = 4;
constexpr int kReasonPattern = 4;        // a read of the software breakpoint's word
constexpr unsigned kWaitBit4 = 0;

// The short poll intervals before the paced ones.
int NextInterval(int ms)
{
    switch (ms) {
    case 0:
        return 2;
    case 2:
        return 10;
    case 10:
        return 50;
    default:
        return kIceFreeRunPace;
    }
}

// The LCD refresh while the target runs: halt it, analyse the stop (which reads the LCD RAM), give it its state
// back and start it again. -1 when the board did not halt (this poll ends), 0 when the run must end, 1 done.
int RefreshLcdWhileRunning()
{
    IceT0SendCommand(kRunCommand, kHaltTarget, kIceNoOperand, kIceNoOperand);
    IceT0Transact(kIceCtlCommand, kRunCommand, 0);
    IceT0Transact(kIceCtlOp1, 2, 0);
    IceT0Transact(kIceCtlOp2, kIceNoOperand, 0);
    if (!IceT0Transact(kIceCtlOp3, kIceNoOperand, kIceTxWaitSet | kWaitBit4))
        return -1;
    if (!IceT0CheckStop() || !IceT0LoadResumeState())
        return 0;
    IceT0SendCommand(kRunCommand, kStart, kIceNoOperand, kIceNoOperand);
    IceT0SendCommand(kCounterCommand, 1, kIceNoOperand, kIceNoOperand);
    return 1;
}

// Every fourth paced poll: the PC and the cycle counter; the main window follows the PC to a new source line.
void ReadPcAndCycles()
{
    const int pc = static_cast<int>(IceT0Transact(kIceCtlCommand, kCounterCommand, 4));
    const uint32_t cycles = IceT0Transact(kIceCtlOp1, 1, 8) >> 2;
    IceT0Transact(kIceCtlOp2, 0, kIceTxEnd);
    if (IceHost* host = IceCurrentHost())
        host->SetCycles(cycles, cycles - g_IceT0.lastCycles);
    g_IceT0.lastCycles = cycles;
    if (pc != Pc() && Record(pc).line != 0 && !Record(pc).IsSpecialLine())
        FollowPc(pc);
    RunWindowState(kRunWindowStateCycles);
}

bool LcdRefreshedWhileRunning()
{
    IceHost* host = IceCurrentHost();
    return host && host->LcdRefreshPeriodic() && host->LcdShown();
}

void SendControlFlags()
{
    IceT0SendCommand(kControlCommand, 0, kControlRegister, g_IceRun.controlFlags);
}

}  // namespace

int IceT0FreeRun(int runFlag)
{
    RunWindowState(kRunWindowStateRun);
    IceT0SendCommand(kCounterCommand, 1, kIceNoOperand, kIceNoOperand);
    int interval = 0;
    int polls = 0;
    while (!g_StopRequest) {
        const int status = IceT0ReadStatus();
        if (status & kIceStatusDone)
            break;
        if (interval < kIceFreeRunPace) {
            IceT0Flush();
            g_IcePacedClock.sleepMs(interval);
            interval = NextInterval(interval);
            if (interval == kIceFreeRunPace)
                IcePacedSleep(0);
            continue;
        }
        if (!runFlag || (status & kIceStatusHalt)) {
            RunWindowState(kRunWindowStateHalt);
        } else {
            const int lcd = LcdRefreshedWhileRunning() ? RefreshLcdWhileRunning() : 1;
            if (lcd == 0)
                return 0;
            if (lcd > 0) {
                if (++polls % kPollsPerPcRead == 0)
                    ReadPcAndCycles();
                else
                    IceT0SendCommand(kCounterCommand, 0, kIceNoOperand, kIceNoOperand);
            }
        }
        IceT0Flush();
        IcePacedSleep(kIceFreeRunPace);
    }
    IceT0SendCommand(kRunCommand, kHaltTarget, kIceNoOperand, kIceNoOperand);
    return IceT0CheckStop();
}

int IceT0Go()
{
    if (!IceT0LoadResumeState())
        return 0;
    IceT0SendCommand(kRunCommand, kStart, kIceNoOperand, kIceNoOperand);
    return IceT0FreeRun(1);
}

void IceT0DisableWatchdogStop()
{
    g_IceRun.controlFlags &= ~2;
    SendControlFlags();
}

void IceT0ApplySwBreakMode()
{
    if (g_Cfg.swBreakMode == 1)
        g_IceRun.controlFlags |= kReasonPattern;
    else
        g_IceRun.controlFlags &= ~kReasonPattern;
    SendControlFlags();
}

void IceT0SendRegisterBreak(int a, int b, int c)
{
    if (g_Ice.Type() == 0)
        IceT0SendCommand(8, a, b, c);
}
