/*
 * Shows the progress of long operations in one shared window that is driven through
 * g_IceProgressHooks. A hook updates m_state, and Show then copies that state to the widgets. The
 * hooks call the window directly, so they must be called on the thread that owns it.
 */
#include "ice/ui/ice_progress_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/ui/text_codec.h"

CProgressDlg* g_ProgressDlg = nullptr;

CProgressDlg::CProgressDlg()
{
    setObjectName("Progress");
    setWindowTitle("Progress");
    // Shown while the user goes on working: never takes the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("bar");
    // QProgressBar ignores values outside its range, so m_state.position must be on this scale,
    // not on that of Begin's total.
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_text = new QLabel(this);
    m_text->setObjectName("text");
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    resize(300, sizeHint().height());
}

void CProgressDlg::Show()
{
    setWindowTitle(UiText(m_state.caption));
    m_bar->setValue(m_state.position);
    m_text->setText(UiText(m_state.text));
    // Visibility changes only where it differs from the state; a window the user closed comes back
    // at the next update while shown is set.
    if (m_state.shown && !isVisible())
        show();
    else if (!m_state.shown && isVisible())
        hide();
}

void CProgressDlg::Begin(int total, const char* text, const char* caption)
{
    m_state.Begin(total, text, caption);
    Show();
}

void CProgressDlg::Step(int done, const char* text)
{
    m_state.Step(done, text);
    Show();
}

void CProgressDlg::End()
{
    m_state.End();
    Show();
}

void IceCreateProgressDialog()
{
    if (g_ProgressDlg)
        return;
    g_ProgressDlg = new CProgressDlg();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = g_ProgressDlg->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        g_ProgressDlg->move(frame.topLeft());
    }
    g_IceProgressHooks.begin = [](int total, const char* text, const char* caption) {
        g_ProgressDlg->Begin(total, text, caption);
    };
    g_IceProgressHooks.step = [](int done, const char* text) { g_ProgressDlg->Step(done, text); };
    g_IceProgressHooks.end = [] { g_ProgressDlg->End(); };
}

void IceDestroyProgressDialog()
{
    // The hooks go first because they use g_ProgressDlg without a null test. Clearing the pointer
    // afterwards lets IceCreateProgressDialog build a new window.
    g_IceProgressHooks = {};
    delete g_ProgressDlg;
    g_ProgressDlg = nullptr;
}
