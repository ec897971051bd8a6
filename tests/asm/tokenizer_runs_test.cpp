// The scanners take blanks, identifiers and the rest of a commented line in runs when the reader offers them
// (inside a line of a buffered file); from a substituted text they read character by character. The same text
// must give the same tokens either way.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "asm/directives/cond_directives.h"
#include "asm/front/skipped_line.h"
#include "asm/front/tokenizer.h"

using namespace symtest;

namespace {

struct Token {
    uint32_t head;
    uint32_t value;
    uint32_t third;
    int afterBlank;
    std::string name;  // the scanned name or number text, for names and numbers

    bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Token& t)
{
    return os << "{kind=" << (t.head >> 24) << " value=" << t.value << " third=" << t.third
              << " blank=" << t.afterBlank << " name=" << t.name << "}";
}

class TokenizerRunsTest : public SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        std::memcpy(savedClasses_, k_CharClass, sizeof savedClasses_);
        g_ReaderHooks = AsmReaderHooks{};
        g_TokenizerHooks = AsmTokenizerHooks{};
        g_Listing.state = 0;
        g_AsmSourceFiles = {"MAIN.ASM"};
        rows_[0].InitTableHead(-2, -1, "RUNS", nullptr);
        rows_[1] = KeywordEntry::KeywordRow(5, "MOV", 0x2D00, nullptr);
        rows_[2] = KeywordEntry::KeywordRow(29, "A", 0, nullptr);
        rows_[3] = KeywordEntry::ClosingRow();
    }

    void TearDown() override
    {
        AsmResetInputState();
        AsmResetTokenizerState();
        g_Tok.refMode = 0;
        std::memcpy(k_CharClass, savedClasses_, sizeof savedClasses_);
        SymbolTableFixture::TearDown();
    }

    // The tokens of `text` in the statement scan, read from a file or from a text pushed over an empty file.
    std::vector<Token> Tokens(const std::string& text, bool fromFile)
    {
        AsmResetSymbolTable();
        AsmInstallKeywordTable(&rows_[0]);
        Define("Known", kSymCodeLabel, 0x123);
        AsmResetInputState();
        AsmResetTokenizerState();
        EXPECT_TRUE(PushSourceFrame(OpenSourceFile(NextSourceName("runs"), fromFile ? text : std::string()), 0));
        if (!fromFile) {
            EXPECT_TRUE(AsmPushTextFrame(-1, text.c_str()));
        }
        std::vector<Token> tokens;
        while (tokens.size() < 5000) {
            g_Tok.refMode = 1;
            AsmWithRecovery([] { AsmScanToken(); });
            Token t{g_Tok.token.head, g_Tok.token.value, g_Tok.token.third, g_Tok.afterBlank, {}};
            const int kind = g_Tok.token.Kind();
            if ((kind == kTokNumber || kind == kTokUndefined || kind == kSymCodeLabel) && g_NameStart)
                t.name = g_NameStart;
            tokens.push_back(t);
            if (kind == kTokChar && g_Tok.token.value == 0xFFFFFFFFu)
                break;
        }
        return tokens;
    }

    void ExpectSameTokens(const std::string& text)
    {
        std::vector<Token> fromText = Tokens(text, false);
        const std::vector<Token> fromFile = Tokens(text, true);
        // Behind the text the reader resumes the blank that was current when it was pushed: only the end of input
        // comes after a blank there.
        if (!fromText.empty())
            fromText.back().afterBlank = 0;
        EXPECT_GT(fromFile.size(), 3u);
        ASSERT_EQ(fromFile.size(), fromText.size());
        for (size_t i = 0; i < fromFile.size(); ++i)
            ASSERT_EQ(fromFile[i], fromText[i]) << "token " << i;
    }

    KeywordEntry rows_[4];
    int savedClasses_[256];
};

TEST_F(TokenizerRunsTest, BlanksOfEveryLengthAndTabs)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(static_cast<size_t>(i), ' ') + "MOV" + std::string(static_cast<size_t>(i % 11), '\t') +
                std::string(static_cast<size_t>(i / 3), ' ') + "A," + std::string(static_cast<size_t>(i % 17), ' ') +
                "#" + std::to_string(i) + "\n";
    text += "\t \t  \t        \t" + std::string(100, ' ') + "Known\n";
    ExpectSameTokens(text);
}

