// The Workspace bar's file page, driven offscreen: its tree as text for the bundled project, a target without a
// project, the include, library and resource files of a build and a DEPEND list of user folders; the context
// menu by item; and the edits of the LINK and HEAD lists (drag, add, delete, sort) as a table of actions with the
// tree and the saved LINK list after each.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "builder/build_globals.h"
#include "builder/project.h"
#include "builder/ui/workspace_file_view.h"
#include "platform/archive.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// Drives a real File_View over globals such as g_Project and g_TargetPath, which the fixture saves
// before a test and puts back after it. A test fills those globals, then calls Page(), which
// builds the view once with its tree taken from them; later changes to the globals show after
// Refresh() or a command that rebuilds the tree. Find, Trigger and Drag act on the tree, while
// MenuText and SavedLink turn results into text to compare. Helpers that use page_ directly need
// Page() or Find() to have run first.
class WorkspaceFileViewTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes ahead of
        // everything else.
        k7test::QtApp();
        savedTarget_ = g_TargetPath;
        savedProject_ = g_Project;
        savedProgram_ = g_ProgramFolder;
        savedBin_ = g_BinIncludeFiles;
        // The link mode is saved but not set to a known value here, so a test whose menu depends
        // on it must set it first.
        savedLinkMode_ = g_LinkMode;
        dir_ = MakeTempDir();
        // The closing slash matters: tests append a bare file name to this folder to get a path
        // inside it.
        g_ProgramFolder = dir_ + "/prog/";
        g_BinIncludeFiles.clear();
        g_IncludeFilesByName = 0;
        g_LibraryFilesByName = 0;
        // A reply left over from another test would answer this test's first file prompt.
        HeadlessUi().promptReplies.clear();
    }
    void TearDown() override
    {
        // The page goes first, while the globals it was built on still hold this test's values.
        page_.reset();
        g_TargetPath = savedTarget_;
        g_Project = savedProject_;
        g_ProgramFolder = savedProgram_;
        g_BinIncludeFiles = savedBin_;
        g_LinkMode = savedLinkMode_;
        g_IncludeFilesByName = 0;
        g_LibraryFilesByName = 0;
        HeadlessUi().promptReplies.clear();
    }

    // Opens the project file: its LINK, HEAD and DEPEND lists as the project open reads them.
    void OpenProject(const std::string& prj)
    {
        // The list readers take no path, so the target, the open mark and the folder are set
        // before they are called. Assigning a fresh ProjectState drops the lists of a project
        // opened earlier.
        g_TargetPath = prj;
        g_Project = ProjectState{};
        g_Project.open = 1;
        // The folder keeps its closing slash: "/tmp/x/SMALL.PRJ" gives "/tmp/x/". For a name
        // without a slash, npos + 1 wraps to 0 and the folder is empty.
        g_Project.folder = prj.substr(0, prj.find_last_of('/') + 1);
        PrjReadItemList(g_Project.sourceFiles, kPrjSectionLink);
        PrjReadItemList(g_Project.headerFiles, kPrjSectionHead);
        PrjReadItemList(g_Project.includeFiles, kPrjSectionDepend);
    }
    // A project of three sources and a header, the files beside it.
    void OpenSmallProject()
    {
        // The five files really exist on disk, but NEW.ASM is left out of the project file so that
        // a later step can add it.
        for (const char* name : {"A.ASM", "B.ASM", "C.ASM", "H.INC", "NEW.ASM"})
            WriteFileBytes(dir_ + "/" + name, "\r\n");
        WriteFileBytes(dir_ + "/SMALL.PRJ",
                       "[LINK]\r\nITEM_1=A.ASM\r\nITEM_2=B.ASM\r\nITEM_3=C.ASM\r\n[HEAD]\r\nITEM_1=H.INC\r\n");
        OpenProject(dir_ + "/SMALL.PRJ");
    }
    // Builds the page at the first call and returns the same one afterwards. The project or target
    // therefore has to be in place before that call, or Refresh() has to follow.
    File_View& Page()
    {
        if (!page_) {
            // The cast relies on the factory making a File_View for this page.
            page_.reset(static_cast<File_View*>(CreateFileViewPage(nullptr)));
            page_->resize(320, 400);
            // The page is shown because the tests aim mouse and drag events at item rectangles,
            // which need a laid-out view. EXPECT is used as ASSERT cannot stand in a function that
            // returns a value.
            page_->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
        }
        return *page_;
    }
    // Returns the first item at any depth whose label matches exactly, or null when there is none.
    // Labels should be unique in the tree, and the pointer should be looked up again after a step
    // that may rebuild it.
    QTreeWidgetItem* Find(const char* label)
    {
        const QList<QTreeWidgetItem*> found =
            Page().findItems(QString::fromLatin1(label), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The LINK list as saved: the tree's order stored back and written, then read from the file.
    std::string SavedLink()
    {
        // Moves the order shown in the tree into the project's lists; the write below takes
        // g_Project.sourceFiles, so without this step it would save the order from before the
        // edit.
        page_->StoreItemLists(true);
        EXPECT_TRUE(PrjWriteItemList(g_Project.sourceFiles, kPrjSectionLink));
        std::vector<std::string> saved;
        PrjReadItemList(saved, kPrjSectionLink);
        std::string text;
        for (const std::string& path : saved) {
            // Cuts the path down to the name before its first dot and adds a space, so three
            // entries read "C A B " with a space at the end, which the expected texts include.
            const std::string name = path.substr(path.find_last_of('/') + 1);
            text += name.substr(0, name.find('.')) + " ";
        }
        return text;
    }
    // The command ids and texts of the item's context menu.
    std::string MenuText(QTreeWidgetItem* item)
    {
        // The menu is built without being opened, and the caller of CreateContextMenu owns it.
        std::unique_ptr<QMenu> menu(page_->CreateContextMenu(item));
        std::string text;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                text += "| ";
                continue;
            }
            // A checked command gets a star after its text, as in "32901 Docking View*; ", and a
            // separator shows as "| ".
            text += std::to_string(action->data().toInt()) + " " + action->text().toStdString() +
                    (action->isChecked() ? "*" : "") + "; ";
        }
        return text;
    }
    // Runs a command as if picked from the item's menu, and fails the test if the menu does not
    // offer it. So a test that triggers a command also proves that the item has it.
    void Trigger(QTreeWidgetItem* item, int id)
    {
        // The item is made current as well as passed to the menu, as a right click on it would do.
        page_->setCurrentItem(item);
        std::unique_ptr<QMenu> menu(page_->CreateContextMenu(item));
        for (QAction* action : menu->actions())
            if (action->data().toInt() == id) {
                // Returns straight after the trigger, so that neither the loop nor the failure
                // below is reached once the command has run.
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no command " << id;
    }
    // Drags the entry over the target and drops it there, through the view's own drag events.
    bool Drag(QTreeWidgetItem* dragged, QTreeWidgetItem* target)
    {
        // An entry that cannot be dragged ends here, and no event reaches the view.
        if (!page_->BeginDrag(dragged))
            return false;
        // Item rectangles are in viewport coordinates, which is why the events below go to the
        // viewport and not to the page itself.
        const QPoint at = page_->visualItemRect(target).center();
        // The mime data stays empty: the page knows the dragged entry from BeginDrag, not from the
        // events.
        QMimeData mime;
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page_->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page_->viewport(), &move);
        // The result is the answer to the move, taken before the drop. The drop is sent even after
        // a refusal, so the tests also show that a refused target leaves the lists as they were.
        const bool accepted = move.isAccepted();
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page_->viewport(), &drop);
        return accepted;
    }

    std::string dir_;
    // Kept in the fixture because the message check runs after the step that picked the file and
    // needs the same path.
    std::string lastPrompt_;  // the file picked in the file dialog last

