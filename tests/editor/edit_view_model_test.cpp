// The editor view's logic without a display: keys and their commands, caret moves, typing in insert and overwrite
// mode with the undo steps it writes, undo and redo, the clipboard's texts, the move inside a view, bookmarks,
// and bad input (megabytes pasted, lead bytes split at a line's end, undo past the ring's start).
#include <gtest/gtest.h>

#include <climits>

#include "editor/edit_document.h"
#include "editor/edit_view_model.h"
#include "editor/line_measure.h"
#include "editor/line_reader.h"
#include "editor_fixture.h"

namespace {

// Fixture for the view tests: each test gets a new document and view, which stay unusable until
// Load fills the one and attaches the other. Positions are written column first, then line, both
// from 0, so EditPos{5, 0} is column 5 of the first line. Columns are screen cells, so a leading
// tab takes 8 of them.
class EditViewTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The overwrite mode is a global, not a member of the view, so it outlives a test. It is
        // set to insert here and put back in TearDown, so that a test that switches it on cannot
        // change the outcome of the next one.
        g_EditOverwriteMode = 0;
    }
    void TearDown() override
    {
        g_EditOverwriteMode = 0;
        EditorTest::TearDown();
    }

    // A document holding the lines, with the view attached and a 40 x 10 page.
    void Load(const std::vector<std::string>& texts)
    {
        LoadIntoView(doc, view, texts);
    }
    void Type(const std::string& text)
    {
        // The cast keeps bytes from 0x80 up positive where char is signed; without it such a byte
        // would reach TypeChar as a negative number.
        for (char c : text)
            view.TypeChar(static_cast<unsigned char>(c));
    }
    std::vector<std::string> Texts() const { return TextsOf(doc.lines()); }
    // Counts the steps that can still be undone, as the distance from the ring's first slot to its
    // current one. Adding the capacity before the modulo keeps the result right when the current
    // index has wrapped below the first: with first 5 and current 2 it gives the capacity less 3.
    // Equal indexes mean no steps, so a full ring holds one step less than its capacity.
    int UndoSteps() const
    {
        return (doc.undoCurrent() - doc.undoFirst() + CMEditDoc::kUndoCapacity) % CMEditDoc::kUndoCapacity;
    }
    // Places the caret by a plain click. Tests that need a selection follow it with a ClickAt
    // whose last argument is true, which extends from this caret to the clicked position.
    void Caret(int column, int line) { view.ClickAt(column, line, false); }

    // The document is declared before the view because members are destroyed in reverse order: the
    // view, attached to the document by pointer, goes first.
    CMEditDoc doc;
    EditViewModel view;
};

