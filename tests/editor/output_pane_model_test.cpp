// Output panes without a window: the pane codes, the line caps, the numbered-line limit and the moves between
// numbered lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/data_tips.h"
#include "editor/location_lists.h"
#include "editor/output_pane_model.h"
#include "editor_fixture.h"

namespace {

std::vector<int> g_gotos;
void RecordGoto(int entry) { g_gotos.push_back(entry); }

class OutputPaneTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        g_gotos.clear();
        g_BuildLocations.Clear(1);
        pane.InitOutputPane(1);
        pane.SetGotoCallback(RecordGoto);
        pane.SetMaximumEntries(255);
    }
    void TearDown() override
    {
        g_BuildLocations.Clear(1);
        EditorTest::TearDown();
    }
    std::vector<std::string> Texts() const { return TextsOf(pane.Lines()); }
    static Notification Note(int code, const char* text = "") { return Notification{code, 0, 0, text, {}}; }
    void Location(const char* text, const char* file, int line)
    {
        pane.HandleNotify(Notification{kPaneBuildLocation, 0, line, text, file});
    }

    OutputPaneModel pane;
};

TEST_F(OutputPaneTest, AFreshPaneIsOnePlaceholderLine)
{
    EXPECT_EQ(Texts(), (std::vector<std::string>{""}));
    EXPECT_EQ(pane.EntryCount(), 0);
    EXPECT_EQ(pane.CurrentEntryLine(), -1);
    pane.HandleNotify(Note(kPanePlainLine, "first"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first"}));
}

TEST_F(OutputPaneTest, BuildLocationsBecomeNumberedLinesWithTheirLocations)
{
    Location("error 12 : Undefined_Symbol", "/p/Main.asm", 7);
    Location("Build finished", "", 0);
    Location("warning 3", "\\p\\inc\\regs.inc", 2);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"/p/Main.asm(7): error 12 : Undefined_Symbol", "Build finished",
                                                 "\\p\\inc\\regs.inc(2): warning 3"}));
    EXPECT_EQ(pane.Line(0).number, 1);
    EXPECT_EQ(pane.Line(1).number, 0);
    EXPECT_EQ(pane.Line(2).number, 2);
    EXPECT_EQ(pane.Line(0).width, static_cast<int>(pane.Line(0).text.size()));
    ASSERT_EQ(g_BuildLocations.count(), 2);
    EXPECT_EQ(g_BuildLocations.FileOf(1), "/p/inc/regs.inc");
    EXPECT_EQ(pane.CaretLine(), 2);
}

TEST_F(OutputPaneTest, The256thMessageWithAFileIsNotShownAtAll)
{
    for (int i = 1; i <= 300; ++i)
        Location("error", "/a.asm", i);
    Location("no file", "", 0);
    EXPECT_EQ(pane.EntryCount(), 255);
    EXPECT_EQ(pane.LineCount(), 256);
    EXPECT_EQ(pane.Line(255).text, "no file");
    EXPECT_EQ(g_BuildLocations.count(), 255);
    // Numbered lines of code n > 0 stop at the limit as well.
    pane.HandleNotify(Note(5, "more"));
    EXPECT_EQ(pane.LineCount(), 256);
}

TEST_F(OutputPaneTest, NextAndPreviousWalkTheNumberedLines)
{
    Location("e1", "/a.asm", 1);
    pane.HandleNotify(Note(kPanePlainLine, "plain"));
    Location("e2", "/a.asm", 2);
    pane.HandleNotify(Note(3, "found"));  // a numbered line of another kind of sender; n is not used
    EXPECT_EQ(pane.Line(3).number, 3);

    EXPECT_FALSE(pane.GotoPrevLocation());  // no current entry yet
    EXPECT_TRUE(pane.GotoNextLocation());
    EXPECT_EQ(pane.CurrentEntryLine(), 0);
    EXPECT_FALSE(pane.GotoPrevLocation());  // on the first: nothing
    pane.HandleNotify(Note(kPaneNextLocation));
    EXPECT_EQ(pane.CurrentEntryLine(), 2);
    EXPECT_TRUE(pane.GotoNextLocation());
    EXPECT_EQ(pane.CurrentEntryLine(), 3);
    EXPECT_FALSE(pane.GotoNextLocation());  // after the last: nothing
    EXPECT_EQ(pane.CurrentEntryLine(), 3);
    EXPECT_TRUE(pane.GotoPrevLocation());
    EXPECT_EQ(pane.CurrentEntryLine(), 2);
    EXPECT_EQ(g_gotos, (std::vector<int>{1, 2, 3, 2}));

    // A double click: numbered lines only, nothing below the end.
    EXPECT_FALSE(pane.ActivateLine(1));
    EXPECT_FALSE(pane.ActivateLine(4));
    EXPECT_FALSE(pane.ActivateLine(-1));
    EXPECT_TRUE(pane.ActivateLine(0));
    EXPECT_EQ(pane.CaretLine(), 0);
    EXPECT_EQ(g_gotos.back(), 1);

    // Without a goto callback a pane does not navigate.
    OutputPaneModel log;
    log.InitOutputPane(8);
    log.AppendNumberedLine("x");
    EXPECT_FALSE(log.GotoNextLocation());
    EXPECT_FALSE(log.ActivateLine(0));
}

