#include "shell/qt_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <mutex>

#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/ui/text_codec.h"
#include "platform/ui/title_tip.h"

bool OnUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

namespace {

QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

struct ButtonSet {
    QMessageBox::StandardButton buttons[3];
    int ids[3];
    int count;
};

ButtonSet ButtonsFor(unsigned type)
{
    switch (type & 0x0F) {
    case kMbOkCancel: return {{QMessageBox::Ok, QMessageBox::Cancel}, {kIdOk, kIdCancel}, 2};
    case kMbYesNoCancel:
        return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, {kIdYes, kIdNo, kIdCancel}, 3};
    case kMbYesNo: return {{QMessageBox::Yes, QMessageBox::No}, {kIdYes, kIdNo}, 2};
    case kMbRetryCancel: return {{QMessageBox::Retry, QMessageBox::Cancel}, {kIdRetry, kIdCancel}, 2};
    default: return {{QMessageBox::Ok}, {kIdOk}, 1};
    }
}

QMessageBox::Icon IconFor(unsigned type)
{
    switch (type & 0xF0) {
    case 0x10: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Delivers WM_IDE_NOTIFY on the user-interface thread.
class UiNotifyDispatcher : public NotifyDispatcher {
public:
    std::intptr_t Send(NotifyTarget target, int code, std::intptr_t wparam, std::intptr_t lparam) override
    {
        std::intptr_t result = 0;
        RunOnUiThreadAndWait([&] { result = NotifyDeliver(target, code, wparam, lparam); });
        return result;
    }
    void Post(NotifyTarget target, int code, std::intptr_t wparam, std::intptr_t lparam) override
    {
        const int t = Index(target);
        if (t < 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_queued[t];
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [=, this] {
                if (TakeDelivery(t))
                    NotifyDeliver(target, code, wparam, lparam);
            },
            Qt::QueuedConnection);
    }
    // The queue keeps its order: the notification dropped is the next one of the target to come out of it.
    bool RemoveOnePending(NotifyTarget target) override
    {
        const int t = Index(target);
        if (t < 0)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queued[t] <= m_dropped[t])
            return false;
        ++m_dropped[t];
        return true;
    }

private:
    static int Index(NotifyTarget target)
    {
        const int t = static_cast<int>(target);
        return t >= 0 && t < kTargets ? t : -1;
    }
    // A notification of the target comes out of the queue: false when it is one of those dropped.
    bool TakeDelivery(int t)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_queued[t];
        if (m_dropped[t] > 0) {
            --m_dropped[t];
            return false;
        }
        return true;
    }

    static constexpr int kTargets = static_cast<int>(NotifyTarget::Count);
    std::mutex m_mutex;
    int m_queued[kTargets] = {};   // posted and not yet out of the queue
    int m_dropped[kTargets] = {};  // of those, how many are to go undelivered
};

UiNotifyDispatcher g_dispatcher;
NotifyDispatcher* g_dispatcherBefore = nullptr;
MessageBoxHandler g_boxBefore;
bool g_installed = false;

}  // namespace

void RunOnUiThreadAndWait(const std::function<void()>& fn)
{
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

int QtShowMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    QPointer<QWidget> focus = QApplication::focusWidget();
    QWidget* owner = focus ? focus->window() : MainWindow();

    QMessageBox box(owner);
    box.setWindowTitle(UiText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(UiTextWithPaths(text));
    box.setIcon(IconFor(type));
    const ButtonSet set = ButtonsFor(type);
    QPushButton* buttons[3] = {};
    for (int i = 0; i < set.count; ++i)
        buttons[i] = box.addButton(set.buttons[i]);
    const int def = (type & kMbDefButton3) ? 2 : (type & kMbDefButton2) ? 1 : 0;
    box.setDefaultButton(buttons[def < set.count ? def : 0]);
    // Escape and the close button give Cancel where there is one, else the only button.
    box.setEscapeButton(buttons[set.count - 1]);
    box.exec();

    int result = set.ids[set.count - 1];
    for (int i = 0; i < set.count; ++i)
        if (box.clickedButton() == buttons[i])
            result = set.ids[i];
    if (focus)
        focus->setFocus();
    return result;
}

void InstallQtServices()
{
    if (g_installed)
        return;
    g_installed = true;
    g_boxBefore = SetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned type) {
        int result = 0;
        RunOnUiThreadAndWait([&] { result = QtShowMessageBox(text, caption, type); });
        return result;
    });
    g_dispatcherBefore = SetNotifyDispatcher(&g_dispatcher);
    UiInstallTitleTipService();
}

void UninstallQtServices()
{
    if (!g_installed)
        return;
    g_installed = false;
    SetMessageBoxHandler(std::move(g_boxBefore));
    SetNotifyDispatcher(g_dispatcherBefore);
    UiUninstallTitleTipService();
}