TEST(EditKeys, TranslationOfKeysIntoCommands)
{
    struct Row {
        EditKey key;
        bool ctrl, shift;
        EditKeyAction::Kind kind;
        int command;
    };
    using A = EditKeyAction;
    // Rows of kind Handled or NotHandled carry command 0, as no command goes with them. Shift
    // blocks Ctrl+Z but not F2, where each of the four Ctrl and Shift combinations has a row with
    // its own command. Plain Delete and PageDown are Handled, and view.Key does their work in the
    // tests below.
    const Row rows[] = {
        {EditKey::A, true, false, A::Command, kEditCmdSelectAll},
        {EditKey::C, true, false, A::Command, kEditCmdCopy},
        {EditKey::V, true, false, A::Command, kEditCmdPaste},
        {EditKey::X, true, false, A::Command, kEditCmdCut},
        {EditKey::Y, true, false, A::Command, kEditCmdRedo},
        {EditKey::Z, true, false, A::Command, kEditCmdUndo},
        {EditKey::F, true, false, A::Command, kEditCmdFind},
        {EditKey::H, true, false, A::Command, kEditCmdReplace},
        {EditKey::Tab, true, false, A::Command, kEditCmdNextWindow},
        {EditKey::F6, true, false, A::Command, kEditCmdNextWindow},
        {EditKey::F4, true, false, A::CloseWindow, 0},
        {EditKey::Z, true, true, A::NotHandled, 0},  // Ctrl shortcuts only without Shift
        {EditKey::F2, false, false, A::Command, kEditCmdNextBookmark},
        {EditKey::F2, false, true, A::Command, kEditCmdPrevBookmark},
        {EditKey::F2, true, false, A::Command, kEditCmdToggleBookmark},
        {EditKey::F2, true, true, A::Command, kEditCmdClearBookmarks},
        {EditKey::Insert, false, true, A::Command, kEditCmdPaste},
        {EditKey::Insert, true, false, A::Command, kEditCmdCopy},
        {EditKey::Insert, false, false, A::Handled, 0},
        {EditKey::Delete, false, true, A::Command, kEditCmdCut},
        {EditKey::Delete, false, false, A::Handled, 0},
        {EditKey::Backspace, false, true, A::NotHandled, 0},
        {EditKey::PageDown, true, false, A::NotHandled, 0},
        {EditKey::PageDown, false, true, A::Handled, 0},
        {EditKey::Ignored, false, false, A::Handled, 0},
        {EditKey::Other, false, false, A::NotHandled, 0},
    };
    // One loop checks the whole table, so the message names the failing row: the key's number,
    // then the two modifiers as digits, 10 for Ctrl alone.
    for (const Row& r : rows) {
        const EditKeyAction a = EditTranslateKey(r.key, r.ctrl, r.shift);
        EXPECT_EQ(a.kind, r.kind) << static_cast<int>(r.key) << " " << r.ctrl << r.shift;
        EXPECT_EQ(a.command, r.command) << static_cast<int>(r.key) << " " << r.ctrl << r.shift;
    }
}

TEST_F(EditViewTest, TypingTwoWordsWritesThreeStepsAndUndoTakesTheLastWord)
{
    Load({""});
    Type("ab cd");
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab cd"});
    // The first undo takes out "cd" and leaves the blank in place; the remaining "ab " makes up
    // the other two steps.
    EXPECT_EQ(UndoSteps(), 3);
    EXPECT_TRUE(doc.IsModified());
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab "});
    view.Undo();
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{""});
    // The modified state follows the undo position: with every step undone the document counts as
    // unchanged again, although typing had set it.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(view.CanUndo());
    view.Redo();
    view.Redo();
    view.Redo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab cd"});
    EXPECT_EQ(view.Caret(), (EditPos{5, 0}));
}

TEST_F(EditViewTest, TypingAfterTheCaretMovedAwayStartsANewStep)
{
    Load({"xy"});
    Caret(2, 0);
    Type("ab");
    Caret(0, 0);
    Type("c");
    // Column 5 is the end of "cxyab", so the d lands right behind the b typed earlier. It is still
    // a step of its own, because the c was typed elsewhere in between; the undo below takes out
    // the d alone.
    Caret(5, 0);
    Type("d");
    EXPECT_EQ(Texts(), std::vector<std::string>{"cxyabd"});
    EXPECT_EQ(UndoSteps(), 3);
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"cxyab"});
}

TEST_F(EditViewTest, OverwriteReplacesAndAppendsAtTheEndAndUndoRestores)
{
    Load({"abc"});
    g_EditOverwriteMode = 1;
    Caret(1, 0);
    // X and Y replace b and c; Z finds no character under the caret and is appended. The single
    // step has to hold the overwritten "bc" as well as "XYZ", or undo could not bring "abc" back.
    Type("XYZ");
    EXPECT_EQ(Texts(), std::vector<std::string>{"aXYZ"});
    EXPECT_EQ(UndoSteps(), 1);
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"abc"});
    view.Redo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"aXYZ"});
}

TEST_F(EditViewTest, OverwriteEnterMovesToTheNextLinesFirstNonBlankAndSplitsOnlyOnTheLast)
{
    Load({"abc", "  def"});
    g_EditOverwriteMode = 1;
    Caret(1, 0);
    // There is a line below, so Enter in overwrite mode moves the caret without changing text. It
    // lands on column 2, behind the two blanks of "  def".
    view.TypeChar('\r');
    EXPECT_EQ(view.Caret(), (EditPos{2, 1}));
    EXPECT_EQ(Texts().size(), 2u);
    // Now the caret is on the last line, at column 2, and "  def" still stays whole: an empty line
    // is added behind it and the caret goes to its start.
    view.TypeChar('\r');
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abc", "  def", ""}));
    EXPECT_EQ(view.Caret(), (EditPos{0, 2}));
}

