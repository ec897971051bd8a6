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
        g_TypingGuard.lastKeyMs = 0;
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
    g_fakeNow = 50;
    EXPECT_TRUE(EditTypingGuardLetsThrough());
    EXPECT_TRUE(EditTypingGuardLetsThrough());
    EXPECT_EQ(g_TypingGuard.armed.load(), 0);
}

TEST_F(TypingGuardTest, CharactersWithoutAPauseOfMoreThanASecondAreDropped)
{
    g_fakeNow = 10'000;
    EditArmTypingGuard();
    EXPECT_EQ(g_TypingGuard.armed.load(), 1);
    EXPECT_EQ(g_TypingGuard.lastKeyMs.load(), 10'000);
    // Each step: the clock when a character is typed, and whether it goes through.
    struct Step {
        std::int64_t now;
        bool through;
    };
    const Step steps[] = {
        {10'500, false},  // typed ahead during the run
        {11'400, false},  // 900 ms after the last dropped one: the wait starts again from there
        {12'400, false},  // exactly 1000 ms is still within
        {13'401, true},   // more than 1000 ms: the guard is disarmed
        {13'402, true},   // and stays so
    };
    for (const Step& s : steps) {
        g_fakeNow = s.now;
        SCOPED_TRACE(s.now);
        EXPECT_EQ(EditTypingGuardLetsThrough(), s.through);
    }
    EXPECT_EQ(g_TypingGuard.armed.load(), 0);
    // Armed again at the next run's end.
    EditArmTypingGuard();
    g_fakeNow += 1;
    EXPECT_FALSE(EditTypingGuardLetsThrough());
}

}  // namespace
