// What the debugger's core asks of the windows: the editor's execution point and file views, the typing guard, the
// Run window, the main frame's layout for a session and its debugger views, the close of the program, and the
// waits on the user-interface thread that keep delivering what worker threads send to it.
//
// The core never touches a widget. Until the shell installs its own, the program's services serve: they pass the
// calls on to the editor's and the Run window's services (whose headless forms serve `/a` and the benchmarks) and
// ask the bars for their modes. Tests install the recording services below.
#pragma once

#include <string>
#include <vector>

#include "platform/threads.h"

class DbgFrameServices {
public:
    virtual ~DbgFrameServices() = default;
    // The editor shows the source line (file index of the last build, 1-based line) with the execution point.
    virtual void ShowSourcePosition(unsigned line, unsigned file) = 0;
    // The editor window of the file comes to the front (opened when needed).
    virtual void ActivateFileView(const std::string& path) = 0;
    // Key presses that reach an editor view right after a run are not typed into the source.
    virtual void ArmTypingGuard() = 0;
    // The Run window: shown for a run that goes on; after a run hidden (or, with the LCD display, shown without
    // activation); the LCD display brought up to date.
    virtual void ShowRunWindowForRun() = 0;
    virtual void RunWindowAfterRun() = 0;
    virtual void ShowLcdDisplay() = 0;
    // Whether the Run window is in its LCD-display form.
    virtual bool LcdDisplayOn() = 0;
    // A session opened: the watch lists resolved, the debug accelerators and the debug layout (bar mode 4).
    virtual void EnterDebugLayout() = 0;
    // The session ended: the editor's accelerators and the editor layout (bar mode 3).
    virtual void LeaveDebugLayout() = 0;
    // After a stop: the call stack, the cycle and trace status text, and the debugger views refreshed.
    virtual void RefreshDebugViews() = 0;
    // The main window closes (the scripted run's end).
    virtual void CloseMainWindow() = 0;
    // Lets the time pass on the calling thread; on the user-interface thread what the workers send is delivered
    // meanwhile.
    virtual void Sleep(int ms) = 0;
    // Waits for the event at most timeoutMs (kWaitInfinite: without limit), delivering as Sleep does; true when
    // it was signalled.
    virtual bool Wait(Event& event, int timeoutMs) = 0;
};

// The editor's calls, the Run window's, the bar modes; no accelerators to switch, nothing to close, plain waits.
class ProgramDbgFrame : public DbgFrameServices {
public:
    void ShowSourcePosition(unsigned line, unsigned file) override;
    void ActivateFileView(const std::string& path) override;
    void ArmTypingGuard() override;
    void ShowRunWindowForRun() override;
    void RunWindowAfterRun() override;
    void ShowLcdDisplay() override;
    bool LcdDisplayOn() override;
    void EnterDebugLayout() override;
    void LeaveDebugLayout() override;
    void RefreshDebugViews() override;
    void CloseMainWindow() override {}
    void Sleep(int ms) override;
    bool Wait(Event& event, int timeoutMs) override;
};

// Records the calls by name ("show 12:0", "activate PATH", "guard", "runWindow", "afterRun", "lcd", "debugLayout",
// "editorLayout", "refresh", "close", "sleep 100"); waits wait on the event alone and sleeps take no time.
class HeadlessDbgFrame : public DbgFrameServices {
public:
    void ShowSourcePosition(unsigned line, unsigned file) override;
    void ActivateFileView(const std::string& path) override;
    void ArmTypingGuard() override;
    void ShowRunWindowForRun() override;
    void RunWindowAfterRun() override;
    void ShowLcdDisplay() override;
    bool LcdDisplayOn() override { return lcdDisplayOn; }
    void EnterDebugLayout() override;
    void LeaveDebugLayout() override;
    void RefreshDebugViews() override;
    void CloseMainWindow() override;
    void Sleep(int ms) override;
    bool Wait(Event& event, int timeoutMs) override;

    // The calls since the last Take (thread-safe).
    std::vector<std::string> Take();
    // Whether a call of that text was recorded since the last Take.
    bool Has(const std::string& call);
    bool lcdDisplayOn = false;
    // Run by each Sleep (a test's stand-in for what happens meanwhile); may be empty.
    void (*onSleep)() = nullptr;

private:
    void Record(std::string call);
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Installs an implementation (nullptr: the program's services) and returns the one before.
DbgFrameServices* SetDbgFrameServices(DbgFrameServices* services);
DbgFrameServices& DbgFrame();
