// How the test main deals whole suites to the shards that ctest runs, and how it narrows a user's own filter.
#include "support/suite_shards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

std::map<std::string, int> ShardsByName(const std::vector<SuiteSize>& suites, int shards)
{
    const std::vector<int> dealt = DealSuites(suites, shards);
    std::map<std::string, int> byName;
    for (std::size_t i = 0; i < suites.size(); ++i)
        byName[suites[i].name] = dealt[i];
    return byName;
}

} // namespace

TEST(SuiteShards, DealsTheLargestSuitesFirstToTheLightestShard)
{
    struct Case {
        std::vector<SuiteSize> suites;
        int shards;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // A 5 -> 0; B 4 -> 1; C 3 -> 1 (4 < 5); D 3 -> 0 (5 < 7); E 1 -> 1 (7 < 8).
        {{{"A", 5}, {"B", 4}, {"C", 3}, {"D", 3}, {"E", 1}}, 2, {0, 1, 1, 0, 1}},
        // Equal sizes go in the order of their names, each to the first of the equally light shards.
        {{{"Z", 2}, {"Y", 2}, {"X", 2}}, 3, {2, 1, 0}},
        // One large suite stays whole: the others fill the other shard.
        {{{"Big", 10}, {"S1", 1}, {"S2", 1}, {"S3", 1}}, 2, {0, 1, 1, 1}},
        // More shards than suites leaves the last shards empty; one shard takes everything.
        {{{"A", 1}, {"B", 1}}, 4, {0, 1}},
        {{{"A", 3}, {"B", 1}}, 1, {0, 0}},
        // The instances of a parameterized suite are suites of their own.
        {{{"One/Param", 3}, {"Two/Param", 3}}, 2, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DealSuites(c.suites, c.shards), c.expected) << c.suites.front().name << " in " << c.shards;
}

TEST(SuiteShards, TheDealDoesNotDependOnTheOrderOfRegistration)
{
    std::vector<SuiteSize> suites = {{"Cpu", 7}, {"Alu", 3}, {"Bus", 3}, {"Dma", 1}, {"Eep", 5}, {"Fsr", 2}};
    const std::map<std::string, int> first = ShardsByName(suites, 3);
    std::sort(suites.begin(), suites.end(), [](const SuiteSize& a, const SuiteSize& b) { return a.name > b.name; });
    do {
        EXPECT_EQ(ShardsByName(suites, 3), first);
    } while (std::next_permutation(suites.begin(), suites.end(),
        [](const SuiteSize& a, const SuiteSize& b) { return a.name > b.name; }));
}

TEST(SuiteShards, TheOtherSuitesJoinTheNegativePatternsOfTheUsersFilter)
{
    struct Case {
        std::string user;
        std::vector<std::string> others;
        std::string expected;
    };
    const Case cases[] = {
        {"*", {"A", "P/B"}, "*-A.*:P/B.*"},
        {"", {"A"}, "*-A.*"},
        {"A.*:C.*", {"B"}, "A.*:C.*-B.*"},
        {"A.*-A.Slow", {"B", "C"}, "A.*-A.Slow:B.*:C.*"},
        {"-A.*", {"B"}, "-A.*:B.*"},
        // Only the first '-' splits a filter: a later one is part of a negative pattern.
        {"*-A.x-y", {"B"}, "*-A.x-y:B.*"},
        {"A.*", {}, "A.*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterWithoutSuites(c.user, c.others), c.expected) << c.user;
}