TEST_F(EditViewTest, EnterSplitsAndBackspaceJoinsEachOneUndoableStep)
{
    Load({"abcd"});
    Caret(2, 0);
    view.TypeChar('\r');
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(view.Caret(), (EditPos{0, 1}));
    // At column 0 Backspace removes the line end before the caret. The caret stays at the seam,
    // column 2, where the upper line used to end.
    view.Key(EditKey::Backspace, false, false);
    EXPECT_EQ(Texts(), std::vector<std::string>{"abcd"});
    EXPECT_EQ(view.Caret(), (EditPos{2, 0}));
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd"}));
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"abcd"});
    // Redo replays the steps in their first order, the split and then the join, so two of them end
    // at the joined line again.
    view.Redo();
    view.Redo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"abcd"});
}

TEST_F(EditViewTest, DeleteAndBackspaceInsideALineWithAndWithoutCtrl)
{
    Load({"mov  a,b"});
    Caret(0, 0);
    // The blanks after the token go with it: "mov  " is removed, five characters, and "a,b" is
    // left.
    view.Key(EditKey::Delete, true, false);  // up to the next token's start
    EXPECT_EQ(Texts(), std::vector<std::string>{"a,b"});
    view.Key(EditKey::End, false, false);
    view.Key(EditKey::Backspace, false, false);
    EXPECT_EQ(Texts(), std::vector<std::string>{"a,"});
    view.Undo();
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"mov  a,b"});
    view.Key(EditKey::End, false, false);
    // Only the b goes, so the comma before it is not part of that token.
    view.Key(EditKey::Backspace, true, false);  // back to the previous token's start
    EXPECT_EQ(Texts(), std::vector<std::string>{"mov  a,"});
}