TEST_F(OutputPaneTest, AppendedLinesAreCappedAt1000And999)
{
    for (int i = 1; i <= 1500; ++i)
        pane.AppendOutputLine("line " + std::to_string(i));
    EXPECT_EQ(pane.LineCount(), 1000);
    EXPECT_EQ(pane.Line(0).text, "line 501");
    EXPECT_EQ(pane.Line(999).text, "line 1500");

    OutputPaneModel text;
    text.InitOutputPane(8);
    std::string many;
    for (int i = 1; i <= 1500; ++i)
        many += "t" + std::to_string(i) + "\r\n";
    text.AppendOutputText(many);
    EXPECT_EQ(text.LineCount(), 999);
    EXPECT_EQ(text.Line(0).text, "t502");
    EXPECT_EQ(text.Line(998).text, "t1500");
    EXPECT_EQ(text.CaretLine(), 998);
}

TEST_F(OutputPaneTest, AppendedTextContinuesAnOpenLastLine)
{
    pane.InitOutputPane(8);
    pane.HandleNotify(Note(kPaneAppendText, "abc"));
    pane.HandleNotify(Note(kPaneAppendText, "def\r\nghi"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abcdef", "ghi"}));
    pane.HandleNotify(Note(kPaneAppendText, "\tjk\n"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abcdef", "ghi\tjk"}));
    EXPECT_EQ(pane.Line(1).width, 10);  // the tab measured to its stop of 8
    // A line that ended is not glued to the next text.
    pane.HandleNotify(Note(kPaneAppendText, "lm"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abcdef", "ghi\tjk", "lm"}));
    // Empty text does nothing.
    const OutputPaneModel::Effect effect = pane.HandleNotify(Note(kPaneAppendText, ""));
    EXPECT_FALSE(effect.relayout);
    EXPECT_EQ(pane.LineCount(), 3);
}

TEST_F(OutputPaneTest, SetTextReplacesEverythingAndAsksForTheDebugPage)
{
    Location("e1", "/a.asm", 1);
    pane.GotoNextLocation();
    OutputPaneModel::Effect effect = pane.HandleNotify(Note(kPaneSetText, "one\r\ntwo"));
    EXPECT_TRUE(effect.selectDebugPage);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(pane.EntryCount(), 0);
    EXPECT_EQ(pane.CurrentEntryLine(), -1);
    EXPECT_EQ(pane.CaretLine(), 0);
    effect = pane.HandleNotify(Note(kPaneSetText, ""));
    EXPECT_FALSE(effect.selectDebugPage);
    EXPECT_EQ(pane.LineCount(), 2);

    pane.HandleNotify(Note(kPaneClear));
    EXPECT_EQ(Texts(), (std::vector<std::string>{""}));
    EXPECT_TRUE(pane.HandleNotify(Note(kPaneSelectPage)).selectPage);
    // The codes of editor views do nothing in a pane.
    pane.HandleNotify(Note(-10));
    pane.HandleNotify(Note(-11));
    EXPECT_EQ(Texts(), (std::vector<std::string>{""}));
}

}  // namespace

namespace {

// A source that describes every word, and counts the questions.
class EchoTips : public DataTipSource {
public:
    std::string HoverText(const std::string& word, const std::string& path, int line) override
    {
        ++asked;
        if (word == "silent")
            return {};
        return word + "@" + path + ":" + std::to_string(line);
    }
    int asked = 0;
};

TEST(DataTipStateTest, AWordIsAskedOnceAndAKeySuppressesTheTipUntilTheMouseMoves)
{
    EchoTips tips;
    DataTipSource* before = SetDataTipSource(&tips);
    DataTipState state;
    DataTipState::Step step = state.MouseOver("Count", 7, "/a.asm", 3);
    EXPECT_EQ(step.action, DataTipState::Action::Show);
    EXPECT_EQ(step.text, "Count@/a.asm:3");
    EXPECT_EQ(state.MouseOver("Count", 7, "/a.asm", 3).action, DataTipState::Action::None);
    EXPECT_EQ(tips.asked, 1);
    // Off the word: hidden; over a word with nothing to say: no tip.
    EXPECT_EQ(state.MouseOver("", 0, "/a.asm", 3).action, DataTipState::Action::Hide);
    EXPECT_EQ(state.MouseOver("silent", 9, "/a.asm", 3).action, DataTipState::Action::None);
    EXPECT_FALSE(state.Showing());
    // A key hides a showing tip; the next move shows it again.
    state.MouseOver("Count", 7, "/a.asm", 3);
    EXPECT_EQ(state.KeyPressed().action, DataTipState::Action::Hide);
    EXPECT_EQ(state.KeyPressed().action, DataTipState::Action::None);
    EXPECT_EQ(state.MouseOver("Count", 7, "/a.asm", 3).action, DataTipState::Action::Show);
    SetDataTipSource(before);
    // The headless source has nothing to say.
    EXPECT_EQ(DataTipState().MouseOver("Count", 7, "/a.asm", 3).action, DataTipState::Action::None);
}

}  // namespace
