// The window of the image tools: dialog 257 "Report", in which the test image picks its test code ("OTP" or
// "MASK"), and the filter form that Qt's file dialog takes. The shell answers the tools' questions with them
// (tools/ui/tool_dialog_services.h).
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

// A filter of the "Text (*.a;*.b)|*.a;*.b||" form as the Qt file dialog takes it: "Text (*.a *.b)" per pair.
std::string ToolQtFileFilter(const std::string& filter);
