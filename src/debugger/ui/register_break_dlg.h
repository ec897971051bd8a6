// The Register Breakpoints dialog (227): the watched RAM address, its access, and the condition of two masked
// comparisons. It works on a copy of the settings; OK takes the copy, marks the settings changed and sends the
// breakpoint to the emulator.
#pragma once

#include <QDialog>

#include "debugger/register_break.h"

class CHexEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

class CRegisterBreakDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRegisterBreakDlg(QWidget* parent = nullptr);

    // The settings as the dialog holds them (what OK takes).
    const RegisterBreakSettings& Copy() const { return m_copy; }

    QCheckBox* EnableCheck() const { return m_enable; }
    CHexEdit* AddressEdit() const { return m_address; }
    CHexEdit* Mask1Edit() const { return m_mask1; }
    CHexEdit* Mask2Edit() const { return m_mask2; }
    CHexEdit* Value1Edit() const { return m_value1; }
    CHexEdit* Value2Edit() const { return m_value2; }
    QRadioButton* SpaceRadio(int space) const { return m_space[space]; }
    QRadioButton* AccessRadio(int access) const { return m_access[access]; }
    QComboBox* Compare1Combo() const { return m_compare1; }
    QComboBox* CombineCombo() const { return m_combine; }
    QComboBox* Compare2Combo() const { return m_compare2; }
    QLabel* WarningLabel() const { return m_warning; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    void accept() override;

private:
    void ApplyCombine();
    // A field's text: a hexadecimal value is stored (masks and values AND 0xFF, shown again when that changed
    // it); any other text puts the last value back.
    void FieldEdited(CHexEdit* edit, int* value, int mask);

    RegisterBreakSettings m_copy;
    QCheckBox* m_enable;
    CHexEdit* m_address;
    CHexEdit* m_mask1;
    CHexEdit* m_mask2;
    CHexEdit* m_value1;
    CHexEdit* m_value2;
    QRadioButton* m_space[3];
    QRadioButton* m_access[3];
    QComboBox* m_compare1;
    QComboBox* m_combine;
    QComboBox* m_compare2;
    QLabel* m_warning;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// "Register Break" (command 32986): the dialog over the active window on the current settings.
bool DbgRunRegisterBreakDialog();
