// The dialog "Find in Files" offscreen: its texts, seeds and tooltips, the rule of "&Find", the list of additional
// folders with its buttons and keys, and what it returns; then command 314 from the Standard toolbar, searching a
// folder into the Find in Files 1 pane.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "editor/edit_find.h"
#include "editor/find_in_files.h"
#include "editor/location_lists.h"
#include "editor/search_history.h"
#include "editor/ui/output_pane.h"
#include "platform/command_ids.h"
#include "platform/editor_services.h"
#include "editor/ui/edit_view.h"
#include "editor/ui/find_in_files_dialog.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

// Exercises CFindInFilesDlg first alone, through its accessors, and then from the toolbar action
// of a running CStudioApp. The histories, option flags, target path and folder browser are
// globals, so FindInFilesScope gives each fixture test empty ones and feeds folder picks from a
// queue. In the command tests a DialogAnswerer must exist before the action is triggered, because
// the dialog is answered inside that call. The search outlives the call: a test polls the pane's
// lines, waits for the search to end and processes events before it reads the locations.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// QPixmap::save takes the image format from the suffix of name. A failed save is recorded without
// ending the calling test.
void SavePicture(QWidget* w, const char* name)
{
    EXPECT_TRUE(w->grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/" + name)));
}

// The histories, the options and the browser as they were, back after each test; the test's own browser answers
// from a queue ("" = cancelled).
class FindInFilesScope {
public:
    // The copies are taken in the initializer list, so they are complete before the body clears
    // the globals.
    FindInFilesScope()
        : m_lists{g_FindHistory.Strings(), g_FolderHistory.Strings(), g_TypeHistory.Strings(),
                  g_AddFolderHistory.Strings()},
          m_browse(g_BrowseForFolder), m_target(g_TargetPath)
    {
        // Leftover entries would show up in the combo boxes, whose whole contents the tests
        // compare.
        for (CHistoryList* l : {&g_FindHistory, &g_FolderHistory, &g_TypeHistory, &g_AddFolderHistory})
            l->Clear();
        g_FindMatchCase = g_FindWholeWord = g_FindSubfolders = g_FindOutputPane2 = 0;
        g_TargetPath.clear();
        // The hook captures this, so it is valid only while the scope lives; the destructor puts
        // the former browser back. Moving or copying a scope would leave the hook pointing at the
        // old object.
        g_BrowseForFolder = [this](QWidget*) {
            ++browsed;
            // front() on an empty deque is undefined, so a request beyond the queued answers
            // counts as a cancelled one. It still raises browsed.
            if (answers.empty())
                return std::string();
            // Copied before pop_front destroys the element.
            std::string a = answers.front();
            answers.pop_front();
            return a;
        };
    }
    ~FindInFilesScope()
    {
        // A search may still be running when a test ends, so it is waited for before the globals
        // change.
        EditFindInFilesWait();
        // Same order as the initializer of m_lists; the index is all that ties a saved list to its
        // history.
        CHistoryList* lists[] = {&g_FindHistory, &g_FolderHistory, &g_TypeHistory, &g_AddFolderHistory};
        for (int i = 0; i < 4; ++i)
            lists[i]->Assign(m_lists[i]);
        g_FindMatchCase = g_FindWholeWord = g_FindSubfolders = g_FindOutputPane2 = 0;
        g_BrowseForFolder = m_browse;
        g_TargetPath = m_target;
    }
    std::deque<std::string> answers;
    int browsed = 0;

private:
    std::vector<std::string> m_lists[4];
    std::function<std::string(QWidget*)> m_browse;
    std::string m_target;
};

// A fresh temporary folder, removed with its contents afterwards.
struct TempFolder {
    std::string root = MakeTempDir();
    ~TempFolder() { std::filesystem::remove_all(root); }
    const std::string& path() const { return root; }
    // Only builds the path. Nothing is created, so a test can also use it to name something that
    // does not exist.
    std::string File(const std::string& name) const { return root + "/" + name; }
};

// The members are constructed before SetUp runs, so they must not need the QApplication that QtApp
// provides. Widgets may be created only from the test body on.
class FindInFilesDialog : public ::testing::Test {
protected:
    void SetUp() override { k7test::QtApp(); }
    FindInFilesScope scope;
    TempFolder tmp;
};

TEST(FindInFilesDefaultFolder, TargetThenDocumentThenProgram)
{
    // The first path that is not empty wins and loses its last component: "/p/proj.prj" gives
    // "/p", although a document is named too.
    EXPECT_EQ(EditDefaultFindFolder("/p/proj.prj", "/d/a.asm", "/bin/k7asm"), "/p");
    EXPECT_EQ(EditDefaultFindFolder("", "/d/a.asm", "/bin/k7asm"), "/d");
    EXPECT_EQ(EditDefaultFindFolder("", "", "/bin/k7asm"), "/bin");
    // A bare program name has no slash, hence no folder to offer.
    EXPECT_EQ(EditDefaultFindFolder("", "", "k7asm"), "");
}

TEST_F(FindInFilesDialog, TextsSeedsTooltipsAndTheFindRule)
{
    // The folder "gone" is never created; it stands for a history entry whose folder has since
    // disappeared.
    const std::string a = tmp.File("a"), gone = tmp.File("gone");
    ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
    // The missing folder is last in this list and first in the next, so dropping it is checked at
    // both positions.
    g_AddFolderHistory.Assign({a, gone});
    g_FolderHistory.Assign({gone, a});
    g_FindHistory.Add("old");
    // doc.asm is not on disk either; its folder is still offered, as the folder combo shows below.
    // "init" is expected ahead of the older "old".
    CFindInFilesDlg dialog(nullptr, "init", tmp.File("doc.asm"), std::string());
    dialog.show();

    EXPECT_EQ(dialog.windowTitle(), "Find in Files");
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    // findChildren follows the order of the child list, so this fixes the order of the labels as
    // well as their texts, and one more QLabel would fail it.
    EXPECT_EQ(labels, (QStringList{"Fi&nd what:", "In files/file &types :", "In f&older :"}));
    EXPECT_EQ(dialog.BrowseButton()->text(), "&...");
    EXPECT_EQ(dialog.WholeWordBox()->text(), "Match &whole word only");
    EXPECT_EQ(dialog.MatchCaseBox()->text(), "Match &case");
    EXPECT_EQ(dialog.SubfoldersBox()->text(), "Look in &subfolders");
    EXPECT_EQ(dialog.Pane2Box()->text(), "Output to pane 2");
    EXPECT_EQ(dialog.FindButton()->text(), "&Find");
    EXPECT_EQ(dialog.NewButton()->toolTip(), "New");
    EXPECT_EQ(dialog.DeleteButton()->toolTip(), "Delete (Delete)");
    EXPECT_EQ(dialog.UpButton()->toolTip(), "Move Item Up (Alt+Up Arrow)");
    EXPECT_EQ(dialog.DownButton()->toolTip(), "Move Item Down (Alt+Down Arrow)");

    EXPECT_EQ(Items(dialog.FindCombo()), (QStringList{"init", "old"}));
    // The type history was cleared by the scope, so these two entries are the dialog's own
    // defaults.
    EXPECT_EQ(Items(dialog.TypeCombo()), (QStringList{"*.asm;*.inc;*.h", "*.*"}));
    // The document's folder first; the missing folder gone from both lists.
    EXPECT_EQ(Items(dialog.FolderCombo()), (QStringList{QString::fromStdString(tmp.path()),
                                                        QString::fromStdString(a)}));
    EXPECT_EQ(Rows(dialog.FolderList()), QStringList{QString::fromStdString(a)});
    EXPECT_EQ(g_BrowseFolder.empty(), false);
    SavePicture(&dialog, "find_in_files_dialog.png");

    struct Case {
        const char* text;
        const char* types;
        std::string folder;
        bool enabled;
    };
    // Find needs a search text, a file type, and a folder that is either empty or existing. An
    // empty folder passes here while the list of additional folders still holds one. The last path
    // contains ".." but leads back to the existing folder.
    const Case cases[] = {
        {"x", "*.*", a, true},          {"", "*.*", a, false},        {"x", "", a, false},
        {"x", "*.*", "", true},         {"x", "*.*", gone, false},    {"x", "*.*", a + "/../a", true},
    };
    // Each case sets all three fields, so nothing carries over from the case before.
    for (const Case& c : cases) {
        dialog.FindCombo()->setEditText(c.text);
        dialog.TypeCombo()->setEditText(c.types);
        dialog.FolderCombo()->setEditText(QString::fromStdString(c.folder));
        EXPECT_EQ(dialog.FindButton()->isEnabled(), c.enabled) << c.text << "|" << c.types << "|" << c.folder;
    }
    // Choosing an item from a list puts it into the field.
    dialog.TypeCombo()->setEditText("");
    // Emitting the signal does not make the combo select anything itself. The text can therefore
    // come only from the dialog's handler, which must fetch item 1, "*.*", into the field just
    // emptied.
    dialog.TypeCombo()->activated(1);
    EXPECT_EQ(dialog.TypeCombo()->currentText(), "*.*");
}

TEST_F(FindInFilesDialog, AdditionalFoldersButtonsAndKeys)
{
    CFindInFilesDlg dialog(nullptr, "x", std::string(), std::string());
    dialog.show();
    QListWidget* list = dialog.FolderList();
    // The first two clicks on New take one answer each. The third takes two, because "/f1" is
    // already listed and the browser is asked again.
    scope.answers = {"/f1", "/f2", "/f1", "/f3"};
    dialog.NewButton()->click();  // empty list: at the end
    dialog.NewButton()->click();  // before the selected /f1
    EXPECT_EQ(Rows(list), (QStringList{"/f2", "/f1"}));
    // The new entry takes the selection, so the next New inserts before "/f2".
    EXPECT_EQ(list->currentRow(), 0);
    {
        k7test::ScriptedBoxes boxes;
        dialog.NewButton()->click();  // /f1 again: the warning, then the browser once more gives /f3
        // Fatal, because the next lines index the first box.
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Duplicate directory specification.");
        // The mask keeps bits 4 to 7 of the type, so the other bits do not affect the check.
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, 0x30u);
    }
    EXPECT_EQ(Rows(list), (QStringList{"/f3", "/f2", "/f1"}));
    // One request for each of the first two clicks and two for the third.
    EXPECT_EQ(scope.browsed, 4);

    list->setFocus();
    list->setCurrentRow(0);
    // The selection travels with the moved entry: "/f3" goes from row 0 to row 1 and stays
    // current, which lets the next key bring it back.
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Rows(list), (QStringList{"/f2", "/f3", "/f1"}));
    EXPECT_EQ(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Rows(list), (QStringList{"/f3", "/f2", "/f1"}));
    // "/f3" starts at row 0, and two clicks carry it past "/f2" and "/f1" to the last row.
    dialog.DownButton()->click();
    dialog.DownButton()->click();
    dialog.DownButton()->click();  // already last: nothing
    EXPECT_EQ(Rows(list), (QStringList{"/f2", "/f1", "/f3"}));
    // Brings "/f3" to the middle row, still selected, so the Delete key below has an entry before
    // it to fall back on.
    dialog.UpButton()->click();
    EXPECT_EQ(Rows(list), (QStringList{"/f2", "/f3", "/f1"}));
    QTest::keyClick(list, Qt::Key_Delete);  // /f3 goes, the one before it is selected
    EXPECT_EQ(Rows(list), (QStringList{"/f2", "/f1"}));
    EXPECT_EQ(list->currentRow(), 0);
    dialog.DeleteButton()->click();
    EXPECT_EQ(Rows(list), QStringList{"/f1"});
    // Row 0 was deleted and has no entry before it, so the selection stays at row 0, now "/f1".
    EXPECT_EQ(list->currentRow(), 0);
    // A double click replaces an entry through the browser.
    scope.answers = {"/f9"};
    // Emitted directly, so the test needs no mouse position over the item.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(Rows(list), QStringList{"/f9"});

    // The folder field may be empty here because "/f9" is in the list. Were Find disabled, click()
    // would do nothing and the result would lack its flags.
    dialog.FolderCombo()->setEditText("");
    dialog.MatchCaseBox()->setChecked(true);
    dialog.SubfoldersBox()->setChecked(true);
    dialog.Pane2Box()->setChecked(true);
    dialog.FindButton()->click();
    // Compared as a whole, so it also shows that the unchecked whole word box adds no flag.
    EXPECT_EQ(dialog.Result(), kFindFlagStart | kFindFlagMatchCase | kFindFlagSubfolders | kFindFlagPane2);
    EXPECT_EQ(g_AddFolderHistory.Strings(), std::vector<std::string>{"/f9"});
    EXPECT_EQ(g_FindHistory.Strings().front(), "x");
    EXPECT_EQ(g_FindMatchCase, 1);
    EXPECT_EQ(g_FindSubfolders, 1);
    EXPECT_EQ(g_FindOutputPane2, 1);
}

