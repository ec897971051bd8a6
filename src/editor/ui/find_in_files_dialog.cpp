/*
 * Asks what to search for, in which file types and in which folders, and turns the answer into
 * flags for a search in files. The constructor first tidies the shared histories, then fills the
 * controls from them. While the dialog is open, the list of additional folders is edited only in
 * its list box, by tool buttons, keys or a double click. Both ways of closing go through done,
 * which writes the controls back to the shared state and sets the result. All folder choices share
 * one browse function and one remembered starting folder.
 */
#include "editor/ui/find_in_files_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "editor/edit_find.h"
#include "editor/find_in_files.h"
#include "editor/search_history.h"
#include "editor/ui/find_dialogs.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/ui/file_dialog_names.h"
#include "platform/ui/text_codec.h"

// Starting folder of the next browse, updated after each choice and shared by the folder field and
// the additional folders. The first dialog opened sets it if it is still empty.
std::string g_BrowseFolder;

// Held in a variable, so another chooser can be put in its place. An empty return means cancelled,
// and callers then change nothing.
std::function<std::string(QWidget* parent)> g_BrowseForFolder = [](QWidget* parent) {
    QFileDialog dialog(parent, "Directory name:", UiPathText(g_BrowseFolder));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setFileMode(QFileDialog::Directory);
    UiNoteUnlistableNames(&dialog);
    return dialog.exec() == QDialog::Accepted ? UiDialogPath(dialog) : std::string();
};

namespace {

// Accepts any kind of entry, not just folders; an empty path counts as absent.
bool Exists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}


}  // namespace

// The first non-empty path decides, target before document, and the program's folder is the last
// resort. With no target and the document "/work/a.asm" the result is "/work".
std::string EditDefaultFindFolder(const std::string& targetPath, const std::string& documentPath,
                                  const std::string& programPath)
{
    for (const std::string* path : {&targetPath, &documentPath})
        if (!path->empty())
            return FolderOf(*path);
    return FolderOf(programPath);
}

