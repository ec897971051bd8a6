// The windows of the image tools: dialog 257 "Report", in which the test image picks its test code ("OTP" or
// "MASK"), and the Qt answers to the tools' questions (the shared file dialogs, the wait cursor).
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

// Dialog 257 "Report": the info text in static text 1251, button 1 "OTP" (OK) enabled by bit 0 of the available
// files, button 2 "MASK" (Cancel) by bit 1.
class CTestReportDlg : public QDialog {
public:
    CTestReportDlg(const std::string& info, int availableMask, QWidget* parent = nullptr);

    QLabel* InfoText() const { return m_info; }
    QPushButton* OtpButton() const { return m_otp; }
    QPushButton* MaskButton() const { return m_mask; }

private:
    void OnInitDialog();

    std::string m_infoText;
    int m_available;
    QLabel* m_info;
    QPushButton* m_otp;
    QPushButton* m_mask;
};

// The dialog the test image is showing (nullptr when none), so that tests can answer it.
CTestReportDlg* ToolActiveTestReportDialog();

// A filter of the "Text (*.a;*.b)|*.a;*.b||" form as the Qt file dialog takes it: "Text (*.a *.b)" per pair.
std::string ToolQtFileFilter(const std::string& filter);

// Installs the Qt answers to the tools' questions; Uninstall puts the headless ones back.
void InstallToolDialogs();
void UninstallToolDialogs();
