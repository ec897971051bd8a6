// The Code Option dialog: one labelled drop-down list per visible code option, the option rules re-run after
// every pick, help texts as tips, OK, Cancel and "Update Code Option". Its logic is CodeOptionChoice's; the window
// only shows it and passes the user's picks back.
#pragma once

#include <QDialog>
#include <vector>

#include "asm/chipbound/code_option_choice.h"

class QComboBox;
class QLabel;
class QPushButton;

class CCodeOptionDlg : public QDialog {
public:
    explicit CCodeOptionDlg(CodeOptionChoice& choice, QWidget* parent = nullptr);
    ~CCodeOptionDlg() override;

    // The controls of slot k, the buttons (for the tests).
    QComboBox* List(int k) const { return m_lists[static_cast<size_t>(k)]; }
    QLabel* Label(int k) const { return m_labels[static_cast<size_t>(k)]; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* UpdateButton() const { return m_update; }
    int SlotCount() const { return static_cast<int>(m_lists.size()); }
    // The tip shown last (empty when hidden).
    const QString& ShownTip() const { return m_tip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowSlots();
    void OnPicked(int slot, int entry);
    void OnOk();
    void OnUpdate();
    void ShowTip(const std::string& text, QWidget* below);
    void HideTip();

    CodeOptionChoice& m_choice;
    std::vector<QComboBox*> m_lists;
    std::vector<QLabel*> m_labels;
    QPushButton* m_ok = nullptr;
    QPushButton* m_update = nullptr;
    QWidget* m_hovered = nullptr;  // the control whose tip is shown on hover
    bool m_dropped = false;        // a list is dropped down: tips on hover wait
    QString m_tip;
};

// Runs the dialog modally over the current option state: 1 OK, 2 Cancel (the option value then back as before).
int ChipRunCodeOptionDialog(int editable);
