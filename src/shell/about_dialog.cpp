/*
 * Shows the About box with the caption, the links and three fields for the connected emulator.
 * AppRunAboutBox builds the dialog with placeholder fields, lets IdentifyEmulator run a detection
 * and fill them, and only then shows it modally. The detection passes its request and results
 * through the global g_Ice, g_IceProbe and g_IceAdapter state, so the flags must be set before
 * each DbgResetTarget and the results read after it.
 */
#include "shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>

#include "debugger/target_session.h"
#include "ice/board/ice_board_probe.h"
#include "ice/connect/ice_connect.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "platform/message_box.h"
#include "platform/ui/hyperlink.h"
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

// The boards the emulator fields name, by the board word of the last detection. The first row's adapter in its
// 65-byte form is asked for its serial number by a second query.
struct KnownBoard {
    uint32_t word;
    const char* ice;
    const char* version;
};
constexpr KnownBoard kKnownBoards[] = {
    {0x04200800, "QL3ICE7K Plus II", "V4.1"}, {0x04082000, "QL3ICE7K Plus II", "V3.1"},
    {0x40102000, "ICE7K-FS-USB-V2", "V11"},   {0x40201000, "QL3ICE7K", "V10"},
    {0x20104000, "QL3ICE7K Plus", "V20"},
};

}  // namespace

void CAboutDlg::IdentifyEmulator()
{
    // The flags request a version query and mark it as not done before the reset.
    g_Ice.link.versionQuery = 1;
    g_Ice.link.versionQueryDone = 0;
    DbgResetTarget();
    // With neither flag set the fields keep their placeholders, as they do when no table row
    // matches the board word.
    if (!g_Ice.search.usbFound && !g_Ice.search.portChanged)
        return;
    for (const KnownBoard& board : kKnownBoards) {
        if (board.word != g_IceProbe.hwPattern)
            continue;
        // Compares addresses, not words, so this row must stay first in the table.
        if (&board == &kKnownBoards[0]) {
            if (!g_IceAdapter.quelt)
                continue;
            // The second query differs from the first in starting with versionQueryDone at 1 and
            // portChanged cleared.
            g_Ice.search.portChanged = 0;
            g_Ice.link.versionQuery = 1;
            g_Ice.link.versionQueryDone = 1;
            DbgResetTarget();
            char serial[16];
            // Only the low 16 bits are shown, in hex without leading zeros: 0x1002A gives "2a".
            // Four digits and the terminator fit easily in the buffer.
            std::snprintf(serial, sizeof serial, "%x", static_cast<unsigned>(g_IceAdapter.version & 0xFFFF));
            m_fields[2]->setText(serial);
        } else {
            g_IceAdapter.version = 0;
        }
        m_fields[0]->setText(board.ice);
        m_fields[1]->setText(board.version);
        return;
    }
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About");
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(UiText(g_MainCaption), this);
    // A QLabel otherwise guesses the format, and a caption that looks like markup would be shown
    // as rich text.
    m_caption->setTextFormat(Qt::PlainText);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);
    for (size_t i = 0; i < m_links.size(); ++i) {
        m_links[i] = new CHyperLink(this);
        // m_links must not have more entries than kLinkTargets, which is indexed alongside it.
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
    // Needs the constructed box, since it writes into the labels, and finishes before exec so that
    // the box opens with its final values.
    box.IdentifyEmulator();
    box.exec();
}