TEST_F(EditViewTest, BackspaceAtTheTopAndDeleteAtTheBottomDoNothing)
{
    Load({"ab", "cd"});
    Caret(0, 0);
    view.Key(EditKey::Backspace, false, false);
    // Ctrl+End puts the caret behind "cd", the end of the document, where Delete has nothing to
    // join or remove. Neither key may leave an empty undo step or mark the document modified.
    view.Key(EditKey::End, true, false);
    view.Key(EditKey::Delete, false, false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(EditViewTest, ShiftTabOnlyMovesBackToThePreviousTabStop)
{
    Load({"abcdefghijkl"});
    Caret(11, 0);
    // The second argument stands for Shift. From column 11 the stop before is 8; from 8, itself a
    // stop, the caret goes on to 0 and does not stay.
    view.TypeChar('\t', true);
    EXPECT_EQ(view.Caret(), (EditPos{8, 0}));
    view.TypeChar('\t', true);
    EXPECT_EQ(view.Caret(), (EditPos{0, 0}));
    EXPECT_EQ(Texts(), std::vector<std::string>{"abcdefghijkl"});
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(EditViewTest, HomeTogglesBetweenTheIndentAndColumnZero)
{
    Load({"\tnop"});
    // The tab fills columns 0 to 7 and "nop" columns 8 to 10, so 11 is the line's end and 8 the
    // indent. From anywhere but the indent Home goes to the indent first; from the indent it goes
    // to 0.
    Caret(11, 0);
    view.Key(EditKey::Home, false, false);
    EXPECT_EQ(view.Caret(), (EditPos{8, 0}));
    view.Key(EditKey::Home, false, false);
    EXPECT_EQ(view.Caret(), (EditPos{0, 0}));
    view.Key(EditKey::Home, false, false);
    EXPECT_EQ(view.Caret(), (EditPos{8, 0}));
}

TEST_F(EditViewTest, ArrowsCrossLineEndsAndKeepThePreferredColumn)
{
    Load({"abcdef", "\tx", "abcdefghijk"});
    Caret(0, 1);
    view.Key(EditKey::Left, false, false);
    EXPECT_EQ(view.Caret(), (EditPos{6, 0}));
    view.Key(EditKey::Right, false, false);
    EXPECT_EQ(view.Caret(), (EditPos{0, 1}));
    view.Key(EditKey::Right, false, false);  // a tab is one step
    EXPECT_EQ(view.Caret(), (EditPos{8, 1}));
    // The click sets the preferred column to 5. On the next line columns 0 to 7 belong to the tab,
    // so the caret shows at 0 while 5 is remembered and used again one line further down.
    Caret(5, 0);
    view.Key(EditKey::Down, false, false);  // inside the tab: snapped to its start
    EXPECT_EQ(view.Caret(), (EditPos{0, 1}));
    view.Key(EditKey::Down, false, false);  // the preferred column is kept
    EXPECT_EQ(view.Caret(), (EditPos{5, 2}));
    view.Key(EditKey::End, true, false);
    EXPECT_EQ(view.Caret(), (EditPos{11, 2}));
    view.Key(EditKey::Home, true, false);
    EXPECT_EQ(view.Caret(), (EditPos{0, 0}));
    // "abcdef" is one token with nothing after it, so the step ends at the line's end, column 6,
    // before the next press crosses to the line below.
    view.Key(EditKey::Right, true, false);  // Ctrl: the next token
    EXPECT_EQ(view.Caret(), (EditPos{6, 0}));
    view.Key(EditKey::Right, true, false);  // from a line's end to the next line's first token
    EXPECT_EQ(view.Caret(), (EditPos{8, 1}));
}

TEST_F(EditViewTest, ShiftMovesSelectAndAPlainMoveDropsTheSelection)
{
    Load({"abc def"});
    Caret(0, 0);
    // Ctrl and Shift together extend the selection to the next token's start, so the blank after
    // "abc" is selected too.
    view.Key(EditKey::Right, true, true);
    EXPECT_TRUE(view.HasSelection());
    EXPECT_EQ(view.SelectionText(), "abc ");
    view.Key(EditKey::Right, false, false);
    EXPECT_FALSE(view.HasSelection());
}

TEST_F(EditViewTest, TypingOverASelectionIsOneReplaceStep)
{
    Load({"one", "two", "three"});
    Caret(1, 0);
    // The selection runs from column 1 of the first line to column 2 of the third. Typing X joins
    // what is left on both sides, "o" and "ree", and one undo must bring back all three lines.
    view.ClickAt(2, 2, true);
    Type("X");
    EXPECT_EQ(Texts(), std::vector<std::string>{"oXree"});
    EXPECT_EQ(UndoSteps(), 1);
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(EditViewTest, CutCopyAndPaste)
{
    Load({"abc", "def"});
    Caret(1, 0);
    view.ClickAt(1, 1, true);
    EXPECT_EQ(view.SelectionText(), "bc\r\nd");
    EXPECT_EQ(view.Cut(), "bc\r\nd");
    EXPECT_EQ(Texts(), std::vector<std::string>{"aef"});
    // A cut without a selection returns an empty text and writes no undo step: the two undos
    // below, one for the paste and one for the first cut, are enough to restore the text.
    EXPECT_EQ(view.Cut(), "");  // nothing selected
    view.Paste("12\r\n3");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a12", "3ef"}));
    EXPECT_EQ(view.Caret(), (EditPos{1, 1}));
    view.Undo();
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abc", "def"}));
    // An empty paste writes no step either, so the count stays at 0 after both steps were undone.
    view.Paste("");
    EXPECT_EQ(UndoSteps(), 0);
}

// Pastes and drops each text into a new document and compares the lines. In "a\r\r\nb\r" the first
// CR is an end by itself and the second pairs with the LF, giving "a", "", "b" and a last empty
// line. In "a\n\rb" the order is LF then CR, which do not pair, so there are two ends.
TEST_F(EditViewTest, PastedLineEnds)
{
    struct Row {
        const char* text;
        std::vector<std::string> lines;
    };
    // Text from other programs splits at LF, CR LF and CR alike; a LF after a CR belongs to it.
    const Row rows[] = {
        {"a\nb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\r\nb\r", {"a", "", "b", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"        NOP\n        JMP Nowhere\n", {"        NOP", "        JMP Nowhere", ""}},
    };
    for (const Row& r : rows) {
        CMEditDoc d;
        // A view can be attached only once its document has been set up. The new document holds
        // one empty line, which is what undoing the paste must lead back to.
        ASSERT_TRUE(d.OnNewDocument());
        EditViewModel v;
        ASSERT_TRUE(v.Attach(&d));
        v.Paste(r.text);
        EXPECT_EQ(TextsOf(d.lines()), r.lines) << r.text;
        // Undo takes out exactly what the paste put in, and redo puts it back.
        v.Undo();
        EXPECT_EQ(TextsOf(d.lines()), std::vector<std::string>{""}) << r.text;
        v.Redo();
        EXPECT_EQ(TextsOf(d.lines()), r.lines) << r.text;
        // A drop splits the same way.
        CMEditDoc dropped;
        ASSERT_TRUE(dropped.OnNewDocument());
        EditViewModel w;
        ASSERT_TRUE(w.Attach(&dropped));
        w.DropText(0, 0, r.text);
        EXPECT_EQ(TextsOf(dropped.lines()), r.lines) << r.text;
    }
}

TEST(EditLineEndsOut, TextLeavesWithLf)
{
    EXPECT_EQ(EditTextWithLf("a\r\nb\rc\nd"), "a\nb\nc\nd");
    // CR, CR LF and LF follow each other here, so three ends come out, one LF for each. The byte
    // 0xff in the next check passes through unchanged.
    EXPECT_EQ(EditTextWithLf("\r\r\n\n"), "\n\n\n");
    EXPECT_EQ(EditTextWithLf("x\xff\r\n"), "x\xff\n");
    EXPECT_EQ(EditTextWithLf(""), "");
}

// A file keeps its own line ends when a typed change is saved: only the typed bytes differ.
TEST_F(EditViewTest, TypedChangeSavesOnlyItsBytes)
{
    struct Row {
        const char* name;
        std::string file, saved;
    };
    // In the second row the file does not end with a line end, and the saved one must not gain
    // one; the line split by Enter still gets the LF used above it.
    const Row rows[] = {
        {"Lf", "\tNOP\n\tJMP a\n", "\tNOP\n\tJMP ab\nX\n"},
        {"LfWithoutFinalEnd", "\tNOP\n\tJMP a", "\tNOP\n\tJMP ab\nX"},
        {"CrLf", "\tNOP\r\n\tJMP a\r\n", "\tNOP\r\n\tJMP ab\r\nX\r\n"},
    };
    for (const Row& r : rows) {
        const std::string path = dir.File(std::string(r.name) + ".asm");
        WriteFileBytes(path, r.file);
        CMEditDoc d;
        ASSERT_TRUE(d.Open(path));
        EditViewModel v;
        ASSERT_TRUE(v.Attach(&d));
        v.SetPageSize(40, 10);
        // Column 100 lies far behind the text; the click is held to the line's end, so the b
        // follows the a.
        v.ClickAt(100, 1, false);  // the end of the second line
        for (char c : std::string("b\rX"))
            v.TypeChar(static_cast<unsigned char>(c));
        ASSERT_TRUE(d.DoFileSave());
        EXPECT_EQ(ReadFileBytes(path), r.saved) << r.name;
    }
}

TEST_F(EditViewTest, PasteOverASelectionKeepsTheSelectionAsOldText)
{
    Load({"hello world"});
    Caret(6, 0);
    // Shift+End selects "world" from column 6 on, which the paste replaces in a single step.
    view.Key(EditKey::End, false, true);
    view.Paste("there");
    EXPECT_EQ(Texts(), std::vector<std::string>{"hello there"});
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"hello world"});
    view.Redo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"hello there"});
}

TEST_F(EditViewTest, MovingASelectionInsideTheViewAndUndoingIt)
{
    Load({"abc def", "ghi"});
    Caret(0, 0);
    view.ClickAt(4, 0, true);  // "abc "
    // Removing "abc " and inserting it behind "ghi" form one step, since a single undo restores
    // both lines. The moved text stays selected at its new place.
    view.MoveSelectionTo(3, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"def", "ghiabc "}));
    EXPECT_EQ(view.SelectionText(), "abc ");
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"abc def", "ghi"}));
    view.Redo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"def", "ghiabc "}));

    // Later on the same line: the drop point moves left by the removed text.
    Load({"abcdef"});
    Caret(0, 0);
    view.ClickAt(2, 0, true);
    // "ab" lies before the drop column 5, so after its removal the text goes in at 5 - 2 = 3 of
    // "cdef": "cde", "ab", "f". Using 5 unchanged would point behind the end of the shortened
    // line.
    view.MoveSelectionTo(5, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"cdeabf"});
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"abcdef"});
    // A drop inside the selection does nothing.
    Caret(1, 0);
    view.ClickAt(4, 0, true);
    view.MoveSelectionTo(2, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"abcdef"});
}

