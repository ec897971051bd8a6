/*
 * Builds the Find and Replace dialogs and the helpers that carry history strings between the
 * shared lists and Qt combo and list boxes. A press reads the controls, has the presses object
 * turn the options into flags, and hands text and flags to the request callback; the dialog stays
 * open and acts on the returned number. OnMarkAll makes no request: it leaves result bits for the
 * caller and closes. The option boxes start from the shared g_Find globals, which outlive the
 * dialogs.
 */
#include "editor/ui/find_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QVBoxLayout>

#include "editor/edit_find.h"
#include "editor/search_history.h"
#include "platform/ui/text_codec.h"

namespace {

// Paths and plain text use different conversions, so a list must be filled and read back with the
// same kind; Taken is the way back.
QString Shown(HistoryKind kind, const std::string& s)
{
    return kind == HistoryKind::kPaths ? UiPathText(s) : UiText(s);
}

std::string Taken(HistoryKind kind, const QString& s)
{
    return kind == HistoryKind::kPaths ? UiPathBytes(s) : UiBytes(s);
}

}  // namespace

// With history "mov", "call" and initial text "add" the box lists "add", "mov", "call" and shows
// "add". The history list itself is not changed.
void UiFillHistoryCombo(QComboBox* combo, const CHistoryList& list, const std::string* initial, HistoryKind kind)
{
    combo->clear();
    for (const std::string& s : list.Strings())
        combo->addItem(Shown(kind, s));
    if (initial && !initial->empty())
        combo->insertItem(0, Shown(kind, *initial));
    // Qt makes the first item added to an empty box current, and inserting the initial text above
    // it moves that index to 1, so position 0 is set explicitly; -1 means no entry.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void UiFillHistoryListBox(QListWidget* listBox, const CHistoryList& list, HistoryKind kind)
{
    listBox->clear();
    for (const std::string& s : list.Strings())
        listBox->addItem(Shown(kind, s));
    if (listBox->count() > 0)
        listBox->setCurrentRow(0);
}

// Row order becomes list order. The strings are gathered first, so the history is replaced in one
// step.
void UiReadHistoryListBox(CHistoryList& list, const QListWidget* listBox, HistoryKind kind)
{
    std::vector<std::string> items;
    for (int i = 0; i < listBox->count(); ++i)
        items.push_back(Taken(kind, listBox->item(i)->text()));
    list.Assign(items);
}

QComboBox* UiHistoryComboBox(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Enter must not add the typed text to the box; new strings reach a history only through the
    // dialogs' own Add calls.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // No completion: a text typed is searched as typed, not turned into a longer or differently cased entry of
    // the list.
    combo->setCompleter(nullptr);
    combo->setMinimumContentsLength(28);
    return combo;
}

namespace {

// A button's mnemonic (Alt and its letter) clicks it at once, as the mouse does, instead of after the short
// pressed look that widgets give it: a key typed right after it, Escape to close the dialog above all, then comes
// after the button's effect and does not throw it away.
class ClickMnemonicAtOnce : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // When several controls share a mnemonic, Qt marks the event ambiguous. It then goes on to
        // the button's own handling, which moves the focus without clicking.
        if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(event)->isAmbiguous())
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button)
            return false;
        if (button->isEnabled())
            button->click();
        // The event ends here even for a disabled button; passing it on after click() would start
        // the button's own delayed click as well.
        return true;
    }
};

// Call this after all buttons exist, since only those found now get the filter. The search goes
// through nested widgets, so radio buttons in group boxes are included. The dialog owns the filter
// and deletes it.
void ClickMnemonicsAtOnce(QDialog* dialog)
{
    auto* filter = new ClickMnemonicAtOnce(dialog);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
}

}  // namespace

// ---- Find ---------------------------------------------------------------------------------------------------------

CFindDlg::CFindDlg(QWidget* parent, const std::string& initialText, FindRequest request)
    : QDialog(parent), m_request(std::move(request))
{
    setWindowTitle("Find");
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel("Fi&nd what:", this);
    m_find = UiHistoryComboBox(this);
    label->setBuddy(m_find);
    UiFillHistoryCombo(m_find, g_FindHistory, &initialText);
    m_wholeWord = new QCheckBox("Match &whole word only", this);
    m_matchCase = new QCheckBox("Match &case", this);
    auto* direction = new QGroupBox("Direction", this);
    // Radio buttons with the same parent exclude each other, so the group box must be the parent
    // of both.
    m_up = new QRadioButton("&Up", direction);
    m_down = new QRadioButton("&Down", direction);
    auto* directionRow = new QHBoxLayout(direction);
    directionRow->addWidget(m_up);
    directionRow->addWidget(m_down);
    m_findNext = new QPushButton("&Find Next", this);
    m_markAll = new QPushButton("&MaskAll", this);
    m_cancel = new QPushButton("Cancel", this);
    m_findNext->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_markAll);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 2);
    grid->addWidget(m_wholeWord, 1, 0, 1, 2);
    grid->addWidget(m_matchCase, 2, 0, 1, 2);
    grid->addWidget(direction, 1, 2, 2, 1);
    grid->addLayout(buttons, 0, 3, 3, 1);

    m_wholeWord->setChecked(g_FindWholeWord != 0);
    m_matchCase->setChecked(g_FindMatchCase != 0);
    (g_FindDirectionDown ? m_down : m_up)->setChecked(true);

    // Connected after the box is filled, so filling it calls nothing; the direct UpdateButtons
    // call below therefore sets the first enabled state.
    connect(m_find, &QComboBox::editTextChanged, this, &CFindDlg::UpdateButtons);
    connect(m_findNext, &QPushButton::clicked, this, &CFindDlg::OnFindNext);
    connect(m_markAll, &QPushButton::clicked, this, &CFindDlg::OnMarkAll);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
    ClickMnemonicsAtOnce(this);
    m_find->setFocus();
}

