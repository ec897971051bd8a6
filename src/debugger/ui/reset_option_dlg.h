// The Reset Option dialog (229): the kind of reset the target receives and whether the dialog should be shown
// again. It works on the copies it is given; the buttons change them at once.
#pragma once

#include <QDialog>

#include "debugger/reset_option.h"

class QCheckBox;
class QRadioButton;

class CResetOptionDlg : public QDialog {
    Q_OBJECT
public:
    CResetOptionDlg(DbgResetOptions& copies, QWidget* parent = nullptr);

    QRadioButton* LvdPorButton() const { return m_lvdPor; }
    QRadioButton* ExternalButton() const { return m_external; }
    QCheckBox* DontShowBox() const { return m_dontShow; }

private:
    DbgResetOptions& m_copies;
    QRadioButton* m_lvdPor = nullptr;
    QRadioButton* m_external = nullptr;
    QCheckBox* m_dontShow = nullptr;
};

// Runs the dialog modally on the copies, over the active window: true when it returned OK.
bool DbgRunResetOptionDialog(DbgResetOptions& copies);
