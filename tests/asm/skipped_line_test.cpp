// The skipper's look at a line of a false branch on the buffered bytes (AsmSkippedLineBytesAreInert): what it found
// out about the line's first word in the keyword table holds only while that table stays as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "asm/base/symbols.h"
#include "asm/front/skipped_line.h"
#include "symbol_table_fixture.h"

// A namespace of its own: the test files of a batch are compiled together.
namespace skipped_line {

class SkippedLineTest : public symtest::SymbolTableFixture {
protected:
    static bool Inert(const std::string& line)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
        return AsmSkippedLineBytesAreInert(bytes, bytes + line.size());
    }
};

TEST_F(SkippedLineTest, AFirstWordIsLookedUpAgainWhenTheKeywordTableChanges)
{
    // "Later" stands for a text: behind a name that starts a statement the skipper reads it, and with it the text it
    // stands for; behind a keyword it reads nothing more of the line.
    Define("Later", kSymTextEqu, 0);
    const std::string line = "        FOO     Later\n";
    EXPECT_FALSE(Inert(line));
    KeywordEntry row = KeywordEntry::KeywordRow(kKwData, "FOO", 0, nullptr);
    row.AddToHash();
    EXPECT_TRUE(Inert(line));
    AsmClearKeywordHash();
    EXPECT_FALSE(Inert(line));
}

TEST_F(SkippedLineTest, BlanksOfSpacesAndTabsBeforeTheFirstWordAreAllPassed)
{
    // Behind a keyword the skipper reads nothing more, so the line is inert only when the look finds the keyword
    // behind the blanks, however the spaces and tabs before it are mixed.
    Define("Later", kSymTextEqu, 0);
    KeywordEntry row = KeywordEntry::KeywordRow(kKwData, "FOO", 0, nullptr);
    row.AddToHash();
    for (const char* line : {"        FOO     Later\n", "        \tFOO     Later\n", "\t        \t  FOO Later\n",
                             "            \t\t\t\t\t\t\t\t\t        FOO Later\n"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(Inert(line));
    }
    AsmClearKeywordHash();
}

}  // namespace skipped_line