private:
    // Owned here and released in TearDown, not left to the fixture's destructor, which runs after
    // the globals are put back.
    std::unique_ptr<File_View> page_;
    std::string savedTarget_, savedProgram_;
    ProjectState savedProject_;
    std::vector<std::string> savedBin_;
    int savedLinkMode_ = 0;
};

TEST_F(WorkspaceFileViewTest, TheBundledProjectAndWhatItsBuildRead)
{
    // Works on a copy in the temporary folder, so the example project itself stays untouched.
    fs::copy(K7_SOURCE_DIR "/examples/PROJECT", dir_ + "/PROJECT", fs::copy_options::recursive);
    OpenProject(dir_ + "/PROJECT/DEMO.PRJ");
    File_View& page = Page();
    EXPECT_EQ(page.TreeText(),
              "DEMO files [-15]\n"
              "  Source Files [-14]\n"
              "    MAIN.ASM [0]\n"
              "    DELAY.ASM [1]\n"
              "  Header Files [-13]\n");
    // The number in brackets after a file is its index in Paths(); folders carry negative numbers
    // instead. Here the two sources are entries 0 and 1.
    EXPECT_EQ(page.Paths(), g_Project.sourceFiles);

    // After a build: the sources themselves, a marker byte with the name after it, one-character entries, a file
    // of the program folder are not include files; the ".lib" ones go to "Library files".
    const std::string inc = dir_ + "/PROJECT/DEFS.INC";
    // The mixed case of ".Lib" checks that libraries are recognised whatever the case of the
    // extension.
    const std::string lib = dir_ + "/PROJECT/LIB/MATH.Lib";
    // Set before CollectIncludeFiles, which rebuilds the tree itself: the text below is compared
    // without a Refresh().
    g_BinIncludeFiles = {dir_ + "/PROJECT/FONT.BIN"};
    page.CollectIncludeFiles({g_Project.sourceFiles[0], "\x01", "SKIPPED.INC", inc, "\x04", "\x80",
                              g_ProgramFolder + "CHIP.INC", lib, g_Project.sourceFiles[1]});
    // Nine entries go in and two stay, in the order given. The library is in this list too; the
    // split into two folders happens in the tree alone.
    EXPECT_EQ(g_Project.includeFiles, (std::vector<std::string>{inc, lib}));
    EXPECT_EQ(page.TreeText(),
              "DEMO files [-15]\n"
              "  Source Files [-14]\n"
              "    MAIN.ASM [0]\n"
              "    DELAY.ASM [1]\n"
              "  Header Files [-13]\n"
              "  Include files [-12]\n"
              "    DEFS.INC [2]\n"
              "  Library files [-12]\n"
              "    MATH.Lib [3]\n"
              "  Resource Files [-11]\n"
              "    FONT.BIN [-10]\n");
    // The numbering runs on across folders: two sources, then DEFS.INC as 2 and MATH.Lib as 3.
    // FONT.BIN has a negative number, so it has no place in Paths().
    EXPECT_EQ(page.Paths()[3], lib);
    EXPECT_TRUE(Find("DEFS.INC")->parent()->isExpanded());

    EXPECT_TRUE(page.grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/workspace_file_view.png")));
    EXPECT_GT(fs::file_size(k7test::ShellPictureFolder() + "/workspace_file_view.png"), 300u);
}

TEST_F(WorkspaceFileViewTest, WithoutAProjectTheTargetOrNothing)
{
    // With both the project and the target empty, the first Page() call builds the tree with
    // nothing but its root.
    g_Project = ProjectState{};
    g_TargetPath.clear();
    EXPECT_EQ(Page().TreeText(), "No Project [-15]\n");
    g_TargetPath = dir_ + "/BLINK.ASM";
    // The page already exists, so the new target shows only after a refresh.
    Page().Refresh();
    EXPECT_EQ(Page().TreeText(),
              "BLINK files [-15]\n"
              "  Source Files [-14]\n"
              "    BLINK.ASM [0]\n");
    EXPECT_EQ(Page().Paths(), std::vector<std::string>{g_TargetPath});
    // Without a project nothing can be dragged, and the root offers only the build.
    EXPECT_FALSE(Page().BeginDrag(Find("BLINK.ASM")));
    EXPECT_EQ(MenuText(Page().RootItem()), "32906 Build; | 32901 Docking View*; 32902 Hide; ");
}

TEST_F(WorkspaceFileViewTest, UserFoldersOfTheDependList)
{
    WriteFileBytes(dir_ + "/U.PRJ", "[LINK]\r\nITEM_1=M.ASM\r\n");
    WriteFileBytes(dir_ + "/M.ASM", "\r\n");
    OpenProject(dir_ + "/U.PRJ");
    // An entry that starts with a star names a folder, and the paths after it belong to that
    // folder until the next star. LCD.ASM thus goes under Drivers and FONT.INC under Tables.
    g_Project.includeFiles = {"*Drivers", dir_ + "/drv/LCD.ASM", "*Tables", dir_ + "/tab/FONT.INC"};
    Page().Refresh();
    EXPECT_EQ(Page().TreeText(),
              "U files [-15]\n"
              "  Source Files [-14]\n"
              "    M.ASM [0]\n"
              "  Header Files [-13]\n"
              "  Drivers [-12]\n"
              "    LCD.ASM [1]\n"
              "  Tables [-12]\n"
              "    FONT.INC [2]\n");
    // Building the tree keeps the star entries in the list, so it still has four entries for two
    // files.
    EXPECT_EQ(g_Project.includeFiles.size(), 4u);
    // List positions and path numbers differ: FONT.INC is includeFiles[3] because the two folder
    // names count there, but Paths()[2] after M.ASM and LCD.ASM.
    EXPECT_EQ(Page().Paths()[2], g_Project.includeFiles[3]);
}

TEST_F(WorkspaceFileViewTest, TheContextMenuByItem)
{
    OpenSmallProject();
    // Neither file is written to disk; the tree lists them all the same.
    g_Project.includeFiles = {dir_ + "/X.INC", dir_ + "/Y.LIB"};
    g_LinkMode = kLinkRelocatable;
    Page().Refresh();
    struct Case {
        const char* item;
        const char* menu;
    };
    // Files from the two edited lists offer Delete, while X.INC, which comes from the include
    // list, can just be opened. Compile is there for the source but not for the header. Both sort
    // pairs have the build order checked, as SetUp sets the two by-name flags to 0.
    const Case cases[] = {
        {"B.ASM", "32903 Open; 32905 Delete; 32907 Compile B.ASM; | 32901 Docking View*; 32902 Hide; "},
        {"H.INC", "32903 Open; 32905 Delete; | 32901 Docking View*; 32902 Hide; "},
        {"X.INC", "32903 Open; | 32901 Docking View*; 32902 Hide; "},
        {"SMALL files", "32906 Build; 32904 Add Files to Project...; | 32901 Docking View*; 32902 Hide; "},
        {"Source Files", "32904 Add Files to Project...; | 32901 Docking View*; 32902 Hide; "},
        {"Header Files", "32904 Add Files to Folder...; | 32901 Docking View*; 32902 Hide; "},
        {"Include files", "32916 Sort by Compiler*; 32928 Sort by Name; | 32901 Docking View*; 32902 Hide; "},
        {"Library files", "32915 Sort by Compiler*; 32914 Sort by Name; | 32901 Docking View*; 32902 Hide; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_NE(Find(c.item), nullptr);
        EXPECT_EQ(MenuText(Find(c.item)), c.menu);
    }
    // Absolute linking compiles nothing alone; a floating bar's "Docking View" is not checked.
    g_LinkMode = kLinkAbsolute;
    // No refresh is needed after either change: the menu is made anew at each call and reads the
    // link mode and the docked state then.
    Page().SetDocked(false);
    EXPECT_EQ(MenuText(Find("B.ASM")), "32903 Open; 32905 Delete; | 32901 Docking View; 32902 Hide; ");

    // The commands reach the bar and the build.
    QSignalSpy docking(&Page(), &CFileView::dockingToggled);
    QSignalSpy hide(&Page(), &CFileView::hideRequested);
    QSignalSpy build(&Page(), &File_View::buildRequested);
    QSignalSpy open(&Page(), &File_View::openFileRequested);
    Trigger(Find("SMALL files"), kIdWorkspaceDocking);
    Trigger(Find("SMALL files"), kIdWorkspaceHide);
    Trigger(Find("SMALL files"), kIdWorkspaceBuild);
    // Back to relocatable linking, as the menu of C.ASM has no Compile command otherwise and
    // Trigger would fail.
    g_LinkMode = kLinkRelocatable;
    Trigger(Find("C.ASM"), kIdWorkspaceCompile);
    Trigger(Find("B.ASM"), kIdWorkspaceOpen);
    EXPECT_EQ(docking.count(), 1);
    EXPECT_EQ(hide.count(), 1);
    // Build and Compile share one signal: an empty name asks for the whole build, a path for that
    // one source.
    ASSERT_EQ(build.count(), 2);
    EXPECT_EQ(build[0][0].toString(), QString());
    EXPECT_EQ(build[1][0].toString().toStdString(), dir_ + "/C.ASM");
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][0].toString().toStdString(), dir_ + "/B.ASM");
}

