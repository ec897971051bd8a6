// The Find and Replace dialogs of the editor (dialogs 230 and 231) and the history lists' combo and list boxes.
// The dialogs are modal over the view; each button press is handed to the view as a request (text, replacement,
// flags) and the answer says whether something was found or replaced.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "editor/find_requests.h"

class CHistoryList;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;

// How a history's strings show: as text (find and replace texts, file types) or as file names (folders).
enum class HistoryKind { kText, kPaths };

// FillComboBox: the strings in order, a non-empty initial text inserted first, position 0 selected.
void UiFillHistoryCombo(QComboBox* combo, const CHistoryList& list, const std::string* initial,
                        HistoryKind kind = HistoryKind::kText);
// An editable combo box of a history list: typed text is taken as typed (no completion, no insertion).
QComboBox* UiHistoryComboBox(QWidget* parent);
// FillListBox (the first item selected) and ReadListBox (the list box's first `maximum` items become the strings).
void UiFillHistoryListBox(QListWidget* listBox, const CHistoryList& list, HistoryKind kind = HistoryKind::kText);
void UiReadHistoryListBox(CHistoryList& list, const QListWidget* listBox, HistoryKind kind = HistoryKind::kText);


// One request of a dialog: the find text, the replacement and the flags; returns 1 when something was found or
// replaced.
using FindRequest = std::function<int(const std::string& findText, const std::string& replaceText, int flags)>;

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    // Opens with the shared options, EDIT_FIND and the initial text at the top.
    CFindDlg(QWidget* parent, const std::string& initialText, FindRequest request);

    // After exec: the text, and the result bits (0 after Cancel).
    std::string FindText() const;
    int Result() const { return m_result; }

    QComboBox* FindCombo() const { return m_find; }
    QCheckBox* WholeWordBox() const { return m_wholeWord; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QRadioButton* UpButton() const { return m_up; }
    QRadioButton* DownButton() const { return m_down; }
    QPushButton* FindNextButton() const { return m_findNext; }
    QPushButton* MarkAllButton() const { return m_markAll; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    void UpdateButtons();
    void OnFindNext();
    void OnMarkAll();

    FindRequest m_request;
    EditFindPresses m_presses;
    int m_result = 0;
    QComboBox* m_find = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_markAll = nullptr;
    QPushButton* m_cancel = nullptr;
};

class CReplaceDlg : public QDialog {
    Q_OBJECT
public:
    // Opens with the shared options, EDIT_FIND (initial text at the top), EDIT_REPLACE, and "Selection" checked
    // when `selection` says so, else "Whole file".
    CReplaceDlg(QWidget* parent, const std::string& initialText, bool selection, FindRequest request);

    QComboBox* FindCombo() const { return m_find; }
    QComboBox* ReplaceCombo() const { return m_replace; }
    QCheckBox* WholeWordBox() const { return m_wholeWord; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QRadioButton* SelectionButton() const { return m_selection; }
    QRadioButton* WholeFileButton() const { return m_wholeFile; }
    QPushButton* FindNextButton() const { return m_findNext; }
    QPushButton* ReplaceButton() const { return m_replaceOne; }
    QPushButton* ReplaceAllButton() const { return m_replaceAll; }
    QPushButton* CancelButton() const { return m_cancel; }

    void done(int r) override;  // the options are stored back however the dialog closes

private:
    void UpdateButtons();
    void Press(EditReplacePresses::Button button);

    FindRequest m_request;
    EditReplacePresses m_presses;
    QComboBox* m_find = nullptr;
    QComboBox* m_replace = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QRadioButton* m_selection = nullptr;
    QRadioButton* m_wholeFile = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_replaceOne = nullptr;
    QPushButton* m_replaceAll = nullptr;
    QPushButton* m_cancel = nullptr;
};
