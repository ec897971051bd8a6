#include "sim/sim_lcd_thread.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/editor_services.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"
#include "sim/register_effects.h"
#include "sim/sim_lcd.h"
#include "sim/sim_pacing.h"
#include "sim/sim_run.h"

SimLcdHooks g_SimLcdHooks;
SimLcdThreadState g_SimLcdThread;
SimSoundState g_SimSound;

namespace {

Event* g_RunDoneEvent = nullptr;

bool LcdDisplayVisible()
{
    return g_SimLcdHooks.lcdDisplayVisible && g_SimLcdHooks.lcdDisplayVisible();
}

void TellPictureChanged()
{
    if (g_SimLcdHooks.pictureChanged)
        g_SimLcdHooks.pictureChanged();
}

// Waits on the wake event, or when busy clears it so that the loop looks once more before it sleeps.
void IdleTurn()
{
    SimLcdThreadState& t = g_SimLcdThread;
    if (t.busy) {
        t.busy = 0;
        return;
    }
    t.wake->Wait();
}

void SimLcdThreadProc()
{
    using Clock = std::chrono::steady_clock;
    SimLcdThreadState& t = g_SimLcdThread;
    while (t.keepRunning) {
        if (!g_IceAttached && LcdDisplayVisible()) {
            if (!t.segmentRepaint && !t.fullRefresh) {
                IdleTurn();
                continue;
            }
            t.busy = 1;
            const Clock::time_point start = Clock::now();
            t.fullRefresh = 0;
            t.painting = 1;
            if (t.segmentRepaint) {
                t.segmentRepaint = 0;
                SimPaintLcd();
            }
            SimRefreshAllLcd();
            t.painting = 0;
            TellPictureChanged();
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (spent.count() < kSimLcdPeriodMs)
                SleepMs(kSimLcdPeriodMs - static_cast<int>(spent.count()));
        } else if (g_IceAttached && LcdDisplayVisible()) {
            SimRefreshLcdSegments();
            TellPictureChanged();
            // The wait ends early when the thread is asked to stop.
            t.wake->Wait(kSimLcdEmulatorPeriodMs);
        } else {
            IdleTurn();
        }
    }
}

// The sound device set-up. There is no sound device layer: it always fails, so sound output is never active and
// no sound thread is started (it would hold nothing and end at once).
bool SoundDeviceSetUp()
{
    return false;
}

// Stops a worker through its event and waits for it. A worker cannot wait for itself: called from the worker,
// the stop is only asked for and said so, and a later stop from another thread waits for it and cleans up.
void StopThread(std::thread& thread, SharedFlag& keepRunning, Event*& event, const char* failure)
{
    if (!thread.joinable())
        return;
    keepRunning = 0;
    event->Set();
    if (thread.get_id() == std::this_thread::get_id()) {
        AppMessageBox(failure, kMbOk | kMbIconQuestion);
        return;
    }
    thread.join();
    delete event;
    event = nullptr;
}

}  // namespace

void SimInstallLcdHooks()
{
    g_SimPeripheralHooks.requestLcdRedraw = &SimRequestLcdRedraw;
    g_SimRunHooks.enableSound = &SimEnableSound;
}

void SimRequestLcdRedraw(int segmentsOnly)
{
    SimLcdThreadState& t = g_SimLcdThread;
    if (segmentsOnly)
        t.segmentRepaint = 1;
    else
        t.fullRefresh = 1;
    if (t.busy)
        return;
    t.busy = 1;
    if (t.wake)
        t.wake->Set();
}

void SimStartLcdAndSoundThreads()
{
    SimLcdThreadState& t = g_SimLcdThread;
    if (t.thread.joinable())
        return;
    t.keepRunning = 1;
    t.busy = 0;
    t.wake = new Event(false);
    t.thread = std::thread(SimLcdThreadProc);

    g_SimSound.deviceReady = SoundDeviceSetUp() ? 1 : 0;

    g_RunDoneEvent = new Event(false);
    g_FindDoneEvent = new Event(true);
    // SimSetClockRate turns a configured 0 into its default rate.
    SimSetClockRate(g_CfgHighClock);
}

void SimStopLcdAndSoundThreads()
{
    StopThread(g_SimLcdThread.thread, g_SimLcdThread.keepRunning, g_SimLcdThread.wake,
               "LCD Thread can't be stopped !!!");
    delete g_RunDoneEvent;
    g_RunDoneEvent = nullptr;
    if (g_FindDoneEvent) {
        EditWaitFindInFiles();
        delete g_FindDoneEvent;
        g_FindDoneEvent = nullptr;
    }
    while (g_TargetBusy || g_AutoRunActive)
        SleepMs(10);
    // The run's closing refresh would reach a main window that is going: it is taken out of the queue.
    if (g_RunRefreshPending)
        IdeRemovePendingNotify(NotifyTarget::MainFrame);
}

void SimWaitOrSignalRunDone(int wait)
{
    if (!g_RunDoneEvent)
        return;
    if (wait)
        g_RunDoneEvent->Wait();
    else
        g_RunDoneEvent->Set();
}

void SimEnableSound(int on)
{
    SimSoundState& s = g_SimSound;
    s.active = on && s.deviceReady ? 1 : 0;
}
