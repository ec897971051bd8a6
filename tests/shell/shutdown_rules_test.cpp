// Closing while the target runs: the application's questions and the frame's bounded stop.
#include <gtest/gtest.h>

#include "shell/shutdown_rules.h"
#include "shell_test_support.h"

namespace {

// A target that stops after a number of stop requests (never, with -1), on a clock that only the waits move.
struct FakeTarget {
    // Services().busy compares this with stopRequests: 0 is idle from the start, 2 stays busy
    // until the second request.
    int stopsNeeded = 0;
    int stopRequests = 0;
    int waitedMs = 0;
    int sessionsEnded = 0;

    // The callbacks capture this, so the FakeTarget has to outlive the services it returns. Each
    // call is counted on the target, which lets a test read the totals after the function under
    // test has returned.
    StopTargetServices Services()
    {
        StopTargetServices s;
        s.busy = [this] { return stopsNeeded < 0 || stopRequests < stopsNeeded; };
        s.requestStop = [this] { ++stopRequests; };
        s.wait = [this](int ms) { waitedMs += ms; };
        s.endSession = [this] { ++sessionsEnded; };
        return s;
    }
};

TEST(ExitQuestions, AnIdleTargetAsksNothing)
{
    // No answers are scripted: a box would get its default button and still be recorded, so the
    // empty list below proves that nothing was asked.
    k7test::ScriptedBoxes boxes;
    FakeTarget target;
    EXPECT_TRUE(AppConfirmStopBeforeExit(target.Services()));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(target.stopRequests, 0);
}

TEST(ExitQuestions, OkStopsTheTargetAfterASecond)
{
    k7test::ScriptedBoxes boxes({kIdOk});
    FakeTarget target;
    target.stopsNeeded = 1;
    EXPECT_TRUE(AppConfirmStopBeforeExit(target.Services()));
    // An assertion rather than an expectation, because the next lines index boxes[0].
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The Command will exit IDE.");
    EXPECT_EQ(boxes.boxes[0].type, unsigned(kMbOkCancel | kMbIconQuestion));
    EXPECT_EQ(target.waitedMs, 1000);
}

// Each accepted box costs one stop request and one second. With stopsNeeded 2, OK leaves the
// target busy (1 < 2), a second box asks, and Retry brings the count to 2 and the waits to 2000
// ms. Cancel at the second box keeps the one request already made; Cancel at the first makes none.
TEST(ExitQuestions, RetryUntilItStopsOrCancel)
{
    {
        k7test::ScriptedBoxes boxes({kIdOk, kIdRetry});
        FakeTarget target;
        target.stopsNeeded = 2;
        EXPECT_TRUE(AppConfirmStopBeforeExit(target.Services()));
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[1].text, "Simulate not stop, do you want to retry.");
        EXPECT_EQ(boxes.boxes[1].type, unsigned(kMbRetryCancel | kMbIconQuestion));
        EXPECT_EQ(target.waitedMs, 2000);
    }
    {
        k7test::ScriptedBoxes boxes({kIdOk, kIdCancel});
        FakeTarget target;
        target.stopsNeeded = -1;
        EXPECT_FALSE(AppConfirmStopBeforeExit(target.Services()));
        EXPECT_EQ(target.stopRequests, 1);
    }
    {
        k7test::ScriptedBoxes boxes({kIdCancel});
        FakeTarget target;
        target.stopsNeeded = -1;
        EXPECT_FALSE(AppConfirmStopBeforeExit(target.Services()));
        EXPECT_EQ(target.stopRequests, 0);
    }
}

// The frame's stop polls: three requests with one kStopPollMs wait for each, and the session is
// left alone because the target stopped by itself.
TEST(FrameStop, ATargetThatStopsIsWaitedFor)
{
    FakeTarget target;
    target.stopsNeeded = 3;
    EXPECT_TRUE(FrameStopTargetBeforeExit(target.Services()));
    EXPECT_EQ(target.stopRequests, 3);
    EXPECT_EQ(target.waitedMs, 3 * kStopPollMs);
    EXPECT_EQ(target.sessionsEnded, 0);
}

// The wait is bounded by kStopGiveUpMs, with one request per poll interval. Only after giving up
// is the session ended, exactly once.
TEST(FrameStop, ATargetThatNeverStopsIsGivenUp)
{
    FakeTarget target;
    target.stopsNeeded = -1;
    EXPECT_FALSE(FrameStopTargetBeforeExit(target.Services()));
    EXPECT_EQ(target.waitedMs, kStopGiveUpMs);
    EXPECT_EQ(target.stopRequests, kStopGiveUpMs / kStopPollMs);
    EXPECT_EQ(target.sessionsEnded, 1);
}

}  // namespace
