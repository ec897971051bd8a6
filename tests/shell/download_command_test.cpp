// The Download command in the main frame, end to end against the software E.V. board on the fake kernel's
// printer port: F8 and the menu item ask for the program file, put it into the board's code RAM and start it; with
// no emulator on the port the command says so; and the item follows its enable rule.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include <QCursor>

#include "debugger/run_window.h"
#include "debugger/target_session.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_report.h"
#include "platform/command_ids.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"
#include "shell_test_support.h"
#include "support/ice_attached_board.h"
#include "support/test_files.h"

namespace {

class DownloadInMainFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        app = std::make_unique<CStudioApp>(std::vector<std::string>{}, "/opt/k7/K7ASM215");
        ASSERT_TRUE(app->InitInstance());
        // A document window brings the editor's menu, which holds Download, and its keys.
        Frame().ActionFor(kCmdFileNew)->trigger();
        QApplication::processEvents();
        savedBox_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(text);
            return MessageBoxDefaultAnswer(type);
        });
        program = MakeTempDir() + "/PROG.QL3";
        WriteFileBytes(program, IceQl3File("QL3P7077", 0x20));
    }
    void TearDown() override
    {
        SetMessageBoxHandler(savedBox_);
        g_IceAttached = 0;
        g_TargetBusy = 0;
        if (app)
            app->ExitInstance();
        app.reset();
    }
    CMainFrame& Frame() { return *app->MainFrame(); }

    // Answers the file prompt with the program file, noting its title.
    std::unique_ptr<k7test::DialogAnswerer> AnswerWithProgram()
    {
        return std::make_unique<k7test::DialogAnswerer>([this](QWidget* w) {
            auto* files = dynamic_cast<QFileDialog*>(w);
            ASSERT_NE(files, nullptr);
            promptTitles.push_back(files->windowTitle().toStdString());
            files->selectFile(QString::fromStdString(program));
            static_cast<QDialog*>(files)->accept();
        });
    }

    std::unique_ptr<CStudioApp> app;
    IceAttachedBoard attached;
    std::string program;
    std::vector<std::string> boxes;
    std::vector<std::string> promptTitles;

private:
    MessageBoxHandler savedBox_;
};

TEST_F(DownloadInMainFrame, F8PutsTheProgramOnTheBoardAndStartsIt)
{
    QApplication::setActiveWindow(&Frame());
    auto answerer = AnswerWithProgram();
    QTest::keyClick(&Frame(), Qt::Key_F8);
    EXPECT_EQ(promptTitles, (std::vector<std::string>{"Open .QL3 file"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Download OK, MCU free running!!"}));
    for (uint32_t a : {0u, 0x1Fu})
        EXPECT_EQ(attached.board.CodeWord(a), 0x1000 + a) << a;
    ASSERT_FALSE(attached.board.commands.empty());
    EXPECT_EQ(attached.board.commands.back().command, 7);
    EXPECT_EQ(attached.board.commands.back().op1, 0);
}

TEST_F(DownloadInMainFrame, TheMenuItemWithNoEmulatorSaysSo)
{
    attached.board.silent = true;
    auto answerer = AnswerWithProgram();
    QAction* item = k7test::MenuItem(Frame(), kCmdDownload);
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(promptTitles.size(), 1u);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Can't connect to ICE !!");
}

TEST_F(DownloadInMainFrame, NotWhileTheEmulatorRunsTheTarget)
{
    g_IceAttached = 1;
    g_TargetBusy = 1;
    EXPECT_FALSE(k7test::MenuItem(Frame(), kCmdDownload)->isEnabled());
    // F8 asks for nothing then.
    auto answerer = AnswerWithProgram();
    QApplication::setActiveWindow(&Frame());
    QTest::keyClick(&Frame(), Qt::Key_F8);
    EXPECT_TRUE(promptTitles.empty());
    g_TargetBusy = 0;
    EXPECT_TRUE(k7test::MenuItem(Frame(), kCmdDownload)->isEnabled());
}

// The program's own wait cursor hook: what the cursor was after each of its calls during the download.
std::vector<int> g_cursorShapes;
void (*g_programWaitCursor)(int) = nullptr;

TEST_F(DownloadInMainFrame, TheDownloadShowsTheWaitCursorAndTakesItAway)
{
    ASSERT_NE(g_DbgRunWindowHooks.waitCursor, nullptr);
    // The program's hook runs as it is; only what the cursor became is noted after each call.
    g_programWaitCursor = g_DbgRunWindowHooks.waitCursor;
    g_cursorShapes.clear();
    g_DbgRunWindowHooks.waitCursor = [](int on) {
        g_programWaitCursor(on);
        const QCursor* cursor = QApplication::overrideCursor();
        g_cursorShapes.push_back(cursor ? static_cast<int>(cursor->shape()) : -1);
    };
    QApplication::setActiveWindow(&Frame());
    auto answerer = AnswerWithProgram();
    QTest::keyClick(&Frame(), Qt::Key_F8);
    g_DbgRunWindowHooks.waitCursor = g_programWaitCursor;
    EXPECT_EQ(boxes, (std::vector<std::string>{"Download OK, MCU free running!!"}));
    EXPECT_EQ(g_cursorShapes, (std::vector<int>{Qt::WaitCursor, -1}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DownloadInMainFrame, TheSoftwareBreakModeReachesTheAttachedEmulator)
{
    // The board set up by a download and attached; then each S/W break item sends it its control flags at once.
    QApplication::setActiveWindow(&Frame());
    {
        auto answerer = AnswerWithProgram();
        QTest::keyClick(&Frame(), Qt::Key_F8);
    }
    // The board is set up and on the link; a debug session on it would have marked it attached.
    g_IceAttached = 1;
    struct Case {
        int id;
        int flags;  // bit 2: the board stops on a read of a software-breakpoint pattern
    };
    for (const Case& c : {Case{kCmdSwBreakDetect, 4}, Case{kCmdSwBreakBypass, 0}, Case{kCmdSwBreakDisable, 0},
                          Case{kCmdSwBreakDetect, 4}}) {
        SCOPED_TRACE(c.id);
        QAction* item = k7test::MenuItem(Frame(), c.id);
        ASSERT_NE(item, nullptr);
        item->trigger();
        // The link's control value took the mode (what command 22 gives the board).
        EXPECT_EQ(g_IceRun.controlFlags & 4, c.flags);
        EXPECT_TRUE(k7test::MenuItem(Frame(), c.id)->isChecked());
    }
    // Between off and on the next Reset loads the emulator fully.
    g_IceImageCurrent = 1;
    g_TargetReady = 1;
    k7test::MenuItem(Frame(), kCmdSwBreakDisable)->trigger();
    EXPECT_EQ(g_IceImageCurrent.load(), 0);
    EXPECT_EQ(g_TargetReady.load(), 0);
    // While a run goes on the attached emulator its port is the run thread's: the items are off and send nothing.
    g_TargetBusy = 1;
    QAction* detect = k7test::MenuItem(Frame(), kCmdSwBreakDetect);
    EXPECT_FALSE(detect->isEnabled());
    detect->trigger();
    EXPECT_EQ(g_IceRun.controlFlags & 4, 0);
    EXPECT_EQ(g_Cfg.swBreakMode, 0);
    g_TargetBusy = 0;
    // Without an emulator the mode is only stored.
    g_IceAttached = 0;
    g_IceRun.controlFlags = 0;
    k7test::MenuItem(Frame(), kCmdSwBreakDetect)->trigger();
    EXPECT_EQ(g_IceRun.controlFlags, 0);
}

}  // namespace
