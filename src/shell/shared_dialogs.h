// The small dialogs that many commands share: the text prompt CStringInputDlg behind UiAskString, the open-file
// dialog CFileDlg with relabelled buttons behind AppBrowseFile, and the file prompt of a document template,
// AppPromptFileName. The file dialogs are Qt's own (not the desktop's), so that tests can drive them.
#pragma once

#include <QDialog>
#include <QFileDialog>

#include <functional>
#include <string>

#include "platform/ui/bar_host.h"  // kBrowseOtherButton

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The geometry rule of the text prompt: which edit is in use and how much the dialog grows for `lines` lines.
struct StringInputLayout {
    bool multiLine = false;  // lines 0: the multi-line edit (1005) is in use, the single-line one (1004) hidden
    int grow = 0;            // lines n above 1: the dialog, edit 1004 and the buttons' position grow by this
};
StringInputLayout AppStringInputLayout(int lines, int lineHeight);

// The loop of UiAskString around one run of the dialog: runDialog gets the text to show and leaves the text
// entered in it; false is Cancel. With requireText an empty answer runs the dialog again from the original
// text. 1 with the answer in text, 0 when cancelled (text unchanged).
int AppAskStringLoop(std::string& text, bool requireText, const std::function<bool(std::string&)>& runDialog);

// Dialog 262 "Edit": a single-line text (edit 1004) or a multi-line text (edit 1005), OK (1400) and Cancel (2).
class CStringInputDlg : public QDialog {
public:
    CStringInputDlg(const std::string& caption, int lines, QWidget* parent = nullptr);

    void SetText(const std::string& text);
    std::string Text() const;

    QLineEdit* SingleLineEdit() const { return m_single; }
    QPlainTextEdit* MultiLineEdit() const { return m_multi; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    int m_lines;
    QLineEdit* m_single;
    QPlainTextEdit* m_multi;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Asks for a text: caption as the title, the text shown and returned in `text`. requireText: an empty answer asks
// again. lines: 0 a multi-line text, 1 one line, n a single-line edit n lines high. 1 on OK, 0 on Cancel.
int UiAskString(const std::string& caption, std::string& text, int requireText, int lines);
// The dialog UiAskString is showing (nullptr when none), so that tests can answer it.
CStringInputDlg* UiActiveStringDialog();

// An open-file dialog whose OK and Cancel buttons can carry other texts, with an optional third button that ends
// the dialog with kBrowseOtherButton.
class CFileDlg : public QFileDialog {
public:
    CFileDlg(QWidget* parent, const std::string& title, const std::string& initialPath, const std::string& filter,
             const char* okText, const char* cancelText, const char* otherText = nullptr);

protected:
    // The buttons take their texts as the dialog opens, once its widgets exist.
    void showEvent(QShowEvent* event) override;

private:
    QString m_okText, m_cancelText, m_otherText;
    bool m_otherAdded = false;
};

// Browses for a file: title, OK and Cancel texts (each optional), the path shown first and returned, the filter
// ("Text (*.txt);;All (*)"). QDialog::Accepted with the chosen full path in `path`, kBrowseOtherButton when the
// third button (shown when `otherText` is given) ended it, else QDialog::Rejected.
int AppBrowseFile(const char* title, const char* okText, const char* cancelText, std::string& path,
                  const std::string& filter, const char* otherText = nullptr);

// The file prompt of document template `stringId` (162 sources, 202 and 359 projects): an open dialog titled
// "Open" when mustExist is set, a save dialog otherwise. 1 with the file in `path`; a file that must exist and
// does not gives "The file not exist !!!" and 0; Cancel gives 0.
int AppPromptFileName(int stringId, std::string& path, int mustExist);
