// `k7asm /a` on sources that select one of the chips we ship: every file the build writes, byte for byte.
//
// The expected bytes follow from the file formats and from the chip descriptions in data/USE_INC2:
// - NAME.QL3: the 256-byte header "%15s %10s:%04X %08X0006%04X%08X%04X%04X%04X%04X" (chip name, program version,
//   INC_VER, used size, the format number 0006, code-option word, OTP_BODY_SIZE, PGM_TYPE, ASM_FORMAT, option
//   layout, CHIP_ID), zero bytes from byte 72, then the code words 0 .. ROM size - 1, little-endian.
// - NAME.LST: one line per listing record, " %5d  %06X             " (record number, address) for a line that
//   emits no word, followed by the source line; the chip description is assembled without listing.
// - NAME.ERR: "%s(%d) : %s : %s" for a message with a position, the plain text for a message without one, and
//   "\nSuccess" (no line end) after a successful build.
//
// These sources emit no code and set no code option: every code word is 0, the used size is 0 and the code-option
// word is 0. The ROM size is the chip record's, which the OPTION end line sets to the ROM minus the four option
// words; the post-assembly pass that finishes the ROM (padding, option words, full size) is not built yet and
// will extend these images when it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ide_settings.h"
#include "support/asm_fixture.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SourceLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The program version as the header carries it: its first ten characters, right-aligned in ten.
std::string VersionField()
{
    const std::string v = g_VersionText.substr(0, 10);
    return std::string(10 - v.size(), ' ') + v;
}

// Header text (72 bytes), zeros to byte 256, then `words` zero code words.
std::string ProgramFile(const std::string& headerText, uint32_t words)
{
    EXPECT_EQ(headerText.size(), 72u);
    return headerText + std::string(256 - 72, '\0') + std::string(2 * static_cast<std::size_t>(words), '\0');
}

