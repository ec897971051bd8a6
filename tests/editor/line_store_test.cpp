// The line store: lines as loaded share their list's text until one is changed, nodes are reused, positions stay
// where they are, and a loaded document edited through its view saves exactly the edited text.
#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "editor/edit_document.h"
#include "editor/edit_view_model.h"
#include "editor/line_measure.h"
#include "editor/line_record.h"
#include "editor_fixture.h"

namespace {

// A list whose lines borrow their text from the list's arena, as a loaded document's do.
CLineList LoadedLines(const std::vector<std::string>& texts)
{
    CLineList lines;
    for (const std::string& t : texts) {
        const char* kept = LineArenaOf(lines).KeepText(t.data(), t.size());
        lines.push_back(LineRecord{LineText::Borrow(kept, t.size()), 0, 0, 0});
    }
    return lines;
}

struct TextEditCase {
    const char* name;
    void (*edit)(LineText&);
    const char* expected;  // the middle line "abcdef" after the edit
};

const TextEditCase kTextEdits[] = {
    {"InsertAtTheStart", [](LineText& t) { t.insert(0, "X"); }, "Xabcdef"},
    {"AppendAtTheEnd", [](LineText& t) { t += "XY"; }, "abcdefXY"},
    {"AppendOneByte", [](LineText& t) { t += 'Z'; }, "abcdefZ"},
    {"EraseTheFirstByte", [](LineText& t) { t.erase(0, 1); }, "bcdef"},
    {"EraseTheTail", [](LineText& t) { t.erase(4); }, "abcd"},
    {"ReplaceInTheMiddle", [](LineText& t) { t.replace(2, 2, "1234"); }, "ab1234ef"},
    {"PopTheLastByte", [](LineText& t) { t.pop_back(); }, "abcde"},
    {"InsertRepeatedBytes", [](LineText& t) { t.insert(3, 3, ' '); }, "abc   def"},
    {"InsertAPieceOfItself", [](LineText& t) { t.insert(0, t.view().substr(3)); }, "defabcdef"},
    {"AppendItselfTwice", [](LineText& t) { t.append(t.view()); t.append(t.view()); }, "abcdefabcdefabcdefabcdef"},
    {"AssignAnotherText", [](LineText& t) { t = std::string("new"); }, "new"},
    {"ClearThenType", [](LineText& t) { t.clear(); t += "q"; }, "q"},
    {"ClearEntirely", [](LineText& t) { t.clear(); }, ""},
    {"WriteOneByte", [](LineText& t) { t.at_mutable(5) = '!'; }, "abcde!"},
    {"ResizeLonger", [](LineText& t) { t.resize(8, '.'); }, "abcdef.."},
    {"ResizeShorter", [](LineText& t) { t.resize(2); }, "ab"},
    {"GrowPastManyDoublings",
     [](LineText& t) {
         for (int i = 0; i < 200; ++i)
             t.append("0123456789");
         t.erase(6);
     },
     "abcdef"},
};

class LineTextEditTest : public ::testing::TestWithParam<TextEditCase> {};

// An edit changes the edited line only: the neighbours that share the list's block of text keep their bytes, and
// the edited text is still followed by a NUL.
TEST_P(LineTextEditTest, EditsOneLoadedLineOnly)
{
    CLineList lines = LoadedLines({"before", "abcdef", "after"});
    LineText& middle = std::next(lines.begin())->text;
    GetParam().edit(middle);
    EXPECT_EQ(middle, GetParam().expected);
    EXPECT_EQ(middle.size(), std::string(GetParam().expected).size());
    EXPECT_EQ(middle.c_str()[middle.size()], '\0');
    EXPECT_EQ(TextsOf(lines), (std::vector<std::string>{"before", GetParam().expected, "after"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineTextEditTest, ::testing::ValuesIn(kTextEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineTextTest, ReadsLikeAString)
{
    CLineList lines = LoadedLines({"  MOV A, #1 ; x"});
    const LineText& t = lines.front().text;
    EXPECT_EQ(t.find("MOV"), 2u);
    EXPECT_EQ(t.find(';'), 12u);
    EXPECT_EQ(t.rfind(' '), 13u);
    EXPECT_EQ(t.find_first_not_of(" "), 2u);
    EXPECT_EQ(t.substr(2, 3), "MOV");
    EXPECT_EQ(t.compare("  MOV A, #1 ; x"), 0);
    EXPECT_EQ(t + "!", "  MOV A, #1 ; x!");
    EXPECT_EQ(">" + t, ">  MOV A, #1 ; x");
    std::ostringstream out;
    out << t;
    EXPECT_EQ(out.str(), "  MOV A, #1 ; x");
    EXPECT_EQ(LineText().c_str()[0], '\0');
    EXPECT_TRUE(LineText().empty());
}

TEST(LineTextTest, NulAndHighBytesStay)
{
    const std::string bytes("a\0b\xfe\xff", 5);
    CLineList lines = LoadedLines({bytes});
    EXPECT_EQ(lines.front().text.view(), bytes);
    lines.front().text.insert(1, std::string("\0", 1));
    EXPECT_EQ(lines.front().text.view(), std::string("a\0\0b\xfe\xff", 6));
}

// A copy owns its bytes and a move keeps them, so a record taken from a list outlives the list (the sanitizer
// catches a copy that still points into the list's arena).
TEST(LineTextTest, CopiesOutliveTheirList)
{
    LineRecord copied;
    LineText moved;
    {
        CLineList lines = LoadedLines({"first", "second"});
        copied = lines.front();
        moved = LineText(lines.back().text);
    }
    EXPECT_EQ(copied.text, "first");
    EXPECT_EQ(moved, "second");
    moved += "!";
    EXPECT_EQ(moved, "second!");
}

// Positions kept into the list stay on their lines while lines around them come and go, freed nodes are used
// again, and the neighbours of a kept position are the right ones.
TEST(LineListTest, PositionsStayAcrossInsertsAndRemovals)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back("line " + std::to_string(i));
    CLineList lines = LoadedLines(texts);
    const LinePosition first = lines.begin();
    const LinePosition middle = std::next(lines.begin(), 2500);
    const LinePosition last = std::prev(lines.end());

    // Remove every other line but the kept ones, then insert new lines at both ends and beside the middle.
    int n = 0;
    for (auto it = lines.begin(); it != lines.end(); ++n) {
        if (n % 2 == 1 && it != middle && it != last)
            it = lines.erase(it);
        else
            ++it;
    }
    for (int i = 0; i < 3000; ++i) {
        lines.insert(middle, LineRecord{"before middle", 0, 0, 0});
        lines.insert(std::next(middle), LineRecord{"after middle", 0, 0, 0});
    }
    lines.push_front(LineRecord{"new first", 0, 0, 0});
    lines.push_back(LineRecord{"new last", 0, 0, 0});

    EXPECT_EQ(first->text, "line 0");
    EXPECT_EQ(middle->text, "line 2500");
    EXPECT_EQ(last->text, "line 4999");
    EXPECT_EQ(std::prev(first)->text, "new first");
    EXPECT_EQ(std::prev(middle)->text, "before middle");
    EXPECT_EQ(std::next(middle)->text, "after middle");
    EXPECT_EQ(std::prev(last)->text, "line 4998");
    EXPECT_EQ(std::next(last)->text, "new last");
    EXPECT_EQ(lines.size(), 1u + 2500u + 1u + 6000u + 1u);
}

// A list moved from, or one that took another's lines by swap, goes on working; a copy is a list of its own.
TEST(LineListTest, MovedSwappedAndCopiedListsKeepTheirLines)
{
    CLineList a = LoadedLines({"a1", "a2"});
    CLineList b = LoadedLines({"b1"});
    a.swap(b);
    EXPECT_EQ(TextsOf(a), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(TextsOf(b), (std::vector<std::string>{"a1", "a2"}));
    CLineList moved = std::move(b);
    b.push_back(LineRecord{"again", 0, 0, 0});
    EXPECT_EQ(TextsOf(b), (std::vector<std::string>{"again"}));
    CLineList copy = moved;
    moved.clear();
    EXPECT_EQ(TextsOf(copy), (std::vector<std::string>{"a1", "a2"}));
    a = std::move(copy);
    EXPECT_EQ(TextsOf(a), (std::vector<std::string>{"a1", "a2"}));
}

// ---- a loaded document edited through its view ----

struct ViewEditCase {
    const char* name;
    std::string file;
    void (*edit)(EditViewModel&);
    std::string saved;
};

const ViewEditCase kViewEdits[] = {
    {"TypeAtTheStartOfTheFirstLine", "AB\r\nCD\r\n", [](EditViewModel& v) { v.TypeChar('x'); }, "xAB\r\nCD\r\n"},
    {"TypeAtTheEndOfALastLineWithoutLineEnd", "AB\nCD",
     [](EditViewModel& v) {
         v.GotoLine(2);
         v.Key(EditKey::End, false, false);
         v.TypeChar('!');
     },
     "AB\nCD!"},
    {"BreakALoadedLine", "ABCD\r\n",
     [](EditViewModel& v) {
         v.Key(EditKey::Right, false, false);
         v.Key(EditKey::Right, false, false);
         v.TypeChar('\r');
     },
     "AB\r\nCD\r\n"},
    {"JoinTwoLoadedLines", "AB\rCD\rEF\r",
     [](EditViewModel& v) {
         v.Key(EditKey::End, false, false);
         v.Key(EditKey::Delete, false, false);
     },
     "ABCD\rEF\r"},
    {"DeleteEverything", "AB\nCD\nEF",
     [](EditViewModel& v) {
         v.SelectAll();
         v.Cut();
     },
     ""},
    {"PasteOverLoadedLines", "one\r\ntwo\r\nthree",
     [](EditViewModel& v) {
         v.SelectAll();
         v.Paste("1\r\n2");
     },
     "1\r\n2"},
};

class LoadedDocumentEditTest : public EditorTest, public ::testing::WithParamInterface<ViewEditCase> {};

TEST_P(LoadedDocumentEditTest, SavesTheEditedText)
{
    const ViewEditCase& c = GetParam();
    const std::string path = dir.File("x.asm");
    WriteFileBytes(path, c.file);
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    EditViewModel view;
    ASSERT_TRUE(view.Attach(&doc));
    view.ResetPosition();
    view.SetPageSize(40, 10);
    c.edit(view);
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadFileBytes(path), c.saved);
    // Undo takes the document back to the file's own text.
    while (view.CanUndo())
        view.Undo();
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadFileBytes(path), c.file);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadedDocumentEditTest, ::testing::ValuesIn(kViewEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// A large file loads whole; its lines measure and number as a small one's do.
TEST_F(EditorTest, LargeFileLoadsEveryLine)
{
    std::string file;
    for (int i = 0; i < 100000; ++i)
        file += (i % 3 == 0 ? "\tNOP ; " : "L: MOV A, #") + std::to_string(i) + "\r\n";
    file += "last";
    const std::string path = dir.File("big.asm");
    WriteFileBytes(path, file);
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    ASSERT_EQ(doc.lines().size(), 100001u);
    const LineRecord& first = doc.lines().front();
    EXPECT_EQ(first.text, "\tNOP ; 0");
    EXPECT_EQ(first.width, 8 + 7);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(std::next(doc.lines().begin(), 50000)->text, "L: MOV A, #50000");
    EXPECT_EQ(doc.lines().back().text, "last");
    EXPECT_EQ(doc.lines().back().number, 100001);
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadFileBytes(path), file);
}

}  // namespace
