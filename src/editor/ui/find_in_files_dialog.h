// The dialog "Find in Files": the text, the file types, the main folder, the options and the list of additional
// folders of a search; what it returns starts the search (EditStartFindInFiles).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;

// The folder a search starts from when nothing else is chosen: the target's folder, else the active document's,
// else the program's (the text before the last '/'; "" when there is none).
std::string EditDefaultFindFolder(const std::string& targetPath, const std::string& documentPath,
                                  const std::string& programPath);

// Browses for a folder starting at g_BrowseFolder; "" when cancelled. Tests put their own in its place.
extern std::function<std::string(QWidget* parent)> g_BrowseForFolder;
// The folder last chosen in a folder browser.
extern std::string g_BrowseFolder;

class CFindInFilesDlg : public QDialog {
    Q_OBJECT
public:
    // documentPath: the active document's path ("" when none); targetPath: the build's target ("" when none).
    CFindInFilesDlg(QWidget* parent, const std::string& initialText, const std::string& documentPath,
                    const std::string& targetPath);

    // After exec: the flags (0 when cancelled or when the text or the types are empty) and the text. The
    // histories and the options are stored back.
    int Result() const { return m_result; }
    std::string FindText() const { return m_text; }

    QComboBox* FindCombo() const { return m_find; }
    QComboBox* TypeCombo() const { return m_types; }
    QComboBox* FolderCombo() const { return m_folder; }
    QPushButton* BrowseButton() const { return m_browse; }
    QCheckBox* WholeWordBox() const { return m_wholeWord; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QCheckBox* SubfoldersBox() const { return m_subfolders; }
    QCheckBox* Pane2Box() const { return m_pane2; }
    QListWidget* FolderList() const { return m_list; }
    QToolButton* NewButton() const { return m_new; }
    QToolButton* DeleteButton() const { return m_delete; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    QPushButton* FindButton() const { return m_findButton; }

    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateFindButton();
    // Browses until a folder not yet in the list is chosen (or the browser is cancelled); "" when cancelled.
    std::string BrowseNewFolder();
    void OnNew();
    void OnReplace(int row);
    void OnDelete();
    void OnMove(int step);

    int m_result = 0;
    std::string m_text;
    QComboBox* m_find = nullptr;
    QComboBox* m_types = nullptr;
    QComboBox* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QCheckBox* m_pane2 = nullptr;
    QListWidget* m_list = nullptr;
    QToolButton* m_new = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QPushButton* m_findButton = nullptr;
};