TEST_F(FindInFilesDialog, CancelReturnsNothing)
{
    CFindInFilesDlg dialog(nullptr, "x", std::string(), std::string());
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Zero also means that kFindFlagStart is absent, the flag a confirmed dialog returns.
    EXPECT_EQ(dialog.Result(), 0);
}

// Command 314 from the Standard toolbar: the dialog, a search of a folder, the result lines in Find in Files 1.
// The Standard toolbar's Find in Files button.
QAction* FindInFilesButton()
{
    return k7test::ToolButton(kEditCmdFindInFiles);
}

class FindInFilesCommand : public ::testing::Test {
protected:
    void SetUp() override { k7test::QtApp(); }
    void TearDown() override
    {
        // The order matters: the search must end before the application is shut down, and both
        // before the members go, since destroying tmp deletes the folder being searched.
        EditFindInFilesWait();
        // app is null if a test fails before creating it, for example at a mkdir assertion.
        if (app)
            app->ExitInstance();
        app.reset();
    }
    FindInFilesScope scope;
    k7test::ProgramFolderScope programFolder;
    TempFolder tmp;
    std::unique_ptr<CStudioApp> app;
};

TEST_F(FindInFilesCommand, ToolbarButtonSearchesIntoPane1)
{
    WriteFileBytes(tmp.File("main.asm"), "start:\tNOP\n\tcall\t  delay\n");
    WriteFileBytes(tmp.File("lib.inc"), "delay equ 1\n");
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileNew));
    // Lets the new document's window become the active one before it is asked for.
    QApplication::processEvents();
    QMdiSubWindow* sub = frame.MdiArea()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    sub->widget()->setFocus();
    app->OnIdle();

    QAction* button = FindInFilesButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Find in Files");
    EXPECT_TRUE(frame.UpdateCommand(kEditCmdFindInFiles).enabled);

    // An ASSERT in here leaves only the lambda, not the test, and the dialog would stay
    // unanswered.
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CFindInFilesDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->FindCombo()->setEditText("delay");
        dialog->FolderCombo()->setEditText(QString::fromStdString(tmp.path()));
        dialog->FindButton()->click();
    });
    button->trigger();
    EXPECT_EQ(answerer.count, 1);
    ASSERT_NE(g_FindPane1, nullptr);
    // main.asm precedes lib.inc, which matches the order of the default type patterns and not the
    // alphabet.
    const std::vector<std::string> expected = {
        "Searching for 'delay' ...", tmp.File("main.asm") + "(2):  call delay", tmp.File("lib.inc") + "(1): delay equ 1",
        "2 occurrence(s) have been found."};
    auto lines = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < g_FindPane1->Model().LineCount(); ++i)
            texts.push_back(g_FindPane1->Model().Line(i).text.str());
        return texts;
    };
    // qWaitFor runs the event loop while it polls, so the pane can fill, for at most 20 seconds.
    // On failure the lines actually present are printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines() == expected; }, 20000)) << ::testing::PrintToString(lines());
    EditFindInFilesWait();
    QApplication::processEvents();
    // The pane went to its first result; the results lead to their files and lines.
    EXPECT_EQ(g_FindPane1->Model().CurrentEntryLine(), 1);
    EXPECT_EQ(g_CurrentFindList, 1);
    ASSERT_EQ(g_FindLocations1.count(), 2);
    EXPECT_EQ(g_FindLocations1.FileOf(0), tmp.File("main.asm"));
    EXPECT_EQ(g_FindLocations1.Item(0).Line(), 2);
    EXPECT_EQ(g_FindLocations1.FileOf(1), tmp.File("lib.inc"));
    EXPECT_EQ(g_FindLocations1.Item(1).Line(), 1);
    SavePicture(g_FindPane1, "find_in_files_pane1.png");
}

