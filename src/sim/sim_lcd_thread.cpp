#include "sim/sim_lcd_thread.h"

#include <chrono>
#include <mutex>
#include <utility>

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

// Start and stop may come from any thread, the LCD thread included (a hook it calls can close the program).
// g_lifeMutex makes a start and the stops from other threads take turns, and is held while such a stop waits for
// the thread: the LCD thread therefore never takes it, and tells itself apart by t_onLcdThread instead of through
// the thread object, which the other threads own. g_eventsMutex gives the run-done and find-done events one owner
// at a time, so that of two stops only one closes them.
std::mutex g_lifeMutex;
std::mutex g_eventsMutex;
thread_local bool t_onLcdThread = false;
// 0 until the start that created the LCD thread has finished: the thread does nothing before then, so that a
// stop it asks for always finds the start done and the thread object stored.
std::atomic<int> g_lcdStartDone{0};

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
    t_onLcdThread = true;
    g_lcdStartDone.wait(0);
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

// Stops the LCD thread through its event and waits for it. The thread cannot wait for itself: called from it,
// the stop is only asked for and said so, and a stop from another thread waits for it and cleans up.
void StopLcdThread()
{
    SimLcdThreadState& t = g_SimLcdThread;
    if (t_onLcdThread) {
        // The wake event lives until the thread has been waited for, which cannot happen while it runs here.
        t.keepRunning = 0;
        t.wake->Set();
        AppMessageBox("LCD Thread can't be stopped !!!", kMbOk | kMbIconQuestion);
        return;
    }
    std::lock_guard<std::mutex> lock(g_lifeMutex);
    if (!t.thread.joinable())
        return;
    t.keepRunning = 0;
    t.wake->Set();
    t.thread.join();
    delete t.wake;
    t.wake = nullptr;
}

// Closes the run-done event, lets a running Find in Files end and closes its event. Whichever stop gets here
// first does it; a later one finds both gone.
void CloseRunAndFindEvents()
{
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    delete std::exchange(g_RunDoneEvent, nullptr);
    if (g_FindDoneEvent) {
        EditWaitFindInFiles();
        delete std::exchange(g_FindDoneEvent, nullptr);
    }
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
    // The LCD thread exists while it runs this.
    if (t_onLcdThread)
        return;
    SimLcdThreadState& t = g_SimLcdThread;
    std::lock_guard<std::mutex> lock(g_lifeMutex);
    if (t.thread.joinable())
        return;
    t.keepRunning = 1;
    t.busy = 0;
    t.wake = new Event(false);
    g_lcdStartDone = 0;
    t.thread = std::thread(SimLcdThreadProc);

    g_SimSound.deviceReady = SoundDeviceSetUp() ? 1 : 0;

    {
        std::lock_guard<std::mutex> events(g_eventsMutex);
        g_RunDoneEvent = new Event(false);
        g_FindDoneEvent = new Event(true);
    }
    // SimSetClockRate turns a configured 0 into its default rate.
    SimSetClockRate(g_Cfg.highClock);

    g_lcdStartDone = 1;
    g_lcdStartDone.notify_all();
}

void SimStopLcdAndSoundThreads()
{
    StopLcdThread();
    CloseRunAndFindEvents();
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
