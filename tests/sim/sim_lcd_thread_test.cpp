// The LCD thread and the sound output: an LCD RAM write of a run wakes the LCD thread, which redraws the segments
// while the display is visible; the sound device is never ready, so sound output never becomes active; the LCD
// thread stops through its event when the program closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/editor_services.h"

#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/platform_test_util.h"
#include "sim/lcd_model.h"
#include "sim/sim_lcd.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_pacing.h"
#include "sim/sim_register_fixture.h"

namespace {

std::mutex g_changedMutex;
std::condition_variable g_changedCv;
int g_changes = 0;
int g_visible = 1;

class SimLcdThreadTest : public SimRegisterFixture {
protected:
    void SetUp() override
    {
        SimRegisterFixture::SetUp();
        savedHooks_ = g_SimLcdHooks;
        savedHighClock_ = g_Cfg.highClock;
        savedPacing_ = g_SimPacing;
        g_SimLcdHooks.lcdDisplayVisible = [] { return g_visible; };
        g_SimLcdHooks.pictureChanged = [] {
            std::lock_guard<std::mutex> lock(g_changedMutex);
            ++g_changes;
            g_changedCv.notify_all();
        };
        g_changes = 0;
        g_visible = 1;
        // No redraw left asked for by an earlier test (a hidden display keeps its request): the thread's first
        // redraw is the one a test asks for, never one that can come before its start has returned.
        g_SimLcdThread.segmentRepaint = 0;
        g_SimLcdThread.fullRefresh = 0;
        SimInstallLcdHooks();
        ChipAttributes::HasLcd = 1;
        // A dot-list model where dot i lights pixel (i & 31, i >> 5).
        g_LcdInfo.geometry = LcdGeometry{32, 64, 0, 0, 1, 1};
        g_LcdInfo.dots.resize(2048);
        for (uint32_t i = 0; i < 2048; ++i)
            g_LcdInfo.dots[i] = std::vector<uint32_t>{((i >> 5) << 16) | (i & 31)};
        SimShowLcdAsPixelLists();
    }

    void TearDown() override
    {
        SimStopLcdAndSoundThreads();
        SimShowRunWindowWithoutLcd();
        g_LcdInfo.RemoveAllDots();
        std::fill(std::begin(g_SimLcd.bits), std::end(g_SimLcd.bits), 0u);
        g_SimLcdHooks = savedHooks_;
        g_Cfg.highClock = savedHighClock_;
        g_SimPacing = savedPacing_;
        SimRegisterFixture::TearDown();
    }

    // Waits until the picture changed `count` times in all; false after five seconds.
    static bool WaitForChanges(int count)
    {
        std::unique_lock<std::mutex> lock(g_changedMutex);
        return g_changedCv.wait_for(lock, std::chrono::seconds(5), [&] { return g_changes >= count; });
    }

    // A run's write of an LCD RAM cell, through the simulator's mapping and write tail.
    static void RunWrites(uint32_t address, uint32_t value)
    {
        *SimWriteCell(address) = value;
        SimAfterRamWrite(g_SimCpu.writtenAddress);
    }

