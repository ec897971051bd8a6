// The main of every test program: the start-up wiring of the layer under test, then the tests, all of them or the
// shard of whole suites that the environment names. K7_TEST_INSTALL names the layer's install routine and
// K7_TEST_INSTALL_HEADER its header (set by the build for each program).
#include "support/suite_shards.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifdef K7_TEST_INSTALL_HEADER
#include K7_TEST_INSTALL_HEADER
#endif

int main(int argc, char** argv)
{
#ifdef K7_TEST_INSTALL
    K7_TEST_INSTALL();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    std::string error;
    if (!RestrictToSuiteShard(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    return RUN_ALL_TESTS();
}
