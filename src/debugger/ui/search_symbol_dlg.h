// The Search Symbol dialog (268): the program's code labels (or, for the tabbed hex bar, its data symbols) in a
// combo box whose chosen or typed name leads to the symbol's line (or into watch page 0).
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;

// The option bits of the data search (bit 0 "EQU access", bit 1 "BIT access"), kept for the whole run.
extern unsigned g_SearchSymbolOptions;

class CSearchSymbolDlg : public QDialog {
    Q_OBJECT
public:
    // The captions of the two check boxes; an empty caption hides its box. shift: the search's shift of the bits.
    CSearchSymbolDlg(const std::string& caption1, const std::string& caption2, int shift, QWidget* parent = nullptr);

    QComboBox* NameCombo() const { return m_names; }
    QCheckBox* Option1() const { return m_option1; }
    QCheckBox* Option2() const { return m_option2; }
    std::string Name() const;

private:
    void Fill();

    QComboBox* m_names;
    QCheckBox* m_option1;
    QCheckBox* m_option2;
    int m_shift;
};

// mode 0 (Search Label, command 32930): code labels, the editor shows the chosen one's line. mode 0x10000 + index:
// data symbols, the chosen name becomes watch entry index of page 0 (0xFFFF appends).
void DbgRunSearchSymbolDialog(unsigned mode);
