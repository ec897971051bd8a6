// The document windows of the program through its menus and keys: Close Project closes them (asking about a modified
// one), Ctrl+F4 and File > Close close the active one whatever has the focus (no project, a project, a debug session,
// a memory dump), a memory dump's window keeps the Window, View and Debug menus, a document saved under a new name
// joins the recent file list, and a file named on the command line comes in front of the last project's file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "builder/project.h"
#include "editor/edit_document.h"
#include "platform/command_ids.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/settings_files.h"
#include "platform/recent_list.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_session.h"
#include "debugger/target_session.h"
#include "platform/run_state.h"
#include "editor/ui/edit_view.h"
#include "shell/main_frame.h"
#include "debugger/ui/mem_dump_view.h"
#include "shell/settings_load.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

class DocumentWindowCommands : public k7test::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        CopyExampleSources();
    }
    void TearDown() override
    {
        // The session and the build of this test leave nothing for the next one.
        if (g_DebugSessionOpen.load())
            DbgEndSession();
        g_DebugSessionOpen = 0;
        ProgramWindowTest::TearDown();
        DbgClearAllBreakpoints();
        g_LastBuildOk = 0;
        g_BreakpointsUnbound = 1;
    }
    QMdiArea& Area() { return *Frame().MdiArea(); }
    int Windows() { return static_cast<int>(Area().subWindowList().size()); }
    // The item of a command on the current menu, brought up to date as its popup does when it opens.
    QAction* Item(int id)
    {
        QApplication::processEvents();
        QAction* action = Frame().ActionFor(id);
        if (action)
            if (auto* menu = qobject_cast<QMenu*>(action->parent()))
                Q_EMIT menu->aboutToShow();
        return action;
    }
    std::vector<std::string> MenuTitles()
    {
        QApplication::processEvents();
        std::vector<std::string> titles;
        for (QAction* a : Frame().menuBar()->actions())
            titles.push_back(a->text().toStdString());
        return titles;
    }
    // File > Close through its menu item, which is enabled.
    void CloseThroughTheMenu()
    {
        QAction* close = Item(kCmdFileClose);
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->isEnabled());
        close->trigger();
        QApplication::processEvents();
    }
    // Ctrl+F4 as the user presses it, to the widget that has the focus in the active main window.
    void CtrlF4()
    {
        QApplication::setActiveWindow(&Frame());
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Frame();
        QTest::keyClick(target, Qt::Key_F4, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // A page of a docked bar takes the focus (the Output bar's current page).
    void FocusADockedPage()
    {
        for (QDockWidget* dock : Frame().findChildren<QDockWidget*>()) {
            if (dock->isHidden())
                continue;
            for (auto* tabs : dock->findChildren<QTabWidget*>())
                if (QWidget* page = tabs->currentWidget()) {
                    page->setFocus();
                    QApplication::processEvents();
                    if (page->hasFocus())
                        return;
                }
        }
        FAIL() << "no docked page took the focus";
    }
};

TEST_F(DocumentWindowCommands, CloseProjectAsksAndClosesTheDocumentWindows)
{
    const std::string project = Work("DEMO7077.PRJ");
    WriteFileBytes(project, "[LINK]\nITEM_1=DEMO7077.ASM\n");
    Start();
    ASSERT_EQ(PrjOpenProject(&project), 1);
    QApplication::processEvents();
    ASSERT_EQ(Windows(), 1);
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view, "x");
    ASSERT_TRUE(view->Document()->IsModified());

    // Yes to closing the windows, then Cancel to saving the source: the window and the project stay.
    {
        k7test::ScriptedBoxes boxes({kIdYes, kIdCancel});
        QAction* close = Item(kCmdCloseProject);
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->isEnabled());
        close->trigger();
        QApplication::processEvents();
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].text, "Do you want to close all document windows ?");
        EXPECT_EQ(boxes.boxes[1].text, "Save changes to DEMO7077.ASM?");
    }
    EXPECT_EQ(Windows(), 1);
    EXPECT_EQ(g_Project.open, 1);

    // No to saving: the window goes unsaved and the project closes.
    const std::string before = ReadFileBytes(Work("DEMO7077.ASM"));
    {
        k7test::ScriptedBoxes boxes({kIdYes, kIdNo});
        Item(kCmdCloseProject)->trigger();
        QApplication::processEvents();
        EXPECT_EQ(boxes.boxes.size(), 2u);
    }
    EXPECT_EQ(Windows(), 0);
    EXPECT_EQ(g_Project.open, 0);
    EXPECT_EQ(ReadFileBytes(Work("DEMO7077.ASM")), before);
}