TEST_F(WorkspaceFileViewTest, TheRightButtonSelectsTheItemAndOpensItsMenuThere)
{
    OpenSmallProject();
    File_View& page = Page();
    // Another entry is made current first, so that the check below proves the right click moved
    // the selection.
    page.setCurrentItem(Find("A.ASM"));
    const QPoint at = page.visualItemRect(Find("H.INC")).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, page.viewport()->mapToGlobal(at));
    QApplication::sendEvent(page.viewport(), &event);
    EXPECT_EQ(page.currentItem(), Find("H.INC"));
    EXPECT_EQ(page.MenuItem(), Find("H.INC"));
    // The menu opens without blocking, so sendEvent has returned and the open popup can be read
    // here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    // The separator has an empty text, which gives the two bars in a row.
    EXPECT_EQ(texts.join(QStringLiteral("|")).toStdString(), "Open|Delete||Docking View|Hide");
    // Closed here so that the popup does not stay open over the tests that follow.
    menu->close();
}

TEST_F(WorkspaceFileViewTest, OpeningByDoubleClickAndEnterButNotFolders)
{
    OpenSmallProject();
    File_View& page = Page();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QSignalSpy open(&page, &File_View::openFileRequested);
    // A double click: a click, then the second press.
    for (const char* item : {"C.ASM", "Source Files"}) {
        const QPoint at = page.visualItemRect(Find(item)).center();
        QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(page.viewport(), Qt::LeftButton, {}, at);
    }
    page.setCurrentItem(Find("H.INC"));
    QTest::keyClick(&page, Qt::Key_Return);
    page.setCurrentItem(Find("Header Files"));
    QTest::keyClick(&page, Qt::Key_Return);
    // Four attempts, two signals: the double click on a folder and Enter on a folder open nothing.
    // The message checks the count first, as an empty spy has no entry to index.
    ASSERT_EQ(open.count(), 2) << (open.count() ? open[0][0].toString().toStdString() : "");
    EXPECT_EQ(open[0][0].toString().toStdString(), dir_ + "/C.ASM");
    EXPECT_EQ(open[1][0].toString().toStdString(), dir_ + "/H.INC");
}

