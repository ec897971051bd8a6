/*
 * Runs a modal dialog that asks for two file paths. UiAskTwoPaths seeds the fields from the
 * caller's strings and copies them back only after OK; in between, each Browse button passes its
 * own field and filter to the shared Browse. Paths are converted by UiPathText on the way into a
 * field and by UiPathBytes on the way out.
 */
#include "shell/two_path_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/main_frame.h"
#include "shell/shared_dialogs.h"
#include "shell/studio_app.h"
#include "platform/ui/text_codec.h"

namespace {

}  // namespace

CTwoPathDlg::CTwoPathDlg(QWidget* parent, const std::string& caption, const std::string& label1,
                         const std::string& label2, const std::string& path1, const std::string& path2,
                         std::string filter1, std::string filter2)
    : QDialog(parent), m_filter1(std::move(filter1)), m_filter2(std::move(filter2))
{
    setWindowTitle(UiText(caption));
    auto* grid = new QGridLayout(this);
    m_edit1 = new QLineEdit(UiPathText(path1), this);
    m_edit2 = new QLineEdit(UiPathText(path2), this);
    m_browse1 = new QPushButton("Browse", this);
    m_browse2 = new QPushButton("Browse", this);
    grid->addWidget(new QLabel(UiText(label1), this), 0, 0);
    grid->addWidget(m_edit1, 1, 0);
    grid->addWidget(m_browse1, 1, 1);
    grid->addWidget(new QLabel(UiText(label2), this), 2, 0);
    grid->addWidget(m_edit2, 3, 0);
    grid->addWidget(m_browse2, 3, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 4, 0, 1, 2);
    // OK goes through this class's accept, which may keep the dialog open; Cancel goes straight to
    // QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &CTwoPathDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browse1, &QPushButton::clicked, this, [this] { Browse(m_edit1, m_filter1); });
    connect(m_browse2, &QPushButton::clicked, this, [this] { Browse(m_edit2, m_filter2); });
}

// Index 0 is the first path; any other value gives the second, as in Edit.
std::string CTwoPathDlg::Path(int index) const
{
    return UiPathBytes(Edit(index)->text());
}

// The field's current text goes into the file dialog as its starting path. Unless that dialog is
// accepted, the field keeps what it had.
void CTwoPathDlg::Browse(QLineEdit* edit, const std::string& filter)
{
    std::string path = UiPathBytes(edit->text());
    if (AppBrowseFile(nullptr, nullptr, nullptr, path, filter) == QDialog::Accepted)
        edit->setText(UiPathText(path));
}

// Tests for empty text only: a field holding just spaces passes, and whether the file exists is
// not checked.
void CTwoPathDlg::accept()
{
    // Both paths are needed: the dialog stays until they are there or it is cancelled.
    if (m_edit1->text().isEmpty() || m_edit2->text().isEmpty())
        return;
    QDialog::accept();
}

int UiAskTwoPaths(const std::string& caption, const std::string& label1, const std::string& label2, std::string& path1,
                  std::string& path2, const std::string& filter1, const std::string& filter2)
{
    CTwoPathDlg dialog(AppMainFrame(), caption, label1, label2, path1, path2, filter1, filter2);
    // Returning here leaves path1 and path2 as the caller passed them.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    path1 = dialog.Path(0);
    path2 = dialog.Path(1);
    return 1;
}
