// Find, Replace and Mark All on a view without a display: dialog presses that search down and up and wrap once,
// the start line's rules, Replace and Replace All with their undo steps, the Selection scope, Mark All, the
// initial texts of the dialogs, and keeping the found text clear of a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_document.h"
#include "editor/edit_find.h"
#include "editor/find_requests.h"
#include "editor/line_measure.h"
#include "editor_fixture.h"

namespace {

struct Box {
    std::string text, caption;
    unsigned type;
};

class EditFindTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        m_before = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, unsigned type) {
            shown.push_back({text, caption, type});
            return MessageBoxDefaultAnswer(type);
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_before);
        EditorTest::TearDown();
    }
    void Load(const std::vector<std::string>& texts)
    {
        LoadIntoView(doc, view, texts);
    }
    std::vector<std::string> Texts() const { return TextsOf(doc.lines()); }
    int UndoSteps() const
    {
        return (doc.undoCurrent() - doc.undoFirst() + CMEditDoc::kUndoCapacity) % CMEditDoc::kUndoCapacity;
    }
    // The selection as (anchor column, caret column, line); the caret's line.
    std::vector<int> Selected()
    {
        EditPos s, e;
        if (!view.SelectionRange(&s, &e))
            return {};
        return {s.column, e.column, e.line};
    }
    // A Find dialog's Find Next.
    int FindPress(const std::string& text, bool down = true, bool wholeWord = false, bool matchCase = false)
    {
        const int flags = findPresses.FindNextFlags(wholeWord, matchCase, down);
        const int result = EditRunFindRequest(view, state, true, EditCellRect{}, text, "", flags);
        if (result == 0)
            findPresses.NothingFound();
        return result;
    }
    int ReplacePress(EditReplacePresses::Button button, const std::string& text, const std::string& replacement,
                     bool matchCase = true, bool wholeFile = true)
    {
        return EditRunFindRequest(view, state, true, EditCellRect{}, text, replacement,
                                  replacePresses.Flags(button, false, matchCase, wholeFile));
    }

    CMEditDoc doc;
    EditViewModel view;
    EditFindState state;
    EditFindPresses findPresses;
    EditReplacePresses replacePresses;
    std::vector<Box> shown;

private:
    MessageBoxHandler m_before;
};

TEST_F(EditFindTest, FindNextGoesDownWrapsOnceReportsTheEndAndThenStartsAgain)
{
    Load({"MOV A,B", "  mov c", "ADD", "Mov x"});
    view.ClickAt(0, 2, false);
    EXPECT_EQ(FindPress("mov"), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3, 3}));
    EXPECT_EQ(view.Caret(), (EditPos{3, 3}));  // the caret at the match's end
    EXPECT_EQ(FindPress("mov"), 1);              // wrapped to the top
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3, 0}));
    EXPECT_EQ(FindPress("mov"), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 5, 1}));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(FindPress("mov"), 0);  // back at the start line: finished
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Finished searching find 'mov'");
    EXPECT_EQ(shown[0].caption, "Quelt Tools");
    EXPECT_EQ(shown[0].type, static_cast<unsigned>(kMbIconWarning));
    EXPECT_EQ(FindPress("mov"), 1);  // a new search from the caret
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3, 3}));

    // A text that does not occur: the message, and the next press starts from the caret again.
    shown.clear();
    EXPECT_EQ(FindPress("XYZ"), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Finished searching find 'XYZ'");
    EXPECT_EQ(FindPress("mov"), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3, 0}));
}

TEST_F(EditFindTest, FindNextUpSearchesBeforeTheCaretAndWrapsToTheBottom)
{
    Load({"ab", "x", "ab y", "xx ab ab"});
    view.ClickAt(8, 3, false);
    EXPECT_EQ(FindPress("ab", false), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{6, 8, 3}));
    EXPECT_EQ(FindPress("ab", false), 1);  // the selected match itself is not found again
    EXPECT_EQ(Selected(), (std::vector<int>{3, 5, 3}));
    EXPECT_EQ(FindPress("ab", false), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(FindPress("ab", false), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 0}));

    view.ClickAt(0, 1, false);
    EXPECT_EQ(FindPress("ab", true), 1);  // changing the direction starts a new search
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(FindPress("ab", false), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(FindPress("ab", false), 1);  // wrapped to the bottom
    EXPECT_EQ(Selected(), (std::vector<int>{6, 8, 3}));
}

