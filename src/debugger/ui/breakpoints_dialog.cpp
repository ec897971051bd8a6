/*
 * Builds the breakpoint window and keeps its widgets a mirror of m_model, which holds the rows and
 * the rules. Each user action goes to a model method, and Show then copies the whole state back,
 * so no handler adjusts another widget by itself. OK simply accepts the dialog, because edits have
 * already reached the model as they were made. Edit Code also accepts, after the model has filled
 * the result path and line.
 */
#include "debugger/ui/breakpoints_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/ui/text_codec.h"

CBreakpointsDlg::CBreakpointsDlg(QWidget* parent)
    : QDialog(parent),
      m_list(new QListWidget(this)),
      m_enable(new QCheckBox("Enable", this)),
      m_useHw(new QCheckBox("Use H/W", this)),
      m_type(new QComboBox(this)),
      m_countLabel(new QLabel("Count :", this)),
      m_count(new QLineEdit(this)),
      m_ok(new QPushButton("OK", this)),
      m_editCode(new QPushButton("Edit Code", this)),
      m_removeAll(new QPushButton("Remove All", this)),
      m_remove(new QPushButton("Remove", this))
{
    setWindowTitle("Breakpoints");
    // The item order is the index passed to ChooseType and read back from typeIndex: 0 is Single
    // Break, 1 is Count Trigger.
    m_type->addItem("Single Break");
    m_type->addItem("Count Trigger");
    m_count->setMaxLength(3);
    m_ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0, 5, 3);
    grid->addWidget(m_enable, 5, 0);
    grid->addWidget(m_useHw, 5, 1);
    grid->addWidget(m_type, 6, 0);
    grid->addWidget(m_countLabel, 6, 1);
    grid->addWidget(m_count, 6, 2);
    grid->addWidget(m_ok, 0, 3);
    grid->addWidget(m_editCode, 1, 3);
    grid->addWidget(m_removeAll, 2, 3);
    grid->addWidget(m_remove, 3, 3);
    // Keyboard order: the list, the checks, the type and count, then the buttons.
    setTabOrder(m_list, m_enable);
    setTabOrder(m_enable, m_useHw);
    setTabOrder(m_useHw, m_type);
    setTabOrder(m_type, m_count);
    setTabOrder(m_count, m_ok);
    setTabOrder(m_ok, m_editCode);
    setTabOrder(m_editCode, m_removeAll);
    setTabOrder(m_removeAll, m_remove);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        m_model.Select(row);
        Show();
    });
    connect(m_type, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_model.ChooseType(index);
        Show();
    });
    // The checks use clicked, not toggled: setChecked in Show does not emit clicked, so copying
    // the state back cannot be mistaken for a user's change.
    connect(m_enable, &QCheckBox::clicked, this, [this](bool checked) {
        m_model.SetEnable(checked);
        Show();
    });
    connect(m_useHw, &QCheckBox::clicked, this, [this](bool checked) {
        m_model.SetUseHw(checked);
        Show();
    });
    connect(m_count, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.EditCount(UiBytes(text));
        Show();
    });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_model.Remove();
        Show();
    });
    connect(m_removeAll, &QPushButton::clicked, this, [this] {
        m_model.RemoveAll();
        Show();
    });
    // The dialog closes only when the model accepts the request; otherwise it stays open with the
    // selection as it was.
    connect(m_editCode, &QPushButton::clicked, this, [this] {
        if (m_model.EditCode(&m_resultPath, &m_resultLine))
            accept();
    });

    // The model must be initialized before the first Show, which reads its state and items.
    m_model.Init();
    Show();
    m_list->setFocus();
}

void CBreakpointsDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    m_list->setFocus(Qt::OtherFocusReason);
}

void CBreakpointsDlg::Show()
{
    const BreakpointsDialogState& s = m_model.State();
    // Clearing and refilling the list changes its current row, which would call Select and then
    // Show again in the middle of the refill. The blockers last until the method returns, so they
    // cover every setter below.
    const QSignalBlocker blockList(m_list), blockType(m_type), blockCount(m_count);
    QStringList items;
    for (const std::string& item : m_model.Items())
        items << UiText(item);
    m_list->clear();
    m_list->addItems(items);
    m_list->setCurrentRow(s.selection);
    m_type->setCurrentIndex(s.typeIndex);
    m_type->setEnabled(s.selection >= 0);
    m_countLabel->setVisible(s.countVisible);
    m_count->setVisible(s.countVisible);
    // Setting the text moves the cursor to its end, so the field is rewritten only when the
    // model's text differs from what the user just typed.
    if (UiBytes(m_count->text()) != s.countText)
        m_count->setText(UiText(s.countText));
    m_enable->setEnabled(s.enableEnabled);
    m_enable->setChecked(s.enableChecked);
    m_useHw->setEnabled(s.useHwEnabled);
    m_useHw->setChecked(s.useHwChecked);
    m_remove->setEnabled(s.removeEnabled);
    m_editCode->setEnabled(s.editCodeEnabled);
    m_removeAll->setEnabled(s.removeAllEnabled);
}