// Runs the steps in order on one page, so the lists that a step leaves are the start of the next
// one. Moving, adding or removing a step changes what the later ones expect.
TEST_F(WorkspaceFileViewTest, EditsOfTheListsAsActions)
{
    OpenSmallProject();
    struct Step {
        const char* action;
        // The steps reach the fixture through a reference to its class, which is why its helpers
        // and lastPrompt_ are public; protected members could not be used that way from a test's
        // derived class.
        std::function<void(WorkspaceFileViewTest&)> run;
        const char* sources;  // the entries of "Source Files" in the tree
        const char* headers;
        const char* link;     // the saved LINK list
        bool refused;         // the "already exist" message
    };
    const auto drag = [](const char* from, const char* to, bool accepted) {
        return [=](WorkspaceFileViewTest& t) { EXPECT_EQ(t.Drag(t.Find(from), t.Find(to)), accepted); };
    };
    const auto add = [](const char* folder, const char* name) {
        return [=](WorkspaceFileViewTest& t) {
            t.lastPrompt_ = t.dir_ + "/" + name;
            // Assigned, not appended, so the one reply is the path of this step.
            HeadlessUi().promptReplies = {t.lastPrompt_};
            t.Trigger(t.Find(folder), kIdWorkspaceAddFiles);
        };
    };
    const auto key = [](const char* item) {
        return [=](WorkspaceFileViewTest& t) {
            t.Page().setCurrentItem(t.Find(item));
            QTest::keyClick(&t.Page(), Qt::Key_Delete);
        };
    };
    // A dropped entry lands before its target: C onto A turns A B C into C A B. Onto its next
    // sibling that would change nothing, so it lands after it: C onto A in C A B gives A C B.
    // Dropping an entry onto itself is accepted and keeps the order. Adding looks in both lists
    // and ignores case, so new.asm is refused for the headers while NEW.ASM is a source.
    const Step steps[] = {
        {"the third source onto the first", drag("C.ASM", "A.ASM", true), "C A B", "H", "C A B ", false},
        {"onto its next sibling", drag("C.ASM", "A.ASM", true), "A C B", "H", "A C B ", false},
        {"the first onto the last", drag("A.ASM", "B.ASM", true), "C A B", "H", "C A B ", false},
        {"onto itself", drag("B.ASM", "B.ASM", true), "C A B", "H", "C A B ", false},
        {"onto a header: refused", drag("A.ASM", "H.INC", false), "C A B", "H", "C A B ", false},
        {"onto a folder: refused", drag("A.ASM", "Header Files", false), "C A B", "H", "C A B ", false},
        {"a header again: refused", add("Source Files", "H.INC"), "C A B", "H", "C A B ", true},
        {"a source by the root", add("SMALL files", "NEW.ASM"), "C A B NEW", "H", "C A B NEW ", false},
        {"the same source to the headers: refused", add("Header Files", "new.asm"), "C A B NEW", "H",
         "C A B NEW ", true},
        {"Delete on a source", key("A.ASM"), "C B NEW", "H", "C B NEW ", false},
        {"Delete on a folder: nothing", key("Source Files"), "C B NEW", "H", "C B NEW ", false},
        {"Delete on the header", key("H.INC"), "C B NEW", "", "C B NEW ", false},
    };
    k7test::ScriptedBoxes boxes;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        // The list of boxes grows over the whole loop, so a step is judged by the difference: one
        // more box when refused, none otherwise.
        const size_t boxesBefore = boxes.boxes.size();
        step.run(*this);
        const auto names = [&](const char* folder) {
            std::string text;
            const QTreeWidgetItem* item = Find(folder);
            // A folder that is not in the tree gives an empty text instead of a null access.
            for (int i = 0; item && i < item->childCount(); ++i) {
                const std::string name = item->child(i)->text(0).toStdString();
                text += (text.empty() ? "" : " ") + name.substr(0, name.find('.'));
            }
            return text;
        };
        EXPECT_EQ(names("Source Files"), step.sources);
        EXPECT_EQ(names("Header Files"), step.headers);
        // Comes after the two tree checks because it stores the tree back into the project's
        // lists, which also brings them up to date for the next step.
        EXPECT_EQ(SavedLink(), step.link);
        EXPECT_EQ(boxes.boxes.size() - boxesBefore, step.refused ? 1u : 0u);
        if (step.refused && !boxes.boxes.empty()) {
            // The message names the path as it was picked, so the refused new.asm appears in lower
            // case.
            EXPECT_EQ(boxes.boxes.back().text, "One or more files could not be added to the specified project.\n\n"
                                               "These files already exist in the project :\n" + lastPrompt_);
        }
    }
    // The project file began with H.INC under [HEAD], so reading back nothing shows that writing
    // an empty list removes the old entry.
    std::vector<std::string> head;
    PrjWriteItemList(g_Project.headerFiles, kPrjSectionHead);
    PrjReadItemList(head, kPrjSectionHead);
    EXPECT_TRUE(head.empty());
}

