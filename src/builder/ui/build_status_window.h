// The assembly status window (dialog 266): a small modeless window that shows the file and the line being
// assembled and, at the end of a target, the error and warning counts. The build keeps its state in
// g_BuildStatusWindow; this dialog shows that model whenever the build repaints it.
#pragma once

#include <QDialog>
#include <QPointer>

#include "builder/build_commands.h"

class QLabel;
class QPushButton;

class CBuildStatusDlg : public QDialog, public BuildStatusWindowView {
public:
    explicit CBuildStatusDlg(QWidget* parent = nullptr);

    // Shows or hides itself by the model's `visible` and paints the fields at once (the build runs on this thread
    // and gives the event loop no turn until it ends).
    void Repaint(const BuildStatusWindowModel& model) override;

    QLabel* Field(int id) const;
    QPushButton* Button() const { return m_button; }

protected:
    // Closing the window only hides it, as its button does.
    void reject() override;
    // The window shows without taking the keys: the activation that a window system may deliver for its show
    // (queued while the build ran), or one after it was hidden again, goes back to the window that had them.
    bool event(QEvent* event) override;

private:
    QLabel* m_file = nullptr;
    QLabel* m_line = nullptr;
    QLabel* m_errors = nullptr;
    QLabel* m_warnings = nullptr;
    QPushButton* m_button = nullptr;
    QPointer<QWidget> m_keysOwner;  // the window that had the keys when this one was shown, until its first activation
};

// At start-up: the window made, hidden and centred on the main window, and installed as the build's view of the
// model. The uninstall takes it away again (before the main window goes).
void BuildInstallStatusWindow(QWidget* mainWindow);
void BuildUninstallStatusWindow();
// The window made at start-up (null before and after).
CBuildStatusDlg* BuildStatusDialog();