std::string CFindDlg::FindText() const
{
    return UiBytes(m_find->currentText());
}

void CFindDlg::UpdateButtons()
{
    const bool any = !m_find->currentText().isEmpty();
    m_findNext->setEnabled(any);
    m_markAll->setEnabled(any);
}

// The text enters the history before the search, so a text that is not found is kept too. A
// missing callback counts as an answer of 0, and m_presses is told of the failure before the next
// press asks it for flags.
void CFindDlg::OnFindNext()
{
    const std::string text = FindText();
    if (text.empty())
        return;
    g_FindHistory.Add(text);
    const int flags = m_presses.FindNextFlags(m_wholeWord->isChecked(), m_matchCase->isChecked(), m_down->isChecked());
    if (!m_request || m_request(text, std::string(), flags) == 0)
        m_presses.NothingFound();
}

// Options and m_result must be set before accept(), which ends exec() and lets the caller read
// Result() and FindText(). After Cancel m_result keeps its initial 0.
void CFindDlg::OnMarkAll()
{
    if (FindText().empty())
        return;
    g_FindWholeWord = m_wholeWord->isChecked() ? 1 : 0;
    g_FindMatchCase = m_matchCase->isChecked() ? 1 : 0;
    g_FindDirectionDown = m_down->isChecked() ? 1 : 0;
    g_FindHistory.Add(FindText());
    m_result = EditFindDialogResultFlags(m_matchCase->isChecked(), m_wholeWord->isChecked(), m_down->isChecked());
    accept();
}

// ---- Replace ------------------------------------------------------------------------------------------------------

CReplaceDlg::CReplaceDlg(QWidget* parent, const std::string& initialText, bool selection, FindRequest request)
    : QDialog(parent), m_request(std::move(request))
{
    setWindowTitle("Replace");
    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel("Fi&nd what :", this);
    auto* replaceLabel = new QLabel("Re&place with :", this);
    m_find = UiHistoryComboBox(this);
    m_replace = UiHistoryComboBox(this);
    findLabel->setBuddy(m_find);
    replaceLabel->setBuddy(m_replace);
    UiFillHistoryCombo(m_find, g_FindHistory, &initialText);
    // No initial text here: the box shows the first history entry, or stays blank when there is
    // none.
    UiFillHistoryCombo(m_replace, g_ReplaceHistory, nullptr);
    m_wholeWord = new QCheckBox("Match &whole word only", this);
    m_matchCase = new QCheckBox("Match &case", this);
    auto* scope = new QGroupBox("Replace in", this);
    m_selection = new QRadioButton("S&election", scope);
    m_wholeFile = new QRadioButton("Wh&ole file", scope);
    auto* scopeColumn = new QVBoxLayout(scope);
    scopeColumn->addWidget(m_selection);
    scopeColumn->addWidget(m_wholeFile);
    m_findNext = new QPushButton("&Find Next", this);
    m_replaceOne = new QPushButton("&Replace", this);
    m_replaceAll = new QPushButton("Replace &All", this);
    m_cancel = new QPushButton("Cancel", this);
    m_findNext->setDefault(true);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_replaceOne);
    buttons->addWidget(m_replaceAll);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 2);
    grid->addWidget(replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1, 1, 2);
    grid->addWidget(m_wholeWord, 2, 0, 1, 2);
    grid->addWidget(m_matchCase, 3, 0, 1, 2);
    grid->addWidget(scope, 2, 2, 2, 1);
    grid->addLayout(buttons, 0, 3, 4, 1);

    m_wholeWord->setChecked(g_FindWholeWord != 0);
    m_matchCase->setChecked(g_FindMatchCase != 0);
    (selection ? m_selection : m_wholeFile)->setChecked(true);

    connect(m_find, &QComboBox::editTextChanged, this, &CReplaceDlg::UpdateButtons);
    connect(m_findNext, &QPushButton::clicked, this, [this] { Press(EditReplacePresses::FindNext); });
    connect(m_replaceOne, &QPushButton::clicked, this, [this] { Press(EditReplacePresses::Replace); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { Press(EditReplacePresses::ReplaceAll); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
    ClickMnemonicsAtOnce(this);
    m_find->setFocus();
}

// Only the find text counts; an empty replacement is allowed and is passed on as an empty string.
void CReplaceDlg::UpdateButtons()
{
    const bool any = !m_find->currentText().isEmpty();
    m_findNext->setEnabled(any);
    m_replaceOne->setEnabled(any);
    m_replaceAll->setEnabled(any);
}

// All three action buttons come through here and differ only in the flags m_presses makes of them.
// Unlike in Find, the texts enter the histories only when the request answers non-zero, and Cancel
// then reads "Close" though it still rejects.
void CReplaceDlg::Press(EditReplacePresses::Button button)
{
    const std::string text = UiBytes(m_find->currentText());
    if (text.empty())
        return;
    const std::string replacement = UiBytes(m_replace->currentText());
    const int flags = m_presses.Flags(button, m_wholeWord->isChecked(), m_matchCase->isChecked(),
                                      m_wholeFile->isChecked());
    if (m_request && m_request(text, replacement, flags) != 0) {
        m_cancel->setText("Close");
        g_FindHistory.Add(text);
        g_ReplaceHistory.Add(replacement);
    }
}

// Accept, reject and closing the window all pass through here, so Cancel stores these two options
// as well. The choice between selection and whole file is not stored.
void CReplaceDlg::done(int r)
{
    g_FindWholeWord = m_wholeWord->isChecked() ? 1 : 0;
    g_FindMatchCase = m_matchCase->isChecked() ? 1 : 0;
    QDialog::done(r);
}
