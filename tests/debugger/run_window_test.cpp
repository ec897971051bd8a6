// The Run window's logic against the headless window: the state texts, which states redraw and when, the show and
// hide rules at a run's launch and end, the LCD display's form and visibility, and the "Stop Run" button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/run_services.h"
#include "debugger/run_window.h"
#include "ice/connect/ice_download_file.h"
#include "platform/run_state.h"
#include "sim/lcd_model.h"
#include "sim/sim_lcd.h"
#include "sim/sim_lcd_thread.h"
#include "sim/sim_pacing.h"
#include "sim/sim_state.h"

namespace {

// Checks the Run window's functions by calling them and comparing what a HeadlessRunWindow
// recorded: the texts set, visibility changes, form changes, Stop button shows and pictures. The
// functions work on program-wide state such as g_RunWindowState, the simulator's counters and the
// LCD flags, so the fixture puts known values there before a test and restores or resets them
// afterwards. Tests mostly arrange form, visibility and state, clear the record, make one call and
// read a snapshot. The two counters here stand in for the debugger behind the hooks.
int g_breaks = 0;
// The value the usbTransferInProgress hook returns; nonzero makes DbgShowRunWindowForRun leave the
// window alone.
int g_usbBusy = 0;

class RunWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setter returns the services that were installed before, which TearDown hands back.
        before_ = DbgSetRunWindowServices(&window_);
        savedHooks_ = g_DbgRunWindowHooks;
        savedCycles_ = g_SimCpu.cycleCount;
        savedRate_ = g_SimMeasuredRate.load();
        savedClockRate_ = g_SimPacing.clockRate;
        savedLcdState_[0] = g_LcdState[0];
        savedLcdState_[1] = g_LcdState[1];
        // The hook lambdas capture nothing, so they reach their counters as globals rather than as
        // fixture members.
        g_DbgRunWindowHooks.breakExecution = [] { ++g_breaks; };
        g_DbgRunWindowHooks.usbTransferInProgress = [] { return g_usbBusy; };
        g_breaks = 0;
        g_usbBusy = 0;
        g_Ice.search.preferUsb = 0;
        g_TargetBusy = 0;
        g_IceAttached = 0;
        SimShowRunWindowWithoutLcd();
        DbgRunWindowClosed();
        g_RunWindowState = 0;
        // Cleared last, so that the form and close calls above leave nothing in the record a test
        // compares.
        window_.Clear();
    }
    void TearDown() override
    {
        SimShowRunWindowWithoutLcd();
        DbgRunWindowClosed();
        g_RunWindowState = 0;
        g_Ice.search.preferUsb = 0;
        g_TargetBusy = 0;
        g_IceAttached = 0;
        g_LcdRefreshPeriodic = 0;
        g_LcdState[0] = savedLcdState_[0];
        g_LcdState[1] = savedLcdState_[1];
        g_SimCpu.cycleCount = savedCycles_;
        g_SimMeasuredRate = savedRate_;
        g_SimPacing.clockRate = savedClockRate_;
        g_DbgRunWindowHooks = savedHooks_;
        // Put back after the form and close calls above, which still work on window_, and before
        // that member is destroyed with the fixture.
        DbgSetRunWindowServices(before_);
    }

    // Shows the window through the toggle, then forgets what that recorded.
    void ShowWindow()
    {
        DbgToggleRunWindow();
        // Toggling shows the window only if it was hidden, as SetUp leaves it. A failed ASSERT
        // returns from this helper alone; the calling test goes on.
        ASSERT_EQ(DbgIsRunWindowVisible(), 1);
        window_.Clear();
    }

    HeadlessRunWindow window_;
    RunWindowServices* before_ = nullptr;
    DbgRunWindowHooks savedHooks_;
    uint32_t savedCycles_ = 0;
    int savedRate_ = 0;
    uint32_t savedClockRate_ = 0;
    int savedLcdState_[2] = {};
};

// A row with changes false expects the function to return false and leave the caller's string
// untouched; its text is then not compared.
struct StateTextCase {
    int state;
    bool changes;
    const char* text;
};

