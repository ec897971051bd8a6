// The shared prompts and file dialogs, the settings commands of the main frame, and the recent lists across a
// restart of the program.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "builder/build_globals.h"
#include "ice/board/ice_clock_select.h"
#include "ice/ui/clock_control_dlg.h"
#include "platform/command_ids.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/recent_list.h"
#include "platform/run_state.h"
#include "platform/ui/file_dialog_names.h"
#include "shell/main_frame.h"
#include "shell/settings_load.h"
#include "shell/shared_dialogs.h"
#include "platform/ui/text_metrics.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

using k7test::DialogAnswerer;

// Builds the path of a picture saved by a test. The dialog pictures go into one folder, so each
// call needs a name of its own or a later grab replaces an earlier one.
std::string Shot(const std::string& name)
{
    return k7test::ShellPictureFolder() + "/" + name;
}

// Fixture for the prompts and file dialogs that need no running program. The tests build their
// dialogs directly or through the blocking helper functions.
class SharedDialogs : public ::testing::Test {
protected:
    // A QApplication has to exist before the first QWidget is constructed, so it is obtained here
    // before each test body runs.
    void SetUp() override { k7test::QtApp(); }
};

// A count of 0 lines selects the multi-line editor with no growth. From 1 upwards the single-line
// editor is used and grows by one line height for each line after the first: 3 lines of 16 give 2
// * 16 = 32, and 2 lines of 20 give 20.
TEST_F(SharedDialogs, StringInputLayoutByLines)
{
    struct Case {
        int lines, lineHeight;
        bool multiLine;
        int grow;
    };
    for (const Case& c : {Case{0, 16, true, 0}, Case{1, 16, false, 0}, Case{3, 16, false, 32}, Case{2, 20, false, 20}}) {
        const StringInputLayout layout = AppStringInputLayout(c.lines, c.lineHeight);
        EXPECT_EQ(layout.multiLine, c.multiLine) << c.lines;
        EXPECT_EQ(layout.grow, c.grow) << c.lines;
    }
}

// Drives the asking loop without a window: the callback stands for one showing of the dialog. It
// returns false for a cancel and otherwise stores the answer in its argument.
TEST_F(SharedDialogs, AskLoopKeepsAskingForRequiredText)
{
    std::deque<std::optional<std::string>> answers = {"", "", std::string("port")};
    std::vector<std::string> shown;
    // Each round takes one answer from the front of the queue, so the queue must hold at least as
    // many answers as the loop asks for. A nullopt plays the cancel button and leaves the text
    // alone.
    const auto run = [&](std::string& text) {
        shown.push_back(text);
        const std::optional<std::string> a = answers.front();
        answers.pop_front();
        if (!a)
            return false;
        text = *a;
        return true;
    };
    std::string text = "orig";
    // The second argument makes text required: the two empty answers are refused and the third,
    // "port", ends the loop with 1.
    EXPECT_EQ(AppAskStringLoop(text, true, run), 1);
    EXPECT_EQ(text, "port");
    // Each new round starts from the original text.
    EXPECT_EQ(shown, (std::vector<std::string>{"orig", "orig", "orig"}));

    // An empty answer is refused first, then the next round is cancelled. The result is 0 and the
    // caller's text is still "orig", so the refused empty answer must not reach it.
    answers = {"", std::nullopt};
    text = "orig";
    EXPECT_EQ(AppAskStringLoop(text, true, run), 0);
    EXPECT_EQ(text, "orig");

    // With text not required, an empty answer counts as an answer: one round is enough, the result
    // is 1 and the text becomes empty.
    answers = {""};
    EXPECT_EQ(AppAskStringLoop(text, false, run), 1);
    EXPECT_EQ(text, "");
}