TEST_F(TokenizerRunsTest, IdentifiersOfEveryLengthAcrossTheFileBuffer)
{
    // Names from 1 to 300 characters, so that some of them run over the ends of the 1024-byte file buffer.
    std::string text;
    for (int i = 1; i <= 300; i += 7)
        text += "Name" + std::string(static_cast<size_t>(i), static_cast<char>('a' + i % 26)) + "_" +
                std::to_string(i) + ": MOV A, Known+" + std::to_string(i) + "\n";
    ASSERT_GT(text.size(), 3000u);
    ExpectSameTokens(text);
}

TEST_F(TokenizerRunsTest, CommentsAreSkippedToTheLineEnd)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "MOV A, #" + std::to_string(i) + "   ; comment " + std::string(static_cast<size_t>(i * 13), 'c') +
                "\n // line comment " + std::string(static_cast<size_t>(i * 7), '/') + "\n  /* block " +
                std::string(static_cast<size_t>(i), '*') + " */ Known\n";
    ExpectSameTokens(text);
}

TEST_F(TokenizerRunsTest, NumbersOfEveryFormWithWhateverEndsThem)
{
    // Numbers well formed and malformed, each ended by a line end (LF or CR LF), a blank, an operator, a letter, a
    // high byte; a name ends some lines. A long comment brings the later rounds to the end of the file buffer, so
    // that some of them run across it.
    const char* const numbers[] = {"0", "7", "10", "0FFH", "80h", "0F00H", "1011B", "12D", "0x1F", "0X", "12AB",
                                   "4294967295", "4294967296", "123456789H", "0000000FFH", "1G", "12H3", "7Fh", "09"};
    const char* const ends[] = {"\n", "\r\n", " \n", ",1\n", ")\n", "Z\n", "\xE0\n", " Known\n", " Known\r\n"};
    std::string text;
    for (int round = 0; round < 3; ++round) {
        if (round == 1)
            text += ";" + std::string(kFileBufferSize - 1500 - text.size(), 'c') + "\n";
        for (const char* number : numbers)
            for (const char* end : ends)
                text += std::string(static_cast<size_t>(round), ' ') + "MOV A, #" + number + end;
    }
    ASSERT_GT(text.size(), kFileBufferSize + 1000);
    ExpectSameTokens(text);
}

TEST_F(TokenizerRunsTest, LeadBytesTakeTheirTrailByteWithThem)
{
    for (int b = 0x81; b <= 0x9F; ++b)
        k_CharClass[b] |= kCharDbcsLead;
    // A lead byte inside and at the end of a name, with a trail byte that would end a name on its own.
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "AB\x81 CD" + std::to_string(i) + " Name\x82," + std::string(static_cast<size_t>(i), 'x') +
                " \x90\x40tail \xE0\xE1\n";
    ExpectSameTokens(text);
}