TEST_F(RunWindowTest, EachStateHasItsText)
{
    // Counters: 0x1234 cycles at a 1 MHz clock are 4 ms; 5678 cycles per second measured.
    g_SimCpu.cycleCount = 0x1234;
    g_SimMeasuredRate = 5678;
    g_SimPacing.clockRate = 1000000;
    // Cycles are printed in hexadecimal, milliseconds and rate in decimal, each padded so that the
    // line is 21 characters long. 0x1234 is 4660 cycles, so 4.66 ms is cut to 4.
    const StateTextCase cases[] = {
        {0, true, "        Run ..       "},
        {1, true, "        Halt ..      "},
        {2, true, "  The uC has sleep,\n User must wakeup it."},
        {3, false, ""},
        {4, true, "Cycles :         1234\nCycs/Sec :       5678"},
        {5, true, "Cycles :         1234\nmS :                4\nCycs/Sec :       5678"},
        {6, true, "      Download ..    "},
        {7, true, "     Initialize ..   "},
        {8, false, ""},
        {-1, false, ""},
    };
    for (const StateTextCase& c : cases) {
        // Starting from a non-empty string shows up a function that clears the text although it
        // returns false.
        std::string text = "unchanged";
        EXPECT_EQ(DbgRunWindowStateText(c.state, text), c.changes) << "state " << c.state;
        EXPECT_EQ(text, c.changes ? std::string(c.text) : std::string("unchanged")) << "state " << c.state;
    }
}

// The result is cycles * 1000 / clock rate, rounded down, with 1000000 in place of a rate of 0:
// 999 cycles give 0 and 8000 cycles at 2 MHz give 4. The product outgrows 32 bits for the large
// counts, so it must not be formed in a uint32_t.
TEST_F(RunWindowTest, TheSimulatedTimeCountsAMegahertzWhileNoClockRateIsSet)
{
    struct Case {
        uint32_t cycles;
        uint32_t clockRate;
        // The last row's 4294967295 needs a long of more than 32 bits; with a narrower one the
        // braces reject it as a narrowing conversion.
        long ms;
    };
    const Case cases[] = {
        {3000000, 0, 3000}, {999, 0, 0}, {0xFFFFFFFF, 0, 4294967}, {8000, 2000000, 4}, {0xFFFFFFFF, 1000, 4294967295},
    };
    for (const Case& c : cases) {
        g_SimCpu.cycleCount = c.cycles;
        g_SimPacing.clockRate = c.clockRate;
        EXPECT_EQ(DbgSimulatedMilliseconds(), c.ms) << c.cycles << " at " << c.clockRate;
    }
    g_SimCpu.cycleCount = 3000000;
    g_SimPacing.clockRate = 0;
    g_SimMeasuredRate = 5678;
    std::string text;
    ASSERT_TRUE(DbgRunWindowStateText(5, text));
    EXPECT_EQ(text, "Cycles :       2DC6C0\nmS :             3000\nCycs/Sec :       5678");
}

// The stored state is written straight into g_RunWindowState before the call, and state is the
// argument of the call.
struct SetStateCase {
    const char* name;
    int preferUsb;
    bool visible;
    int stored;
    int state;
    int texts;  // texts set by the call
};

// For a visible window, states 0 to 2 redraw only on a change, while the counter states 4 and 5
// redraw even when repeated. A hidden window gets no text, except that preferUsb forces the redraw
// whatever the visibility or the old state. States without a text draw nothing, yet they are
// stored like the others.
TEST_F(RunWindowTest, SettingAStateRedrawsByTheRules)
{
    const SetStateCase cases[] = {
        {"same state below 3, visible", 0, true, 0, 0, 0},
        {"same state 2, visible", 0, true, 2, 2, 0},
        {"other state below 3, visible", 0, true, 0, 1, 1},
        {"same counter state, visible", 0, true, 4, 4, 1},
        {"same state 5, visible", 0, true, 5, 5, 1},
        {"state 3 keeps the text", 0, true, 3, 3, 0},
        {"unknown state keeps the text", 0, true, 0, 12, 0},
        {"hidden window", 0, false, 0, 1, 0},
        {"hidden window, counters", 0, false, 4, 4, 0},
        {"USB emulator, hidden, same state", 1, false, 0, 0, 1},
        {"USB emulator, visible, same state", 1, true, 1, 1, 1},
    };
    for (const SetStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_Ice.search.preferUsb = c.preferUsb;
        // Visibility carries over from the row before, so the toggle is used only when the window
        // is hidden.
        if (c.visible && !DbgIsRunWindowVisible())
            DbgToggleRunWindow();
        if (!c.visible)
            DbgRunWindowClosed();
        g_RunWindowState = c.stored;
        window_.Clear();
        DbgSetRunWindowState(c.state);
        EXPECT_EQ(g_RunWindowState.load(), c.state);
        EXPECT_EQ(static_cast<int>(window_.Snapshot().texts.size()), c.texts);
        EXPECT_TRUE(window_.Snapshot().visibility.empty());
    }
}