// UiAskString blocks until its dialog closes, so the answerer has to exist before the call. Its
// callback works on the open dialog, and what it saw is kept in locals that are compared after the
// call returns.
TEST_F(SharedDialogs, AskStringShowsTheTextAndReturnsTheAnswer)
{
    std::string seenTitle, seenText;
    bool multiVisible = true;
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CStringInputDlg*>(w);
        // A failed ASSERT inside the callback returns from the callback alone, not from the test;
        // the checks after the blocking call still run.
        ASSERT_NE(dialog, nullptr);
        // While the prompt is open, UiActiveStringDialog gives this same dialog.
        EXPECT_EQ(dialog, UiActiveStringDialog());
        seenTitle = dialog->windowTitle().toStdString();
        seenText = dialog->Text();
        multiVisible = dialog->MultiLineEdit()->isVisible();
        // The multi-line editor exists in the single-line layout too, but it is hidden and
        // disabled there, so it can neither be seen nor take the focus.
        EXPECT_FALSE(dialog->MultiLineEdit()->isEnabled());
        EXPECT_EQ(dialog->OkButton()->text().toStdString(), "OK");
        EXPECT_EQ(dialog->CancelButton()->text().toStdString(), "Cancel");
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString(Shot("string_input_dialog.png"))));
        dialog->SingleLineEdit()->setText("0x3BC");
        dialog->OkButton()->click();
    });
    std::string text = "0x378";
    EXPECT_EQ(UiAskString("Add Print Port", text, 0, 1), 1);
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(seenTitle, "Add Print Port");
    EXPECT_EQ(seenText, "0x378");
    EXPECT_FALSE(multiVisible);
    EXPECT_EQ(text, "0x3BC");
    // A rough check that the picture was really written and holds more than a bare header.
    EXPECT_GT(fs::file_size(Shot("string_input_dialog.png")), 500u);
}

// A line count of 0 selects the multi-line editor. The edit made before Cancel must be dropped, so
// the caller's text keeps its value and the result is 0.
TEST_F(SharedDialogs, AskStringMultiLineAndCancel)
{
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CStringInputDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->MultiLineEdit()->isVisible());
        EXPECT_FALSE(dialog->SingleLineEdit()->isVisible());
        EXPECT_EQ(dialog->MultiLineEdit()->toPlainText().toStdString(), "a\nb");
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString(Shot("string_input_dialog_multi.png"))));
        dialog->MultiLineEdit()->setPlainText("changed");
        dialog->CancelButton()->click();
    });
    std::string text = "a\nb";
    EXPECT_EQ(UiAskString("Notes", text, 0, 0), 0);
    EXPECT_EQ(text, "a\nb");
}

// Compares a one-line and a three-line dialog by their geometry. Two extra lines of 15 pixels have
// to add 30 to the dialog height, to the editor height and to the position of the buttons; if the
// three differed, the editor would overlap the buttons or leave a gap.
TEST_F(SharedDialogs, AskStringOfSeveralLinesGrows)
{
    const int saved = g_EditLineHeight;
    // The line height is a global shared with other tests. A fixed 15 makes the expected growth
    // independent of the font, and it must be set before the dialogs are constructed.
    g_EditLineHeight = 15;
    int oneLineHeight = 0, threeLineHeight = 0, buttonsY = 0, buttonsY3 = 0, editHeight = 0, editHeight3 = 0;
    {
        CStringInputDlg one("Edit", 1);
        oneLineHeight = one.height();
        buttonsY = one.OkButton()->y();
        editHeight = one.SingleLineEdit()->height();
        CStringInputDlg three("Edit", 3);
        threeLineHeight = three.height();
        buttonsY3 = three.OkButton()->y();
        editHeight3 = three.SingleLineEdit()->height();
        EXPECT_TRUE(three.grab().save(QString::fromStdString(Shot("string_input_dialog_3_lines.png"))));
    }
    // Restored before the expectations run and after both dialogs are gone, so that other tests
    // find the line height they had.
    g_EditLineHeight = saved;
    EXPECT_EQ(threeLineHeight - oneLineHeight, 30);
    EXPECT_EQ(buttonsY3 - buttonsY, 30);
    EXPECT_EQ(editHeight3 - editHeight, 30);
}

// The same rule as in the loop test, now through real dialogs: the empty first answer opens a
// second dialog, and "given" ends the asking after two rounds.
TEST_F(SharedDialogs, AskStringRequiringTextAsksAgain)
{
    int round = 0;
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CStringInputDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Text(), "name");  // every round starts from the given text
        // The counter is raised before the comparison, so round 1 answers with an empty text and
        // round 2 with "given".
        dialog->SingleLineEdit()->setText(++round == 1 ? "" : "given");
        dialog->OkButton()->click();
    });
    std::string text = "name";
    EXPECT_EQ(UiAskString("Edit", text, 1, 1), 1);
    EXPECT_EQ(answerer.count, 2);
    EXPECT_EQ(text, "given");
}

