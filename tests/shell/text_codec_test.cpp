// The windows' text codec: the program's 8-bit bytes shown and taken back through the code page in use, whatever
// the process locale says.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/ui/text_codec.h"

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

}  // namespace
