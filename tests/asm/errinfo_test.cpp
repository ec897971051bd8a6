/*
 * Checks how ERRINFO.MSG in the program folder replaces the built-in message texts. The tests
 * write the file, run the loader on it, then look at the message text, the reported lines or the
 * boxes the loader raised. An entry is a message name on a line of its own, then lines that begin
 * with a tab: first the replacement, then optional help. The loaded replacements are global and
 * outlast a test, so the fixture empties them on the way out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/asm_fixture.h"

namespace {

class ErrInfoTest : public AsmReportFixture {
protected:
    void SetUp() override
    {
        AsmReportFixture::SetUp();
        savedFolder = g_ProgramFolder;
        AppSetProgramFolder(tempDir);
        // Loader complaints arrive as message boxes; collecting their texts lets a test check both
        // the wording and that none appeared.
        previousBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return kIdOk;
        });
        // Reports take their position from here, which gives MAIN.ASM(12) in the expected lines.
        g_AsmSourceFiles = {"/w/MAIN.ASM"};
        g_Reader.curLine = 12;
        g_Tok.token.SetKind(kTokChar);
        g_Tok.token.value = 10;
    }
    void TearDown() override
    {
        // Loading an empty file drops the replacements. This has to come before the program folder
        // is put back, since the loader reads from that folder.
        WriteFileBytes(tempDir + "/ERRINFO.MSG", "");
        AsmLoadErrInfoFile();  // leave the table as the other tests expect it
        SetMessageBoxHandler(previousBox);
        AppSetProgramFolder(savedFolder);
        AsmReportFixture::TearDown();
    }
    void Load(const std::string& bytes)
    {
        WriteFileBytes(tempDir + "/ERRINFO.MSG", bytes);
        AsmLoadErrInfoFile();
    }

    std::string savedFolder;
    MessageBoxHandler previousBox;
    std::vector<std::string> boxes;
};

TEST_F(ErrInfoTest, ReplacementAndOnlyTheFirstHelpLineAreShown)
{
    // Three indented lines follow the name: the first replaces the message, the second is shown
    // below it, and the third appears nowhere.
    Load("Undef_Symbol\r\n\tName not known here\r\n\tDefine it before use\r\n\tOr check the spelling\r\n");
    OpenErrFile();
    AsmError(msg::Undef_Symbol);
    ASSERT_EQ(PaneLines().size(), 2u);
    EXPECT_EQ(PaneLines()[0], "/w/MAIN.ASM(12): Name not known here");
    EXPECT_EQ(PaneLines()[1], "Define it before use");
    EXPECT_EQ(ui.buildPane[1].file, "");
    EXPECT_EQ(g_ReportCounts.errorCount, 1);  // the help line is a message, not an error
    // The pane shows the full path, the error file just the file name, and the help line has no
    // position in either.
    EXPECT_EQ(CloseErrFile(), "MAIN.ASM(12) : error : Name not known here\nDefine it before use\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ErrInfoTest, LineEndsAndBlankLinesAreAccepted)
{
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"crlf", "\r\nOver_Range\r\n\tToo big\r\n\r\nSyntax_Error\r\n\tBad\r\n"},
        {"lf", "Over_Range\n\tToo big\nSyntax_Error\n\tBad\n"},
        {"no final line end", "Over_Range\n\tToo big\nSyntax_Error\n\tBad"},
        {"name case", "over_range\r\n\tToo big\r\nSYNTAX_ERROR\r\n\tBad\r\n"},
    };
    // Both names are checked each time, so an entry that swallowed the following one would show
    // up.
    for (const auto& c : cases) {
        Load(c.bytes);
        EXPECT_STREQ(AsmMessageText(msg::Over_Range), "Too big") << c.name;
        EXPECT_STREQ(AsmMessageText(msg::Syntax_Error), "Bad") << c.name;
        EXPECT_TRUE(boxes.empty()) << c.name;
    }
}

TEST_F(ErrInfoTest, UnknownNameStopsLoadingAndKeepsEarlierRows)
{
    Load("Over_Range\r\n\tToo big\r\nNot_A_Message\r\n\tx\r\nSyntax_Error\r\n\tBad\r\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Line 3 error, Not_A_Message");
    EXPECT_STREQ(AsmMessageText(msg::Over_Range), "Too big");
    EXPECT_STREQ(AsmMessageText(msg::Syntax_Error), "Syntax error happen !!!");
}

TEST_F(ErrInfoTest, MalformedEntriesAreReportedByLine)
{
    struct Case {
        std::string bytes;
        std::string box;
    } cases[] = {
        {"Over_Range\r\nno tab here\r\n", "Line 2 error, no tab here"},
        {"Over_Range\r\n\tok\r\nSyntax_Error", "Line 3 error, Syntax_Error"},  // a name as the last line
        {"Over_Range\r\n\r\n", "Line 2 error, "},
    };
    // The boxes are emptied for each case because every load here adds one. In the last case the
    // blank line stands where the replacement is due, so the box ends with an empty text.
    for (const auto& c : cases) {
        boxes.clear();
        Load(c.bytes);
        ASSERT_EQ(boxes.size(), 1u) << c.bytes;
        EXPECT_EQ(boxes[0], c.box);
    }
}

TEST_F(ErrInfoTest, ReloadClearsEarlierReplacementsAndMissingFileLoadsNothing)
{
    Load("Over_Range\r\n\tToo big\r\n");
    ASSERT_STREQ(AsmMessageText(msg::Over_Range), "Too big");
    // With the file gone, a reload still clears "Too big" and raises no box.
    std::remove((tempDir + "/ERRINFO.MSG").c_str());
    AsmLoadErrInfoFile();
    EXPECT_STREQ(AsmMessageText(msg::Over_Range), "The value over range !!!");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ErrInfoTest, ReplacementPlaceholdersCannotMisreadArguments)
{
    // The table's text takes one string; a user's text asks for numbers and more arguments than were passed.
    Load("SymName_Redef\r\n\t%d %X %s %s %n %% done\r\n");
    // The first placeholder, %d, takes the one string "LOOP". The four after it become empty,
    // leaving five spaces before the single % that %% yields.
    OpenErrFile();
    AsmReportf(kReportHere, msg::SymName_Redef, "LOOP");
    ASSERT_EQ(ui.buildPane.size(), 1u);
    EXPECT_EQ(ui.buildPane[0].text, "LOOP     % done");
}

TEST_F(ErrInfoTest, NulBytesAndLongLinesDoNotBreakTheLoader)
{
    // The line is far longer than usual and must come back whole, with the entry after it still
    // found.
    std::string longText(100000, 'x');
    Load(std::string("Over_Range\r\n\t") + longText + "\r\nSyntax_Error\r\n\tA\0B\r\n");
    EXPECT_EQ(std::string(AsmMessageText(msg::Over_Range)), longText);
    EXPECT_STREQ(AsmMessageText(msg::Syntax_Error), "A");
}

}  // namespace
