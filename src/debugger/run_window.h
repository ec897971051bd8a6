// The Run window: the small window that tells the user what the target is doing while a run, a download or an
// initialisation goes on, with its "Stop Run" button, and that becomes the LCD display while the simulator shows
// the chip's LCD. This is its logic: the state texts, when a state is redrawn, and when the window shows and hides.
// The window itself is reached through RunWindowServices; the headless services record what they were asked.
//
// The run, reset and LCD threads call in here. The shown/hidden flag is kept here, so that every caller sees the
// visibility that was asked for last; the Qt window applies texts and visibility on its own thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// The current state (0 at start); see DbgRunWindowStateText.
extern std::atomic<int> g_RunWindowState;
// Not 0 while the window is in its LCD display form.
extern std::atomic<int> g_LcdDisplayOn;
// 1: the LCD display is refreshed every 250 ms while the emulator runs; 0: only at an emulator stop.
extern std::atomic<int> g_LcdRefreshPeriodic;

enum RunWindowStateCode : int {
    kRunWindowRun = 0,
    kRunWindowHalt = 1,
    kRunWindowSleep = 2,
    kRunWindowKeepText = 3,
    kRunWindowCycles = 4,
    kRunWindowCyclesAndTime = 5,
    kRunWindowDownload = 6,
    kRunWindowInitialize = 7,
};

// What the logic asks of the window. Any thread may call; an implementation with a real window hands each call
// to the window's own thread.
class RunWindowServices {
public:
    virtual ~RunWindowServices() = default;
    // Creates the hidden window, centred on the screen (once, at start-up).
    virtual void Create() = 0;
    // The state text changes.
    virtual void SetText(const std::string& text) = 0;
    // The "Stop Run" button is shown.
    virtual void ShowStopButton() = 0;
    // The window is shown without activation or hidden: the flag DbgIsRunWindowVisible answers is already set.
    virtual void ApplyVisibility() = 0;
    // The window entered or left its LCD display form: its caption, size and buttons follow g_SimLcd.window.
    virtual void FormChanged() = 0;
    // The LCD thread drew a new picture: the window repaints from g_SimLcd.picture.
    virtual void PictureChanged() = 0;
};

// The services without a window: they keep what they were asked, for the tests and for `/a`.
class HeadlessRunWindow : public RunWindowServices {
public:
    void Create() override;
    void SetText(const std::string& text) override;
    void ShowStopButton() override;
    void ApplyVisibility() override;
    void FormChanged() override;
    void PictureChanged() override;

    struct Record {
        int creates = 0;
        std::vector<std::string> texts;  // every text set, in order
        int stopButtonShows = 0;
        std::vector<bool> visibility;    // the visibility applied, in order
        int formChanges = 0;
        int pictures = 0;
    };
    Record Snapshot() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    Record m_record;
};

// Installs the services (nullptr: the process's headless ones) and returns the ones before.
RunWindowServices* DbgSetRunWindowServices(RunWindowServices* services);
RunWindowServices& DbgRunWindowServices();
HeadlessRunWindow& DbgHeadlessRunWindow();

// What the Run window needs of parts that plug in later. Each may be left null.
struct DbgRunWindowHooks {
    // "Stop Run": asks the target to stop.
    void (*breakExecution)() = nullptr;
    // A USB link to the emulator is in use and its adapter is in the middle of a transfer: the window stays as
    // it is when a run outlasts the launch wait.
    int (*usbTransferInProgress)() = nullptr;
    // The wait cursor shown (1) or taken away (0) while the emulator link is busy with a long operation (a
    // download).
    void (*waitCursor)(int on) = nullptr;
};
extern DbgRunWindowHooks g_DbgRunWindowHooks;

// Fills the layers' hooks (the simulator's LCD form and picture, the pacing's rate display) with the Run
// window's routines. Called by CoreInstall.
void DbgInstallRunWindow();

// The text of a state for the static text, with the simulator's cycle counter, elapsed milliseconds and measured
// cycles per second; false for a state that changes no text.
bool DbgRunWindowStateText(int state, std::string& text);

// At start-up, without `/a`: the hidden window.
void DbgCreateRunWindow();
// At start-up after the window exists: the LCD and sound threads.
void DbgStartLcdThreads();
// Stores a state and redraws its text by the rules below. Any thread.
//  - the chip is emulated by the USB emulator: stored and redrawn, visible or not;
//  - otherwise a state equal to the stored one and below 3 does nothing; any other is stored and redrawn while
//    the window is visible (states 3 and above are redrawn every time, so the counters keep counting).
void DbgSetRunWindowState(int state);
int DbgIsRunWindowVisible();
// The LCD display is up and visible: the LCD thread paints only then.
int DbgIsLcdDisplayVisible();
// The LCD command: a visible window is hidden, a hidden one shown without activation.
void DbgToggleRunWindow();
// Turns the window into the LCD display in the form the loaded model asks for, shows it when hidden, and, while
// no run is going, repaints every segment.
void DbgShowLcdDisplay();
// A run is still going after the launch wait: the text of the current state and the window shown.
void DbgShowRunWindowForRun();
// A reset or a run ended: the LCD display stays up (shown when hidden); the plain window is hidden.
void DbgRunWindowAfterRun();
// The "Stop Run" button: asks the target to stop, then as at a run's end.
void DbgRunWindowStopRun();
// The window's close box hides it.
void DbgRunWindowClosed();
