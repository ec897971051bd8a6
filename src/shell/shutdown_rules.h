// The two waits of closing the program while the target runs, without widgets: the application's questions before
// it stops a running target, and the main frame's last stop requests before it goes.
#pragma once

#include <functional>

struct StopTargetServices {
    std::function<bool()> busy;          // the target is running
    std::function<void()> requestStop;   // asks it to stop
    std::function<void(int ms)> wait;    // lets time pass (the user interface keeps delivering the workers' sends)
    std::function<void()> endSession;    // gives the target up
};

// While the target is busy: asks "The Command will exit IDE." (OK, Cancel), then after each stop request and a
// wait of 1000 ms "Simulate not stop, do you want to retry." (Retry, Cancel). True when the target is idle (the
// program may close), false when the user cancelled.
bool AppConfirmStopBeforeExit(const StopTargetServices& s);

// At the main frame's destruction: while the target is busy, requests a stop every kStopPollMs; when it is still
// busy after kStopGiveUpMs, ends the session instead of waiting for ever. True when the target stopped.
constexpr int kStopPollMs = 50;
constexpr int kStopGiveUpMs = 3000;
bool FrameStopTargetBeforeExit(const StopTargetServices& s);