// The labels are read from the open dialog, because it no longer exists once AppBrowseFile
// returns. The path goes in as the starting name, which need not exist, and comes back as the
// chosen file.
TEST_F(SharedDialogs, BrowseFileRelabelsTheButtons)
{
    const std::string dir = MakeTempDir();
    WriteFileBytes(dir + "/pick.bin", "x");
    std::string acceptLabel, rejectLabel, title;
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CFileDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        acceptLabel = dialog->labelText(QFileDialog::Accept).toStdString();
        rejectLabel = dialog->labelText(QFileDialog::Reject).toStdString();
        title = dialog->windowTitle().toStdString();
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString(Shot("browse_file_dialog.png"))));
        dialog->selectFile(QString::fromStdString(dir + "/pick.bin"));
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, through the public base
    });
    std::string path = dir + "/start.bin";
    EXPECT_EQ(AppBrowseFile("Writer Program", "Load", "Skip", path, "Binary (*.bin);;All (*)"), QDialog::Accepted);
    EXPECT_EQ(acceptLabel, "Load");
    EXPECT_EQ(rejectLabel, "Skip");
    EXPECT_EQ(title, "Writer Program");
    EXPECT_EQ(path, dir + "/pick.bin");
    fs::remove_all(dir);
}

// Qt's dialog cannot list a name whose bytes are not valid UTF-8; the dialog names such entries under its list,
// and each of them chosen there comes back as its own bytes, even two that show alike.
TEST_F(SharedDialogs, BrowseFileNamesAndHandsBackTheEntriesQtCannotList)
{
    const std::string dir = MakeTempDir();
    WriteFileBytes(dir + "/good.bin", "x");
    // The literal is split after the escape because a hex escape takes in all hex digits that
    // follow; unsplit, the "b" of "b.bin" would become part of it.
    WriteFileBytes(dir + "/a\xFF" "b.bin", "x");
    WriteFileBytes(dir + "/a\xFE" "b.bin", "x");
    fs::create_directory(dir + "/sub\xE9");
    const QString replacement(QChar::ReplacementCharacter);
    // Each invalid byte is shown as the replacement character, so the two files with different
    // bytes have the same visible name and text alone cannot tell them apart.
    const QString alike = "a" + replacement + "b.bin", sub = "sub" + replacement;
    EXPECT_EQ(UiUnlistableNames(dir), (QStringList{alike, alike, sub}));
    // Each link carries the index of its entry in the list. A fresh dialog is opened for each
    // index, as activating a link closes the dialog with that entry chosen.
    for (const char* chosen : {"0", "1", "2"}) {
        SCOPED_TRACE(chosen);
        QString shown;
        DialogAnswerer answerer([&](QWidget* w) {
            auto* line = w->findChild<QLabel*>("unlistableNames");
            if (!line || !line->isVisible()) {
                ADD_FAILURE() << "the dialog names no entry that it cannot list";
                // Without this reject the modal call below would never return, and the failure
                // would show up as a hanging test.
                static_cast<QDialog*>(w)->reject();
                return;
            }
            // The label holds HTML with links; converting it to plain text leaves the wording the
            // user reads.
            shown = QTextDocumentFragment::fromHtml(line->text()).toPlainText();
            if (*chosen == '0') {
                EXPECT_TRUE(w->grab().save(QString::fromStdString(Shot("browse_file_unlistable_names.png"))));
            }
            emit line->linkActivated(chosen);
        });
        std::string path = dir + "/good.bin";
        EXPECT_EQ(AppBrowseFile("Open", nullptr, nullptr, path, "All (*)"), QDialog::Accepted);
        EXPECT_EQ(shown, "Not listed above, as their names are not valid UTF-8: " + alike + ", " + alike + ", " + sub);
        // The FE file comes before the FF file although it was created second, so the index
        // follows the order of the list and not that of creation. Index 0 must give back the FE
        // bytes, 1 the FF bytes and 2 the folder.
        const char* expected[] = {"/a\xFE" "b.bin", "/a\xFF" "b.bin", "/sub\xE9"};
        EXPECT_EQ(path, dir + expected[*chosen - '0']);
    }
    // A folder dialog names only the folders; a folder without such names shows no line.
    QFileDialog folders(nullptr, "Directory name:", QString::fromStdString(dir));
    // The label is found as a child widget of the dialog, which takes Qt's own dialog; a native
    // one has no such widgets.
    folders.setOption(QFileDialog::DontUseNativeDialog, true);
    // The mode is set before the label is attached, so that the label's first text is already
    // limited to folders.
    folders.setFileMode(QFileDialog::Directory);
    UiNoteUnlistableNames(&folders);
    auto* line = folders.findChild<QLabel*>("unlistableNames");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(line->text()).toPlainText(),
              "Not listed above, as their names are not valid UTF-8: " + sub);
    fs::remove(dir + "/sub\xE9");
    fs::remove(dir + "/a\xFF" "b.bin");
    fs::remove(dir + "/a\xFE" "b.bin");
    // Entering the folder again makes the label read it anew. The signal is raised by hand because
    // the dialog is never shown or operated here; only the plainly named file is left, so the
    // label has to hide.
    emit folders.directoryEntered(QString::fromStdString(dir));
    // The dialog itself was never shown, so isVisible would be false in any case. isHidden tells
    // whether the label was hidden explicitly.
    EXPECT_TRUE(line->isHidden());
    fs::remove_all(dir);
}

