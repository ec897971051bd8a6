// The progress dialog of the emulator link: a bar and a text line in a modeless window that lives for the whole
// run of the program and is shown without taking the focus. The link reaches it through g_IceProgressHooks.
#pragma once

#include <QDialog>

#include "ice/base/ice_progress.h"

class QLabel;
class QProgressBar;

class CProgressDlg : public QDialog {
    Q_OBJECT
public:
    CProgressDlg();

    void Begin(int total, const char* text, const char* caption);
    void Step(int done, const char* text);
    void End();

    const IceProgressState& State() const { return m_state; }
    QProgressBar* Bar() const { return m_bar; }
    QLabel* TextLine() const { return m_text; }

private:
    void Show();
    IceProgressState m_state;
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
};

// The one instance (null until created).
extern CProgressDlg* g_ProgressDlg;

// Creates the dialog (hidden, no parent, centred on the screen) and fills g_IceProgressHooks with it. Once.
void IceCreateProgressDialog();
// Empties the hooks and destroys the dialog.
void IceDestroyProgressDialog();
