/*
 * Offers two reset kinds and a "don't show" choice, writing each click straight into the caller's
 * structure through a reference. That structure must therefore outlive the dialog, and the
 * dialog's result only tells how it was closed.
 */
#include "debugger/ui/reset_option_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CResetOptionDlg::CResetOptionDlg(DbgResetOptions& copies, QWidget* parent) : QDialog(parent), m_copies(copies)
{
    setObjectName("229");
    setWindowTitle("Reset Option");
    setWindowIcon(QApplication::windowIcon());
    auto* layout = new QVBoxLayout(this);
    m_lvdPor = new QRadioButton("LVD/POR Reset", this);
    m_lvdPor->setObjectName("1339");
    m_external = new QRadioButton("External Reset", this);
    m_external->setObjectName("1340");
    m_dontShow = new QCheckBox("Don't show this dialog at next time", this);
    m_dontShow->setObjectName("1341");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    layout->addWidget(m_lvdPor);
    layout->addWidget(m_external);
    layout->addWidget(m_dontShow);
    layout->addWidget(buttons);

    m_dontShow->setChecked(m_copies.dontShowAgain != 0);
    // A resetKind that is neither of the two leaves both buttons unchecked, and OK then returns it
    // unchanged.
    if (m_copies.resetKind == kResetExternal)
        m_external->setChecked(true);
    else if (m_copies.resetKind == kResetLvdPor)
        m_lvdPor->setChecked(true);

    // clicked is not emitted by setChecked, so only the user's choice is written. The two buttons
    // exclude each other because they share a parent.
    connect(m_lvdPor, &QRadioButton::clicked, this, [this] { m_copies.resetKind = kResetLvdPor; });
    connect(m_external, &QRadioButton::clicked, this, [this] { m_copies.resetKind = kResetExternal; });
    connect(m_dontShow, &QCheckBox::toggled, this, [this](bool on) { m_copies.dontShowAgain = on ? 1 : 0; });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Cancel does not undo changes already made to the copies, so the caller must check the result
// before using them.
bool DbgRunResetOptionDialog(DbgResetOptions& copies)
{
    CResetOptionDlg dlg(copies, QApplication::activeWindow());
    return dlg.exec() == QDialog::Accepted;
}
