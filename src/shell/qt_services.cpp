/*
 * Shows message boxes through Qt and replaces the process's message box handler and notification
 * dispatcher with versions that reach the user-interface thread. InstallQtServices remembers what
 * was set before and UninstallQtServices puts it back, with g_installed making a repeated call of
 * either harmless to the saved values. QtShowMessageBox translates the type bits into buttons,
 * icon and default, and the pressed button back into an id.
 */
#include "shell/qt_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/ui/text_codec.h"
#include "platform/ui/title_tip.h"
#include "platform/ui/ui_thread.h"
#include "shell/notify_bridge.h"

namespace {

// Null when no top-level widget is a QMainWindow; the box then simply has no owner.
QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

// The two arrays run in parallel, so the button at i answers with ids[i]. The last used entry also
// serves as the answer to Escape, which is why Cancel stands last where there is one.
struct ButtonSet {
    QMessageBox::StandardButton buttons[3];
    int ids[3];
    int count;
};

ButtonSet ButtonsFor(unsigned type)
{
    // The low four bits choose the buttons; a value without a case gets a single OK.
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

CNotifyBridge* g_dispatcher = nullptr;
NotifyDispatcher* g_dispatcherBefore = nullptr;
MessageBoxHandler g_boxBefore;
bool g_installed = false;

}  // namespace

int QtShowMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    // Guarded, because the box runs its own event loop and the focused widget may be destroyed
    // before it closes.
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
    // A default past the last button falls back to the first: the third button asked of a Yes/No
    // box gives 2 against a count of 2, so Yes becomes the default.
    const int def = (type & kMbDefButton3) ? 2 : (type & kMbDefButton2) ? 1 : 0;
    box.setDefaultButton(buttons[def < set.count ? def : 0]);
    // Escape and the close button give Cancel where there is one, else the only button.
    box.setEscapeButton(buttons[set.count - 1]);
    box.exec();

    // Starts from the last id, so a box closed without a match below gives that answer, for
    // example kIdNo for Yes/No.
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
        // The lambda may capture result by reference only because this call waits until the box
        // has closed.
        RunOnUiThreadAndWait([&] { result = QtShowMessageBox(text, caption, type); });
        return result;
    });
    // One bridge for the process, made on the user-interface thread and kept: a worker may still be posting
    // through it while the services are taken back.
    if (!g_dispatcher)
        g_dispatcher = new CNotifyBridge;
    g_dispatcherBefore = SetNotifyDispatcher(g_dispatcher);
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