// A folder's path typed into the name field and Return move the dialog there, which it does not tell as a folder
// entered: the line follows all the same.
TEST_F(SharedDialogs, TheUnlistableNamesFollowAFolderTypedIntoTheNameField)
{
    // The dialog starts in a folder with nothing to report, so the label is hidden at first and
    // can appear only by following the move to the other folder.
    const std::string dir = MakeTempDir();
    fs::create_directory(dir + "/plain");
    fs::create_directory(dir + "/raw");
    WriteFileBytes(dir + "/raw/n\xE9.ASM", "x");
    QFileDialog dialog(nullptr, "Open", QString::fromStdString(dir + "/plain"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    UiNoteUnlistableNames(&dialog);
    auto* line = dialog.findChild<QLabel*>("unlistableNames");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isHidden());
    // This is the object name Qt gives the name field of its own file dialog; the assertion below
    // catches a Qt that names it otherwise.
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // The dialog is shown without blocking, so the test can send keys to the field itself and no
    // answerer is needed.
    dialog.show();
    name->setFocus();
    name->setText(QString::fromStdString(dir + "/raw/"));  // as typed: the completer's list would take the keys
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(dialog.directory().absolutePath().toStdString(), dir + "/raw");
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(QTextDocumentFragment::fromHtml(line->text()).toPlainText(),
              "Not listed above, as their names are not valid UTF-8: n" + QString(QChar::ReplacementCharacter) + ".ASM");
    // Activating the link accepts the dialog. The path is then read through UiDialogPath, which
    // has to return the raw byte E9; a QString holding the replacement character could not be
    // turned back into it.
    emit line->linkActivated("0");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(UiDialogPath(dialog), dir + "/raw/n\xE9.ASM");
    fs::remove_all(dir);
}

// Null is passed for the title and both labels. A rejected dialog must leave the caller's path as
// it was, even though that path names no existing file.
TEST_F(SharedDialogs, BrowseFileCancelledKeepsThePath)
{
    DialogAnswerer answerer([](QWidget* w) {
        if (auto* dialog = dynamic_cast<QDialog*>(w))
            dialog->reject();
    });
    std::string path = "/nowhere/x.bin";
    EXPECT_EQ(AppBrowseFile(nullptr, nullptr, nullptr, path, "All (*)"), QDialog::Rejected);
    EXPECT_EQ(path, "/nowhere/x.bin");
}

// ---- with the program running ---------------------------------------------------------------------------------

// Parts whose documents open only when they exist on disk.
class FileParts : public k7test::RecordingParts {
public:
    // Records the call, then reports success or failure by whether the file is on disk. The
    // recent-list tests rely on this: a missing file counts as not opened.
    bool OpenDocument(const std::string& path) override
    {
        calls.push_back("OpenDocument " + path);
        return AppFileExists(path) != 0;
    }
};

// Fixture that runs the whole program in a temporary folder of its own. Start and Stop can be
// called several times within a test, and the settings files in the folder carry the state from
// one run to the next.
class RunningProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        m_folderBefore = g_ProgramFolder;
        folder = MakeTempDir();
        // Set before a test calls Start, so that startup reads and writes its settings files in
        // the temporary folder.
        AppSetProgramFolder(folder);
        g_TargetBusy = 0;
        g_IceAttached = 0;
        // A program that has run before: no readme.
        WriteFileBytes(folder + "/K7ASM.INI", "[INI]\nVERSION=2.15\n");
    }
    void TearDown() override
    {
        // The program is stopped first because it writes its recent lists on the way out; the
        // folder must still exist and still be the program folder at that moment.
        Stop();
        g_CmdLineNoUi = g_CmdLineBatch = 0;
        // These settings are globals that outlive the program object, so the values a test changed
        // are set back for the tests that follow.
        g_Cfg.evPower = 1;
        g_Cfg.optimization = 0;
        g_Cfg.addPort = 0;
        g_Cfg.swBreakMode = 0;
        AppSetProgramFolder(m_folderBefore);
        fs::remove_all(folder);
    }

    // Constructs a new application object and returns the result of its initialization. Tests
    // check this result before they use Frame or the recent lists.
    bool Start()
    {
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        return app->InitInstance();
    }
    void Stop()
    {
        // TearDown calls Stop as well, so after a test that has already stopped the program, or
        // never started it, there is nothing left to do.
        if (!app)
            return;
        // The frame is closed while the application is still whole; ExitInstance and the
        // destruction of the object come after it.
        if (app->MainFrame())
            app->MainFrame()->close();
        app->ExitInstance();
        app.reset();
    }
    // Dereferences both the application and its frame, so it may be called only between a
    // successful Start and the next Stop.
    CMainFrame& Frame() { return *app->MainFrame(); }
    std::string In2() const { return folder + "/K7ASM.IN2"; }

    std::string folder;
    FileParts parts;
    // The scope holds the address of parts and is therefore declared after it: members are
    // destroyed in reverse order, so the scope ends while parts still exists.
    k7test::PartsScope scope{&parts};
    std::unique_ptr<CStudioApp> app;