TEST_F(DocumentWindowCommands, CtrlF4AndFileCloseCloseTheActiveWindowInEveryLayout)
{
    // No project, the focus in a docked bar: the editor's window still closes with Ctrl+F4.
    Start({Work("DEMO7077.ASM")});
    ASSERT_EQ(Windows(), 1);
    FocusADockedPage();
    CtrlF4();
    EXPECT_EQ(Windows(), 0);

    // A project's source, the focus in its view.
    const std::string project = Work("DEMO7077.PRJ");
    WriteFileBytes(project, "[LINK]\nITEM_1=DEMO7077.ASM\n");
    ASSERT_EQ(PrjOpenProject(&project), 1);
    QApplication::processEvents();
    ASSERT_EQ(Windows(), 1);
    ActiveView()->setFocus();
    CtrlF4();
    EXPECT_EQ(Windows(), 0);

    // A debug session on the simulator (F7 builds, Ctrl+F5 resets the target and opens it), the focus in a docked bar; then File > Close.
    ASSERT_TRUE(app->OpenDocumentFile(Work("DEMO7077.ASM")));
    QApplication::processEvents();
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_F7);
    QApplication::processEvents();
    ASSERT_EQ(g_LastBuildOk, 1);
    // The reset that opens the session (on the simulator: no emulator answers here), as the debug commands
    // start it.
    DbgResetTarget();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_DebugSessionOpen.load() == 1 && !g_TargetBusy.load(); }, 10000));
    ASSERT_TRUE(app->OpenDocumentFile(Work("DEMODEFS.INC")));
    QApplication::processEvents();
    ASSERT_EQ(Windows(), 2);
    FocusADockedPage();
    CtrlF4();
    EXPECT_EQ(Windows(), 1);
    CloseThroughTheMenu();
    EXPECT_EQ(Windows(), 0);
}

TEST_F(DocumentWindowCommands, AMemoryDumpKeepsTheProgramsMenusAndClosesLikeAnyWindow)
{
    const std::string dump = Work("DATA.BIN");
    WriteFileBytes(dump, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    Start({dump});
    ASSERT_EQ(Windows(), 1);
    ASSERT_NE(qobject_cast<MemDump*>(Area().activeSubWindow()->widget()), nullptr);
    const std::vector<std::string> titles = MenuTitles();
    for (const char* title : {"&File", "&View", "&Debug", "&Window", "&Help"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;

    CloseThroughTheMenu();
    EXPECT_EQ(Windows(), 0);

    // Ctrl+F4 with the dump's view focused.
    ASSERT_TRUE(app->OpenDocumentFile(dump));
    QApplication::processEvents();
    ASSERT_EQ(Windows(), 1);
    Area().activeSubWindow()->widget()->setFocus();
    CtrlF4();
    EXPECT_EQ(Windows(), 0);
}

TEST_F(DocumentWindowCommands, ANewDocumentSavedWithCtrlSJoinsTheRecentFileList)
{
    Start();
    QApplication::setActiveWindow(&Frame());
    QTest::keyClick(&Frame(), Qt::Key_N, Qt::ControlModifier);
    QApplication::processEvents();
    CMEditView* view = ActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClicks(view, "NOP");
    const std::string saved = Work("NEW.ASM");
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            files->selectFile(QString::fromStdString(saved));
            static_cast<QDialog*>(files)->accept();
        }
    });
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answerer.count, 1);
    EXPECT_EQ(ReadFileBytes(saved), "NOP\n");  // a new file gets LF line ends
    ASSERT_NE(AppRecentFiles(), nullptr);
    EXPECT_EQ(AppRecentFiles()->Entry(0), saved);
}

TEST_F(DocumentWindowCommands, TheFileNamedOnTheCommandLineComesInFrontOfTheLastProjectsFile)
{
    // The last session's project opens DEMODEFS.INC; the command line names DEMO7077.ASM.
    const std::string project = Work("DEMO7077.PRJ");
    WriteFileBytes(project, "[LINK]\nITEM_1=DEMO7077.ASM\n[INI]\nOPEN_FILE=DEMODEFS.INC\n");
    AppSetSettingsPaths();
    ASSERT_TRUE(ProfileWriteString(g_IdeIniPath, "INI", "Project", project.c_str()));
    Start({Work("DEMO7077.ASM")});
    QApplication::processEvents();
    EXPECT_EQ(Windows(), 2);
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_EQ(ActiveView()->Document()->path(), Work("DEMO7077.ASM"));
    EXPECT_EQ(g_Project.open, 1);
}

}  // namespace
