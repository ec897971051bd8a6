// Splits a test program's run into shards of whole test suites, so that a suite's shared fixture
// (SetUpTestSuite) is set up once in the whole run rather than once in every shard that got one of its tests.
// ctest passes the shard as K7_TEST_SHARD_INDEX and K7_TEST_SHARD_COUNT; a program run without them runs whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SuiteSize {
    std::string name;   // as GoogleTest names it: each instance of a parameterized suite is a suite of its own
    std::size_t tests = 0;
};

// The shard of each suite, in the order given: the suites with the most tests are dealt first (equal ones in the
// order of their names), each to the shard with the fewest tests so far (the first of equal ones). The result
// depends on the suites alone, not on the order in which they were registered.
std::vector<int> DealSuites(const std::vector<SuiteSize>& suites, int shards);

// The filter that runs what `userFilter` runs, less the suites `otherSuites`.
std::string FilterWithoutSuites(const std::string& userFilter, const std::vector<std::string>& otherSuites);

// Restricts the run to the shard that the environment names, on top of the filter the user gave; does nothing
// when the environment names no shard. False, with the reason in `error`, when it names one wrongly.
bool RestrictToSuiteShard(std::string& error);