private:
    std::string m_folderBefore;
};

// Opens two files, restarts the program and checks that the newest comes first both in the
// settings file and in the new run's lists.
TEST_F(RunningProgram, RecentFilesSurviveARestartInTheirOrder)
{
    WriteFileBytes(folder + "/a.asm", "");
    WriteFileBytes(folder + "/b.asm", "");
    ASSERT_TRUE(Start());
    ASSERT_NE(AppRecentFiles(), nullptr);
    EXPECT_TRUE(app->OpenDocumentFile(folder + "/a.asm"));
    EXPECT_TRUE(app->OpenDocumentFile(folder + "/b.asm"));
    EXPECT_FALSE(app->OpenDocumentFile(folder + "/missing.asm"));  // not opened: not listed
    IdeUi().AddRecentProject("/w/p.prj");
    Stop();
    // The lists belong to the running program: the accessor gives null after Stop, and a new list
    // is there after the next Start.
    EXPECT_EQ(AppRecentFiles(), nullptr);
    // b.asm was opened last and so becomes File1, with a.asm as File2. Comparing the whole section
    // also proves that missing.asm left no entry.
    EXPECT_EQ(ProfileGetSection(In2(), "RECENT_FILE"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"Proj1", "/w/p.prj"}, {"File1", folder + "/b.asm"}, {"File2", folder + "/a.asm"}}));

    ASSERT_TRUE(Start());
    ASSERT_NE(AppRecentFiles(), nullptr);
    EXPECT_EQ(AppRecentFiles()->Entry(0), folder + "/b.asm");
    EXPECT_EQ(AppRecentFiles()->Entry(1), folder + "/a.asm");
    EXPECT_EQ(AppRecentProjects()->Entry(0), "/w/p.prj");

    // The File menu lists them, numbered, under the first recent-file command.
    QAction* first = Frame().ActionFor(kCmdFileMru1);
    ASSERT_NE(first, nullptr);
    QMenu* menu = nullptr;
    // Finds the menu by the action it holds, so the test does not depend on the menu's title or
    // position.
    for (QMenu* m : Frame().menuBar()->findChildren<QMenu*>())
        if (m->actions().contains(first))
            menu = m;
    ASSERT_NE(menu, nullptr);
    // The update brings the menu in line with the recent list. With two files, the second command
    // has an action and the third has none.
    Frame().UpdateMenuItems(menu);
    ASSERT_NE(Frame().ActionFor(kCmdFileMru1 + 1), nullptr);
    EXPECT_TRUE(Frame().ActionFor(kCmdFileMru1)->text().startsWith("&1 "));
    EXPECT_TRUE(Frame().ActionFor(kCmdFileMru1 + 1)->text().startsWith("&2 "));
    EXPECT_EQ(Frame().ActionFor(kCmdFileMru1 + 2), nullptr);
    EXPECT_TRUE(Frame().ActionFor(kCmdFileMru1 + 1)->isEnabled());
    // popup returns at once, unlike exec, so the open menu can be pictured and hidden again.
    menu->popup(Frame().geometry().center());
    EXPECT_TRUE(menu->grab().save(QString::fromStdString(Shot("recent_files_menu.png"))));
    menu->hide();
}

