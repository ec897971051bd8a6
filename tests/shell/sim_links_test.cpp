// What the simulator asks of the windows, wired at start-up: the LCD thread's question whether the display is
// shown and its new pictures reach the calls in force, a source's scripted-run command starts the scripted run,
// the default calls start and stop the LCD and sound threads with the find-done event, and the closing refresh of
// a run that is still queued is taken out of the queue when the threads stop.
#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/directives/sim_script_directives.h"
#include "debugger/sim_command_runner.h"
#include "platform/editor_services.h"
#include "platform/notify.h"
#include "platform/run_state.h"
#include "shell/qt_services.h"
#include "shell/shell_parts.h"
#include "shell_test_support.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_state.h"

namespace {

TEST(ShellPartLinks, TheSimulatorReachesTheCallsInForce)
{
    k7test::RecordingParts parts;
    k7test::PartsScope scope(&parts);
    InstallShellPartLinks();
    ASSERT_NE(g_SimLcdHooks.lcdDisplayVisible, nullptr);
    EXPECT_EQ(g_SimLcdHooks.lcdDisplayVisible(), 0);
    parts.lcdVisible = true;
    EXPECT_EQ(g_SimLcdHooks.lcdDisplayVisible(), 1);
    g_SimLcdHooks.pictureChanged();
    EXPECT_EQ(parts.lcdPictures, 1);

    // A source's ASM_RUN command at a marker starts the scripted run with its code.
    const std::vector<SimCommandEntry> savedList = g_SimCommandList;
    const uint32_t savedPc = g_SimCpu.pc;
    g_SimCommandList.assign({SimCommandEntry{0x40, kSimCmdAsmRun, {}}});
    AsmRunSimulatorCommand(0x40);
    EXPECT_EQ(parts.scriptedRunStep, static_cast<int>(kSimCmdAsmRun));
    g_SimCommandList = savedList;
    g_SimCpu.pc = savedPc;
    g_StopRequest = 0;

    UninstallShellPartLinks();
    EXPECT_EQ(g_SimLcdHooks.lcdDisplayVisible, nullptr);
    EXPECT_EQ(g_SimLcdHooks.pictureChanged, nullptr);
    EXPECT_EQ(g_DbgStartScriptedRun, nullptr);
}

// An editor whose Find in Files search is running until it is waited for.
class SearchingEditor : public HeadlessEditor {
public:
    void WaitFindInFiles() override
    {
        ++waits;
        eventAtWait = g_FindDoneEvent;
    }
    int waits = 0;
    Event* eventAtWait = nullptr;
};

TEST(ShellPartLinks, DefaultCallsStartAndStopTheThreads)
{
    k7test::PartsScope scope(nullptr);
    SearchingEditor editor;
    IdeEditorServices* editorBefore = SetIdeEditorServices(&editor);
    Parts().StartLcdThreads();
    EXPECT_TRUE(g_SimLcdThread.thread.joinable());
    ASSERT_NE(g_FindDoneEvent, nullptr);
    EXPECT_TRUE(g_FindDoneEvent->manualReset());
    Event* const findDone = g_FindDoneEvent;
    Parts().StopLcdAndSoundThreads();
    SetIdeEditorServices(editorBefore);
    EXPECT_FALSE(g_SimLcdThread.thread.joinable());
    // The search was let end while its event still existed; then the event was closed.
    EXPECT_EQ(editor.waits, 1);
    EXPECT_EQ(editor.eventAtWait, findDone);
    EXPECT_EQ(g_FindDoneEvent, nullptr);
}

// The main frame's handler counts what reaches it while the Qt dispatcher is installed.
class QueuedNotifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        InstallQtServices();
        before_ = SetNotifyHandler(NotifyTarget::MainFrame, [this](const Notification& n) {
            delivered.push_back(n.code);
            return std::intptr_t{0};
        });
    }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        SetNotifyHandler(NotifyTarget::MainFrame, before_);
        UninstallQtServices();
        g_RunRefreshPending = 0;
    }
    std::vector<int> delivered;
    NotifyHandler before_;
};

TEST_F(QueuedNotifyTest, OnePendingNotificationIsDropped)
{
    EXPECT_FALSE(IdeRemovePendingNotify(NotifyTarget::MainFrame)) << "nothing is queued yet";
    IdePostNotify(NotifyTarget::MainFrame, 1);
    IdePostNotify(NotifyTarget::MainFrame, 7);
    IdePostNotify(NotifyTarget::LogPane, 3);
    EXPECT_TRUE(IdeRemovePendingNotify(NotifyTarget::MainFrame));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<int>{7});
    EXPECT_FALSE(IdeRemovePendingNotify(NotifyTarget::MainFrame)) << "everything was delivered";
    // The next post is delivered again.
    IdePostNotify(NotifyTarget::MainFrame, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, (std::vector<int>{7, 2}));
}

TEST_F(QueuedNotifyTest, StoppingTheThreadsDropsARunsClosingRefresh)
{
    k7test::PartsScope scope(nullptr);
    Parts().StartLcdThreads();
    IdePostNotify(NotifyTarget::MainFrame, 1);
    g_RunRefreshPending = 1;
    Parts().StopLcdAndSoundThreads();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(QueuedNotifyTest, WithoutAPendingRefreshNothingIsDropped)
{
    k7test::PartsScope scope(nullptr);
    Parts().StartLcdThreads();
    IdePostNotify(NotifyTarget::MainFrame, 1);
    Parts().StopLcdAndSoundThreads();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<int>{1});
}

}  // namespace