    SimLcdHooks savedHooks_;
    unsigned savedHighClock_ = 0;
    SimPacingState savedPacing_;
};

TEST_F(SimLcdThreadTest, LcdRamWriteWakesTheThreadWhichRedrawsTheRow)
{
    g_SimRam[kRegLcdm] = 0x08;
    g_SimClock.lowOscillatorOn = 1;
    SimStartLcdAndSoundThreads();
    RunWrites(0xF05, 0xFF);
    ASSERT_EQ(g_SimCpu.writtenAddress, 0xF05u);
    ASSERT_TRUE(WaitForChanges(1));
    SimStopLcdAndSoundThreads();  // the picture is read after the thread ended
    for (uint32_t bit = 0; bit < 16; ++bit)
        EXPECT_EQ(SimLcdBit(5, bit), bit < 8 ? 1 : 0) << bit;
    EXPECT_EQ(g_SimLcd.picture.At(7, 5), kSimColourBlack);
    EXPECT_EQ(g_SimLcd.picture.At(8, 5), kSimColourWhite);
}

TEST_F(SimLcdThreadTest, HiddenDisplayIsNotRedrawn)
{
    g_visible = 0;
    g_SimRam[kRegLcdm] = 0x08;
    SimStartLcdAndSoundThreads();
    RunWrites(0xF05, 0xFF);
    SimStopLcdAndSoundThreads();
    EXPECT_EQ(g_changes, 0);
    EXPECT_EQ(SimLcdBit(5, 0), 0);
}

TEST_F(SimLcdThreadTest, ClosingWhileTheThreadWaitsEndsItWithoutMessage)
{
    k7test::MessageBoxCapture capture;
    SimStartLcdAndSoundThreads();
    SimStartLcdAndSoundThreads();  // a second start does nothing
    SimStopLcdAndSoundThreads();
    EXPECT_FALSE(g_SimLcdThread.thread.joinable());
    EXPECT_EQ(g_SimLcdThread.wake, nullptr);
    EXPECT_TRUE(capture.boxes.empty());
    SimStopLcdAndSoundThreads();  // nothing left to stop
}

TEST_F(SimLcdThreadTest, AStopFromTheLcdThreadItselfCannotWaitAndSaysSo)
{
    k7test::MessageBoxCapture capture;
    // The first redraw stops the threads from the LCD thread; the test goes on once that stop has returned and
    // its message is there to be read.
    static std::atomic<int> entered{0};
    static int stopped = 0;
    entered = 0;
    stopped = 0;
    g_SimLcdHooks.pictureChanged = [] {
        if (entered.exchange(1))
            return;
        SimStopLcdAndSoundThreads();
        std::lock_guard<std::mutex> lock(g_changedMutex);
        stopped = 1;
        g_changedCv.notify_all();
    };
    g_SimRam[kRegLcdm] = 0x08;
    g_SimClock.lowOscillatorOn = 1;
    SimStartLcdAndSoundThreads();
    RunWrites(0xF05, 0xFF);
    {
        std::unique_lock<std::mutex> lock(g_changedMutex);
        ASSERT_TRUE(g_changedCv.wait_for(lock, std::chrono::minutes(1), [] { return stopped == 1; }));
    }
    // The stop from outside waits for the thread, which has been asked to end.
    SimStopLcdAndSoundThreads();
    EXPECT_FALSE(g_SimLcdThread.thread.joinable());
    EXPECT_EQ(g_SimLcdThread.wake, nullptr);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, "LCD Thread can't be stopped !!!");
    EXPECT_EQ(capture.boxes[0].type, static_cast<unsigned>(kMbOk | kMbIconQuestion));
}

// Waits until `flag` is set, under the picture mutex; false after a minute.
bool WaitForFlag(const int& flag)
{
    std::unique_lock<std::mutex> lock(g_changedMutex);
    return g_changedCv.wait_for(lock, std::chrono::minutes(1), [&] { return flag == 1; });
}

void RaiseFlag(int& flag)
{
    std::lock_guard<std::mutex> lock(g_changedMutex);
    flag = 1;
    g_changedCv.notify_all();
}

TEST_F(SimLcdThreadTest, AStopTheLcdThreadAsksForAtOnceFindsTheStartDone)
{
    k7test::MessageBoxCapture capture;
    // A redraw is pending before the start, so the thread's very first act is a redraw whose hook stops the
    // threads: that stop must find the thread object the start stores, not one being stored.
    static int stopped = 0;
    static std::atomic<int> entered{0};
    stopped = 0;
    entered = 0;
    g_SimLcdHooks.pictureChanged = [] {
        if (entered.exchange(1))
            return;
        SimStartLcdAndSoundThreads();  // the thread exists: a start from it does nothing
        SimStopLcdAndSoundThreads();
        RaiseFlag(stopped);
    };
    g_SimLcdThread.fullRefresh = 1;
    SimStartLcdAndSoundThreads();
    ASSERT_TRUE(WaitForFlag(stopped));
    EXPECT_TRUE(g_SimLcdThread.thread.joinable());  // left for a stop from outside to wait for
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, "LCD Thread can't be stopped !!!");
    SimStopLcdAndSoundThreads();
    EXPECT_FALSE(g_SimLcdThread.thread.joinable());
    EXPECT_EQ(g_SimLcdThread.wake, nullptr);
    EXPECT_EQ(capture.boxes.size(), 1u);
}

