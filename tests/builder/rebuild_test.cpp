// A build run again in the same process, as the IDE runs it when the user builds twice: it starts from no chip,
// whatever the process built before, and gives the messages, the listing and the image of a build in a fresh
// process.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "platform/ide_settings.h"
#include "project_fixture.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kChipLine = "        CHIP    QL3P7077\n";
// The program's start: the chip wants a jump to 8 or above at word 0; the code that follows is at 8.
constexpr const char* kResetJump = "        JMP     8\n        ORG     8\n";

// What one build leaves for the user.
struct BuildResult {
    int ok = 0;
    std::string err, lst, image;
};

class RebuildTest : public ProjectFixture {
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        ASSERT_TRUE(ImgImageReady());
        for (const char* sub : {"USE_INC2", "SYMBOL"})
            fs::copy(std::string(K7_DATA_DIR) + "/" + sub, program + sub, fs::copy_options::recursive);
        g_Cfg.report = 1;
    }

    void TearDown() override
    {
        g_Cfg.report = 0;
        g_TargetPath.clear();
        g_LastImagePath.clear();
        g_LastBuildOk = 0;
        ProjectFixture::TearDown();
    }

    // Builds the source from the command line. A source without a code-option block gets one from its build: the
    // source is written before every build, so that each build starts from the same bytes.
    BuildResult Build(const std::string& source)
    {
        const std::string path = Put("T.ASM", source);
        for (const char* ext : {"ERR", "LST", "QL3"})
            fs::remove(folder + "T." + ext);
        g_TargetPath = path;
        BuildAssemble(1, 1, 0);
        BuildResult r;
        r.ok = g_LastBuildOk;
        r.err = ReadIfThere(folder + "T.ERR");
        r.lst = ReadIfThere(folder + "T.LST");
        r.image = ReadIfThere(folder + "T.QL3");
        return r;
    }

    static std::string ReadIfThere(const std::string& path) { return fs::exists(path) ? ReadFileBytes(path) : ""; }

    static void ExpectTheSame(const BuildResult& again, const BuildResult& first)
    {
        EXPECT_EQ(again.ok, first.ok);
        EXPECT_EQ(again.err, first.err);
        EXPECT_EQ(again.lst, first.lst);
        // The image runs to thousands of bytes: a difference is told without them.
        EXPECT_TRUE(again.image == first.image) << "the images differ";
    }

    // Builds the source twice and expects the same from both builds.
    BuildResult BuildTwice(const std::string& source)
    {
        const BuildResult first = Build(source);
        const BuildResult again = Build(source);
        ExpectTheSame(again, first);
        return again;
    }
};

// Ahead of its CHIP statement a source has no chip, in the second build as in the first: .FILL_SPACE finds no OTP
// body size and is refused, and the chip's RAM size is 0.
TEST_F(RebuildTest, WhatASourceDoesAheadOfItsChipIsTheSameInEveryBuild)
{
    const BuildResult refused = BuildTwice(std::string(".FILL_SPACE 1\n") + kChipLine);
    EXPECT_EQ(refused.ok, 0);
    EXPECT_NE(refused.err.find("(1) : error : Only OTP can use .Fill_Space command !!!"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Success"), std::string::npos) << refused.err;

    const BuildResult built = BuildTwice(std::string("RAM_AHEAD EQU @SYS(RAM_SIZE)\n") + kChipLine + kResetJump +
                                         "        DW      RAM_AHEAD + 1111h\n"
                                         "        DW      @SYS(RAM_SIZE)\n");
    ASSERT_EQ(built.ok, 1) << built.err;
    EXPECT_EQ(built.err.substr(built.err.size() - 8), "\nSuccess");
    // QL3P7077 describes 256 bytes of RAM, which the selection raises by the 128 of the system-register page.
    const std::vector<uint16_t> words = ProgramFileCodeWords(built.image, 10);
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + 8, words.end()), (std::vector<uint16_t>{0x1111, 256 + 128}));
}

// A description that leaves out a key that another chip's description sets: its builds give the same, whichever
// chip the build before them selected.
TEST_F(RebuildTest, AKeyThatTheDescriptionLeavesOutIsNotThePreviousChips)
{
    std::string description = ReadFileBytes(program + "USE_INC2/QL3P7077.INC");
    const std::size_t id = description.find(".ASSEMBLY CHIP_ID");
    ASSERT_NE(id, std::string::npos);
    description.erase(id, description.find('\n', id) + 1 - id);
    WriteFileBytes(program + "USE_INC2/QL3PTEST.INC", description);
    const std::string source = std::string("        CHIP    QL3PTEST\n") + kResetJump;

    Build(kChipLine);
    const BuildResult afterOne = Build(source);
    ASSERT_EQ(afterOne.ok, 1) << afterOne.err;
    Build("        CHIP    QL3P7688\n");
    const BuildResult afterOther = Build(source);
    ExpectTheSame(afterOther, afterOne);
    // The image header gives the chip's id in four hex digits at offset 68: this chip has none.
    ASSERT_GE(afterOther.image.size(), 72u);
    EXPECT_EQ(afterOther.image.substr(68, 4), "0000");
}

}  // namespace
