// The Fill RAM dialog (255): start, length and data as hexadecimal fields of at most four digits, and the buttons
// that choose what the command does with the range.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "debugger/fill_ram.h"

class CHexEdit;
class QPushButton;

// Asks for a file: the template's string id (356 the binary files), the path shown and returned, open (true) or
// save. True with the chosen file in path.
using FillRamFilePrompt = std::function<bool(int stringId, std::string& path, bool open)>;

class CFillRamDlg : public QDialog {
    Q_OBJECT
public:
    CFillRamDlg(FillRamInput& input, FillRamFilePrompt prompt, QWidget* parent = nullptr);

    CHexEdit* StartEdit() const { return m_start; }
    CHexEdit* LengthEdit() const { return m_length; }
    CHexEdit* DataEdit() const { return m_data; }
    QPushButton* FillButton() const { return m_fill; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* FromFileButton() const { return m_fromFile; }
    QPushButton* SaveButton() const { return m_save; }

private:
    void Finish(int mode);

    FillRamInput& m_input;
    FillRamFilePrompt m_prompt;
    CHexEdit* m_start;
    CHexEdit* m_length;
    CHexEdit* m_data;
    QPushButton* m_fill;
    QPushButton* m_cancel;
    QPushButton* m_fromFile;
    QPushButton* m_save;
};

// Fill RAM (command 32808) with the dialog over the active window.
int DbgRunFillRamDialog(const FillRamFilePrompt& prompt);
