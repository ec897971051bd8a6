// Splitting files and buffers into lines, plain and through the keystream of a protected source.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/line_reader.h"
#include "editor_fixture.h"

namespace {

void Collect(const char* text, size_t length, void* user)
{
    static_cast<std::vector<std::string>*>(user)->emplace_back(text, length);
}

std::vector<std::string> SplitBuffer(const std::string& bytes, EditLineEnds* ends = nullptr)
{
    std::vector<std::string> lines;
    EXPECT_TRUE(EditReadTextLines(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  static_cast<uint32_t>(bytes.size()), Collect, &lines, ends));
    return lines;
}

// Writes the bytes to a temporary file and reads it back in file mode.
std::vector<std::string> SplitFile(const std::string& bytes, const uint8_t* key = nullptr, uint32_t start = 0,
                                   EditLineEnds* ends = nullptr)
{
    std::vector<std::string> lines;
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return lines;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    EXPECT_TRUE(EditReadTextLines(f, key, start, Collect, &lines, ends));
    std::fclose(f);
    return lines;
}

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string firstEnd;  // the first line end as it stands in the bytes
    bool lastEnd;          // the bytes end with a line end
};

const SplitCase kSplitCases[] = {
    {"CrLfBetweenAndAfter", "ONE\r\nTWO\r\n", {"ONE", "TWO"}, "\r\n", true},
    {"LfAlone", "ONE\nTWO", {"ONE", "TWO"}, "\n", false},
    {"CrAlone", "ONE\rTWO", {"ONE", "TWO"}, "\r", false},
    {"LfThenCrGivesAnEmptyLine", "ONE\n\rTWO", {"ONE", "", "TWO"}, "\n", false},
    {"EmptyInput", "", {}, "", false},
    {"OnlyCrLf", "\r\n", {""}, "\r\n", true},
    {"FinalLineEndGivesNoExtraLine", "A\n", {"A"}, "\n", true},
    {"TwoCrLfAtTheEnd", "A\r\n\r\n", {"A", ""}, "\r\n", true},
    {"CrCrIsTwoEnds", "A\r\rB", {"A", "", "B"}, "\r", false},
    {"EndsWithACr", "A\nB\r", {"A", "B"}, "\n", true},
    {"NoLineEnd", "A", {"A"}, "", false},
    {"MixedEndsFarApart", "A\nB\nC\r\nD\rE", {"A", "B", "C", "D", "E"}, "\n", false},
    {"NulAndHighBytesStay", std::string("a\0\xff", 3) + "\nb", {std::string("a\0\xff", 3), "b"}, "\n", false},
};

class LineSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitTest, FileAndBufferGiveTheSameLines)
{
    const SplitCase& c = GetParam();
    EditLineEnds fileEnds, bufferEnds;
    EXPECT_EQ(SplitFile(c.bytes, nullptr, 0, &fileEnds), c.lines);
    EXPECT_EQ(SplitBuffer(c.bytes, &bufferEnds), c.lines);
    for (const EditLineEnds& ends : {fileEnds, bufferEnds}) {
        EXPECT_EQ(ends.first, c.firstEnd);
        EXPECT_EQ(ends.last, c.lastEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LineSplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineReaderTest, CrLfSplitAcrossTheBlockBoundaryIsOneLineEnd)
{
    // The CR is the last byte of the first block, the LF the first of the second.
    const std::string first(kEditReadBlockSize - 1, 'a');
    EditLineEnds ends;
    const std::vector<std::string> lines = SplitFile(first + "\r\nB", nullptr, 0, &ends);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "B");
    EXPECT_EQ(ends.first, "\r\n");  // the file's first line end, across the two blocks
    EXPECT_FALSE(ends.last);
    // A CR alone at the end of the first block.
    SplitFile(first + "\rB\r\n", nullptr, 0, &ends);
    EXPECT_EQ(ends.first, "\r");
    EXPECT_TRUE(ends.last);
    // The file ends exactly at the block's end, after a line end.
    SplitFile(std::string(kEditReadBlockSize - 1, 'a') + "\n", nullptr, 0, &ends);
    EXPECT_EQ(ends.first, "\n");
    EXPECT_TRUE(ends.last);
}

TEST(LineReaderTest, CrAtTheBlockEndFollowedByTextEndsTheLine)
{
    const std::string first(kEditReadBlockSize - 1, 'a');
    EXPECT_EQ(SplitFile(first + "\rB"), (std::vector<std::string>{first, "B"}));
    // A LF that does not start the next block is its own line end.
    EXPECT_EQ(SplitFile(first + "\rB\n"), (std::vector<std::string>{first, "B"}));
}

TEST(LineReaderTest, LineLongerThanABlockIsDeliveredWholeOnce)
{
    const std::string longLine(3 * kEditReadBlockSize + 17, 'x');
    EXPECT_EQ(SplitFile("A\n" + longLine + "\nB"), (std::vector<std::string>{"A", longLine, "B"}));
    EXPECT_EQ(SplitFile(longLine), (std::vector<std::string>{longLine}));
}

TEST(LineReaderTest, BufferModeWithNothingDoesNothing)
{
    std::vector<std::string> lines;
    const uint8_t byte = 'A';
    EXPECT_TRUE(EditReadTextLines(nullptr, &byte, 0, Collect, &lines));
    EXPECT_TRUE(EditReadTextLines(nullptr, nullptr, 5, Collect, &lines));
    EXPECT_TRUE(lines.empty());
}

TEST(LineReaderTest, FileModeStartsAtTheCurrentPosition)
{
    std::vector<std::string> lines;
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("SKIP\nA\nB", f);
    std::fseek(f, 5, SEEK_SET);
    EXPECT_TRUE(EditReadFileLines(f, Collect, &lines));
    std::fclose(f);
    EXPECT_EQ(lines, (std::vector<std::string>{"A", "B"}));
}

TEST(LineReaderTest, AFolderCannotBeReadToItsEnd)
{
    TempFolder dir;
    std::FILE* f = std::fopen(dir.path().c_str(), "rb");
    if (f == nullptr)
        GTEST_SKIP() << "this system refuses to open a folder as a file";
    std::vector<std::string> lines;
    EXPECT_FALSE(EditReadFileLines(f, Collect, &lines));
    std::fclose(f);
    EXPECT_TRUE(lines.empty());
}

// The keystream as the protected format defines it, written out here on its own: byte p XOR key[p & 31] XOR
// (p >> 1) & 0xFF.
std::string Scramble(const std::string& plain, const uint8_t key[32], uint32_t start)
{
    std::string out = plain;
    for (size_t i = 0; i < out.size(); ++i) {
        const uint64_t p = start + i;
        out[i] = static_cast<char>(static_cast<uint8_t>(out[i]) ^ key[p & 31] ^ static_cast<uint8_t>(p >> 1));
    }
    return out;
}

TEST(LineReaderTest, KeystreamIsAppliedByFilePositionAcrossBlocks)
{
    uint8_t key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<uint8_t>(0xA5 ^ (i * 37));
    // Long enough that positions run past 512 (the (p >> 1) byte wraps) and past a block.
    std::string plain;
    for (int i = 0; plain.size() < kEditReadBlockSize + 1000; ++i)
        plain += "LINE" + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    const std::vector<std::string> expected = SplitBuffer(plain);
    EXPECT_EQ(SplitFile(Scramble(plain, key, 48), key, 48), expected);
    // A known byte: the first body byte sits at 48, so 'A' (0x41) is stored as 0x41 ^ key[16] ^ 24.
    const std::string one = Scramble("A", key, 48);
    EXPECT_EQ(static_cast<uint8_t>(one[0]), 0x41 ^ key[16] ^ 24);
}

}  // namespace
