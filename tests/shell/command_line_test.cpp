// The switches of the command line.
#include <gtest/gtest.h>

#include "shell/command_line.h"

namespace {

// Argument lists go through AppParseCommandLine, which must give back the file and a lower-case
// mode letter, or 0 when no switch applies. AppArgIsSwitch is then asked about single arguments,
// where an existing path counts as a file, so those answers depend on the disk.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string file;
    char mode;
};

TEST(CommandLineSwitches, TheFirstAOrRSwitchDecides)
{
    // Order matters only within a kind: {"-R", "/a", "file.asm"} gives 'r', and a switch may stand
    // after the file.
    const Case cases[] = {
        {"upper case", {"/A", "file.asm"}, "file.asm", 'a'},
        {"dash", {"-a", "file.asm"}, "file.asm", 'a'},
        {"more letters are skipped", {"/ab", "file.asm"}, "file.asm", 0},
        {"an unknown switch is skipped", {"/x", "/r", "file.asm"}, "file.asm", 'r'},
        {"the first decides", {"-R", "/a", "file.asm"}, "file.asm", 'r'},
        {"after the file", {"file.asm", "/a"}, "file.asm", 'a'},
        {"no file: switches not looked at", {"/r"}, "", 0},
        {"no switch", {"file.asm"}, "file.asm", 0},
        {"nothing", {}, "", 0},
        {"the first non-switch is the file", {"one.asm", "two.asm", "-r"}, "one.asm", 'r'},
        {"an absolute path is a file", {"/a", "/tmp/x/file.asm"}, "/tmp/x/file.asm", 'a'},
    };
    for (const Case& c : cases) {
        const CommandLine cl = AppParseCommandLine(c.args);
        EXPECT_EQ(cl.file, c.file) << c.name;
        EXPECT_EQ(cl.mode, c.mode) << c.name;
    }
}

TEST(CommandLineSwitches, AnExistingFileNamedLikeASwitchIsAFile)
{
    // A file named /a at the root of the disk would turn this answer.
    EXPECT_TRUE(AppArgIsSwitch("/a"));
    EXPECT_TRUE(AppArgIsSwitch("-anything"));
    EXPECT_FALSE(AppArgIsSwitch("/"));
    EXPECT_FALSE(AppArgIsSwitch("-"));
    EXPECT_FALSE(AppArgIsSwitch("/tmp"));  // exists
    EXPECT_FALSE(AppArgIsSwitch("/x/y"));  // a path
}

}  // namespace