// The command is handled even though its file is missing, but the failed open removes the entry.
// here.asm moves from second place to first, and the file written at exit numbers it File1 instead
// of File2.
TEST_F(RunningProgram, RecentFileThatNoLongerOpensLeavesTheList)
{
    WriteFileBytes(In2(), "[RECENT_FILE]\nFile1=" + folder + "/gone.asm\nFile2=" + folder + "/here.asm\n");
    WriteFileBytes(folder + "/here.asm", "");
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().ExecuteCommand(kCmdFileMru1));
    EXPECT_EQ(AppRecentFiles()->Entry(0), folder + "/here.asm");
    EXPECT_EQ(AppRecentFiles()->Count(), 1);
    Stop();
    EXPECT_EQ(ProfileGetSection(In2(), "RECENT_FILE"),
              (std::vector<std::pair<std::string, std::string>>{{"File1", folder + "/here.asm"}}));
}

// Runs each command and then checks the variable, the key in the file, and the check mark. The
// file is read while the program is still running, so a value written only at exit would fail.
TEST_F(RunningProgram, SettingsCommandsWriteTheirKeysAtOnce)
{
    ASSERT_TRUE(Start());
    struct Case {
        int id;
        const char* section;
        const char* key;
        const char* value;
        // A function and not a value, because the variable has to be read after the command has
        // run, not when the table is built.
        std::function<int()> setting;
        int expected;
    };
    const Case cases[] = {
        {kCmdEvPower50, "ICE", "EV_POWER", "5.0V", [] { return g_Cfg.evPower; }, 2},
        {kCmdEvPowerOff, "ICE", "EV_POWER", "NULL", [] { return g_Cfg.evPower; }, 0},
        {kCmdOptimizeOn, "INI", "OPTIMIZATION", "YES", [] { return g_Cfg.optimization; }, 1},
        {kCmdOptimizeOff, "INI", "OPTIMIZATION", "NO", [] { return g_Cfg.optimization; }, 0},
        {kCmdSwBreakBypass, "ICE", "RD_SWBRK", "BYPASS", [] { return g_Cfg.swBreakMode; }, 2},
        {kCmdSwBreakDisable, "ICE", "RD_SWBRK", "DISABLE", [] { return g_Cfg.swBreakMode; }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Frame().ExecuteCommand(c.id)) << c.id;
        EXPECT_EQ(c.setting(), c.expected) << c.id;
        EXPECT_EQ(ProfileGetString(In2(), c.section, c.key, ""), c.value) << c.id;
        EXPECT_TRUE(Frame().UpdateCommand(c.id).checked) << c.id;
    }
    // The last power command in the table switched the power off, so evPower is 0 and the 3.3 V
    // item must not be checked.
    EXPECT_FALSE(Frame().UpdateCommand(kCmdEvPower33).checked);
}

