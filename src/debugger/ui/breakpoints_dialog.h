// The Breakpoints dialog (Alt+F9): the list of breakpoint rows with their type, count and checks, over the
// dialog's logic (debugger/breakpoints_dialog_model.h). Edit Code closes it with the selected row's file and line.
#pragma once

#include <QDialog>

#include <string>

#include "debugger/breakpoints_dialog_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CBreakpointsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBreakpointsDlg(QWidget* parent = nullptr);

    // After Edit Code: the file and line to show; empty path otherwise.
    const std::string& ResultPath() const { return m_resultPath; }
    int ResultLine() const { return m_resultLine; }

    QListWidget* List() const { return m_list; }
    QCheckBox* EnableCheck() const { return m_enable; }
    QCheckBox* UseHwCheck() const { return m_useHw; }
    QComboBox* TypeCombo() const { return m_type; }
    QLineEdit* CountEdit() const { return m_count; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* EditCodeButton() const { return m_editCode; }

protected:
    // The list has the keyboard when the dialog opens.
    void showEvent(QShowEvent* e) override;

private:
    void Show();

    CBreakpointsDlgModel m_model;
    QListWidget* m_list;
    QCheckBox* m_enable;
    QCheckBox* m_useHw;
    QComboBox* m_type;
    QLabel* m_countLabel;
    QLineEdit* m_count;
    QPushButton* m_ok;
    QPushButton* m_editCode;
    QPushButton* m_removeAll;
    QPushButton* m_remove;
    std::string m_resultPath;
    int m_resultLine = 0;
};