TEST_F(EditFindTest, TheStartLineIsSearchedWholeByADialogAndFromTheCaretWithoutOne)
{
    // A dialog's first press: the match before the caret on the caret line is found after the wrap.
    Load({"ab ab", "x"});
    view.ClickAt(2, 0, false);
    EXPECT_EQ(FindPress("ab"), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 5, 0}));
    EXPECT_EQ(FindPress("ab"), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 0}));

    // Without a dialog (after Mark All) the search starts at the caret: a match on the caret line that ends
    // after the caret is refused once the search has wrapped back to it.
    view.ClickAt(1, 1, false);
    EXPECT_EQ(EditMarkAll(view, state, "ab", EditFindDialogResultFlags(false, false, true)), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 0}));
    Load({"x ab"});
    view.ClickAt(3, 0, false);
    shown.clear();
    EXPECT_EQ(EditMarkAll(view, state, "ab", EditFindDialogResultFlags(false, false, true)), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Cannot find the string 'ab'");
    EXPECT_EQ(shown[0].caption, "Quelt Tools");
    EXPECT_EQ(shown[0].type, static_cast<unsigned>(kMbIconWarning));
}

TEST_F(EditFindTest, ReplaceAllByALongerTextContainingTheOldReplacesEachOldOneOnceAsOneStep)
{
    const std::vector<std::string> before{"CNT = CNT + 1", "  JMP CNT", "CNT", "cnt"};
    Load(before);
    view.ClickAt(4, 0, false);  // between the two on the first line
    EXPECT_EQ(ReplacePress(EditReplacePresses::ReplaceAll, "CNT", "CNT_CNT"), 1);
    const std::vector<std::string> after{"CNT_CNT = CNT_CNT + 1", "  JMP CNT_CNT", "CNT_CNT", "cnt"};
    EXPECT_EQ(Texts(), after);
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(UndoSteps(), 1);
    view.Undo();
    EXPECT_EQ(Texts(), before);
    EXPECT_FALSE(view.CanUndo());
    EXPECT_FALSE(doc.IsModified());
    view.Redo();
    EXPECT_EQ(Texts(), after);
    view.Undo();
    EXPECT_EQ(Texts(), before);
}

TEST_F(EditFindTest, ReplaceAllWithoutMatchCaseGivesEachTextItsOwnCaseBackOnUndo)
{
    const std::vector<std::string> before{"mov a", "MOV b", "\tMov c"};
    Load(before);
    EXPECT_EQ(ReplacePress(EditReplacePresses::ReplaceAll, "mov", "LD", false), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LD a", "LD b", "\tLD c"}));
    EXPECT_EQ(UndoSteps(), 1);
    view.Undo();
    EXPECT_EQ(Texts(), before);
    view.Redo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"LD a", "LD b", "\tLD c"}));
}

TEST_F(EditFindTest, ReplaceReplacesTheSelectedMatchAndSelectsTheNext)
{
    Load({"a1 a2", "a3"});
    view.SelectRange({0, 0}, {1, 0});
    EXPECT_EQ(ReplacePress(EditReplacePresses::Replace, "a", "bb"), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"bb1 a2", "a3"}));
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5, 0}));
    EXPECT_EQ(ReplacePress(EditReplacePresses::Replace, "a", "bb"), 1);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(ReplacePress(EditReplacePresses::Replace, "a", "bb"), 1);  // replaced, then nothing more
    EXPECT_EQ(Texts(), (std::vector<std::string>{"bb1 bb2", "bb3"}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Finished searching find 'a'");
    EXPECT_EQ(UndoSteps(), 3);  // one step each
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"bb1 bb2", "a3"}));

    // In a new dialog, a selection that is not the text is not replaced: the press only finds the next match.
    shown.clear();
    replacePresses = EditReplacePresses();
    view.SelectRange({0, 0}, {2, 0});
    EXPECT_EQ(ReplacePress(EditReplacePresses::Replace, "a", "bb"), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"bb1 bb2", "a3"}));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 1}));
}

TEST_F(EditFindTest, SelectionScopeKeepsReplaceAllInsideTheSelection)
{
    Load({"x x", "x x", "x x", "x x"});
    view.SelectLines(1, false);
    view.SelectLines(2, true);
    ASSERT_TRUE(EditReplacePresetsSelection(view));
    EditCaptureReplaceScope(view, state);
    EXPECT_EQ(ReplacePress(EditReplacePresses::ReplaceAll, "x", "yy", true, false), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"x x", "yy yy", "yy yy", "x x"}));

    // Whole file: everything.
    EditReplacePresses wholeFile;
    EXPECT_EQ(EditRunFindRequest(view, state, true, EditCellRect{}, "x", "yy",
                                 wholeFile.Flags(EditReplacePresses::ReplaceAll, false, true, true)),
              1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"yy yy", "yy yy", "yy yy", "yy yy"}));
}

