/*
 * Lets the user set the emulator's clock as a range button plus a number, and stores both in g_Cfg
 * after an accepted OK. IceRunClockControlDialog copies the settings into the dialog's members,
 * and the first show loads those into the controls. From then on an edit or a click reads the
 * controls back into the members and redraws the result line. The members therefore follow the
 * typing unchecked; accept() tests the number before the dialog can close with OK.
 */
#include "ice/ui/clock_control_dlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ice/board/ice_clock_select.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/ui/text_codec.h"

namespace {

CClockControlDlg* g_activeDialog = nullptr;

constexpr const char* kRangeTexts[kClockRangeCount] = {"   Stop", "* 100 K Hz", "*   10 K Hz", "*     1 K Hz",
                                                       "* 100    Hz"};
// The controls' ids, kept as their object names.
constexpr int kIdFirstRange = 1068;
constexpr int kIdValue = 1004;
constexpr int kIdSelectText = 1251;

}  // namespace

CClockControlDlg::CClockControlDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Clock Control"));
    setObjectName(QStringLiteral("259"));
    auto* group = new QGroupBox(QStringLiteral("Clock Range"), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (int i = 0; i < kClockRangeCount; ++i) {
        m_ranges[i] = new QRadioButton(QString::fromLatin1(kRangeTexts[i]), group);
        m_ranges[i]->setObjectName(QString::number(kIdFirstRange + i));
        groupLayout->addWidget(m_ranges[i]);
        // clicked is not emitted by setChecked, so LoadControls can set the buttons without
        // UpdateText overwriting range halfway.
        connect(m_ranges[i], &QRadioButton::clicked, this, [this] { UpdateText(); });
    }
    m_select = new QLabel(QStringLiteral("Clock select :"), this);
    m_select->setObjectName(QString::number(kIdSelectText));
    // Wide enough for the longest text, so that it never shows cut off.
    m_select->setMinimumWidth(m_select->fontMetrics().horizontalAdvance(QStringLiteral("Clock select : -99.99 MHz")));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kIdValue));
    connect(m_edit, &QLineEdit::textChanged, this, [this] { UpdateText(); });
    auto* limit = new QLabel(QStringLiteral("Limit : 100 ~ 999"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ok->setDefault(true);
    // accept is virtual, so this connection reaches the override below with its check of the
    // number.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(m_select);
    right->addWidget(m_edit);
    right->addWidget(limit);
    right->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addWidget(group);
    top->addLayout(right, 1);
    top->addLayout(buttons);
    // 198 x 101 dialog units at the usual 8-point dialog font.
    const QFontMetrics fm(font());
    // Multiplying first keeps the fraction: with a character 6 wide and 13 high this gives 297 x
    // 164 pixels.
    setMinimumSize(198 * fm.averageCharWidth() / 4, 101 * fm.height() / 8);
}

void CClockControlDlg::LoadControls()
{
    // The buttons must be set before the text: setText emits textChanged, and UpdateText then
    // takes range from the buttons. With the text first, a range of 2 would become -1 and no
    // button would be checked.
    for (int i = 0; i < kClockRangeCount; ++i)
        m_ranges[i]->setChecked(i == range);
    m_edit->setText(QString::number(value));
    m_loaded = true;
    UpdateText();
}

void CClockControlDlg::showEvent(QShowEvent* event)
{
    // A later show keeps what the controls hold instead of loading the members again.
    if (!m_loaded)
        LoadControls();
    QDialog::showEvent(event);
}

int CClockControlDlg::CheckedRange() const
{
    for (int i = 0; i < kClockRangeCount; ++i)
        if (m_ranges[i]->isChecked())
            return i;
    return -1;
}

void CClockControlDlg::UpdateText()
{
    value = IceClockEditValue(UiBytes(m_edit->text()));
    range = CheckedRange();
    m_select->setText(UiText(IceClockSelectText(range, value)));
}

void CClockControlDlg::accept()
{
    const int typed = IceClockEditValue(UiBytes(m_edit->text()));
    if (typed < kClockMinValue || typed > kClockMaxValue) {
        AppMessageBox("Please enter an integer between 100 and 999.", kMbOk | kMbIconWarning);
        m_edit->setFocus();
        m_edit->selectAll();
        // Returning without QDialog::accept keeps the dialog open, with the rejected text selected
        // for retyping.
        return;
    }
    value = typed;
    range = CheckedRange();
    QDialog::accept();
}

int IceRunClockControlDialog()
{
    CClockControlDlg dialog(QApplication::activeWindow());
    dialog.range = g_Cfg.evClockSel;
    dialog.value = IceClockInitialValue(g_Cfg.evClock);
    // The pointer refers to a local object, so the previous one is put back as soon as exec
    // returns.
    CClockControlDlg* before = g_activeDialog;
    g_activeDialog = &dialog;
    const int result = dialog.exec();
    g_activeDialog = before;
    if (result != QDialog::Accepted)
        return 0;
    g_Cfg.evClockSel = dialog.range;
    g_Cfg.evClock = dialog.value;
    return 1;
}

CClockControlDlg* IceActiveClockControlDialog()
{
    return g_activeDialog;
}