CFindInFilesDlg::CFindInFilesDlg(QWidget* parent, const std::string& initialText, const std::string& documentPath,
                                 const std::string& targetPath)
    : QDialog(parent)
{
    setWindowTitle("Find in Files");

    // The folder to start from goes first; folders that are gone, and the same folder written otherwise, leave.
    const std::string current = EditDefaultFindFolder(targetPath, documentPath, g_ProgramFolder + "/k7asm");
    // With current "/src" and a history of "/SRC", "/gone" (deleted) and "/inc", the list becomes
    // "/src", "/inc". It is assigned at once, so this tidying stays even if the dialog is
    // cancelled.
    std::vector<std::string> folders{current};
    for (const std::string& f : g_FolderHistory.Strings())
        if (IsFolder(f) && !AsciiEqualNoCase(f, current))
            folders.push_back(f);
    g_FolderHistory.Assign(folders);
    if (g_BrowseFolder.empty())
        g_BrowseFolder = g_FolderHistory.Strings().empty() ? std::string() : g_FolderHistory.Strings().front();
    std::vector<std::string> added;
    for (const std::string& f : g_AddFolderHistory.Strings())
        if (IsFolder(f))
            added.push_back(f);
    g_AddFolderHistory.Assign(added);
    // The Find button is disabled while the type field is empty, so an empty history is given
    // patterns to start with.
    if (g_TypeHistory.Strings().empty()) {
        g_TypeHistory.Add("*.*");
        g_TypeHistory.Add("*.asm;*.inc;*.h");
    }

    auto* grid = new QGridLayout(this);
    auto* findLabel = new QLabel("Fi&nd what:", this);
    m_find = UiHistoryComboBox(this);
    findLabel->setBuddy(m_find);
    UiFillHistoryCombo(m_find, g_FindHistory, &initialText);
    auto* typeLabel = new QLabel("In files/file &types :", this);
    m_types = UiHistoryComboBox(this);
    typeLabel->setBuddy(m_types);
    UiFillHistoryCombo(m_types, g_TypeHistory, nullptr);
    auto* folderLabel = new QLabel("In f&older :", this);
    m_folder = UiHistoryComboBox(this);
    folderLabel->setBuddy(m_folder);
    UiFillHistoryCombo(m_folder, g_FolderHistory, nullptr, HistoryKind::kPaths);
    m_browse = new QPushButton("&...", this);
    // A focused auto-default button would take Enter for itself; without that, Enter still presses
    // Find.
    m_browse->setAutoDefault(false);
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance("...") + 24);
    m_wholeWord = new QCheckBox("Match &whole word only", this);
    m_matchCase = new QCheckBox("Match &case", this);
    m_subfolders = new QCheckBox("Look in &subfolders", this);
    m_pane2 = new QCheckBox("Output to pane 2", this);
    m_wholeWord->setChecked(g_FindWholeWord != 0);
    m_matchCase->setChecked(g_FindMatchCase != 0);
    m_subfolders->setChecked(g_FindSubfolders != 0);
    m_pane2->setChecked(g_FindOutputPane2 != 0);

    auto* group = new QGroupBox("Look in additional folders:", this);
    m_list = new QListWidget(group);
    UiFillHistoryListBox(m_list, g_AddFolderHistory, HistoryKind::kPaths);
    // The filter handles Delete and Alt with the arrow keys only while the list has the focus.
    m_list->installEventFilter(this);
    auto tool = [&](const char* tip, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(group);
        b->setToolTip(tip);
        b->setIcon(style()->standardIcon(icon));
        b->setAutoRaise(true);
        // The button takes the focus as the mouse moves over it.
        b->setAttribute(Qt::WA_Hover);
        b->installEventFilter(this);
        return b;
    };
    m_new = tool("New", QStyle::SP_FileDialogNewFolder);
    m_delete = tool("Delete (Delete)", QStyle::SP_DialogDiscardButton);
    m_up = tool("Move Item Up (Alt+Up Arrow)", QStyle::SP_ArrowUp);
    m_down = tool("Move Item Down (Alt+Down Arrow)", QStyle::SP_ArrowDown);
    auto* tools = new QHBoxLayout;
    tools->addStretch();
    for (QToolButton* b : {m_new, m_delete, m_up, m_down})
        tools->addWidget(b);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(tools);
    groupLayout->addWidget(m_list);

    m_findButton = new QPushButton("&Find", this);
    m_findButton->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findButton);
    buttons->addWidget(cancel);
    buttons->addStretch();

    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_find, 0, 1, 1, 2);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(m_types, 1, 1, 1, 2);
    grid->addWidget(folderLabel, 2, 0);
    grid->addWidget(m_folder, 2, 1);
    grid->addWidget(m_browse, 2, 2);
    grid->addWidget(m_wholeWord, 3, 0, 1, 2);
    grid->addWidget(m_subfolders, 3, 2);
    grid->addWidget(m_matchCase, 4, 0, 1, 2);
    grid->addWidget(m_pane2, 4, 2);
    grid->addWidget(group, 5, 0, 1, 3);
    grid->addLayout(buttons, 0, 3, 6, 1);

    for (QComboBox* combo : {m_find, m_types, m_folder}) {
        connect(combo, &QComboBox::editTextChanged, this, [this] { UpdateFindButton(); });
        // Searching and checking read the edit field, not the selected index, so a picked entry is
        // written into the field.
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            combo->setEditText(combo->itemText(index));
            UpdateFindButton();
        });
    }
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const std::string folder = g_BrowseForFolder(this);
        if (folder.empty())
            return;
        g_BrowseFolder = folder;
        // Changing the text fires editTextChanged, which checks the Find button again.
        m_folder->setEditText(UiPathText(folder));
    });
    connect(m_new, &QToolButton::clicked, this, [this] { OnNew(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { OnDelete(); });
    connect(m_up, &QToolButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { OnMove(1); });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { OnReplace(m_list->row(item)); });
    connect(m_findButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateFindButton();
}

// Runs at each change of the three fields and asks the file system about the folder. While "/src"
// is being typed, "/sr" disables Find unless it exists. An empty folder field is allowed.
void CFindInFilesDlg::UpdateFindButton()
{
    const std::string folder = UiPathBytes(m_folder->currentText());
    m_findButton->setEnabled(!m_find->currentText().isEmpty() && !m_types->currentText().isEmpty() &&
                             (folder.empty() || Exists(folder)));
}

bool CFindInFilesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::HoverEnter)
        if (auto* b = qobject_cast<QToolButton*>(watched))
            b->setFocus(Qt::MouseFocusReason);
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad modifier, on macOS for instance; left in, it would make
        // the exact comparisons below fail.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
            OnDelete();
            return true;
        }
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && mods == Qt::AltModifier) {
            OnMove(key->key() == Qt::Key_Up ? -1 : 1);
            // Returning true keeps the key from the list, which would otherwise handle the arrow
            // itself after the item has moved.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Repeats until the user cancels or picks a folder not yet in the list; the comparison is exact,
// including case. The starting folder is updated before that check, so after a duplicate the
// browse opens where the user last was.
std::string CFindInFilesDlg::BrowseNewFolder()
{
    for (;;) {
        const std::string folder = g_BrowseForFolder(this);
        if (folder.empty())
            return folder;
        g_BrowseFolder = folder;
        if (m_list->findItems(UiPathText(folder), Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
            return folder;
        AppMessageBox("Duplicate directory specification.", kMbOk | kMbIconWarning);
    }
}

void CFindInFilesDlg::OnNew()
{
    const std::string folder = BrowseNewFolder();
    if (folder.empty())
        return;
    // The new folder takes the current row and pushes that item down: with row 2 current, it
    // becomes row 2 and the old item row 3. With no current row it goes to the end.
    const int row = m_list->currentRow() >= 0 ? m_list->currentRow() : m_list->count();
    m_list->insertItem(row, UiPathText(folder));
    m_list->setCurrentRow(row);
}

void CFindInFilesDlg::OnReplace(int row)
{
    // The row is found before browsing and stays valid, as the browse dialog is modal and the list
    // is not edited meanwhile.
    const std::string folder = BrowseNewFolder();
    if (folder.empty() || row < 0)
        return;
    m_list->item(row)->setText(UiPathText(folder));
    m_list->setCurrentRow(row);
}

void CFindInFilesDlg::OnDelete()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    // takeItem hands ownership to the caller, so the item must be deleted here. The selection then
    // goes to the row above: deleting row 3 selects row 2, and deleting row 0 selects the new row
    // 0.
    delete m_list->takeItem(row);
    if (m_list->count() > 0)
        m_list->setCurrentRow(row > 0 ? row - 1 : 0);
}

void CFindInFilesDlg::OnMove(int step)
{
    const int row = m_list->currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= m_list->count())
        return;
    QListWidgetItem* item = m_list->takeItem(row);
    // The index fits the list after removal in both directions. Moving row 1 down in A, B, C
    // leaves A, C; inserting B at 2 gives A, C, B.
    m_list->insertItem(other, item);
    m_list->setCurrentRow(other);
}

void CFindInFilesDlg::done(int r)
{
    // Edits to the additional folders are dropped on Cancel, unlike the fields below, which are
    // remembered either way if text and types are filled in.
    if (r == QDialog::Accepted)
        UiReadHistoryListBox(g_AddFolderHistory, m_list, HistoryKind::kPaths);
    m_text = UiBytes(m_find->currentText());
    const std::string types = UiBytes(m_types->currentText());
    const std::string folder = UiPathBytes(m_folder->currentText());
    // The result stays 0 after Cancel or when text or types are empty, so non-zero means a search
    // was asked for.
    m_result = 0;
    if (!m_text.empty() && !types.empty()) {
        g_FindHistory.Add(m_text);
        g_TypeHistory.Add(types);
        g_FolderHistory.Add(folder);
        g_FindWholeWord = m_wholeWord->isChecked() ? 1 : 0;
        g_FindMatchCase = m_matchCase->isChecked() ? 1 : 0;
        g_FindSubfolders = m_subfolders->isChecked() ? 1 : 0;
        g_FindOutputPane2 = m_pane2->isChecked() ? 1 : 0;
        // The flags are built from the globals, so these must be stored first.
        if (r == QDialog::Accepted)
            m_result = kFindFlagStart | (g_FindMatchCase ? kFindFlagMatchCase : 0) |
                       (g_FindWholeWord ? kFindFlagWholeWord : 0) | (g_FindSubfolders ? kFindFlagSubfolders : 0) |
                       (g_FindOutputPane2 ? kFindFlagPane2 : 0);
    }
    // The base call comes last because it ends exec() and emits the closing signals; the text and
    // result must be ready by then.
    QDialog::done(r);
}