// A listing of a source that emits no word: every line is a record at address 0.
std::string ListingOf(const std::string& source)
{
    std::string out;
    int record = 0;
    for (const std::string& line : SourceLines(source)) {
        char prefix[40];
        std::snprintf(prefix, sizeof prefix, " %5d  %06X             ", ++record, 0);
        out += prefix + line + "\n";
    }
    return out;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ChipBuild : public ::testing::Test {
protected:
    std::string Work(const std::string& name) const { return program.workFolder() + "/" + name; }

    // Byte-exact comparison that names the first differing byte.
    static void ExpectBytes(const std::string& actual, const std::string& expected, const char* what)
    {
        EXPECT_EQ(actual.size(), expected.size()) << what;
        const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        if (mismatch.first != actual.end() || mismatch.second != expected.end())
            ADD_FAILURE() << what << " differs at byte " << (mismatch.first - actual.begin());
    }

    ProgramFolderCopy program;
};

TEST_F(ChipBuild, TheBundledExampleForTheStandardOtpChip)
{
    const std::string source = ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/DEMO7077.ASM");
    ASSERT_FALSE(source.empty());
    WriteFileBytes(Work("DEMO7077.ASM"), source);

    const ProgramRun run = program.Run({"/a", "DEMO7077.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "Compile ...\n"
              "Demo program for the QL3P7077\n"
              "Chip QL3P7077 has maximum program ROM size : 4080\n"
              "The program has used size : 0 [0x0]\n"
              "The program remain free size : 4080 for use\n");
    EXPECT_EQ(FilesIn(program.workFolder()),
              (std::vector<std::string>{"DEMO7077.ASM", "DEMO7077.ERR", "DEMO7077.LST", "DEMO7077.QL3"}));

    // QL3P7077.INC: INC_VER 0x0102, OTP_BODY_SIZE 0x1000, PGM_TYPE 1, ASM_FORMAT 1, CHIP_ID 0x7077; the OPTION
    // end line selects layout 2 and leaves 0x1000 - 4 = 0xFFC ROM words.
    const std::string header = "       QL3P7077 " + VersionField() +
                               ":0102 00000000"
                               "0006"
                               "0000"
                               "00001000"
                               "0001"
                               "0001"
                               "0002"
                               "7077";
    ExpectBytes(ReadFileBytes(Work("DEMO7077.QL3")), ProgramFile(header, 0xFFC), "DEMO7077.QL3");

    ExpectBytes(ReadFileBytes(Work("DEMO7077.LST")), ListingOf(source), "DEMO7077.LST");

    // ECHO on line 8 is a message with its position; USER_ROM_SIZE 0x0FF0 is 4080 words.
    ExpectBytes(ReadFileBytes(Work("DEMO7077.ERR")),
                "DEMO7077.ASM(8) : message : Demo program for the QL3P7077\n"
                "Chip QL3P7077 has maximum program ROM size : 4080\n"
                "The program has used size : 0 [0x0]\n"
                "The program remain free size : 4080 for use\n"
                "\nSuccess",
                "DEMO7077.ERR");
}

TEST_F(ChipBuild, TheLcdChipWithItsMaskAndOtpBodies)
{
    const std::string source = "\tCHIP\tql3p7688, pic\n";
    WriteFileBytes(Work("LCD.ASM"), source);

    const ProgramRun run = program.Run({"/a", "LCD.ASM"});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(FilesIn(program.workFolder()),
              (std::vector<std::string>{"LCD.ASM", "LCD.ERR", "LCD.LST", "LCD.QL3"}));

    // QL3P7688.INC: INC_VER 0x0100, ASM_FORMAT 2 with OTP_BODY_SIZE 0x2000 (which then sets the ROM size),
    // PGM_TYPE 2, CHIP_ID 0x7688; 0x2000 - 4 = 0x1FFC ROM words. The chip name is the selection's, upper-cased.
    const std::string header = "       QL3P7688 " + VersionField() +
                               ":0100 00000000"
                               "0006"
                               "0000"
                               "00002000"
                               "0002"
                               "0002"
                               "0002"
                               "7688";
    ExpectBytes(ReadFileBytes(Work("LCD.QL3")), ProgramFile(header, 0x1FFC), "LCD.QL3");
    ExpectBytes(ReadFileBytes(Work("LCD.LST")), ListingOf(source), "LCD.LST");
    // USER_ROM_SIZE 0x1FF0 is 8176 words.
    ExpectBytes(ReadFileBytes(Work("LCD.ERR")),
                "Chip QL3P7688 has maximum program ROM size : 8176\n"
                "The program has used size : 0 [0x0]\n"
                "The program remain free size : 8176 for use\n"
                "\nSuccess",
                "LCD.ERR");
}

TEST_F(ChipBuild, AChipWithoutADescriptionFailsWithoutAProgramFile)
{
    const std::string source = "\tCHIP\tQL3P9999\n";
    WriteFileBytes(Work("NONE.ASM"), source);

    const ProgramRun run = program.Run({"/a", "NONE.ASM"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(FilesIn(program.workFolder()), (std::vector<std::string>{"NONE.ASM", "NONE.ERR", "NONE.LST"}));
    // The failed selection is message 71 at the CHIP line; the build then finds no chip selected (message 70,
    // without a position) and reports the sizes of the chip it has: none, under the build's placeholder name.
    // No "Success" ends the file.
    ExpectBytes(ReadFileBytes(Work("NONE.ERR")),
                "NONE.ASM(1) : error : Wrong device selection !!!\n"
                "error : missing CHIP QLxxx at head of program !!!\n"
                "Chip Undef Chip has maximum program ROM size : 0\n"
                "The program has used size : 0 [0x0]\n"
                "The program remain free size : 0 for use\n",
                "NONE.ERR");
    ExpectBytes(ReadFileBytes(Work("NONE.LST")), ListingOf(source), "NONE.LST");
}

}  // namespace