TEST_F(EditViewTest, DroppedTextIsOneStepAndEndsUpSelected)
{
    Load({"ab"});
    // The arguments are column, then line: the text goes in between a and b.
    view.DropText(1, 0, "XY");
    EXPECT_EQ(Texts(), std::vector<std::string>{"aXYb"});
    EXPECT_EQ(view.SelectionText(), "XY");
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
}

TEST_F(EditViewTest, InsertAtLineModes)
{
    Load({"one", "two"});
    // Lines are numbered from 1 here, unlike the caret's. Mode 0 puts a new line before the given
    // one, mode 1 replaces the line's text, and mode 2 puts the text at the line's start, so "2"
    // before "two" gives "2two". Each call is one undo step.
    view.InsertAtLine(2, "new", 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "new", "two"}));
    view.InsertAtLine(1, "ONE", 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ONE", "new", "two"}));
    EditInsertLineAt(view, 3, "2", 2);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ONE", "new", "2two"}));
    view.Undo();
    view.Undo();
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(EditViewTest, ReadOnlyViewsDoNotEdit)
{
    Load({"abc"});
    view.SetEditable(false);
    Type("x");
    view.Key(EditKey::Delete, false, false);
    view.Paste("y");
    // Everything is selected first, so that the empty result of Cut comes from the view being
    // read-only and not from a missing selection.
    view.SelectAll();
    EXPECT_EQ(view.Cut(), "");
    EXPECT_EQ(view.SelectionText(), "abc");  // copying still works
    EXPECT_EQ(Texts(), std::vector<std::string>{"abc"});
}

TEST_F(EditViewTest, BookmarksWrapAround)
{
    Load({"a", "b", "c", "d"});
    Caret(0, 2);
    view.NextBookmark();  // none: the caret stays
    EXPECT_EQ(view.Caret(), (EditPos{0, 2}));
    view.ToggleBookmark();
    // The only bookmark is on the caret's own line, so the search goes round and ends where it
    // began.
    view.NextBookmark();
    EXPECT_EQ(view.Caret(), (EditPos{0, 2}));
    Caret(0, 0);
    view.ToggleBookmark();
    Caret(0, 1);
    view.NextBookmark();
    EXPECT_EQ(view.Caret().line, 2);
    view.NextBookmark();
    EXPECT_EQ(view.Caret().line, 0);
    view.PreviousBookmark();
    EXPECT_EQ(view.Caret().line, 2);
    Caret(1, 0);
    view.PreviousBookmark();  // past column 0: the caret line counts
    EXPECT_EQ(view.Caret().line, 0);
    view.ClearAllBookmarks();
    for (const LineRecord& line : doc.lines())
        EXPECT_EQ(line.state & kLineBookmark, 0u);
}

TEST_F(EditViewTest, ScrollingKeepsTheCaretInView)
{
    std::vector<std::string> texts(100, "line");
    texts[50] = std::string(200, 'x');
    Load(texts);
    view.GotoLine(60);
    EXPECT_EQ(view.Caret(), (EditPos{0, 59}));
    EXPECT_EQ(view.FirstLine(), 50);
    // A number past the end is held to the last line, 99.
    view.GotoLine(1000);
    EXPECT_EQ(view.Caret().line, 99);
    // SetCaretLine counts from 0. Centring puts the line half a page down: 30 - 5 = 25.
    view.SetCaretLine(30);  // off screen: centred
    EXPECT_EQ(view.FirstLine(), 25);
    // A page step is one row less than the page: the caret goes from 30 to 39 and the first line
    // from 25 to 34, so one row stays in view.
    view.Key(EditKey::PageDown, false, false);
    EXPECT_EQ(view.Caret().line, 39);
    EXPECT_EQ(view.FirstLine(), 34);
    view.ClickAt(0, 50, false);
    view.Key(EditKey::End, false, false);
    // The caret at column 200 is placed 30 cells into the 40-cell page, which leaves room to its
    // right instead of holding it at the edge.
    EXPECT_EQ(view.FirstColumn(), 200 - 30);
    view.Key(EditKey::Home, false, false);
    EXPECT_EQ(view.FirstColumn(), 0);
}

TEST_F(EditViewTest, ScrollScaleForLongDocuments)
{
    Load(std::vector<std::string>(40000, "x"));
    EXPECT_EQ(view.ScrollScale(), 2);
    view.ScrollToLine(1 << 30);
    EXPECT_EQ(view.FirstLine(), 39999);
}

TEST_F(EditViewTest, TypingABlockCommentOpenerRecoloursTheLinesBelowAndUndoClearsThem)
{
    Load({"a", "b", "c */", "d"});
    Caret(0, 0);
    Type("/*");
    auto it = doc.lines().begin();
    EXPECT_NE((++it)->state & kLineInBlockComment, 0u);
    EXPECT_EQ(std::next(doc.lines().begin(), 3)->state & kLineInBlockComment, 0u);
    const EditViewModel::Damage damage = view.TakeDamage();
    // The damage must reach from the typed line to the one with the closer, as their colours
    // change. The checks are bounds, so a larger repaint would pass as well.
    EXPECT_LE(damage.first, 0);
    EXPECT_GE(damage.last, 2);
    view.Undo();
    for (const LineRecord& line : doc.lines())
        EXPECT_EQ(line.state & kLineLexMask, 0u);
}

TEST_F(EditViewTest, AKeystrokeDamagesOnlyItsLine)
{
    Load(std::vector<std::string>(50, "nop"));
    Caret(3, 20);
    // Taking the damage also clears it. Without this call the repaint asked for by Load and the
    // click would be mixed with that of the keystroke.
    view.TakeDamage();
    Type("x");
    const EditViewModel::Damage damage = view.TakeDamage();
    EXPECT_FALSE(damage.all);
    EXPECT_EQ(damage.first, 20);
    EXPECT_EQ(damage.last, 20);
}

TEST_F(EditViewTest, DoubleByteCharactersTypedAndSplitLeadBytes)
{
    // With this in place 0x81 and 0x82 are taken as lead bytes, so each forms one double-width
    // character with the byte after it.
    LeadBytesForTest lead;
    Load({"a\x81"});  // a lead byte cut off at the line's end
    view.Key(EditKey::End, false, false);
    // The lone lead byte still takes two cells: one for the a and two for it make column 3. Left
    // and Delete treat it as one whole character too.
    EXPECT_EQ(view.Caret(), (EditPos{3, 0}));
    view.Key(EditKey::Left, false, false);
    EXPECT_EQ(view.Caret(), (EditPos{1, 0}));
    view.Key(EditKey::Delete, false, false);
    EXPECT_EQ(Texts(), std::vector<std::string>{"a"});
    view.TypeChar(0x82);
    view.TypeChar('A');
    // The literal is in two pieces because a hex escape takes every hex digit that follows:
    // written together, the A would be read as part of the number.
    EXPECT_EQ(Texts(), std::vector<std::string>{"a\x82"
                                                "A"});
    EXPECT_EQ(view.Caret(), (EditPos{3, 0}));
    view.Key(EditKey::Backspace, false, false);  // both bytes go
    EXPECT_EQ(Texts(), std::vector<std::string>{"a"});
    view.Undo();
    view.Undo();
    // The first undo brought the pair back and the second took it out again, so its two bytes were
    // typed as one step. The third undoes the Delete.
    EXPECT_EQ(Texts(), std::vector<std::string>{"a"});
    view.Undo();
    EXPECT_EQ(Texts(), std::vector<std::string>{"a\x81"});
}

TEST_F(EditViewTest, UndoPastTheRingsStartStopsAtTheOldestStepKept)
{
    Load({""});
    // A hundred more steps than the ring has slots, so that the oldest ones are overwritten.
    const int steps = CMEditDoc::kUndoCapacity + 100;
    for (int i = 0; i < steps; ++i)
        view.TypeChar('\r');
    EXPECT_EQ(static_cast<int>(doc.lines().size()), steps + 1);
    int undone = 0;
    while (view.CanUndo()) {
        view.Undo();
        ++undone;
    }
    // One slot stays free, because equal indexes already mean an empty ring. Of the capacity + 101
    // lines, capacity - 1 are taken back and 102 remain.
    EXPECT_EQ(undone, CMEditDoc::kUndoCapacity - 1);
    EXPECT_EQ(static_cast<int>(doc.lines().size()), steps + 1 - undone);
    view.Undo();  // at the ring's start: nothing
    EXPECT_EQ(static_cast<int>(doc.lines().size()), steps + 1 - undone);
    // The 101 oldest steps can no longer be undone, so the text still differs from the loaded one
    // and the document must stay modified.
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(EditViewTest, PastingMegabytesAndUndoingIt)
{
    Load({"head", "tail"});
    std::string big;
    for (int i = 0; i < 100000; ++i)
        big += "\tMOV A,#" + std::to_string(i) + " ; \"x\r\n";
    Caret(2, 0);
    view.Paste(big);
    // The text has 100000 line ends. "head" is split after "he", which gets the first pasted line;
    // "ad" follows the last line end at index 100000, and "tail" comes after it.
    EXPECT_EQ(doc.lines().size(), 100002u);
    EXPECT_EQ(doc.lines().front().text, "he\tMOV A,#0 ; \"x");
    EXPECT_EQ(std::next(doc.lines().begin(), 100000)->text, "ad");
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"head", "tail"}));
}

