// The paced wait on a counter that the test moves: each poll starts the period after the previous one.
#include <gtest/gtest.h>

#include <vector>

#include "ice/base/ice_paced_sleep.h"

namespace {

std::int64_t g_Now = 0;
std::vector<int> g_Slept;
constexpr std::int64_t kPerMs = 1000000;  // a nanosecond counter

class IcePacedSleepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = g_IcePacedClock;
        g_Now = 5 * kPerMs;
        g_Slept.clear();
        g_IcePacedClock = {[] { return g_Now; }, [] { return 1000 * kPerMs; },
                           [](int ms) {
                               g_Slept.push_back(ms);
                               g_Now += ms * kPerMs;
                           }};
    }
    void TearDown() override { g_IcePacedClock = saved_; }

private:
    IcePacedClock saved_{};
};

TEST_F(IcePacedSleepTest, EachPollComesAPeriodAfterThePreviousOne)
{
    EXPECT_EQ(IcePacedSleep(-250), kPerMs);
    g_Now += 100 * kPerMs;  // a poll of 100 ms
    EXPECT_EQ(IcePacedSleep(250), 100);
    EXPECT_EQ(g_Slept, std::vector<int>{150});

    // A poll longer than the period: no sleep, and the next period starts now.
    g_Now += 300 * kPerMs;
    EXPECT_EQ(IcePacedSleep(250), 300);
    EXPECT_EQ(g_Slept, std::vector<int>{150});
    g_Now += 40 * kPerMs;
    EXPECT_EQ(IcePacedSleep(250), 40);
    EXPECT_EQ(g_Slept, (std::vector<int>{150, 210}));
}

}  // namespace
