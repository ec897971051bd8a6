// The window's main road as a user walks it, offscreen: a source opened from the command line joins the recent
// list; its window's focus enables the build commands, and F7 builds it; Save, Save As and Close are reached
// through their menu items and keys with their enable rules; keys with Alt reach the menus, not the source; a jump
// to a message's line shows text around it; the lock panes follow the keyboard; File > Exit ends the program with
// the recent list written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "builder/build_commands.h"
#include "builder/build_globals.h"
#include "editor/edit_document.h"
#include "editor/ui/output_pane.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/recent_list.h"
#include "shell/app_icon.h"
#include "editor/ui/edit_view.h"
#include "shell/keyboard_locks.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/settings_load.h"
#include "shell/shell_globals.h"
#include "shell/status_panes.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

class MainRoad : public k7test::ProgramWindowTest {
protected:
    void SetUp() override
    {
        ProgramWindowTest::SetUp();
        for (const char* name : {"DEMO7077.ASM", "DEMODEFS.INC"})
            fs::copy_file(std::string(K7_SOURCE_DIR "/examples/") + name, Work(name));
    }
    // Starts the program on the source; its editor window is active and its view has the focus.
    CMEditView* StartOn(const std::string& source)
    {
        Start({source});
        CMEditView* view = app ? ActiveView() : nullptr;
        if (view)
            view->setFocus();
        return view;
    }
    // The item of a command on the current menu, brought up to date as its popup does when it opens.
    QAction* Item(int id)
    {
        QAction* action = Frame().ActionFor(id);
        if (action)
            if (auto* menu = qobject_cast<QMenu*>(action->parent()))
                Q_EMIT menu->aboutToShow();
        return action;
    }
    bool ItemEnabled(int id)
    {
        QAction* action = Item(id);
        return action && action->isEnabled();
    }
    void Picture(const char* name)
    {
        QApplication::processEvents();
        EXPECT_TRUE(Frame().grab().save(QString::fromStdString(k7test::ShellPictureFolder() + "/" + name)));
    }
};

TEST_F(MainRoad, TheFocusedSourceWindowEnablesTheBuildAndF7BuildsIt)
{
    const std::string source = Work("DEMO7077.ASM");
    CMEditView* view = StartOn(source);
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(g_AsmViewActive, 1);
    for (int id : {kCmdBuildAssembly, kCmdBuild})
        EXPECT_TRUE(ItemEnabled(id)) << id;
    EXPECT_TRUE(Frame().UpdateCommand(kCmdBuildCompileActive).enabled);  // on no menu, the same rule

    // F7 through the editor's accelerator table: the open source is built, without a project.
    g_LastBuildOk = 0;
    fs::remove(Work("DEMO7077.QL3"));
    QTest::keyClick(view, Qt::Key_F7);
    QApplication::processEvents();
    EXPECT_EQ(g_LastBuildOk, 1);
    EXPECT_TRUE(fs::exists(Work("DEMO7077.QL3")));
    Picture("main_road_built.png");

    // The last document window closed: no assembly view is active, and the build has nothing to build.
    QAction* close = Item(kCmdFileClose);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(g_AsmViewActive, 0);
    EXPECT_FALSE(Frame().UpdateCommand(kCmdBuild).enabled);
    EXPECT_FALSE(Frame().UpdateCommand(kCmdBuildAssembly).enabled);
}

