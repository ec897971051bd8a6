// The status bar's texts, panes 2 and 3 written only when their texts change, and the popup timing.
#include <gtest/gtest.h>

#include "platform/app_popup.h"
#include "shell/idle_popup.h"
#include "shell/status_panes.h"

namespace {

// The first nonzero argument decides, so each call clears one more flag to uncover the next text.
TEST(StatusTexts, TargetKindByPriority)
{
    EXPECT_EQ(TargetPaneText(1, 1, 1), "ICE");
    EXPECT_EQ(TargetPaneText(0, 1, 1), "Comm");
    EXPECT_EQ(TargetPaneText(0, 0, 1), "Simu");
    EXPECT_EQ(TargetPaneText(0, 0, 0), "");
}

TEST(StatusTexts, RunStates)
{
    // The index is the run state. State 0 gives an empty text, which differs from the null
    // returned outside 0 to 5: empty clears the pane, null leaves it alone.
    const char* const expected[] = {"", "Run ..", "Stop", "Halt !", "H-Stop", "/Trace"};
    for (int state = 0; state <= 5; ++state)
        EXPECT_STREQ(RunStateText(state), expected[state]) << state;
    EXPECT_EQ(RunStateText(6), nullptr);
    EXPECT_EQ(RunStateText(-1), nullptr);
}

TEST(StatusTexts, CaretAndLineColumnPanes)
{
    EXPECT_EQ(CaretPaneText(0, 0), " Ln       1, Col 1 ");
    EXPECT_EQ(CaretPaneText(79, 12344), " Ln   12345, Col 80 ");
    EXPECT_EQ(LineColumnPaneText(12, 3), "Ln     12, Col   3");
}

TEST(StatusTexts, TheSameCaretPositionIsWrittenOnce)
{
    // The last written position lives in these globals. No caret position is -1, so the first
    // update has to write whatever earlier tests left.
    g_CaretColumn = g_CaretLine = -1;
    ASSERT_TRUE(CaretPaneUpdate(4, 9).has_value());
    EXPECT_EQ(*CaretPaneUpdate(5, 9), " Ln      10, Col 6 ");
    EXPECT_FALSE(CaretPaneUpdate(5, 9).has_value());
    EXPECT_EQ(g_CaretColumn, 5);
    EXPECT_EQ(g_CaretLine, 9);
    // A change of the line alone is enough for a new text.
    EXPECT_TRUE(CaretPaneUpdate(5, 10).has_value());
}

TEST(StatusTexts, GivesOnlyWhatChanged)
{
    StatusTexts texts;
    StatusTexts::Flags flags;
    StatusTexts::Changes first = texts.Update(flags);
    // The first update reports both panes even though their texts are empty, so empty is not
    // mistaken for already written.
    ASSERT_TRUE(first.target && first.run);
    EXPECT_EQ(*first.target, "");
    EXPECT_EQ(*first.run, "");
    EXPECT_FALSE(texts.Update(flags).Any());

    flags.sessionOpen = 1;
    flags.runState = 1;
    StatusTexts::Changes c = texts.Update(flags);
    EXPECT_EQ(c.target.value_or("?"), "Simu");
    EXPECT_EQ(c.run.value_or("?"), "Run ..");

    flags.runState = 2;
    c = texts.Update(flags);
    EXPECT_FALSE(c.target);
    EXPECT_EQ(c.run.value_or("?"), "Stop");

    // A value outside the states leaves pane 3 as it is.
    flags.runState = 9;
    EXPECT_FALSE(texts.Update(flags).Any());
    // The run state is still 9 here, so only the target pane changes: the attached ICE outranks
    // the open session.
    flags.iceAttached = 1;
    c = texts.Update(flags);
    EXPECT_EQ(c.target.value_or("?"), "ICE");
    EXPECT_FALSE(c.run);
}

class PopupTiming : public ::testing::Test {
protected:
    // The waiting text and the pending flag outlive a test, so both are cleared before it and,
    // through TearDown, after it.
    void SetUp() override
    {
        AppTakePopupText();
        g_PopupPending = 0;
    }
    void TearDown() override { SetUp(); }
    IdlePopupTimer timer;
};

// AppSetPopupText stores a text without asking for it to be shown, so the pass neither shows nor
// consumes it.
TEST_F(PopupTiming, NothingPendingDoesNothing)
{
    AppSetPopupText("kept for later");
    EXPECT_EQ(timer.Pass(5000).action, IdlePopupTimer::Action::None);
    EXPECT_TRUE(AppPopupTextWaiting());
}

// Pass takes the current time in milliseconds. Showing at 10000 consumes the waiting text and
// starts the time; hiding needs more than 1000 ms, so 11000 still does nothing and 11001 hides.
// After that the pending flag is zero and later passes are idle.
TEST_F(PopupTiming, ShownAtTheNextPassAndHiddenAfterASecond)
{
    AppShowPopupText("Connect to Q3KB");
    IdlePopupTimer::Step step = timer.Pass(10000);
    EXPECT_EQ(step.action, IdlePopupTimer::Action::Show);
    EXPECT_EQ(step.text, "Connect to Q3KB");
    EXPECT_FALSE(AppPopupTextWaiting());
    EXPECT_EQ(timer.Pass(10500).action, IdlePopupTimer::Action::None);
    EXPECT_EQ(timer.Pass(10999).action, IdlePopupTimer::Action::None);
    EXPECT_EQ(timer.Pass(11000).action, IdlePopupTimer::Action::None);  // not more than 1000 ms yet
    EXPECT_EQ(timer.Pass(11001).action, IdlePopupTimer::Action::Hide);
    EXPECT_EQ(g_PopupPending.load(), 0);
    EXPECT_EQ(timer.Pass(20000).action, IdlePopupTimer::Action::None);
}

// The second text is shown at 1900 without a hide in between. At 2500 the first would have expired
// (1500 ms), but only 600 ms have passed since the second; 2901 is 1001 ms after it.
TEST_F(PopupTiming, ANewTextReplacesTheShownOneAndRestartsTheTime)
{
    AppShowPopupText("first");
    ASSERT_EQ(timer.Pass(1000).action, IdlePopupTimer::Action::Show);
    AppShowPopupText("second");
    IdlePopupTimer::Step step = timer.Pass(1900);
    EXPECT_EQ(step.action, IdlePopupTimer::Action::Show);
    EXPECT_EQ(step.text, "second");
    EXPECT_EQ(timer.Pass(2500).action, IdlePopupTimer::Action::None);
    EXPECT_EQ(timer.Pass(2901).action, IdlePopupTimer::Action::Hide);
}

}  // namespace
