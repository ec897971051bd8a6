/*
 * Picks the test suites that this process runs when a run is split over several processes.
 * RestrictToSuiteShard reads the shard from the environment, lists the registered suites, has
 * DealSuites assign them and excludes the other shards' suites through the GoogleTest filter. The
 * processes do not talk to each other: each computes the same deal, so they must share the same
 * suites and shard count. Call it after InitGoogleTest, which registers the parameterized suites,
 * and before RUN_ALL_TESTS.
 */
#include "support/suite_shards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <numeric>

std::vector<int> DealSuites(const std::vector<SuiteSize>& suites, int shards)
{
    std::vector<std::size_t> order(suites.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (suites[a].tests != suites[b].tests)
            return suites[a].tests > suites[b].tests;
        return suites[a].name < suites[b].name;
    });
    // At least one shard is kept so that min_element has something to find. Suites of 5, 4 and 3
    // tests on two shards go to 0, 1 and 1.
    std::vector<std::size_t> load(static_cast<std::size_t>(std::max(shards, 1)), 0);
    std::vector<int> shardOf(suites.size(), 0);
    for (std::size_t suite : order) {
        const auto lightest = std::min_element(load.begin(), load.end()) - load.begin();
        shardOf[suite] = static_cast<int>(lightest);
        load[static_cast<std::size_t>(lightest)] += suites[suite].tests;
    }
    return shardOf;
}

std::string FilterWithoutSuites(const std::string& userFilter, const std::vector<std::string>& otherSuites)
{
    if (otherSuites.empty())
        return userFilter;
    // A filter is "positive patterns-negative patterns", split at its first '-'; the suites join the negatives.
    std::string filter = userFilter.empty() ? std::string("*") : userFilter;
    // Only the first '-' separates, so later suites are joined with ':'. "A.*" without B and C
    // becomes "A.*-B.*:C.*", while "A.*-A.x" without B becomes "A.*-A.x:B.*".
    bool first = filter.find('-') == std::string::npos;
    for (const std::string& suite : otherSuites) {
        filter += first ? "-" : ":";
        filter += suite + ".*";
        first = false;
    }
    return filter;
}

namespace {

// A whole number of the environment; -1 when the variable is not set, -2 when it is not a number >= 0.
int ShardEnvNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (!text)
        return -1;
    const char* end = text + std::char_traits<char>::length(text);
    int value = 0;
    const auto [stop, ec] = std::from_chars(text, end, value);
    // The whole text must be consumed: "3x", an empty value and a number too large for int all
    // give -2.
    return ec == std::errc() && stop == end && stop != text && value >= 0 ? value : -2;
}

} // namespace

bool RestrictToSuiteShard(std::string& error)
{
    const int count = ShardEnvNumber("K7_TEST_SHARD_COUNT");
    const int index = ShardEnvNumber("K7_TEST_SHARD_INDEX");
    if (count == -1 && index == -1)
        return true;
    // Setting just one of the two variables ends here as well, since the other is then -1.
    if (count < 1 || index < 0 || index >= count) {
        error = "K7_TEST_SHARD_INDEX and K7_TEST_SHARD_COUNT must name a shard: 0 <= index < count";
        return false;
    }
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::vector<SuiteSize> suites;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        suites.push_back({suite.name(), static_cast<std::size_t>(suite.total_test_count())});
    }
    const std::vector<int> shardOf = DealSuites(suites, count);
    std::vector<std::string> others;
    for (std::size_t i = 0; i < suites.size(); ++i)
        if (shardOf[i] != index)
            others.push_back(suites[i].name);
    GTEST_FLAG_SET(filter, FilterWithoutSuites(GTEST_FLAG_GET(filter), others));
    return true;
}
