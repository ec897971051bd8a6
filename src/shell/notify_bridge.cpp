/*
 * Carries notifications to NotifyDeliver, either waiting for the result in Send or through a
 * queued signal in Post. Queued signals cannot be withdrawn, so RemoveOnePending only raises a
 * per-target count that Deliver uses up by discarding arrivals.
 */
#include "shell/notify_bridge.h"

#include "shell/qt_services.h"

CNotifyBridge::CNotifyBridge(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<Notification>();
    qRegisterMetaType<NotifyTarget>();
    connect(this, &CNotifyBridge::posted, this, &CNotifyBridge::Deliver, Qt::QueuedConnection);
}

std::intptr_t CNotifyBridge::Send(NotifyTarget target, const Notification& n)
{
    std::intptr_t result = 0;
    RunOnUiThreadAndWait([&] { result = NotifyDeliver(target, n); });
    return result;
}

void CNotifyBridge::Post(NotifyTarget target, Notification n)
{
    const int t = Index(target);
    if (t < 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the signal is emitted, since Deliver may run on the other thread at once
        // and count down.
        ++m_queued[t];
    }
    emit posted(target, n);
}

bool CNotifyBridge::RemoveOnePending(NotifyTarget target)
{
    const int t = Index(target);
    if (t < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // With two queued and two already marked, nothing is left to drop.
    if (m_queued[t] <= m_dropped[t])
        return false;
    ++m_dropped[t];
    return true;
}

void CNotifyBridge::Deliver(NotifyTarget target, const Notification& n)
{
    const int t = Index(target);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_queued[t];
        if (m_dropped[t] > 0) {
            --m_dropped[t];
            return;
        }
    }
    // Called with the mutex released, so a handler can post again without deadlock.
    NotifyDeliver(target, n);
}

int CNotifyBridge::Index(NotifyTarget target)
{
    const int t = static_cast<int>(target);
    return t >= 0 && t < kTargets ? t : -1;
}
