// Dialog 241 "DownLoad": five stacked push buttons (ids 1462-1466) for the download target or the printer port.
// The buttons a mode does not use are disabled and left below the dialog's bottom edge. A press stores its index
// and closes the dialog with OK.
#pragma once

#include <QDialog>

#include <array>

#include "ice/connect/ice_choice.h"

class QPushButton;

class CIceChoiceDlg : public QDialog {
    Q_OBJECT
public:
    CIceChoiceDlg(int mode, int mask, QWidget* parent = nullptr);

    // The pressed button's index (0-4), -1 when the dialog ended any other way.
    int Choice() const { return result() == QDialog::Accepted ? m_choice : -1; }
    QPushButton* Button(int index) const { return m_buttons[static_cast<size_t>(index)]; }

private:
    std::array<QPushButton*, kIceChoiceButtons> m_buttons{};
    int m_choice = -1;
};

// Puts the dialog behind the link's port choice (IceChoosePort); it is run on the window thread whichever thread
// asks.
void IceInstallChoiceDialog();
