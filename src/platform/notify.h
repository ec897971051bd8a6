// WM_IDE_NOTIFY: the private message with which worker threads, tools and the tool chain talk to the main frame
// and to the output panes. Worker threads never touch a widget directly: they
// send (blocking; the handler runs on the UI thread and its result comes back) or post (queued; no result) a
// notification to a target.
//
// Design:
// - Each target has one handler, registered by whoever owns it (the main frame, each output pane's view).
// - The shell installs a NotifyDispatcher that marshals a notification to its UI thread and there calls
//   NotifyDeliver, which runs the target's handler. A send made on the UI thread itself must run the handler at
//   once (as SendMessage does within one thread), never wait for its own queue.
// - Headless (no dispatcher installed: `/a`, the tests, the benchmarks) send and post run the handler inline on
//   the calling thread, and send returns its result.
// - A notification to a target without a handler does nothing; send then returns 0.
//
// Parameters: the original packs the code into the low 16 bits of wParam (and, for the main frame's code 6, an
// argument into the high 16 bits). Here the code is its own argument; `wparam` carries what the original kept in
// the high word of wParam (0 for every other code) and `lparam` the code's argument (a number, or a pointer
// cast to intptr_t that must stay valid until the handler has run: with a post, until it has been delivered).
#pragma once

#include <cstdint>
#include <functional>

// The message number of the original (WM_USER + 107), kept for reference and for the shell's own use.
constexpr unsigned kWmIdeNotify = 0x46B;

enum class NotifyTarget : int {
    MainFrame = 0,
    BuildPane,
    DebugPane,
    LogPane,
    FindPane1,
    FindPane2,
    Count
};

using NotifyHandler = std::function<std::intptr_t(int code, std::intptr_t wparam, std::intptr_t lparam)>;

// Registers the handler of a target (an empty handler removes it); returns the one before. Safe from any thread;
// a handler may be replaced while another thread delivers to the old one (the old one finishes that call).
NotifyHandler SetNotifyHandler(NotifyTarget target, NotifyHandler handler);

// The shell's marshalling to its UI thread.
class NotifyDispatcher {
public:
    virtual ~NotifyDispatcher() = default;
    // Runs NotifyDeliver(target, code, wparam, lparam) on the UI thread, waits for it and returns its result.
    virtual std::intptr_t Send(NotifyTarget target, int code, std::intptr_t wparam, std::intptr_t lparam) = 0;
    // Queues NotifyDeliver(target, code, wparam, lparam) for the UI thread and returns at once.
    virtual void Post(NotifyTarget target, int code, std::intptr_t wparam, std::intptr_t lparam) = 0;
    // Makes one posted notification to the target that has not been delivered yet go undelivered; false when
    // none is pending.
    virtual bool RemoveOnePending(NotifyTarget target) { return false; }
};

// Installs the dispatcher (nullptr: headless, inline delivery) and returns the one before. The dispatcher must
// outlive every notification made while it is installed.
NotifyDispatcher* SetNotifyDispatcher(NotifyDispatcher* dispatcher);
NotifyDispatcher* GetNotifyDispatcher();

// Runs the target's handler on the calling thread; 0 when the target has no handler (or is out of range).
std::intptr_t NotifyDeliver(NotifyTarget target, int code, std::intptr_t wparam, std::intptr_t lparam);

// Sends: blocking, runs on the UI thread (inline when headless), returns the handler's result.
std::intptr_t IdeSendNotify(NotifyTarget target, int code, std::intptr_t wparam = 0, std::intptr_t lparam = 0);
// Posts: queued for the UI thread (inline when headless); no result.
void IdePostNotify(NotifyTarget target, int code, std::intptr_t wparam = 0, std::intptr_t lparam = 0);
// Drops one posted notification to the target that is still queued (headless nothing is ever queued); true when
// one was dropped.
bool IdeRemovePendingNotify(NotifyTarget target);
