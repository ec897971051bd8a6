// The Intel HEX files read back by the standard tools (srec_cat of srecord, objcopy of binutils): what they
// rebuild from our .HEX is the input, byte for byte.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tools/tool_commands.h"
#include "tools_fixture.h"

extern char** environ;

namespace {

// The program's path in PATH, or empty.
std::string FindInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return folder + "/" + program;
    return {};
}

// Runs the program with the arguments and waits for it: its exit status (-1 when it could not start).
int RunProgram(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class HexReadBackTest : public ToolsFixture {
protected:
    // Converts the picked file with the HEX command and reads the .HEX back with both tools; each tool's result
    // must equal `expected`.
    void CheckReadBack(const std::string& picked, const std::string& expected)
    {
        dialogs.browseReplies.push_back(picked);
        ASSERT_TRUE(ToolRunCommand(kCmdOutputHex));
        ASSERT_TRUE(boxes.empty()) << boxes[0].text;
        const std::string hex = AppPathChangeExtTo(picked, ".HEX");
        const std::string bySrec = Work("srec.out"), byObjcopy = Work("objcopy.out");
        ASSERT_EQ(RunProgram(srecCat, {hex, "-Intel", "-o", bySrec, "-binary"}), 0);
        ASSERT_EQ(RunProgram(objcopy, {"-I", "ihex", "-O", "binary", hex, byObjcopy}), 0);
        EXPECT_EQ(ReadFileBytes(bySrec), expected);
        EXPECT_EQ(ReadFileBytes(byObjcopy), expected);
    }

    void SetUp() override
    {
        ToolsFixture::SetUp();
        srecCat = FindInPath("srec_cat");
        objcopy = FindInPath("objcopy");
        if (srecCat.empty())
            GTEST_SKIP() << "srec_cat (Debian package srecord) is not installed";
        if (objcopy.empty())
            GTEST_SKIP() << "objcopy (Debian package binutils) is not installed";
    }

    std::string srecCat, objcopy;
};

TEST_F(HexReadBackTest, RawImagesOfEverySize)
{
    for (std::size_t size : {1u, 10u, 16u, 17u, 65552u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + 3) ^ (i >> 8));  // no runs of equal bytes across records
        CheckReadBack(Put("R.BIN", bytes), bytes);
    }
}

TEST_F(HexReadBackTest, ProgramFileGivesItsOtpArea)
{
    // Five code words, the last the option word, in an OTP area of 20 words.
    const std::string header = Ql3Header("X", 4, 6, 0, 20, 1, 1, 1);
    const std::string code = Words({0x8001, 0x1234, 0x5678, 0x9ABC, 0x55AA});
    const std::string expected = Words({0x8001, 0x1234, 0x5678, 0x9ABC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0x55AA});
    CheckReadBack(Put("P.QL3", header + code), expected);
}

}  // namespace