TEST_F(EditViewTest, AViewWaitsForItsDocument)
{
    // This document was neither opened nor set up as new, so it has no lines. Attach refuses it,
    // and each call on the unattached view must do nothing instead of reaching for a line.
    CMEditDoc empty;
    EditViewModel v;
    EXPECT_FALSE(v.Attach(&empty));
    EXPECT_FALSE(v.Key(EditKey::Down, false, false));
    v.TypeChar('x');
    v.Paste("x");
    v.NextBookmark();
    EXPECT_TRUE(empty.lines().empty());
}

TEST_F(EditViewTest, WordsAndLineSelection)
{
    Load({"  mov [r1]:x,b", "second"});
    // Column 5 is just behind "mov"; a word that ends at the caret counts as the word there.
    Caret(5, 0);
    EXPECT_EQ(view.SelectWordAtCaret(), "mov");
    EXPECT_EQ(view.SelectionText(), "mov");
    Caret(8, 0);
    // The brackets belong to the word and the colon ends it.
    EXPECT_EQ(view.WordAtCaret(), "[r1]");
    view.SelectLines(0, false);
    EXPECT_EQ(view.SelectionText(), "  mov [r1]:x,b\r\n");
    view.SelectLines(1, true);
    // Extending by the second line adds no line end after "second", as the last line has none.
    EXPECT_EQ(view.SelectionText(), "  mov [r1]:x,b\r\nsecond");
    int from = 0, to = 0;
    EXPECT_TRUE(view.SelectedCells(1, &from, &to));
    EXPECT_EQ(from, 0);
    // A line selected as a whole is marked beyond its text, so the end is open and not the width
    // of "second".
    EXPECT_EQ(to, INT_MAX);
    view.Key(EditKey::Delete, false, false);
    // Deleting every line still leaves one empty line for the caret to stand on.
    EXPECT_EQ(Texts(), std::vector<std::string>{""});
    view.Undo();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"  mov [r1]:x,b", "second"}));
}

}  // namespace