// An answer that is not a number opens the prompt again, this time with the refused text in it:
// first "0x378", then "port". This differs from the required-text loop, which goes back to the
// original. The accepted 0x3bc is stored as a number and written with upper-case digits.
TEST_F(RunningProgram, AddPrintPortAsksUntilANumberIsGiven)
{
    ASSERT_TRUE(Start());
    // Set after Start, so that nothing done during startup can replace it before the prompt shows
    // it.
    g_Cfg.addPort = 0x378;
    std::deque<std::string> answers = {"port", "0x3bc"};
    std::vector<std::string> shown;
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<CStringInputDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        shown.push_back(dialog->Text());
        dialog->SingleLineEdit()->setText(QString::fromStdString(answers.front()));
        answers.pop_front();
        dialog->OkButton()->click();
    });
    EXPECT_TRUE(Frame().ExecuteCommand(kCmdAddPrintPort));
    EXPECT_EQ(shown, (std::vector<std::string>{"0x378", "port"}));
    EXPECT_EQ(g_Cfg.addPort, 0x3bc);
    EXPECT_EQ(ProfileGetString(In2(), "ICE", "ADD_PORT", ""), "0x3BC");
}

// Cancelling leaves the variable at 0x278 and writes no key. The default "<missing>" tells an
// absent key from one that is present but empty.
TEST_F(RunningProgram, AddPrintPortCancelledChangesNothing)
{
    ASSERT_TRUE(Start());
    g_Cfg.addPort = 0x278;
    DialogAnswerer answerer([](QWidget* w) {
        if (auto* dialog = dynamic_cast<QDialog*>(w))
            dialog->reject();
    });
    EXPECT_TRUE(Frame().ExecuteCommand(kCmdAddPrintPort));
    EXPECT_EQ(g_Cfg.addPort, 0x278);
    EXPECT_EQ(ProfileGetString(In2(), "ICE", "ADD_PORT", "<missing>"), "<missing>");
}

// The chosen file exists while the dialog checks it and is gone when AppPromptFileName goes on, so
// the function's own check has to report it and return 0.
TEST_F(RunningProgram, PromptForAFileThatVanishedSaysSo)
{
    ASSERT_TRUE(Start());
    const std::string file = folder + "/x.prj";
    WriteFileBytes(file, "");
    k7test::ScriptedBoxes boxes;
    DialogAnswerer answerer([&](QWidget* w) {
        auto* dialog = dynamic_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Open");
        dialog->selectFile(QString::fromStdString(file));
        // finished is emitted once the dialog has accepted the choice but before its exec returns,
        // which is the moment between the two checks.
        QObject::connect(dialog, &QDialog::finished, [&] { fs::remove(file); });
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, through the public base
    });
    std::string path;
    EXPECT_EQ(AppPromptFileName(359, path, 1), 0);
    // An ASSERT, because the next line reads the first box and needs it to exist.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The file not exist !!!");
}

TEST_F(RunningProgram, LastProjectThatDoesNotOpenIsAskedForUntilCancelled)
{
    // Replaces the file written by SetUp, so the version line is repeated to keep this a program
    // that has run before.
    WriteFileBytes(folder + "/K7ASM.INI", "[INI]\nVERSION=2.15\nProject=" + folder + "/gone.prj\n");
    // The project that cannot be opened is reported in a message box (closed), then the file prompt follows
    // (cancelled).
    int prompts = 0;
    DialogAnswerer answerer([&](QWidget* w) {
        // Message boxes are dialogs too and are rejected below in the same way, but only file
        // dialogs are counted. One cancelled prompt ends the asking, and startup still succeeds.
        if (dynamic_cast<QFileDialog*>(w))
            ++prompts;
        if (auto* dialog = dynamic_cast<QDialog*>(w))
            dialog->reject();
    });
    ASSERT_TRUE(Start());
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(g_Project.open, 0);
    // At the end no project is recorded.
    AppSaveProjectSetting();
    // The key must be present and empty; an absent key would give "<missing>".
    EXPECT_EQ(ProfileGetString(folder + "/K7ASM.INI", "INI", "Project", "<missing>"), "");
}

// ---- the E.V. clock dialog ----------------------------------------------------------------------------------------

