/*
 * Asks the user to pick one of several stacked buttons and hands the pressed index back to the
 * connect code. IceInstallChoiceDialog sets the port hook, which goes through RunChoice to a
 * dialog built for that one question.
 */
#include "ice/ui/ice_choice_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "ice/connect/ice_connect.h"
#include "platform/run_state.h"
#include "platform/ui/text_codec.h"

CIceChoiceDlg::CIceChoiceDlg(int mode, int mask, QWidget* parent) : QDialog(parent)
{
    setObjectName("IceChoice");
    setWindowTitle("DownLoad");
    auto* layout = new QVBoxLayout(this);
    const auto buttons = IceChoiceLayout(mode, mask, g_DebugInfoLoaded.load() != 0, g_Ice.search.candidates[2]);
    for (int i = 0; i < kIceChoiceButtons; ++i) {
        const IceChoiceButton& b = buttons[static_cast<size_t>(i)];
        auto* button = new QPushButton(UiText(b.text), this);
        button->setObjectName(QString::number(kIceChoiceFirstId + i));
        // With auto-default left on, QDialog would make one button its default and Enter would
        // press it.
        button->setAutoDefault(false);
        button->setEnabled(b.used && b.enabled);
        // The dialog ends above the first unused button: the unused ones are not seen.
        button->setVisible(b.used);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_choice = i;
            accept();
        });
        m_buttons[static_cast<size_t>(i)] = button;
        layout->addWidget(button);
    }
    setFixedWidth(320);
}

namespace {

// Runs the dialog on the window thread and waits for its answer.
int RunChoice(int mode, int mask)
{
    int choice = -1;
    auto run = [&] {
        CIceChoiceDlg dialog(mode, mask, QApplication::activeWindow());
        dialog.exec();
        choice = dialog.Choice();
    };
    // A blocking queued call to the caller's own thread would deadlock, so that case runs
    // directly. From another thread the call returns only after the dialog has closed, which keeps
    // the captured locals valid.
    if (!qApp || QThread::currentThread() == qApp->thread())
        run();
    else
        QMetaObject::invokeMethod(qApp, run, Qt::BlockingQueuedConnection);
    return choice;
}

}  // namespace

void IceInstallChoiceDialog()
{
    g_IceChoiceHooks.choosePort = [](int mask) { return RunChoice(kIceChoicePort, mask); };
}
