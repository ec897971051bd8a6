// The user-interface thread, which owns every window: whether a call runs on it, a call made to run on it and
// waited for, and the wait cursor shown from any thread.
#pragma once

#include <functional>

// Runs fn on the user-interface thread and waits for it: at once when called there, else through the event queue.
// Without an application object it runs on the calling thread.
void RunOnUiThreadAndWait(const std::function<void()>& fn);
// The wait cursor over the whole application shown (true) or taken away (false), from any thread; calls nest.
void UiWaitCursor(bool on);
// Whether the calling thread is the application's (the user-interface thread, which owns every window).
bool OnUiThread();
