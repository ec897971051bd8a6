// The assembly status window (dialog 266): a small modeless window that shows the file and the line being
// assembled and, at the end of a target, the error and warning counts. The build keeps its state in
// g_BuildStatusWindow; this dialog shows that model whenever the build repaints it.
#pragma once

#include <QDialog>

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

private:
    QLabel* m_file = nullptr;
    QLabel* m_line = nullptr;
    QLabel* m_errors = nullptr;
    QLabel* m_warnings = nullptr;
    QPushButton* m_button = nullptr;
};

// At start-up: the window made, hidden and centred on the main window, and installed as the build's view of the
// model. The uninstall takes it away again (before the main window goes).
void BuildInstallStatusWindow(QWidget* mainWindow);
void BuildUninstallStatusWindow();
// The window made at start-up (null before and after).
CBuildStatusDlg* BuildStatusDialog();