// The editor's command opens the dialog in the folder of the build's target, ahead of the document's.
TEST_F(FindInFilesCommand, TheDialogStartsInTheTargetsFolder)
{
    // The folder has to exist, because the dialog drops missing ones from its list. The target
    // file itself is never created.
    const std::string target = tmp.File("proj");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileNew));
    QApplication::processEvents();
    app->OnIdle();
    // Set after startup and File New, so this is the value in force when the dialog opens.
    g_TargetPath = target + "/proj.prj";

    // Copied out inside the callback, so the entries can be checked after the dialog has closed.
    QStringList folders;
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CFindInFilesDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        folders = Items(dialog->FolderCombo());
        // Closes the dialog without starting a search.
        dialog->reject();
    });
    QAction* button = FindInFilesButton();
    ASSERT_NE(button, nullptr);
    button->trigger();
    EXPECT_EQ(answerer.count, 1);
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.front(), QString::fromStdString(target));
}

// A folder and files whose names hold accents and CJK characters: the folder typed as the desktop shows it is
// searched, and the results name the files by their bytes; the source's own text keeps its bytes.
TEST_F(FindInFilesCommand, FoldersAndFilesWithNonAsciiNames)
{
    // The bytes are UTF-8 for the same name that is typed below as UTF-16.
    const std::string folder = tmp.File("d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5");
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/\xC3\xA9t\xC3\xA9.asm";
    // A lone 0xE9 is not valid UTF-8, so decoding the line and encoding it again would change it.
    // The result line must still end in that byte.
    WriteFileBytes(file, "; needle caf\xE9\n");
    app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
    ASSERT_TRUE(app->InitInstance());
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileNew));
    QApplication::processEvents();
    app->OnIdle();

    k7test::DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CFindInFilesDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->FindCombo()->setEditText("needle");
        // U+00E9, U+00E0 and U+65E5 encode to the bytes of the folder created above, so the typed
        // name must find it.
        dialog->FolderCombo()->setEditText(QString::fromStdU16String(u"/d\u00E9j\u00E0 \u65E5").prepend(
            QString::fromStdString(tmp.path())));
        EXPECT_TRUE(dialog->FindButton()->isEnabled());  // the folder exists
        dialog->FindButton()->click();
    });
    QAction* item = FindInFilesButton();
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(answerer.count, 1);
    ASSERT_NE(g_FindPane1, nullptr);
    // The line count is tested first so that Line(1) is never read out of range. This wait ends at
    // the first result, before any closing line is required; the call after it waits for the
    // search itself.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return g_FindPane1->Model().LineCount() >= 2 && g_FindPane1->Model().Line(1).text ==
                                                                   file + "(1): ; needle caf\xE9"; },
        20000));
    EditFindInFilesWait();
    QApplication::processEvents();
    ASSERT_EQ(g_FindLocations1.count(), 1);
    EXPECT_EQ(g_FindLocations1.FileOf(0), file);
    // The folder went into the history as its bytes.
    ASSERT_FALSE(g_FolderHistory.Strings().empty());
    EXPECT_EQ(g_FolderHistory.Strings().front(), folder);
}

}  // namespace
