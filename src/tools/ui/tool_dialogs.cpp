/*
 * Builds the report dialog in which the user picks the OTP or the MASK file, and converts
 * '|'-separated file filters to Qt's form. The constructor creates and connects the widgets before
 * OnInitDialog fills them in, because that step uses their pointers. The choice leaves the dialog
 * only as its result code: accepted for OTP, rejected for MASK.
 */
#include "tools/ui/tool_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/text_codec.h"
#include "tools/tool_services.h"

CTestReportDlg::CTestReportDlg(const std::string& info, int availableMask, QWidget* parent)
    : QDialog(parent), m_infoText(info), m_available(availableMask)
{
    setWindowTitle("Report");
    setObjectName("257");
    m_info = new QLabel(this);
    m_info->setObjectName("1251");
    m_info->setTextFormat(Qt::PlainText);
    m_otp = new QPushButton("OTP", this);
    m_otp->setObjectName("1");
    m_otp->setDefault(true);
    m_mask = new QPushButton("MASK", this);
    m_mask->setObjectName("2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_otp);
    buttons->addWidget(m_mask);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_info);
    layout->addLayout(buttons);
    connect(m_otp, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_mask, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

void CTestReportDlg::OnInitDialog()
{
    m_info->setText(UiTextWithPaths(m_infoText));
    m_otp->setEnabled((m_available & kTestFileOtp) != 0);
    m_mask->setEnabled((m_available & kTestFileMask) != 0);
}

std::string ToolQtFileFilter(const std::string& filter)
{
    // Pairs of description and patterns, separated by '|'; an empty description ends the list.
    std::string out;
    std::size_t p = 0;
    while (p < filter.size()) {
        // With bar equal to p the description is empty, which is the closing "||"; a rest without
        // any bar ends the loop too.
        const std::size_t bar = filter.find('|', p);
        if (bar == std::string::npos || bar == p)
            break;
        std::string description = filter.substr(p, bar - p);
        const std::size_t next = filter.find('|', bar + 1);
        // For "Text (*.a;*.b)|*.a;*.b||" bar is 14 and next is 22, so 7 characters are taken. The
        // pair becomes "Text (*.a *.b *.A *.B)", and p moves to 23, where the empty description
        // ends the loop.
        std::string patterns = filter.substr(bar + 1, (next == std::string::npos ? filter.size() : next) - bar - 1);
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        // File names on this system keep their case: the upper-case forms of the patterns are offered too.
        std::string upper = patterns;
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        // A pattern without lower-case letters, such as "*.*", is not offered twice.
        if (upper != patterns)
            patterns += " " + upper;
        // The description shows its patterns already; Qt takes the ones in the last parentheses.
        const std::size_t open = description.rfind('(');
        if (open != std::string::npos)
            description.resize(open);
        while (!description.empty() && description.back() == ' ')
            description.pop_back();
        if (!out.empty())
            out += ";;";
        out += description + " (" + patterns + ")";
        p = next == std::string::npos ? filter.size() : next + 1;
    }
    return out;
}
