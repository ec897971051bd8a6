// The windows' text codec: the program's 8-bit bytes shown and taken back through the code page in use, whatever
// the process locale says.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/ui/text_codec.h"
#include "support/test_files.h"

#include <filesystem>

namespace {

// Every byte above ASCII, in order.
std::string HighBytes()
{
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Restores the C library's locale and the code page when a case ends.
class UiTextCodec : public testing::Test {
protected:
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_locale.c_str());
        UiSetCodePage("ISO-8859-1");
    }

private:
    std::string m_locale = std::setlocale(LC_ALL, nullptr);
};

TEST_F(UiTextCodec, Latin1IsThePageUntilASettingNamesAnother)
{
    EXPECT_EQ(UiCodePage(), "ISO-8859-1");
}

TEST_F(UiTextCodec, HighBytesAreTheirLatin1CharactersAndComeBackUnchanged)
{
    // Under each locale the process may run with, byte b is the character U+00b and back.
    for (const char* locale : {"C.UTF-8", "C", "POSIX", ""}) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        const std::string bytes = HighBytes();
        const QString text = UiText(bytes);
        ASSERT_EQ(text.size(), 128);
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ(text.at(i).unicode(), 0x80 + i) << i;
        EXPECT_EQ(UiBytes(text), bytes);
    }
}

TEST_F(UiTextCodec, TextKeepsItsNulBytesAndLength)
{
    const std::string bytes("A\0\xE9z", 4);
    const QString text = UiText(bytes);
    ASSERT_EQ(text.size(), 4);
    EXPECT_EQ(text.at(1).unicode(), 0);
    EXPECT_EQ(text.at(2).unicode(), 0xE9);
    EXPECT_EQ(UiBytes(text), bytes);
}

TEST_F(UiTextCodec, ACharacterOutsideThePageBecomesAQuestionMark)
{
    const QString text = QString::fromUtf16(u"a\u20ACb");  // the euro sign is not in Latin-1
    EXPECT_EQ(UiBytes(text), "a?b");
}

TEST_F(UiTextCodec, AnUnknownPageIsRefusedAndLatin1Stays)
{
    EXPECT_FALSE(UiSetCodePage("no-such-code-page"));
    EXPECT_EQ(UiCodePage(), "ISO-8859-1");
    EXPECT_EQ(UiText("\xE9").at(0).unicode(), 0xE9);
}

TEST_F(UiTextCodec, AnotherKnownPageIsUsedBothWays)
{
    ASSERT_TRUE(UiSetCodePage("UTF-8"));
    EXPECT_EQ(UiCodePage(), "UTF-8");
    const QString text = UiText("\xC3\xA9");  // U+00E9 in UTF-8
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(text.at(0).unicode(), 0xE9);
    EXPECT_EQ(UiBytes(text), "\xC3\xA9");
}

// File names cross as the file system's bytes, whatever the code page and the locale: blanks, accents and CJK
// characters show as themselves and come back as the same bytes.
TEST_F(UiTextCodec, FileNamesAreTheFileSystemsBytes)
{
    struct Case {
        std::string bytes;
        std::u16string shown;
    };
    const Case cases[] = {
        {"/tmp/sp ace/D\xC3\xA9mo \xC3\xBC.ASM", u"/tmp/sp ace/D\u00E9mo \u00FC.ASM"},
        {"\xC3\x84\xC3\xA4 \xE6\x97\xA5\xE6\x9C\xAC.QL3", u"\u00C4\u00E4 \u65E5\u672C.QL3"},
        {"plain.bin", u"plain.bin"},
    };
    for (const char* page : {"ISO-8859-1", "UTF-8"}) {
        ASSERT_TRUE(UiSetCodePage(page));
        for (const char* locale : {"C", "C.UTF-8"}) {
            ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
            for (const Case& c : cases) {
                SCOPED_TRACE(c.bytes + " " + page + " " + locale);
                EXPECT_EQ(UiPathText(c.bytes), QString::fromStdU16String(c.shown));
                EXPECT_EQ(UiPathBytes(QString::fromStdU16String(c.shown)), c.bytes);
            }
        }
    }
}

// A name that is not valid UTF-8 shows with the replacement character; taken back, it names the one entry of its
// folder that shows so.
TEST_F(UiTextCodec, ANameThatIsNotUtf8ComesBackAsTheEntryItShows)
{
    const std::string folder = MakeTempDir();
    const std::string sub = folder + "/sub \xFF dir";
    std::filesystem::create_directory(sub);
    const std::string name = sub + "/bad\xE9name.BIN";
    WriteFileBytes(name, "x");
    const QString shown = UiPathText(name);
    EXPECT_TRUE(shown.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(UiPathBytes(shown), name);
    // Relative to the current folder as well.
    // (An earlier test may have left the current folder removed: it is then not restored.)
    std::error_code noFolder;
    const auto before = std::filesystem::current_path(noFolder);
    std::filesystem::current_path(sub);
    EXPECT_EQ(UiPathBytes(UiPathText("bad\xE9name.BIN")), "bad\xE9name.BIN");
    // Two entries that show alike: neither is guessed.
    WriteFileBytes(sub + "/bad\xE8name.BIN", "y");
    EXPECT_EQ(UiPathBytes(UiPathText("bad\xE9name.BIN")), "bad\xEF\xBF\xBDname.BIN");
    std::filesystem::current_path(noFolder ? std::filesystem::temp_directory_path() : before);
    std::filesystem::remove_all(folder);
}

// Texts that the program composes from its words and file names: UTF-8 runs are names' characters, any other
// byte is the code page's.
TEST_F(UiTextCodec, TextsWithPathsShowNamesAsTheDesktopDoes)
{
    EXPECT_EQ(UiTextWithPaths("Can't open the file /w/sp ace \xC3\xBC.BIN !!!"),
              QString::fromStdU16String(u"Can't open the file /w/sp ace \u00FC.BIN !!!"));
    EXPECT_EQ(UiTextWithPaths("k7asm - [\xE6\x97\xA5.ASM]"), QString::fromStdU16String(u"k7asm - [\u65E5.ASM]"));
    // A lone Latin-1 byte of a source line is the code page's character.
    EXPECT_EQ(UiTextWithPaths("a.asm(3): caf\xE9 x"), QString::fromStdU16String(u"a.asm(3): caf\u00E9 x"));
    EXPECT_EQ(UiTextWithPaths(""), QString());
}

}  // namespace