TEST(ClockSelectText, TextByRangeAndValue)
{
    struct Case {
        int range, value;
        const char* text;
    };
    // The value counts steps whose size depends on the range: 100 kHz, 10 kHz, 1 kHz and 100 Hz
    // for ranges 1 to 4. So 105 in range 2 is 105 * 10 kHz = 1.05 MHz, and 999 in range 1 is 99.9
    // MHz. Range 0 ignores the value, and -1, no range chosen, leaves the label without a value.
    for (const Case& c : {Case{0, 500, "Clock select : Stop"}, Case{1, 500, "Clock select : 50.0 MHz"},
                          Case{2, 500, "Clock select : 5.00 MHz"}, Case{3, 500, "Clock select : 500 KHz"},
                          Case{4, 500, "Clock select : 50.0 KHz"}, Case{2, 105, "Clock select : 1.05 MHz"},
                          Case{1, 999, "Clock select : 99.9 MHz"}, Case{4, 100, "Clock select : 10.0 KHz"},
                          Case{-1, 500, "Clock select :"}}) {
        EXPECT_EQ(IceClockSelectText(c.range, c.value), c.text) << c.range << " " << c.value;
    }
    struct Parse {
        const char* text;
        int value;
    };
    // The whole text has to be a number, with a sign or surrounding blanks allowed. "12a" gives 0
    // and not 12, and a number too large for an int gives 0 instead of being cut to the largest
    // value.
    for (const Parse& p : {Parse{"123", 123}, Parse{" 99 ", 99}, Parse{"-5", -5}, Parse{"+7", 7}, Parse{"", 0},
                           Parse{"12a", 0}, Parse{"abc", 0}, Parse{"-", 0}, Parse{"99999999999", 0}}) {
        EXPECT_EQ(IceClockEditValue(p.text), p.value) << p.text;
    }
    // A stored 0 means that no value was set and is replaced by 500; 250 is kept.
    EXPECT_EQ(IceClockInitialValue(0), 500);
    EXPECT_EQ(IceClockInitialValue(250), 250);
}

class ClockControlDialog : public ::testing::Test {
protected:
    void SetUp() override { k7test::QtApp(); }
};

// Follows the dialog from its unset state through typing and clicking. The label is worked out
// anew from the current range and value after each change.
TEST_F(ClockControlDialog, ControlsFollowTheRangeAndTheTypedValue)
{
    CClockControlDlg dialog;
    EXPECT_EQ(dialog.range, -1);
    EXPECT_EQ(dialog.value, 0);
    // Both fields are set before show, so that the buttons, the edit field and the label appear
    // with them.
    dialog.range = 2;
    dialog.value = 500;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Clock Control");
    const char* const labels[] = {"   Stop", "* 100 K Hz", "*   10 K Hz", "*     1 K Hz", "* 100    Hz"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dialog.RangeButton(i)->text().toStdString(), labels[i]);
        EXPECT_EQ(dialog.RangeButton(i)->isChecked(), i == 2);
    }
    EXPECT_EQ(dialog.ValueEdit()->text().toStdString(), "500");
    EXPECT_EQ(dialog.SelectText()->text().toStdString(), "Clock select : 5.00 MHz");
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(Shot("clock_control_dialog.png"))));

    // Typing changes the text at once; so does a click on a range.
    dialog.ValueEdit()->selectAll();
    // The old text is selected, so the keys replace it. Sent as real key presses, they pass
    // through the field's own input handling as a user's typing does.
    QTest::keyClicks(dialog.ValueEdit(), "105");
    EXPECT_EQ(dialog.SelectText()->text().toStdString(), "Clock select : 1.05 MHz");
    // The typed 105 is kept and only the step changes, from 10 kHz to 1 kHz, so the label goes
    // from 1.05 MHz to 105 KHz. The range member follows the click at once, without waiting for
    // the dialog to close.
    QTest::mouseClick(dialog.RangeButton(3), Qt::LeftButton);
    EXPECT_EQ(dialog.range, 3);
    EXPECT_EQ(dialog.SelectText()->text().toStdString(), "Clock select : 105 KHz");
    QTest::mouseClick(dialog.RangeButton(0), Qt::LeftButton);
    EXPECT_EQ(dialog.SelectText()->text().toStdString(), "Clock select : Stop");
}

}  // namespace
