// WM_IDE_NOTIFY: the private message with which worker threads, tools and the tool chain talk to the main frame
// and to the output panes. Worker threads never touch a widget directly: they
// send (blocking; the handler runs on the UI thread and its result comes back) or post (queued; no result) a
// notification to a target.
//
// Design:
// - Each target has one handler, registered by whoever owns it (the main frame, each output pane's view).
// - The shell installs a NotifyDispatcher that marshals a notification to its UI thread (a post is a queued
//   signal there) and there calls NotifyDeliver, which runs the target's handler: each handler turns the code
//   into a typed call on its window. A send made on the UI thread itself must run the handler at
//   once (as SendMessage does within one thread), never wait for its own queue.
// - Headless (no dispatcher installed: `/a`, the tests, the benchmarks) send and post run the handler inline on
//   the calling thread, and send returns its result.
// - A notification to a target without a handler does nothing; send then returns 0.
//
// Parameters: the original packs the code into the low 16 bits of wParam (and, for the main frame's code 6, an
// argument into the high 16 bits) and passes texts and records by address in lParam. Here a notification is a
// value: its code, `wparam` for what the original kept in the high word of wParam (0 for every other code), `lparam`
// for the code's number, and the text (and file) of the codes that carry one, owned by the notification. Nothing
// travels by address, so a post needs nothing of its sender to stay alive until it is delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

struct Notification {
    int code = 0;
    std::intptr_t wparam = 0;
    std::intptr_t lparam = 0;  // a number (a line, an address, a page); never an address in memory
    std::string text;          // the line, text or path of the codes that carry one
    std::string file;          // the file of a build location (its line in lparam)
};

using NotifyHandler = std::function<std::intptr_t(const Notification& n)>;

// Registers the handler of a target (an empty handler removes it); returns the one before. Safe from any thread;
// a handler may be replaced while another thread delivers to the old one (the old one finishes that call).
NotifyHandler SetNotifyHandler(NotifyTarget target, NotifyHandler handler);

// The shell's marshalling to its UI thread.
class NotifyDispatcher {
public:
    virtual ~NotifyDispatcher() = default;
    // Runs NotifyDeliver(target, n) on the UI thread, waits for it and returns its result.
    virtual std::intptr_t Send(NotifyTarget target, const Notification& n) = 0;
    // Queues NotifyDeliver(target, n) for the UI thread and returns at once.
    virtual void Post(NotifyTarget target, Notification n) = 0;
    // Makes one posted notification to the target that has not been delivered yet go undelivered; false when
    // none is pending.
    virtual bool RemoveOnePending(NotifyTarget target) { return false; }
};

// Installs the dispatcher (nullptr: headless, inline delivery) and returns the one before. The dispatcher must
// outlive every notification made while it is installed.
NotifyDispatcher* SetNotifyDispatcher(NotifyDispatcher* dispatcher);
NotifyDispatcher* GetNotifyDispatcher();

// Runs the target's handler on the calling thread; 0 when the target has no handler (or is out of range).
std::intptr_t NotifyDeliver(NotifyTarget target, const Notification& n);

// Sends: blocking, runs on the UI thread (inline when headless), returns the handler's result.
std::intptr_t IdeSendNotify(NotifyTarget target, const Notification& n);
std::intptr_t IdeSendNotify(NotifyTarget target, int code, std::intptr_t wparam = 0, std::intptr_t lparam = 0);
// Sends a code whose argument is a text (a pane's line, a file's path).
std::intptr_t IdeSendNotifyText(NotifyTarget target, int code, std::string text);
// Posts: queued for the UI thread (inline when headless); no result.
void IdePostNotify(NotifyTarget target, Notification n);
void IdePostNotify(NotifyTarget target, int code, std::intptr_t wparam = 0, std::intptr_t lparam = 0);
// Drops one posted notification to the target that is still queued (headless nothing is ever queued); true when
// one was dropped.
bool IdeRemovePendingNotify(NotifyTarget target);
