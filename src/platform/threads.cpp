/*
 * Implements the event as one flag under a mutex, with waiters on a condition variable that test
 * the flag again whenever they wake.
 */
#include "platform/threads.h"

#include <chrono>

Event::Event(bool manualReset, bool initiallySignalled) : m_manual(manualReset), m_signalled(initiallySignalled) {}

void Event::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    if (m_manual)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool Event::Wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto signalled = [this] { return m_signalled; };
    if (timeoutMs < 0) {
        m_cv.wait(lock, signalled);
    } else {
        // The deadline is fixed once, so a spurious wakeup does not lengthen the wait.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!m_cv.wait_until(lock, deadline, signalled))
            return false;
    }
    // Cleared before the lock is released, so one Set lets only one waiter through.
    if (!m_manual)
        m_signalled = false;
    return true;
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
}