TEST_F(RunWindowTest, StateZeroTwiceRedrawsOnceAndCountersEveryTime)
{
    ShowWindow();
    // Starting from 1 makes the first 0 a real change; the second 0 then matches the stored state
    // and draws nothing.
    g_RunWindowState = 1;
    DbgSetRunWindowState(0);
    DbgSetRunWindowState(0);
    EXPECT_EQ(window_.Snapshot().texts, std::vector<std::string>{"        Run ..       "});
    window_.Clear();
    DbgSetRunWindowState(4);
    DbgSetRunWindowState(4);
    EXPECT_EQ(window_.Snapshot().texts.size(), 2u);
}

// While hidden, the call only stores state 7. DbgShowRunWindowForRun later draws the text from the
// stored state, and the record is not cleared in between, so the single button show covers both
// calls.
TEST_F(RunWindowTest, AStateSetWhileHiddenIsShownByTheNextRun)
{
    DbgSetRunWindowState(7);
    EXPECT_TRUE(window_.Snapshot().texts.empty());
    DbgShowRunWindowForRun();
    const HeadlessRunWindow::Record r = window_.Snapshot();
    EXPECT_EQ(r.texts, std::vector<std::string>{"     Initialize ..   "});
    EXPECT_EQ(r.stopButtonShows, 1);
    EXPECT_EQ(r.visibility, std::vector<bool>{true});
    EXPECT_EQ(DbgIsRunWindowVisible(), 1);
}

TEST_F(RunWindowTest, DownloadAndInitializeShowTheStopButton)
{
    ShowWindow();
    // No two neighbouring states are equal, so each call is a change and the missing button for 0,
    // 1, 4 and 5 is not due to a skipped redraw.
    for (int state : {6, 7, 0, 1, 4, 5}) {
        window_.Clear();
        DbgSetRunWindowState(state);
        EXPECT_EQ(window_.Snapshot().stopButtonShows, state >= 6 ? 1 : 0) << "state " << state;
    }
}

TEST_F(RunWindowTest, AUsbTransferKeepsTheWindowAsItIs)
{
    g_usbBusy = 1;
    DbgShowRunWindowForRun();
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
    EXPECT_TRUE(window_.Snapshot().texts.empty());
    EXPECT_TRUE(window_.Snapshot().visibility.empty());
}

TEST_F(RunWindowTest, TheLcdCommandTogglesTheWindow)
{
    DbgToggleRunWindow();
    EXPECT_EQ(DbgIsRunWindowVisible(), 1);
    DbgToggleRunWindow();
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
    EXPECT_EQ(window_.Snapshot().visibility, (std::vector<bool>{true, false}));
}

struct AfterRunCase {
    const char* name;
    bool lcd;
    bool visibleBefore;
    bool visibleAfter;
};

// Both endings hide the plain window, but with the LCD form they leave it visible even if it was
// hidden before, as the last row shows. They differ in the break request: Stop Run makes one, a
// run's end makes none.
TEST_F(RunWindowTest, StopRunAndARunsEndHideOnlyThePlainWindow)
{
    const AfterRunCase cases[] = {
        {"plain, visible", false, true, false},
        {"plain, hidden", false, false, false},
        {"LCD, visible", true, true, true},
        {"LCD, hidden", true, false, true},
    };
    for (bool stopButton : {false, true}) {
        for (const AfterRunCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (stopButton ? ", Stop Run" : ", run end"));
            if (c.lcd)
                SimShowLcdAsPixelLists();
            else
                SimShowRunWindowWithoutLcd();
            // The form is chosen first because going back to the plain form hides the window,
            // which would undo a visibility set earlier.
            if (c.visibleBefore != (DbgIsRunWindowVisible() != 0))
                DbgToggleRunWindow();
            g_breaks = 0;
            if (stopButton)
                DbgRunWindowStopRun();
            else
                DbgRunWindowAfterRun();
            EXPECT_EQ(DbgIsRunWindowVisible() != 0, c.visibleAfter);
            EXPECT_EQ(g_breaks, stopButton ? 1 : 0);
        }
    }
}

TEST_F(RunWindowTest, TheCloseBoxHides)
{
    ShowWindow();
    DbgRunWindowClosed();
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
    EXPECT_EQ(window_.Snapshot().visibility, std::vector<bool>{false});
}

