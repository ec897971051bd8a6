// The per-user record of the ports that running instances hold: an instance's own entry is not among the others',
// a live process's entry is, and entries of processes that ended (or whose id now names another process) are
// dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/instance_registry.h"
#include "support/test_files.h"

namespace {

class InstanceRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* before = std::getenv("XDG_RUNTIME_DIR");
        saved_ = before ? before : "";
        had_ = before != nullptr;
        setenv("XDG_RUNTIME_DIR", MakeTempDir().c_str(), 1);
    }
    void TearDown() override
    {
        if (had_)
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    static bool Exists(const std::string& path) { return std::ifstream(path).good(); }

private:
    std::string saved_;
    bool had_ = false;
};

TEST_F(InstanceRegistryTest, OtherLiveInstancesAnswerTheirPorts)
{
    ASSERT_TRUE(InstanceRegistryRecordPort(0x378));
    EXPECT_TRUE(InstanceRegistryOtherPorts().empty());  // its own entry is not another's
    ASSERT_TRUE(InstanceRegistryRecordPortOf(getppid(), 0x278));
    EXPECT_EQ(InstanceRegistryOtherPorts(), (std::vector<int>{0x278}));
    // A port given back (0) removes the entry.
    ASSERT_TRUE(InstanceRegistryRecordPortOf(getppid(), 0));
    EXPECT_TRUE(InstanceRegistryOtherPorts().empty());
    EXPECT_TRUE(InstanceRegistryRecordPort(0));
}

TEST_F(InstanceRegistryTest, EntriesOfEndedProcessesAreDropped)
{
    const std::string folder = InstanceRegistryFolder();
    ASSERT_FALSE(folder.empty());
    // A child that has ended: its id names no process any more.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string ended = folder + "/" + std::to_string(child);
    std::ofstream(ended) << "888 1\n";
    // The parent runs, but not since the time its entry says: its id was given to another process.
    const std::string reused = folder + "/" + std::to_string(getppid());
    std::ofstream(reused) << "632 0\n";
    const std::string garbage = folder + "/notapid";
    std::ofstream(garbage) << "956 1\n";
    EXPECT_TRUE(InstanceRegistryOtherPorts().empty());
    EXPECT_FALSE(Exists(ended));
    EXPECT_FALSE(Exists(reused));
}

TEST_F(InstanceRegistryTest, NothingIsRecordedWithoutARuntimeFolder)
{
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceRegistryFolder(), "");
    EXPECT_FALSE(InstanceRegistryRecordPort(0x378));
    EXPECT_TRUE(InstanceRegistryOtherPorts().empty());
    setenv("XDG_RUNTIME_DIR", "relative/path", 1);
    EXPECT_EQ(InstanceRegistryFolder(), "");
}

}  // namespace