TEST_F(WorkspaceFileViewTest, IncludeAndLibrarySortOrders)
{
    OpenSmallProject();
    g_Project.includeFiles = {dir_ + "/ZETA.INC", dir_ + "/B.Lib", dir_ + "/ALPHA.INC", dir_ + "/A.LIB"};
    Page().Refresh();
    const auto order = [this](const char* folder) {
        std::string text;
        const QTreeWidgetItem* item = Find(folder);
        for (int i = 0; item && i < item->childCount(); ++i)
            text += item->child(i)->text(0).toStdString() + " ";
        return text;
    };
    struct Step {
        const char* folder;
        int id;
        const char* include;
        const char* library;
        int includeByName, libraryByName;
    };
    // A by-name command sorts both folders but sets just its own flag: the first step gives A.LIB
    // B.Lib with the library flag still 0. A build-order command restores its own folder alone, so
    // the second step leaves the libraries sorted. The flags therefore do not tell which order the
    // other folder shows.
    const Step steps[] = {
        {"Include files", kIdWorkspaceIncludeByName, "ALPHA.INC ZETA.INC ", "A.LIB B.Lib ", 1, 0},
        {"Include files", kIdWorkspaceIncludeInBuildOrder, "ZETA.INC ALPHA.INC ", "A.LIB B.Lib ", 0, 0},
        {"Library files", kIdWorkspaceLibraryInBuildOrder, "ZETA.INC ALPHA.INC ", "B.Lib A.LIB ", 0, 0},
        {"Library files", kIdWorkspaceLibraryByName, "ALPHA.INC ZETA.INC ", "A.LIB B.Lib ", 0, 1},
    };
    // Before a command is used, both folders follow the order of includeFiles, with the libraries
    // picked out of it.
    EXPECT_EQ(order("Include files"), "ZETA.INC ALPHA.INC ");
    EXPECT_EQ(order("Library files"), "B.Lib A.LIB ");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        Trigger(Find(step.folder), step.id);
        EXPECT_EQ(order("Include files"), step.include);
        EXPECT_EQ(order("Library files"), step.library);
        EXPECT_EQ(g_IncludeFilesByName, step.includeByName);
        EXPECT_EQ(g_LibraryFilesByName, step.libraryByName);
    }
    // The entries shown again in build order still open their own files.
    QSignalSpy open(&Page(), &File_View::openFileRequested);
    Trigger(Find("ZETA.INC"), kIdWorkspaceOpen);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open[0][0].toString().toStdString(), dir_ + "/ZETA.INC");
}