TEST_F(RunWindowTest, TheLcdFormsSetTheFlagAndTheWindowFollows)
{
    EXPECT_EQ(g_LcdDisplayOn.load(), 0);
    SimShowLcdAsBitmaps();
    EXPECT_EQ(g_LcdDisplayOn.load(), 1);
    SimShowRunWindowWithoutLcd();
    EXPECT_EQ(g_LcdDisplayOn.load(), 0);
    SimShowLcdAsPixelLists();
    EXPECT_EQ(g_LcdDisplayOn.load(), 1);
    // Each of the three form calls counts once; SetUp's own call was cleared from the record.
    EXPECT_EQ(window_.Snapshot().formChanges, 3);
}

// Changing to an LCD form leaves the window shown or hidden as it was. Going back to the plain
// form hides it, and the next LCD form does not bring it back by itself.
TEST_F(RunWindowTest, ThePlainFormComesBackHiddenAndTheLcdFormKeepsTheVisibility)
{
    ShowWindow();
    SimShowLcdAsPixelLists();
    EXPECT_EQ(DbgIsRunWindowVisible(), 1);
    SimShowRunWindowWithoutLcd();
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
    SimShowLcdAsBitmaps();
    EXPECT_EQ(DbgIsRunWindowVisible(), 0);
}

TEST_F(RunWindowTest, TheLcdDisplayIsVisibleOnlyWhenOnAndShown)
{
    struct Case {
        bool lcd, visible;
        int expected;
    };
    for (const Case& c : {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        if (c.lcd)
            SimShowLcdAsPixelLists();
        else
            SimShowRunWindowWithoutLcd();
        if (c.visible != (DbgIsRunWindowVisible() != 0))
            DbgToggleRunWindow();
        EXPECT_EQ(DbgIsLcdDisplayVisible(), c.expected) << c.lcd << c.visible;
        // The LCD thread asks the same question.
        EXPECT_EQ(g_SimLcdHooks.lcdDisplayVisible(), c.expected);
    }
}

// A nonzero g_LcdState[1] selects the bitmap form, and 0 selects the dot lists.
TEST_F(RunWindowTest, ShowingTheLcdDisplayTakesTheModelsFormAndShowsIt)
{
    struct Case {
        int planes;
        int mode;
    };
    for (const Case& c : {Case{1, kSimLcdBitmaps}, Case{0, kSimLcdDotLists}}) {
        // Hidden again for each row, so that the visible window below is the work of
        // DbgShowLcdDisplay and not left from the row before.
        DbgRunWindowClosed();
        g_LcdState[1] = c.planes;
        DbgShowLcdDisplay();
        EXPECT_EQ(g_LcdDisplayOn.load(), 1);
        EXPECT_EQ(DbgIsRunWindowVisible(), 1);
        // The lock ends with the loop body, so it is not held when the next row calls
        // DbgShowLcdDisplay.
        std::lock_guard<std::mutex> lock(g_SimLcdMutex);
        EXPECT_EQ(g_SimLcd.window.mode, c.mode);
        EXPECT_EQ(g_SimLcd.window.caption, "LCD Display");
    }
}

TEST_F(RunWindowTest, WithAnEmulatorStoppedTheSegmentsAreRepaintedAtOnce)
{
    struct Case {
        int busy;
        int pictures;
    };
    // With the emulator attached, g_TargetBusy decides: 0 gives one picture during the call, 1
    // gives none.
    g_IceAttached = 1;
    for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
        g_TargetBusy = c.busy;
        window_.Clear();
        DbgShowLcdDisplay();
        EXPECT_EQ(window_.Snapshot().pictures, c.pictures) << "busy " << c.busy;
    }
}

TEST_F(RunWindowTest, TheMeasuredRateShowsTheCounters)
{
    ShowWindow();
    // The fixture does not set this hook, so a missing one ends the test here instead of being
    // called.
    ASSERT_NE(g_SimPacingHooks.showRunRate, nullptr);
    g_SimPacingHooks.showRunRate();
    EXPECT_EQ(g_RunWindowState.load(), 5);
    ASSERT_EQ(window_.Snapshot().texts.size(), 1u);
    std::string expected;
    // The expected text comes from the same function because this test sets neither the cycle
    // count nor the rate; it checks that state 5 was drawn, not the numbers.
    ASSERT_TRUE(DbgRunWindowStateText(5, expected));
    EXPECT_EQ(window_.Snapshot().texts[0], expected);
}

}  // namespace
