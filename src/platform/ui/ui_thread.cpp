/*
 * Runs work on the application's thread, waiting for its completion, and switches the wait cursor
 * that way.
 */
#include "platform/ui/ui_thread.h"

#include <QApplication>
#include <QThread>

bool OnUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void RunOnUiThreadAndWait(const std::function<void()>& fn)
{
    // A blocking queued call to the caller's own thread would deadlock, so fn runs directly there.
    if (!QCoreApplication::instance() || OnUiThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

void UiWaitCursor(bool on)
{
    if (!QCoreApplication::instance())
        return;
    RunOnUiThreadAndWait([on] {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}