TEST_F(EditFindTest, MarkAllBookmarksEveryMatchingLineThenSelectsTheNextMatch)
{
    Load({"MOV A", "add", "mov b", "xmov", "MOVX"});
    view.ClickAt(0, 1, false);
    EXPECT_EQ(EditMarkAll(view, state, "mov", EditFindDialogResultFlags(false, true, true)), 1);
    std::vector<bool> marks;
    for (const LineRecord& line : doc.lines())
        marks.push_back((line.state & kLineBookmark) != 0);
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 3, 2}));

    // Match case: only the same spelling.
    view.ClearAllBookmarks();
    EXPECT_EQ(EditMarkAll(view, state, "MOV", EditFindDialogResultFlags(true, false, true)), 1);
    marks.clear();
    for (const LineRecord& line : doc.lines())
        marks.push_back((line.state & kLineBookmark) != 0);
    EXPECT_EQ(marks, (std::vector<bool>{true, false, false, false, true}));
}

TEST_F(EditFindTest, InitialTextsAndTheReplaceScopePreset)
{
    Load({"\tMOV COUNT,A", "next  line"});
    view.ClickAt(13, 0, false);  // inside COUNT
    EXPECT_EQ(EditInitialFindText(view), "COUNT");
    EXPECT_FALSE(EditReplacePresetsSelection(view));
    view.SelectRange({8, 0}, {11, 0});
    EXPECT_EQ(EditInitialFindText(view), "MOV");
    EXPECT_FALSE(EditReplacePresetsSelection(view));
    view.SelectRange({0, 0}, {19, 0});  // a tab, then 11 characters
    EXPECT_TRUE(EditReplacePresetsSelection(view));  // the whole line
    view.SelectRange({9, 0}, {2, 1});                // across lines: the word at the caret
    EXPECT_EQ(EditInitialFindText(view), "next");
    EXPECT_TRUE(EditReplacePresetsSelection(view));
    view.ClickAt(5, 1, false);  // on a blank after a blank
    EXPECT_EQ(EditInitialFindText(view), "");
}

TEST_F(EditFindTest, TheFoundTextIsKeptClearOfTheDialog)
{
    std::vector<std::string> lines(100, "line");
    lines[50] = "    target";
    Load(lines);
    // A dialog over rows 3 to 6: the centred line (row 5) would lie under it, so the view scrolls it above.
    EXPECT_EQ(EditRunFindRequest(view, state, true, EditCellRect{0, 3, 39, 6}, "target", "",
                                 EditFindPresses().FindNextFlags(false, false, true)),
              1);
    EXPECT_EQ(view.FirstLine(), 48);
    EXPECT_EQ(state.dialogMove, EditDialogMove::None);

    // A dialog over the whole page: it must move; the found line is in the lower half, so to the top.
    view.ClickAt(0, 0, false);
    view.ScrollToLine(0);
    EXPECT_EQ(EditRunFindRequest(view, state, true, EditCellRect{0, 0, 39, 9}, "target", "",
                                 EditFindPresses().FindNextFlags(false, false, true)),
              1);
    EXPECT_EQ(view.FirstLine(), 45);
    EXPECT_EQ(state.dialogMove, EditDialogMove::ToTop);

    // From the Replace dialog the line is only scrolled into view.
    view.ClickAt(0, 0, false);
    view.ScrollToLine(0);
    EXPECT_EQ(EditRunFindRequest(view, state, true, EditCellRect{0, 0, 39, 9}, "target", "",
                                 EditReplacePresses().Flags(EditReplacePresses::FindNext, false, false, true)),
              1);
    EXPECT_EQ(view.FirstLine(), 41);
    EXPECT_EQ(state.dialogMove, EditDialogMove::None);
}

TEST(FindRequests, FlagsOfTheDialogPresses)
{
    EditFindPresses find;
    EXPECT_EQ(find.FindNextFlags(false, false, true), 0x020 | 0x010 | 0x400);
    EXPECT_EQ(find.FindNextFlags(true, true, true), 0x020 | 0x010 | 0x004 | 0x008);
    EXPECT_EQ(find.FindNextFlags(false, false, false), 0x020 | 0x400);  // the direction changed
    find.NothingFound();
    EXPECT_EQ(find.FindNextFlags(false, false, false), 0x020 | 0x400);
    EXPECT_EQ(EditFindDialogResultFlags(true, true, true), 0x1 | 0x2 | 0x8 | 0x4 | 0x10);
    EXPECT_EQ(EditFindDialogResultFlags(false, false, false), 0x1 | 0x2);

    EditReplacePresses replace;
    EXPECT_EQ(replace.Flags(EditReplacePresses::FindNext, false, false, false), 0x90 | 0x400);
    EXPECT_EQ(replace.Flags(EditReplacePresses::Replace, true, false, true), 0x90 | 0x004 | 0x020 | 0x100);
    EXPECT_EQ(replace.Flags(EditReplacePresses::ReplaceAll, false, true, false), 0x90 | 0x008 | 0x200 | 0x400);
}

}  // namespace