TEST_F(MainRoad, SaveSaveAsAndCloseThroughTheirItemsAndKeys)
{
    const std::string source = Work("DEMO7077.ASM");
    const std::string original = ReadFileBytes(source);
    CMEditView* view = StartOn(source);
    ASSERT_NE(view, nullptr);
    for (int id : {kCmdFileSave, kCmdFileSaveAs, kCmdFileClose})
        EXPECT_TRUE(ItemEnabled(id)) << id;

    // Typed text marks the title; Ctrl+S writes the document with the file's own LF line ends, its last line
    // ending as the file's did, and takes the mark off.
    ASSERT_TRUE(original.ends_with("\n") && original.find('\r') == std::string::npos);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "; typed");
    EXPECT_EQ(view->parentWidget()->windowTitle(), "DEMO7077.ASM *");
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFileBytes(source), original + "; typed\n");
    EXPECT_EQ(view->parentWidget()->windowTitle(), "DEMO7077.ASM");
    EXPECT_FALSE(view->Document()->IsModified());

    // Save As asks for a name; a name ending in .SCR asks for a password twice and writes a protected source.
    const std::string copy = Work("COPY.SCR");
    std::vector<std::string> asked;
    k7test::DialogAnswerer answerer([&](QWidget* w) {
        if (auto* files = qobject_cast<QFileDialog*>(w)) {
            asked.push_back(files->windowTitle().toStdString());
            files->selectFile(QString::fromStdString(copy));
            static_cast<QDialog*>(files)->accept();
        } else if (auto* input = qobject_cast<QInputDialog*>(w)) {
            asked.push_back(input->labelText().toStdString());
            input->setTextValue("secret");
            input->accept();
        }
    });
    QAction* saveAs = Item(kCmdFileSaveAs);
    ASSERT_NE(saveAs, nullptr);
    saveAs->trigger();
    EXPECT_EQ(asked, (std::vector<std::string>{"Save As", "Input new passwords", "Input again"}));
    const std::string scrambled = ReadFileBytes(copy);
    ASSERT_GE(scrambled.size(), 48u);
    EXPECT_EQ(scrambled.substr(0, 4), std::string("\x04\xFE\x02\x01", 4));
    EXPECT_EQ(view->Document()->path(), copy);
    EXPECT_EQ(view->parentWidget()->windowTitle(), "COPY.SCR");
    ASSERT_NE(AppRecentFiles(), nullptr);
    EXPECT_EQ(AppRecentFiles()->Entry(0), copy);

    // Close asks about a modified document: Cancel keeps the window, Yes saves it and closes the window.
    QTest::keyClicks(view, "!");
    {
        k7test::ScriptedBoxes boxes({kIdCancel});
        Item(kCmdFileClose)->trigger();
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Save changes to COPY.SCR?");
    }
    QApplication::processEvents();
    ASSERT_EQ(Frame().MdiArea()->subWindowList().size(), 1);
    const std::string before = ReadFileBytes(copy);
    {
        k7test::ScriptedBoxes boxes({kIdYes});
        Item(kCmdFileClose)->trigger();
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    QApplication::processEvents();
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
    EXPECT_NE(ReadFileBytes(copy), before);  // saved again, with the same password and new random key bytes
    // With no document window the frame's menu has no Save, and Ctrl+S is no key of the frame.
    EXPECT_EQ(Frame().ActionFor(kCmdFileSave), nullptr);
    EXPECT_FALSE(Frame().UpdateCommand(kCmdFileSave).enabled);
}

TEST_F(MainRoad, KeysWithAltReachTheMenusAndTheAcceleratorsNotTheSource)
{
    const std::string source = Work("DEMO7077.ASM");
    CMEditView* view = StartOn(source);
    ASSERT_NE(view, nullptr);
    const std::string firstLine = view->Model().Line(0).text.str();

    // Alt+F opens the File menu; Escape closes it; nothing was typed into the source.
    QTest::keyClick(view, Qt::Key_F, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), "&File");
    Picture("main_road_file_menu.png");
    QTest::keyClick(popup, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The keys are the source's again, not the menu bar's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 2000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
    EXPECT_EQ(view->Model().Line(0).text, firstLine);
    EXPECT_FALSE(view->Document()->IsModified());

    // Alt+2 is the accelerator of View > Output: the bar goes and comes back.
    ASSERT_TRUE(UiIsOutputBarVisible());
    QTest::keyClick(view, Qt::Key_2, Qt::AltModifier);
    EXPECT_FALSE(UiIsOutputBarVisible());
    QTest::keyClick(view, Qt::Key_2, Qt::AltModifier);
    EXPECT_TRUE(UiIsOutputBarVisible());
    EXPECT_EQ(view->Model().Line(0).text, firstLine);

    // Plain keys are still the source's.
    QTest::keyClicks(view, "f2");
    EXPECT_EQ(view->Model().Line(0).text, "f2" + firstLine);
}