// In a false branch the look at a line's bytes finds a conditional directive at its start, and the skipper makes
// that keyword the token without scanning it: what it leaves (the token, the name in the pool, the blank before it,
// the reader's position and column) is what the scan leaves, whatever stands around the keyword.
TEST_F(TokenizerRunsTest, AKeywordFoundByTheLookIsTheTokenTheScanGives)
{
    KeywordEntry conditionals[5];
    conditionals[0].InitTableHead(-3, -1, "CONDITIONALS", nullptr);
    conditionals[1] = KeywordEntry::KeywordRow(kKwDirective, "ENDIF", kCondClassEndIf, nullptr);
    conditionals[2] = KeywordEntry::KeywordRow(kKwDirective, "ELSE", kCondClassElse, nullptr);
    conditionals[3] = KeywordEntry::KeywordRow(kKwDirective, "ELSEIF", kCondClassElseIf, nullptr);
    conditionals[4] = KeywordEntry::ClosingRow();
    // Each shape after lines of every length, so that some of them stand at the end of the file buffer.
    const char* const shapes[] = {"ENDIF\n", "        ENDIF\n", "\tElseIf  Known\n", "  endif ; c\r\n",
                                  "ELSE;x\n", "\t ELSE\tMOV A\n", "ENDIF$\n", "ENDIFX\n", "Known: ENDIF\n",
                                  " else\r\n", "ELSEIF(Known)\n", "ENDIF", "ELSE \xE0\n"};
    std::string text;
    for (int i = 0; text.size() < 3 * kFileBufferSize; ++i)
        text += ";" + std::string(static_cast<size_t>(i % 97), 'c') + "\n" + shapes[i % std::size(shapes)];

    int found = 0;
    // The tokens of every line; at each line start the keyword found by the look, when `look` and the look finds one.
    const auto read = [&](bool look) {
        AsmResetSymbolTable();
        AsmInstallKeywordTable(&rows_[0]);
        AsmInstallKeywordTable(&conditionals[0]);
        Define("Known", kSymCodeLabel, 0x123);
        AsmResetInputState();
        AsmResetTokenizerState();
        EXPECT_TRUE(PushSourceFrame(OpenSourceFile(NextSourceName("found"), text), 0));
        std::vector<std::pair<Token, std::vector<int>>> tokens;
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = 10;
        while (tokens.size() < 100000) {
            g_Tok.refMode = 1;
            uint32_t blanks = 0;
            uint32_t length = 0;
            KeywordEntry* row = nullptr;
            if (look && AsmTokenIsLineEnd() && !AsmSkippedLineIsInert())
                row = AsmSkippedLineDirective(&blanks, &length);
            if (row != nullptr) {
                ++found;
                AsmTakeFoundKeyword(row, blanks, length);
            } else {
                AsmScanToken();
            }
            Token t{g_Tok.token.head, g_Tok.token.value, g_Tok.token.third, g_Tok.afterBlank, {}};
            if (g_Tok.token.Kind() == kKwDirective && g_NameStart)
                t.name = g_NameStart;
            AsmListSettle();
            tokens.push_back({t, {g_Reader.curChar, static_cast<int>(g_Reader.line), g_Reader.column,
                                  static_cast<int>(g_Reader.fileBufferPos), g_Tok.resolution}});
            if (g_Tok.token.Kind() == kTokChar && g_Tok.token.value == 0xFFFFFFFFu)
                break;
        }
        return tokens;
    };
    const auto scanned = read(false);
    ASSERT_EQ(found, 0);
    const auto taken = read(true);
    EXPECT_GT(found, 100);
    ASSERT_EQ(taken.size(), scanned.size());
    for (size_t i = 0; i < taken.size(); ++i) {
        ASSERT_EQ(taken[i].first, scanned[i].first) << "token " << i;
        ASSERT_EQ(taken[i].second, scanned[i].second) << "token " << i;
    }
}

// The length of a run of plain bytes ends at the first LF, CR or 0xFF, wherever it stands in runs of any length (the
// scan looks at the bytes in blocks, and at the end of a run at a block that overlaps the one before).
TEST(PlainRunLength, EndsAtTheFirstLineEndOrByteFF)
{
    for (const uint8_t stop : {uint8_t{'\n'}, uint8_t{'\r'}, uint8_t{0xFF}}) {
        for (uint32_t size = 0; size <= 48; ++size) {
            for (uint32_t at = 0; at <= size; ++at) {
                SCOPED_TRACE(testing::Message() << "stop " << int{stop} << " size " << size << " at " << at);
                // Plain bytes of every other value around the stop; a second stop behind the first is not seen.
                std::vector<uint8_t> bytes(size);
                for (uint32_t i = 0; i < size; ++i)
                    bytes[i] = static_cast<uint8_t>(i % 2 == 0 ? 'a' + i % 26 : 0x80 + i);
                if (at < size)
                    bytes[at] = stop;
                if (at + 1 < size)
                    bytes[size - 1] = '\n';
                EXPECT_EQ(AsmPlainRunLength(bytes.data(), bytes.data() + size), at);
            }
        }
    }
}

}  // namespace
