// The debugger's calls into the editor without windows: which source positions and file lines reach the editor's
// services, and the typing guard's decisions on a clock of the test's own.
#include "platform/editor_services.h"

#include <gtest/gtest.h>

namespace {

class EditorJumps : public ::testing::Test {
protected:
    void SetUp() override
    {
        before = SetIdeEditorServices(&editor);
        g_NoSourceJump = 0;
    }
    void TearDown() override
    {
        SetIdeEditorServices(before);
        g_NoSourceJump = 0;
    }
    HeadlessEditor editor;
    IdeEditorServices* before = nullptr;
};

TEST_F(EditorJumps, SourcePositionsWithoutALineShowNothing)
{
    struct Case {
        uint32_t line;
        bool shown;
    };
    const Case cases[] = {
        {0, false}, {0xFFFFFFFFu, false}, {0xFFFFFFFEu, false}, {1, true}, {0xFFFFF, true}, {0xFFFFFFFDu, true},
    };
    for (const Case& c : cases) {
        editor.shownPositions.clear();
        AppShowSourcePosition(c.line, 3);
        SCOPED_TRACE(c.line);
        if (c.shown) {
            ASSERT_EQ(editor.shownPositions.size(), 1u);
            EXPECT_EQ(editor.shownPositions[0].line, c.line);
            EXPECT_EQ(editor.shownPositions[0].fileIndex, 3);
        } else {
            EXPECT_TRUE(editor.shownPositions.empty());
        }
    }
}

TEST_F(EditorJumps, FileLinesHonourTheJumpBlockAndLineMinusOne)
{
    AppShowFileLine("a.asm", -1);
    g_NoSourceJump = 1;
    AppShowFileLine("a.asm", 12);
    EXPECT_TRUE(editor.shownFileLines.empty());
    g_NoSourceJump = 0;
    AppShowFileLine("a.asm", 12);
    AppShowFileLine("b.asm", 0);
    ASSERT_EQ(editor.shownFileLines.size(), 2u);
    EXPECT_EQ(editor.shownFileLines[0].path, "a.asm");
    EXPECT_EQ(editor.shownFileLines[0].line, 12);
    EXPECT_EQ(editor.shownFileLines[1].path, "b.asm");
    EXPECT_EQ(editor.shownFileLines[1].line, 0);
}

TEST_F(EditorJumps, ActivationAndMarginRepaintsReachTheServices)
{
    EXPECT_EQ(AppActivateFileView("c.asm"), 0);  // no window to activate without the editor's windows
    EditRepaintMargins();
    ASSERT_EQ(editor.activatedPaths.size(), 1u);
    EXPECT_EQ(editor.activatedPaths[0], "c.asm");
    EXPECT_EQ(editor.repaintMarginsCalls, 1);
}

// The guard on a clock the test sets.
std::int64_t g_fakeNow = 0;
std::int64_t FakeClock() { return g_fakeNow; }

class TypingGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clockBefore = g_TypingGuardClock;
        g_TypingGuardClock = FakeClock;
        g_TypingGuard.armed = 0;
        g_TypingGuard.armedMs = 0;
    }
    void TearDown() override
    {
        g_TypingGuardClock = clockBefore;
        g_TypingGuard.armed = 0;
    }
    std::int64_t (*clockBefore)() = nullptr;
};

TEST_F(TypingGuardTest, DisarmedLetsEveryCharacterThrough)
{
    EXPECT_TRUE(EditTypingGuardLetsThrough(50));
    EXPECT_TRUE(EditTypingGuardLetsThrough(0));
    EXPECT_EQ(g_TypingGuard.armed.load(), 0);
}

TEST_F(TypingGuardTest, KeysPressedBeforeTheRunEndedAreDroppedAndTheFirstAfterItDisarms)
{
    g_fakeNow = 10'000;
    EditArmTypingGuard();
    EXPECT_EQ(g_TypingGuard.armed.load(), 1);
    EXPECT_EQ(g_TypingGuard.armedMs.load(), 10'000);
    // Each step: when the character's key was pressed, and whether it goes through.
    struct Step {
        std::int64_t pressed;
        bool through;
    };
    const Step steps[] = {
        {9'000, false},   // typed ahead during the run
        {10'000, false},  // at the very moment the run ended: still during it
        {10'001, true},   // just after: typing that begins at once is kept, and the guard is disarmed
        {9'500, true},    // disarmed, every key goes through
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pressed);
        EXPECT_EQ(EditTypingGuardLetsThrough(s.pressed), s.through);
    }
    EXPECT_EQ(g_TypingGuard.armed.load(), 0);
    // Armed again at the next run's end.
    g_fakeNow = 20'000;
    EditArmTypingGuard();
    EXPECT_FALSE(EditTypingGuardLetsThrough(19'999));
    EXPECT_EQ(g_TypingGuard.armed.load(), 1);
}

// The window system's event times mapped onto the guard's clock: the smallest lag seen is the clocks' offset.
TEST(InputEventClockTest, AQueuedEventMapsToTheMomentItWasMade)
{
    InputEventClock clock;
    // An event made at 500 on the window system's clock arrives at 10'200 on ours: offset 9'700 so far.
    EXPECT_EQ(clock.Map(500, 10'200), 10'200);
    // One that arrives 20 ms after it was made lowers the offset to 9'680 ...
    EXPECT_EQ(clock.Map(1'000, 10'680), 10'680);
    // ... so that one made at 1'100 that waits in the queue until 12'000 maps to 10'780.
    EXPECT_EQ(clock.Map(1'100, 12'000), 10'780);
    // An event without a time counts as made when it arrives.
    EXPECT_EQ(clock.Map(0, 13'000), 13'000);
    // A clock that restarts (its times fall back by more than an hour) is taken afresh.
    clock.Observe(4'000'000, 10'000'000);
    EXPECT_EQ(clock.Map(5, 20'000'000), 20'000'000);
    EXPECT_EQ(clock.Map(105, 20'000'100), 20'000'100);
}

}  // namespace
