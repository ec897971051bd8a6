// The LCD thread, which does all drawing of the LCD while a run is in progress (the run thread only asks for it),
// and the sound output, whose device set-up always fails (there is no sound device layer), so that it stays off
// and no sound thread is started.
#pragma once

#include <thread>

#include "platform/threads.h"

// What the LCD thread asks of the debugger. Each may be left null: the LCD display then counts as hidden and
// nobody is told of a new picture.
struct SimLcdHooks {
    int (*lcdDisplayVisible)() = nullptr;  // the Run window shows the LCD display
    void (*pictureChanged)() = nullptr;    // the picture was redrawn: the window copies it when it paints
};
extern SimLcdHooks g_SimLcdHooks;

struct SimLcdThreadState {
    SharedFlag keepRunning{0};
    SharedFlag busy{0};
    SharedFlag segmentRepaint{0};  // the whole LCD is painted again before the segments
    SharedFlag fullRefresh{0};     // the segments are recomputed from the LCD RAM
    SharedFlag painting{0};        // set while the thread paints
    Event* wake = nullptr;         // auto reset
    std::thread thread;
};
extern SimLcdThreadState g_SimLcdThread;
constexpr int kSimLcdPeriodMs = 50;
constexpr int kSimLcdEmulatorPeriodMs = 250;

struct SimSoundState {
    SharedFlag deviceReady{0};  // never set: the device set-up always fails
    SharedFlag active{0};       // sound output is active
};
extern SimSoundState g_SimSound;

// Wires the LCD redraw requests and the sound switch into the register model and the run loops.
void SimInstallLcdHooks();

// Asks the LCD thread to paint the whole LCD again (1) or to recompute the segments (0), and wakes it unless it
// is busy.
void SimRequestLcdRedraw(int segmentsOnly);
// Starts the LCD thread (once; later calls do nothing) after the sound device set-up, the run-done event, the
// find-done event of Find in Files, and the clock rate from the configured high clock (see SimSetClockRate).
// The thread begins its work when all of that is done. Start and stop may be called from any thread.
void SimStartLcdAndSoundThreads();
// Stops the LCD thread through its event and waits for it ("LCD Thread can't be stopped !!!" when a wait cannot be
// made); closes the run-done event; lets a running Find in Files end and closes its event; waits until no run or
// animated run is in progress, and then takes a run's closing refresh that is still queued for the main window out
// of the queue.
void SimStopLcdAndSoundThreads();
// Waits for (1) or signals (0) the end of a scripted run.
void SimWaitOrSignalRunDone(int wait);
// Sound output on (only when the device is ready, which it never is) or off.
void SimEnableSound(int on);
