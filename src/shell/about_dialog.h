// CAboutDlg: the About box. The program's caption, the maker's links (three hyperlinks) and the emulator's
// fields, which show "- - - - -" until an emulator has been identified.
#pragma once

#include <QDialog>

#include <array>

class CHyperLink;
class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    CHyperLink* Link(int index) const { return m_links[static_cast<size_t>(index)]; }
    QLabel* Caption() const { return m_caption; }
    // The emulator fields "ICE:", "VER:" and "S/N:" (0 to 2).
    QLabel* EmulatorField(int index) const { return m_fields[static_cast<size_t>(index)]; }
    // Asks the emulator link to identify the emulator without opening a debug session, and fills the fields
    // when the board is one the box knows.
    void IdentifyEmulator();

private:
    std::array<CHyperLink*, 3> m_links{};
    std::array<QLabel*, 3> m_fields{};
    QLabel* m_caption = nullptr;
};

// The About command: the box, modal.
void AppRunAboutBox();