TEST_F(WorkspaceFileViewTest, FoldersRememberBeingOpen)
{
    OpenSmallProject();
    File_View& page = Page();
    // A new page starts with every bit set, which means all folders open.
    EXPECT_EQ(page.ExpandFlags(), 0xFFFFFFFFu);
    page.collapseItem(Find("Header Files"));
    EXPECT_EQ(page.ExpandFlags() & CFileView::FolderBit(kItemSecondFolder), 0u);
    EXPECT_NE(page.ExpandFlags() & CFileView::FolderBit(kItemFirstFolder), 0u);
    // The refresh rebuilds the tree, so the folder can stay closed only through its cleared bit.
    page.Refresh();
    EXPECT_FALSE(Find("Header Files")->isExpanded());
    EXPECT_TRUE(Find("Source Files")->isExpanded());
    page.expandItem(Find("Header Files"));
    EXPECT_NE(page.ExpandFlags() & CFileView::FolderBit(kItemSecondFolder), 0u);

    // The flags go with the bar layout only while the bar mode is 0.
    IdeUiServices* servicesBefore = SetIdeUiServices(&HeadlessUi());
    const int modeBefore = HeadlessUi().barMode;
    page.collapseItem(Find("Source Files"));
    const uint32_t flags = page.ExpandFlags();
    HeadlessUi().barMode = 3;
    Archive elsewhere = Archive::ForStoring();
    // In a bar mode other than 0 the call stores nothing, not even a placeholder, so loading has
    // to happen under the same condition to stay in step with the archive.
    PrjSerializeTreePageFlags(page, elsewhere);
    EXPECT_TRUE(elsewhere.bytes().empty());
    HeadlessUi().barMode = 0;
    Archive stored = Archive::ForStoring();
    PrjSerializeTreePageFlags(page, stored);
    // Four bytes are the one 32-bit word of flags.
    EXPECT_EQ(stored.bytes().size(), 4u);
    File_View loaded;
    Archive loading = Archive::ForLoading(stored.bytes());
    PrjSerializeTreePageFlags(loaded, loading);
    EXPECT_EQ(loaded.ExpandFlags(), flags);
    // Had the flags still been at their starting value, a load that did nothing would pass the
    // comparison above.
    EXPECT_NE(flags, 0xFFFFFFFFu);
    HeadlessUi().barMode = modeBefore;
    SetIdeUiServices(servicesBefore);

    // The edit commands of the main menu are off while the page has the focus.
    QWidget other;
    // Both ends of the command range count as inside it. The viewport is tested as well as the
    // page, since it is a separate widget within it; the unrelated widget shows that the commands
    // stay on elsewhere.
    EXPECT_TRUE(CFileView::DisablesEditCommand(kIdEditCommandFirst, &page));
    EXPECT_TRUE(CFileView::DisablesEditCommand(kIdEditCommandLast, page.viewport()));
    EXPECT_FALSE(CFileView::DisablesEditCommand(kIdEditCommandLast + 1, &page));
    EXPECT_FALSE(CFileView::DisablesEditCommand(kIdEditCommandFirst, &other));
}

}  // namespace
