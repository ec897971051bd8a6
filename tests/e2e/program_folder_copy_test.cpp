// The private program folder that end-to-end tests run in: it holds what the build laid out, and never settings
// that an earlier run of the program left in the build's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_runner.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

TEST(ProgramFolderCopy, CarriesTheProgramAndItsDataButNotLeftoverSettings)
{
    const std::string built = MakeTempDir();
    WriteFileBytes(built + "/k7asm", "#!/bin/sh\n");
    fs::permissions(built + "/k7asm", fs::perms::owner_all);
    WriteFileBytes(built + "/ERRINFO.MSG", "message\n");
    fs::create_directories(built + "/USE_INC2");
    WriteFileBytes(built + "/USE_INC2/QL1000.INC", "chip\n");
    // A developer's run left settings that turn on a check no test expects.
    WriteFileBytes(built + "/K7ASM.INI", "[INI]\nCALL_CHECK=Enable\n");
    WriteFileBytes(built + "/K7ASM.IN2", "[ICE]\nEV_POWER=5.0V\n");
    {
        const ProgramFolderCopy copy(built);
        const std::string folder = copy.folder();
        EXPECT_TRUE(fs::exists(copy.executable()));
        EXPECT_EQ(ReadFileBytes(folder + "/ERRINFO.MSG"), "message\n");
        EXPECT_EQ(ReadFileBytes(folder + "/USE_INC2/QL1000.INC"), "chip\n");
        for (const char* settings : {"K7ASM.INI", "K7ASM.IN2"})
            EXPECT_FALSE(fs::exists(folder + "/" + settings)) << settings;
    }
    std::error_code ec;
    fs::remove_all(built, ec);
}