// Holds the first wait for Find in Files until released, and counts the waits.
class HeldFindInFiles : public HeadlessEditor {
public:
    void WaitFindInFiles() override
    {
        if (calls.fetch_add(1) == 0) {
            RaiseFlag(held);
            WaitForFlag(released);
        }
    }
    std::atomic<int> calls{0};
    int held = 0;
    int released = 0;
};

TEST_F(SimLcdThreadTest, StopsFromSeveralThreadsCloseTheThreadAndTheEventsOnce)
{
    k7test::MessageBoxCapture capture;
    HeldFindInFiles editor;
    struct Installed {
        IdeEditorServices* before;
        ~Installed() { SetIdeEditorServices(before); }
    } installed{SetIdeEditorServices(&editor)};
    static std::atomic<int> entered{0};
    entered = 0;
    // The LCD thread stops itself and is held where its stop lets Find in Files end, between closing the run-done
    // event and closing the find-done event; meanwhile two stops come from other threads.
    g_SimLcdHooks.pictureChanged = [] {
        if (!entered.exchange(1))
            SimStopLcdAndSoundThreads();
    };
    g_SimRam[kRegLcdm] = 0x08;
    g_SimClock.lowOscillatorOn = 1;
    SimStartLcdAndSoundThreads();
    RunWrites(0xF05, 0xFF);
    ASSERT_TRUE(WaitForFlag(editor.held));
    std::thread first(SimStopLcdAndSoundThreads);
    std::thread second(SimStopLcdAndSoundThreads);
    RaiseFlag(editor.released);
    first.join();
    second.join();
    // One stop let the search end and closed its event; the thread was waited for once and its event closed.
    EXPECT_EQ(editor.calls.load(), 1);
    EXPECT_EQ(g_FindDoneEvent, nullptr);
    EXPECT_FALSE(g_SimLcdThread.thread.joinable());
    EXPECT_EQ(g_SimLcdThread.wake, nullptr);
    ASSERT_EQ(capture.boxes.size(), 1u);
    EXPECT_EQ(capture.boxes[0].text, "LCD Thread can't be stopped !!!");
}

TEST_F(SimLcdThreadTest, SoundOutputNeverBecomesActive)
{
    SimStartLcdAndSoundThreads();
    SimEnableSound(1);
    EXPECT_EQ(g_SimSound.active.load(), 0);
    SimSetSoundEnabled(1);  // Go's switch reaches the same hook
    EXPECT_EQ(g_SimSound.active.load(), 0);
    SimSetSoundEnabled(0);
    SimStopLcdAndSoundThreads();
    EXPECT_EQ(g_SimSound.deviceReady.load(), 0);
}

TEST_F(SimLcdThreadTest, StartSetsTheClockRateAndTheRunDoneEvent)
{
    // The configured high clock is kept (3.58 MHz / 4 as the settings load it); only 0 becomes 1,000,000.
    const struct {
        unsigned configured, expected;
    } cases[] = {{0, 1000000}, {895000, 895000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        g_Cfg.highClock = c.configured;
        g_SimPacing.clockRate = 1;
        SimStartLcdAndSoundThreads();
        EXPECT_EQ(g_Cfg.highClock, c.expected);
        EXPECT_EQ(g_SimPacing.clockRate, c.expected);
        SimWaitOrSignalRunDone(0);
        SimWaitOrSignalRunDone(1);  // returns at once: the event was signalled
        SimStopLcdAndSoundThreads();
    }
}

}  // namespace
