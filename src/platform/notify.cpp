/*
 * Routes notifications to one handler per target. Sends and posts go to the installed dispatcher,
 * or straight to NotifyDeliver when there is none. The handler table is guarded by a mutex, while
 * the dispatcher is a separate atomic pointer that this code does not own. A dispatcher has to
 * finish with NotifyDeliver, since calling IdeSendNotify from its Send would lead back into Send.
 */
#include "platform/notify.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace {

constexpr std::size_t kTargetCount = static_cast<std::size_t>(NotifyTarget::Count);

std::mutex g_handlerMutex;
// Each handler is held by a shared pointer so that a delivery keeps it alive while it runs, even when it is
// replaced meanwhile, and so that a delivery copies only a pointer under the lock.
std::array<std::shared_ptr<const NotifyHandler>, kTargetCount> g_handlers;
std::atomic<NotifyDispatcher*> g_dispatcher{nullptr};

bool InRange(NotifyTarget target)
{
    int t = static_cast<int>(target);
    return t >= 0 && t < static_cast<int>(kTargetCount);
}

}  // namespace

NotifyHandler SetNotifyHandler(NotifyTarget target, NotifyHandler handler)
{
    if (!InRange(target))
        return {};
    // An empty handler is stored as a null pointer, so NotifyDeliver needs only one test. The
    // allocation is done before the lock is taken.
    std::shared_ptr<const NotifyHandler> next;
    if (handler)
        next = std::make_shared<const NotifyHandler>(std::move(handler));
    std::shared_ptr<const NotifyHandler> before;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        before = std::exchange(g_handlers[static_cast<std::size_t>(target)], std::move(next));
    }
    // The old handler is copied, not moved out, because a delivery on another thread may still be
    // running the shared object.
    return before ? *before : NotifyHandler();
}

NotifyDispatcher* SetNotifyDispatcher(NotifyDispatcher* dispatcher)
{
    return g_dispatcher.exchange(dispatcher);
}

NotifyDispatcher* GetNotifyDispatcher()
{
    return g_dispatcher.load();
}

std::intptr_t NotifyDeliver(NotifyTarget target, const Notification& n)
{
    if (!InRange(target))
        return 0;
    // The lock covers only the pointer copy. The handler runs after it is released, so it may
    // itself send or replace handlers; the mutex is not recursive and would otherwise deadlock.
    std::shared_ptr<const NotifyHandler> handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = g_handlers[static_cast<std::size_t>(target)];
    }
    return handler ? (*handler)(n) : 0;
}

std::intptr_t IdeSendNotify(NotifyTarget target, const Notification& n)
{
    if (NotifyDispatcher* d = g_dispatcher.load())
        return d->Send(target, n);
    return NotifyDeliver(target, n);
}

std::intptr_t IdeSendNotify(NotifyTarget target, int code, std::intptr_t wparam, std::intptr_t lparam)
{
    return IdeSendNotify(target, Notification{code, wparam, lparam, {}, {}});
}

std::intptr_t IdeSendNotifyText(NotifyTarget target, int code, std::string text)
{
    return IdeSendNotify(target, Notification{code, 0, 0, std::move(text), {}});
}

bool IdeRemovePendingNotify(NotifyTarget target)
{
    NotifyDispatcher* d = g_dispatcher.load();
    return d != nullptr && d->RemoveOnePending(target);
}

void IdePostNotify(NotifyTarget target, Notification n)
{
    // The pointer is loaded once, so the test and the call use the same dispatcher even if another
    // thread swaps it in between.
    if (NotifyDispatcher* d = g_dispatcher.load()) {
        d->Post(target, std::move(n));
        return;
    }
    NotifyDeliver(target, n);
}

void IdePostNotify(NotifyTarget target, int code, std::intptr_t wparam, std::intptr_t lparam)
{
    IdePostNotify(target, Notification{code, wparam, lparam, {}, {}});
}
