#include "shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/message_box.h"
#include "shell/hyperlink.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"
#include "platform/ui/text_codec.h"

namespace {

// The maker's links: the web site, the support mail and the download area.
constexpr const char* kLinkTargets[3] = {
    "http://www.quelt.example/",
    "mailto:support@quelt.example",
    "http://download.quelt.example/studio/",
};
constexpr const char* kNoEmulator = "- - - - -";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About");
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(UiText(g_MainCaption), this);
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);
    for (size_t i = 0; i < m_links.size(); ++i) {
        m_links[i] = new CHyperLink(this);
        m_links[i]->SetLink(kLinkTargets[i]);
        layout->addWidget(m_links[i]);
    }
    auto* fields = new QGridLayout;
    const char* names[3] = {"ICE:", "VER:", "S/N:"};
    for (int i = 0; i < 3; ++i) {
        fields->addWidget(new QLabel(names[i], this), i, 0);
        m_fields[static_cast<size_t>(i)] = new QLabel(kNoEmulator, this);
        fields->addWidget(m_fields[static_cast<size_t>(i)], i, 1);
    }
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void AppRunAboutBox()
{
    CAboutDlg box(AppMainFrame());
    box.exec();
}
