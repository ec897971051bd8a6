/*
 * Runs the modal prompts that commands share: a text prompt, a file browser and a template's file
 * prompt. UiAskString hands AppAskStringLoop a callback that builds a new CStringInputDlg for each
 * try, which keeps the retry rule apart from the widgets. AppBrowseFile goes through CFileDlg,
 * while AppPromptFileName goes through the application object. The caller's string is written only
 * after a choice is made, so a cancel leaves it as it was.
 */
#include "shell/shared_dialogs.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "platform/ui/text_metrics.h"
#include "shell/studio_app.h"
#include "platform/ui/file_dialog_names.h"
#include "platform/ui/text_codec.h"

namespace {

CStringInputDlg* g_activeStringDialog = nullptr;

// The dialog's size and places before it grows (pixels).
constexpr int kDialogWidth = 320;
constexpr int kDialogHeight = 92;
constexpr int kMargin = 10;
constexpr int kEditHeight = 24;
constexpr int kMultiHeight = 120;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;

}  // namespace

StringInputLayout AppStringInputLayout(int lines, int lineHeight)
{
    StringInputLayout layout;
    layout.multiLine = lines == 0;
    if (lines > 1)
        layout.grow = (lines - 1) * lineHeight;
    return layout;
}

int AppAskStringLoop(std::string& text, bool requireText, const std::function<bool(std::string&)>& runDialog)
{
    for (;;) {
        // Each try starts from a fresh copy, so neither a rejected empty answer nor a cancelled
        // one reaches the caller's text.
        std::string answer = text;
        if (!runDialog(answer))
            return 0;
        if (requireText && answer.empty())
            continue;
        text = answer;
        return 1;
    }
}

CStringInputDlg::CStringInputDlg(const std::string& caption, int lines, QWidget* parent)
    : QDialog(parent), m_lines(lines)
{
    setWindowTitle(UiText(caption));
    const StringInputLayout layout = AppStringInputLayout(lines, g_EditLineHeight);
    // The taller edit adds 120 - 24 = 96, so the dialog is 188 high and the buttons start at 188 -
    // 10 - 26 = 152, below the edit's end at 130.
    const int multiExtra = layout.multiLine ? kMultiHeight - kEditHeight : 0;
    setFixedSize(kDialogWidth, kDialogHeight + layout.grow + multiExtra);

    m_single = new QLineEdit(this);
    m_single->setObjectName("1004");
    m_single->setGeometry(kMargin, kMargin, kDialogWidth - 2 * kMargin, kEditHeight + layout.grow);
    m_multi = new QPlainTextEdit(this);
    m_multi->setObjectName("1005");
    m_multi->setGeometry(kMargin, kMargin, kDialogWidth - 2 * kMargin, kMultiHeight);
    // The edit not in use is disabled and hidden.
    QWidget* unused = layout.multiLine ? static_cast<QWidget*>(m_single) : static_cast<QWidget*>(m_multi);
    unused->setEnabled(false);
    unused->hide();

    const int buttonsY = height() - kMargin - kButtonHeight;
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("1400");
    m_ok->setDefault(true);
    m_ok->setGeometry(kDialogWidth - 2 * (kButtonWidth + kMargin), buttonsY, kButtonWidth, kButtonHeight);
    m_cancel = new QPushButton("Cancel", this);
    m_cancel->setObjectName("2");
    m_cancel->setGeometry(kDialogWidth - kButtonWidth - kMargin, buttonsY, kButtonWidth, kButtonHeight);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CStringInputDlg::SetText(const std::string& text)
{
    if (m_lines == 0)
        m_multi->setPlainText(UiText(text));
    else
        m_single->setText(UiText(text));
}

std::string CStringInputDlg::Text() const
{
    // The choice must match the one in SetText and the constructor, or the text would come from
    // the hidden edit.
    return UiBytes(m_lines == 0 ? m_multi->toPlainText() : m_single->text());
}

int UiAskString(const std::string& caption, std::string& text, int requireText, int lines)
{
    return AppAskStringLoop(text, requireText != 0, [&](std::string& answer) {
        CStringInputDlg dialog(caption, lines, AppMainFrame());
        dialog.SetText(answer);
        // The pointer names a dialog on this stack frame, so it is put back before the lambda
        // returns. Restoring the earlier value instead of nullptr keeps an outer prompt active
        // when prompts nest.
        CStringInputDlg* before = g_activeStringDialog;
        g_activeStringDialog = &dialog;
        const int result = dialog.exec();
        g_activeStringDialog = before;
        if (result != QDialog::Accepted)
            return false;
        answer = dialog.Text();
        return true;
    });
}

CStringInputDlg* UiActiveStringDialog()
{
    return g_activeStringDialog;
}

CFileDlg::CFileDlg(QWidget* parent, const std::string& title, const std::string& initialPath,
                   const std::string& filter, const char* okText, const char* cancelText, const char* otherText)
    : QFileDialog(parent, UiText(title), UiPathText(initialPath), UiText(filter))
{
    // The button box search in showEvent needs Qt's own widgets, which a native dialog would not
    // have.
    setOption(QFileDialog::DontUseNativeDialog, true);
    UiNoteUnlistableNames(this);
    // A null argument leaves its QString null, which showEvent takes as "keep the label" or, for
    // the third text, "add no button".
    if (okText)
        m_okText = UiText(okText);
    if (cancelText)
        m_cancelText = UiText(cancelText);
    if (otherText)
        m_otherText = UiText(otherText);
}

void CFileDlg::showEvent(QShowEvent* event)
{
    if (!m_okText.isNull())
        setLabelText(QFileDialog::Accept, m_okText);
    if (!m_cancelText.isNull())
        setLabelText(QFileDialog::Reject, m_cancelText);
    // The third button sits in the dialog's own button box, beside Open and Cancel.
    if (!m_otherText.isNull() && !m_otherAdded)
        if (auto* box = findChild<QDialogButtonBox*>()) {
            // ActionRole neither accepts nor rejects, so the click handler ends the dialog itself
            // and exec() returns kBrowseOtherButton.
            QPushButton* other = box->addButton(m_otherText, QDialogButtonBox::ActionRole);
            connect(other, &QPushButton::clicked, this, [this] { done(kBrowseOtherButton); });
            m_otherAdded = true;
        }
    QFileDialog::showEvent(event);
}

int AppBrowseFile(const char* title, const char* okText, const char* cancelText, std::string& path,
                  const std::string& filter, const char* otherText)
{
    CFileDlg dialog(nullptr, title ? title : "", path, filter, okText, cancelText, otherText);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const std::string name = AppPathFileName(path);
    if (!name.empty())
        dialog.selectFile(UiPathText(name));
    const int result = dialog.exec();
    // The third button and a cancel both leave path alone.
    if (result == QDialog::Accepted && !UiDialogPath(dialog).empty())
        path = UiDialogPath(dialog);
    return result;
}

int AppPromptFileName(int stringId, std::string& path, int mustExist)
{
    CStudioApp* app = AppTheApp();
    if (!app)
        return 0;
    std::string chosen = path;
    if (!app->DoPromptFileName(chosen, stringId, mustExist != 0, mustExist != 0))
        return 0;
    path = chosen;
    // By now path holds the new choice, so a missing file returns 0 with path changed, unlike a
    // cancel.
    if (mustExist && !AppFileExists(path)) {
        AppMessageBox("The file not exist !!!", kMbOk | kMbIconQuestion);
        return 0;
    }
    return 1;
}
