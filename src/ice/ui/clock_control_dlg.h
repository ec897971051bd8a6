// Dialog 259 "Clock Control": the clock that the emulator generates for the E.V. board, a range (Stop or one of
// four steps) and a value of 100 to 999, with a line that shows the resulting clock as it is typed.
#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CClockControlDlg : public QDialog {
    Q_OBJECT
public:
    explicit CClockControlDlg(QWidget* parent = nullptr);

    // The values the dialog shows when it opens, and holds after OK.
    int range = -1;
    int value = 0;

    // Shows the members in the controls (done when the dialog opens).
    void LoadControls();

    QRadioButton* RangeButton(int index) const { return m_ranges[index]; }
    QLineEdit* ValueEdit() const { return m_edit; }
    QLabel* SelectText() const { return m_select; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateText();
    int CheckedRange() const;

    std::array<QRadioButton*, 5> m_ranges{};
    QLineEdit* m_edit = nullptr;
    QLabel* m_select = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_loaded = false;
};

// The command "E.V. Clock Control": the dialog with the settings' range and value (500 for a value of 0); OK
// stores both into g_Cfg.evClockSel and g_Cfg.evClock and gives 1, Cancel changes nothing and gives 0.
int IceRunClockControlDialog();
// The dialog IceRunClockControlDialog is showing (nullptr when none), so that tests can answer it.
CClockControlDlg* IceActiveClockControlDialog();
