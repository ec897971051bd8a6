// The main of every test program: the start-up wiring of the layer under test, then the tests. K7_TEST_INSTALL
// names the layer's install routine and K7_TEST_INSTALL_HEADER its header (set by the build for each program).
#include <gtest/gtest.h>

#ifdef K7_TEST_INSTALL_HEADER
#include K7_TEST_INSTALL_HEADER
#endif

int main(int argc, char** argv)
{
#ifdef K7_TEST_INSTALL
    K7_TEST_INSTALL();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