TEST_F(MainRoad, AJumpToAMessagesLineShowsTheLinesAroundIt)
{
    // Two errors near the end of the example: the failed build goes to the first, F4 to the second, each time from
    // the top of the file, and each line comes to the middle of the window rather than its bottom row.
    const std::string source = Work("DEMO7077.ASM");
    std::string text = ReadFileBytes(source);
    const size_t last = text.rfind("ProgramEnd:");
    ASSERT_NE(last, std::string::npos);
    text.insert(last, "        NOSUCHOP A\n        NOSUCHOP B\n");
    WriteFileBytes(source, text);
    CMEditView* view = StartOn(source);
    ASSERT_NE(view, nullptr);
    const int firstError = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(last), '\n'));
    ASSERT_GT(view->Model().LineCount(), view->Model().FullLines());
    const auto expectInTheMiddle = [&](int line) {
        const int rows = view->Model().FullLines();
        const int row = line - view->Model().FirstLine();
        EXPECT_GE(row, rows / 4) << "first line " << view->Model().FirstLine() << ", rows " << rows;
        EXPECT_LE(row, rows - 1 - rows / 4) << "first line " << view->Model().FirstLine() << ", rows " << rows;
    };

    QTest::keyClick(view, Qt::Key_F7);
    QApplication::processEvents();
    EXPECT_EQ(g_LastBuildOk, 0);
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Model().Caret().line, firstError);
    expectInTheMiddle(firstError);
    Picture("main_road_jump.png");

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(view->Model().FirstLine(), 0);
    QTest::keyClick(view, Qt::Key_F4);
    view = ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Model().Caret().line, firstError + 1);
    expectInTheMiddle(firstError + 1);
}

TEST_F(MainRoad, TheLockPanesFollowTheKeyboard)
{
    KeyboardLocks locks{false, true, false};
    SetKeyboardLocksReader([&] { return locks; });
    Start({});
    const auto panes = [&] {
        return Frame().PaneText(kPaneCapsLock) + "|" + Frame().PaneText(kPaneNumLock) + "|" +
               Frame().PaneText(kPaneScrollLock);
    };
    // The keys as they were when the window opened.
    EXPECT_EQ(panes(), "|NUM|");
    // The lights change with each lock key the program gets, pressed or released, and when the program becomes
    // the active one again (the keys may have been pressed elsewhere); other keys and the idle passes read nothing.
    const auto keys = [this] { return QApplication::focusWidget() ? QApplication::focusWidget() : &Frame(); };
    const auto press = [keys](Qt::Key key) { return [keys, key] { QTest::keyPress(keys(), key); }; };
    const auto release = [keys](Qt::Key key) { return [keys, key] { QTest::keyRelease(keys(), key); }; };
    const auto becomes = [](Qt::ApplicationState state) {
        return [state] { emit qGuiApp->applicationStateChanged(state); };
    };
    struct Step {
        const char* what;
        KeyboardLocks locks;
        std::function<void()> act;
        const char* shown;
    };
    const Step steps[] = {
        {"a letter reads nothing", {true, true, true}, press(Qt::Key_A), "|NUM|"},
        {"Caps Lock pressed", {true, false, true}, press(Qt::Key_CapsLock), "CAP||SCRL"},
        {"Num Lock released", {false, true, false}, release(Qt::Key_NumLock), "|NUM|"},
        {"Scroll Lock pressed", {false, false, true}, press(Qt::Key_ScrollLock), "||SCRL"},
        {"the program left", {true, true, true}, becomes(Qt::ApplicationInactive), "||SCRL"},
        {"the program active again", {true, true, true}, becomes(Qt::ApplicationActive), "CAP|NUM|SCRL"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        locks = step.locks;
        step.act();
        app->OnIdle();
        EXPECT_EQ(panes(), step.shown);
    }
    SetKeyboardLocksReader({});
}

TEST_F(MainRoad, ASourceFromTheCommandLineJoinsTheRecentListAndExitWritesIt)
{
    const std::string source = Work("DEMO7077.ASM");
    Start({source});
    ASSERT_NE(AppRecentFiles(), nullptr);
    EXPECT_EQ(AppRecentFiles()->Entry(0), source);
    // The program's own icon on its windows.
    EXPECT_FALSE(Frame().windowIcon().isNull());
    EXPECT_EQ(Frame().windowIcon().cacheKey(), AppIcon().cacheKey());
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_EQ(ActiveView()->parentWidget()->windowIcon().cacheKey(), AppIcon().cacheKey());
    Picture("main_road_icon.png");

    // File > Exit with the document window open: the frame goes through its shutdown, the list is written.
    QAction* exit = Item(kCmdAppExit);
    ASSERT_NE(exit, nullptr);
    ASSERT_TRUE(exit->isEnabled());
    exit->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(Frame().isVisible());
    app->ExitInstance();
    EXPECT_EQ(ProfileGetString(program.folder() + "/K7ASM.IN2", "RECENT_FILE", "File1", ""), source);
}

}  // namespace
