// WM_IDE_NOTIFY on the user-interface side. A notification posted from any thread is a queued signal that the
// user-interface thread takes, in the order posted, and hands to its target's handler as a typed value; a send runs
// the handler there and waits for its result (at once when sent from that thread). Worker threads never reach a
// widget other than through it.
#pragma once

#include <QObject>

#include <mutex>

#include "platform/notify.h"

Q_DECLARE_METATYPE(Notification)
Q_DECLARE_METATYPE(NotifyTarget)

class CNotifyBridge : public QObject, public NotifyDispatcher {
    Q_OBJECT
public:
    // The bridge delivers on the thread it was made on (the application's).
    explicit CNotifyBridge(QObject* parent = nullptr);

    std::intptr_t Send(NotifyTarget target, const Notification& n) override;
    void Post(NotifyTarget target, Notification n) override;
    // The queue keeps its order: the notification dropped is the next one of the target to come out of it.
    bool RemoveOnePending(NotifyTarget target) override;

signals:
    // Emitted by Post on the posting thread; the bridge takes it on its own thread.
    void posted(NotifyTarget target, const Notification& n);

private:
    void Deliver(NotifyTarget target, const Notification& n);
    static int Index(NotifyTarget target);

    static constexpr int kTargets = static_cast<int>(NotifyTarget::Count);
    std::mutex m_mutex;
    int m_queued[kTargets] = {};   // posted and not yet out of the queue
    int m_dropped[kTargets] = {};  // of those, how many are to go undelivered
};
