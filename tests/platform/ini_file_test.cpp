// CIniFile: the nine operations over the profile layer, each with its result (0, or kIniFileFail when the file
// operation fails or reads nothing), on a table of files and keys.
#include "platform/ini_file.h"

#include "platform_test_util.h"

#include <array>
#include <cstring>

using k7test::ReadRaw;
using k7test::TempDir;
using k7test::WriteRaw;

namespace {

TEST(IniFile, FileName)
{
    const CIniFile ini("/some folder/QlLU.ini");
    // Starts with other text to show that the name is replaced, not appended to.
    std::string name = "old";
    EXPECT_EQ(ini.GetFileName(name), 0);
    EXPECT_EQ(name, "/some folder/QlLU.ini");
}

struct WriteCase {
    const char* what;
    std::string before;  // the file before ("" none)
    // Runs one write on the case's file and hands back its result, so that one loop can check
    // operations with different arguments.
    std::function<int(const CIniFile&)> write;
    std::string after;
};

TEST(IniFile, Writes)
{
    const uint8_t block[] = {0x01, 0xAB, 0xFF};
    // Section and key names match without regard to case, and the file keeps its own spelling,
    // order and comment lines. WriteSection replaces the whole section, so old=1 goes while [T]
    // stays. Its lists contain 0 bytes and therefore need explicit lengths: 10 takes in the
    // literal's own terminator, 7 stops right after the last entry's text.
    const std::vector<WriteCase> cases = {
        {"string into a new file", "", [](const CIniFile& f) { return f.WriteString("General", "AppName", "UPD.EXE"); },
         "[General]\nAppName=UPD.EXE\n"},
        {"string replaces a value and keeps the rest", "; c\n[General]\nAppName=A\nAutoRun=1\n",
         [](const CIniFile& f) { return f.WriteString("general", "APPNAME", "B"); },
         "; c\n[General]\nAppName=B\nAutoRun=1\n"},
        {"int as decimal text", "", [](const CIniFile& f) { return f.WriteInt("General", "AutoRun", -12); },
         "[General]\nAutoRun=-12\n"},
        // Each byte as two digits, then the sum 0x01 + 0xAB + 0xFF = 0x1AB, low byte AB.
        {"struct with its check byte", "",
         [&](const CIniFile& f) { return f.WriteStruct("S", "Data", block, sizeof block); }, "[S]\nData=01ABFFAB\n"},
        {"empty struct: the check byte alone", "",
         [&](const CIniFile& f) { return f.WriteStruct("S", "Data", block, 0); }, "[S]\nData=00\n"},
        {"struct nullptr deletes the key", "[S]\nData=00\nOther=1\n",
         [](const CIniFile& f) { return f.WriteStruct("S", "Data", nullptr, 0); }, "[S]\nOther=1\n"},
        {"section from 0-separated entries", "[S]\nold=1\n[T]\nx=2\n",
         [](const CIniFile& f) { return f.WriteSection("S", std::string_view("a=1\0b=2\0\0", 10)); },
         "[S]\na=1\nb=2\n[T]\nx=2\n"},
        {"section list without its final 0", "",
         [](const CIniFile& f) { return f.WriteSection("S", std::string_view("a=1\0b=2", 7)); }, "[S]\na=1\nb=2\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no file is left over from the one before; with an empty
        // "before" the write has to create the file itself.
        const TempDir dir;
        const std::string path = dir.path() + "/test.ini";
        if (!c.before.empty())
            WriteRaw(path, c.before);
        EXPECT_EQ(c.write(CIniFile(path)), 0);
        EXPECT_EQ(ReadRaw(path), c.after);
    }
}

TEST(IniFile, WritesThatFail)
{
    const TempDir dir;
    const uint8_t byte = 1;
    // A file in a folder that does not exist, and a name that cannot be stored.
    const CIniFile missing(dir.path() + "/no such folder/test.ini");
    EXPECT_EQ(missing.WriteString("S", "k", "v"), kIniFileFail);
    EXPECT_EQ(missing.WriteInt("S", "k", 1), kIniFileFail);
    EXPECT_EQ(missing.WriteStruct("S", "k", &byte, 1), kIniFileFail);
    EXPECT_EQ(missing.WriteSection("S", std::string_view("a=1\0", 4)), kIniFileFail);
    const CIniFile file(dir.path() + "/test.ini");
    // A value with a line break would read back as two lines, so it is refused. This is the only
    // write aimed at test.ini, and the check after it shows that a refused write does not leave an
    // empty file behind.
    EXPECT_EQ(file.WriteString("S", "k", "line\nbreak"), kIniFileFail);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/test.ini"));
}

TEST(IniFile, GetStringAndInt)
{
    const TempDir dir;
    const std::string path = dir.path() + "/QlLU.ini";
    // Spaces around the name and the value, and the CR of each line end, are not part of what is
    // read.
    WriteRaw(path, "[General]\r\nAppName = UPD.EXE \r\nAutoRun=1\r\nEmpty=\r\nHex=0x1F\r\nWord=yes\r\n");
    const CIniFile ini(path);

    struct StringCase {
        const char* key;
        std::size_t size;
        int result;
        const char* text;
    };
    // A size of 4 leaves room for three characters and the terminator: "UPD.EXE" is cut to "UPD"
    // and still counts as success. An empty value and a missing key give the same failure, as both
    // read nothing.
    for (const StringCase& c : {StringCase{"AppName", 261, 0, "UPD.EXE"}, StringCase{"appname", 4, 0, "UPD"},
                                StringCase{"Empty", 261, kIniFileFail, ""}, StringCase{"None", 261, kIniFileFail, ""}}) {
        SCOPED_TRACE(c.key);
        std::array<char, 261> buffer;
        // The filler shows that the terminator is written even when the read fails.
        buffer.fill('#');
        EXPECT_EQ(ini.GetString("GENERAL", c.key, buffer.data(), c.size), c.result);
        EXPECT_STREQ(buffer.data(), c.text);
    }

    struct IntCase {
        const char* key;
        int value;
    };
    // In a readable file GetInt succeeds whatever it finds: 0x1F is read as hexadecimal, 31, while
    // a word, an empty value and a missing key all give 0. The result therefore does not tell a
    // stored 0 from an absent key.
    for (const IntCase& c : {IntCase{"AutoRun", 1}, IntCase{"Hex", 31}, IntCase{"Word", 0}, IntCase{"Empty", 0},
                             IntCase{"None", 0}}) {
        SCOPED_TRACE(c.key);
        // 77 is none of the expected values, so a variable left unwritten would show.
        int value = 77;
        EXPECT_EQ(ini.GetInt("General", c.key, value), 0);
        EXPECT_EQ(value, c.value);
    }

    // A file that cannot be read: the int is not read at all.
    const CIniFile missing(dir.path() + "/none.ini");
    int value = 77;
    EXPECT_EQ(missing.GetInt("General", "AutoRun", value), kIniFileFail);
    EXPECT_EQ(value, 77);
    // A folder exists under its name but cannot be read as a file, and counts as unreadable just
    // like a missing one.
    std::filesystem::create_directory(dir.path() + "/folder.ini");
    EXPECT_EQ(CIniFile(dir.path() + "/folder.ini").GetInt("General", "AutoRun", value), kIniFileFail);
    EXPECT_EQ(value, 77);
    // Only the first element is '#', and that is the one checked: on an unreadable file GetString
    // still ends the buffer, whereas GetInt leaves its variable alone.
    std::array<char, 8> buffer{'#'};
    EXPECT_EQ(missing.GetString("General", "AppName", buffer.data(), buffer.size()), kIniFileFail);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(IniFile, GetSection)
{
    const TempDir dir;
    const std::string path = dir.path() + "/test.ini";
    // The comment line is left out of the section's list, and "b = 2" comes back as "b=2".
    WriteRaw(path, "[S]\na=1\n; note\nb = 2\n[Empty]\n");
    const CIniFile ini(path);

    struct SectionCase {
        const char* section;
        std::size_t size;
        int result;
        std::string bytes;  // the buffer's first bytes
    };
    // The whole list takes 4 + 4 bytes for the two entries with their 0 bytes, plus a final 0: 9.
    // When cut, the last two bytes of the buffer are kept for zeros, so size 8 holds the six bytes
    // up to "b=" and size 2 holds no text, which counts as a failure. An empty section cannot be
    // told from a missing one.
    const std::vector<SectionCase> cases = {
        {"S", 64, 0, std::string("a=1\0b=2\0\0", 9)},
        {"s", 9, 0, std::string("a=1\0b=2\0\0", 9)},  // exactly fits
        {"S", 8, 0, std::string("a=1\0b=\0\0", 8)},   // one short: cut, still two 0 bytes at the end
        {"S", 6, 0, std::string("a=1\0\0\0", 6)},
        {"S", 2, kIniFileFail, std::string("\0\0", 2)},
        {"Empty", 64, kIniFileFail, std::string("\0", 1)},
        {"None", 64, kIniFileFail, std::string("\0", 1)},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.size));
        std::array<char, 64> buffer;
        buffer.fill('#');
        EXPECT_EQ(ini.GetSection(c.section, buffer.data(), c.size), c.result);
        EXPECT_EQ(std::string(buffer.data(), c.bytes.size()), c.bytes);
        // With size 64 the whole buffer is in use and there is no element after it to look at.
        if (c.size < buffer.size()) {
            EXPECT_EQ(buffer[c.size], '#');  // nothing past the buffer's size
        }
    }
}

TEST(IniFile, GetStruct)
{
    const TempDir dir;
    const std::string path = dir.path() + "/test.ini";
    WriteRaw(path, "[S]\nGood=01ABFFAB\nLower=01abffab\nBadSum=01ABFF00\nBadDigit=01AGFFAB\nEmpty=00\nOdd=01ABFFA\n");
    const CIniFile ini(path);

    struct StructCase {
        const char* key;
        std::size_t size;
        int result;
    };
    // The stored text must be exactly two digits for each byte and two for the check byte: size 3
    // needs 8 digits, so "Good" fails for 2 and 4, and "Odd" with its 7 digits fails too. Digits
    // may be of either case. With size 0 the check byte 00 alone is a valid struct.
    for (const StructCase& c : {StructCase{"Good", 3, 0}, StructCase{"Lower", 3, 0}, StructCase{"Good", 2, kIniFileFail},
                                StructCase{"Good", 4, kIniFileFail}, StructCase{"BadSum", 3, kIniFileFail},
                                StructCase{"BadDigit", 3, kIniFileFail}, StructCase{"Odd", 3, kIniFileFail},
                                StructCase{"Empty", 0, 0}, StructCase{"None", 0, kIniFileFail}}) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.size));
        uint8_t data[4] = {0x55, 0x55, 0x55, 0x55};
        EXPECT_EQ(ini.GetStruct("S", c.key, data, c.size), c.result);
        // A failed read leaves the caller's data untouched, even when only the check byte at the
        // end is wrong. The fourth byte stays 0x55 on success as well: nothing is written past the
        // size.
        const std::vector<uint8_t> expected = c.result == 0 && c.size == 3
                                                  ? std::vector<uint8_t>{0x01, 0xAB, 0xFF, 0x55}
                                                  : std::vector<uint8_t>{0x55, 0x55, 0x55, 0x55};
        EXPECT_EQ(std::vector<uint8_t>(data, data + 4), expected);
    }

    // What is written reads back, every byte value included.
    std::array<uint8_t, 256> all;
    // 0 + 1 + ... + 255 = 32640 = 0x7F80, so the sum far exceeds one byte and only its low byte,
    // 80, is stored as the check.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(ini.WriteStruct("T", "All", all.data(), all.size()), 0);
    std::array<uint8_t, 256> back{};
    EXPECT_EQ(ini.GetStruct("T", "All", back.data(), back.size()), 0);
    EXPECT_EQ(back, all);
}

}  // namespace
