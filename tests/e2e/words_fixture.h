// The e2e tables of statements and the words they assemble to: each case's lines follow a CHIP QL3P7077 line, and
// `k7asm /a` must build them into these words from address 0.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_files.h"

// A code-option block that sets every option of QL3P7077. A source without one gets one written below its CHIP
// line by its first build, which then names every line below it as the file now holds it; the cases below are
// about other things, so their sources hold the block at their end, where it moves no line.
inline const std::vector<std::string> kQl3p7077OptionBlock = {
    "//{{QUELT_CODE_OPTION",
    "\t.Code_Option\tNoise_Filter\tEnable",
    "\t.Code_Option\tLVD\t\tLVD_L",
    "\t.Code_Option\tReset_Pin\tReset",
    "\t.Code_Option\tFcpu\t\tFhosc_4",
    "\t.Code_Option\tHigh_Clk\tIHRC_16M",
    "\t.Code_Option\tWatch_Dog\tAlways_On",
    "\t.Code_Option\tSecurity\tEnable",
    "//}}QUELT_CODE_OPTION",
};

// The source with the block after its last line.
inline std::string WithOptionBlockAtTheEnd(std::string source)
{
    if (!source.empty() && source.back() != '\n')
        source += '\n';
    for (const std::string& line : kQl3p7077OptionBlock)
        source += line + "\n";
    return source;
}

struct WordsCase {
    const char* name;
    const char* body;  // the lines after the CHIP line
    std::vector<uint16_t> words;  // from address 0
};

inline std::ostream& operator<<(std::ostream& os, const WordsCase& c) { return os << c.name; }

// A suite of QL3P7077 builds about the words its statements assemble to from address 0, not about the chip's
// reserved words, which its program folder frees.
class FreedWordsProgramFolderTest : public SharedProgramFolderTest {
public:
    static void SetUpTestSuite()
    {
        SharedProgramFolderTest::SetUpTestSuite();
        program().FreeReservedWords("QL3P7077");
    }
};

class WordsFixture : public FreedWordsProgramFolderTest, public ::testing::WithParamInterface<WordsCase> {
protected:

    void ExpectTheCaseWords()
    {
        const WordsCase& c = GetParam();
        WriteFileBytes(Work("W.ASM"), std::string("        CHIP    QL3P7077\n") + c.body);
        const ProgramRun run = Run({"/a", "W.ASM"});
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err << ReadFileBytes(Work("W.ERR"));
        EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("W.QL3")), c.words.size()), c.words);
    }
};

// The e2e tables of bad statements: each case's lines follow a CHIP QL3P7077 line in M.ASM, and `k7asm /a` must
// fail the build with this line in the message file, which never says the build succeeded.
struct BuildMessageCase {
    const char* name;
    const char* body;     // the lines after the CHIP line (line 2 on)
    const char* message;  // the message file's line that must appear
};

inline std::ostream& operator<<(std::ostream& os, const BuildMessageCase& c) { return os << c.name; }

class BuildMessageFixture : public SharedProgramFolderTest, public ::testing::WithParamInterface<BuildMessageCase> {
protected:
    void ExpectTheCaseMessage()
    {
        const BuildMessageCase& c = GetParam();
        WriteFileBytes(Work("M.ASM"), WithOptionBlockAtTheEnd(std::string("        CHIP    QL3P7077\n") + c.body));
        const ProgramRun run = Run({"/a", "M.ASM"});
        ASSERT_FALSE(run.timedOut);
        EXPECT_NE(run.exitCode, 0) << run.out << run.err;
        const std::string err = ReadFileBytes(Work("M.ERR"));
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find("Success"), std::string::npos) << err;
    }
};
