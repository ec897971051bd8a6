// The pin file: its words, its rules and the messages of lines that cannot be used.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "sim/pin_file.h"
#include "sim/sim_pins.h"

namespace {

// Checks how pin-file text becomes the simulator's pin program, from single words up to whole
// files. The word test calls PinWordOf directly; the fixture's tests pass text to
// SimCompilePinText, or write a file and go through SimParsePinFile or SimLoadPinFile, then
// inspect the returned messages and g_SimPinProgram. That program is shared global state which
// each compilation replaces, so the fixture clears it after every test. Message boxes are captured
// by a handler instead of being shown.
struct WordCase {
    const char* word;
    // Also the index of the word's rule list in g_SimPinProgram.lists; 0 for a word that means
    // nothing.
    uint32_t code;
    // The kind of word combined with its prefix in the low bits: 4 for none, 5 for - or /, 6 for
    // ^. END and TRUE carry no kind bit, just the 4.
    uint32_t classWord;
};

TEST(PinWordTest, CodesAndClassesOfTheWords)
{
    // Pins count from 0x180 as port * 8 + bit, so P23 is 0x180 + 2 * 8 + 3 = 0x193, and port and
    // bit must both be 0-7. Keys use their upper-case character code; SHIFT adds 48 (A: 65 + 48 =
    // 113) and CONTROL adds 96 (A: 65 + 96 = 161), which keeps the three groups apart. Letter case
    // in the text does not matter.
    const WordCase cases[] = {
        {"P10", 0x188, kPinClassPin | 4},
        {"p00", 0x180, kPinClassPin | 4},
        {"-P77", 0x1BF, kPinClassPin | 5},
        {"/P23", 0x193, kPinClassPin | 5},
        {"^P01", 0x181, kPinClassPin | 6},
        {"A", 'A', kPinClassKey | 4},
        {"z", 'Z', kPinClassKey | 4},
        {"7", '7', kPinClassKey | 4},
        {"^a", 'A', kPinClassKey | 6},
        {"-A", 'A', kPinClassKey | 5},
        {"SHIFT+A", 113, kPinClassKey | 4},
        {"shf+0", 96, kPinClassKey | 4},
        {"CONTROL+A", 161, kPinClassKey | 4},
        {"Ctrl+Z", 186, kPinClassKey | 4},
        {"CTL+9", 153, kPinClassKey | 4},
        {"SPACE", 32, kPinClassKey | 4},
        {"PAGEUP", 33, kPinClassKey | 4},
        {"PgUp", 33, kPinClassKey | 4},
        {"PAGEDOWN", 34, kPinClassKey | 4},
        {"PGDN", 34, kPinClassKey | 4},
        {"HOME", 36, kPinClassKey | 4},
        {"LEFT", 37, kPinClassKey | 4},
        {"UP", 38, kPinClassKey | 4},
        {"RIGHT", 39, kPinClassKey | 4},
        {"DOWN", 40, kPinClassKey | 4},
        {"INS", 45, kPinClassKey | 4},
        {"INSERT", 45, kPinClassKey | 4},
        {"DEL", 46, kPinClassKey | 4},
        {"delete", 46, kPinClassKey | 4},
        {"VCC", 240, kPinClassSource | 4},
        {"vdd", 240, kPinClassSource | 4},
        {"VSS", 241, kPinClassSource | 4},
        {"PH", 242, kPinClassSource | 4},
        {"PL", 243, kPinClassSource | 4},
        {"END", 244, 4},
        {"TRUE", 245, 4},
        // Words that mean nothing.
        {"Q10", 0, 0},
        {"P80", 0, 0},
        {"P18", 0, 0},
        {"P1", 0, 0},
        {"P100", 0, 0},
        {"AB", 0, 0},
        {"F1", 0, 0},
        {"SHIFT+", 0, 0},
        {"SHIFT+AB", 0, 0},
        {"SHIFT+-", 0, 0},
        {"-", 0, 0},
        {"^", 0, 0},
        {"", 0, 0},
        {"--A", 0, 0},
        {"#", 0, 0},
    };
    for (const WordCase& c : cases) {
        const PinWord w = PinWordOf(c.word);
        EXPECT_EQ(w.code, c.code) << c.word;
        EXPECT_EQ(w.classWord, c.classWord) << c.word;
    }
}

class PinFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler answers OK at once, so no test waits for a user. It captures this, so it
        // must not stay installed after the fixture is gone.
        before_ = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(text);
            types.push_back(type);
            return kIdOk;
        });
        // The test name keeps the folders of different tests apart. The same name can come up
        // again in a later run, hence the removal of leftovers before the folder is created.
        folder_ = std::filesystem::temp_directory_path() /
                  ("k7_pin_file_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        SetMessageBoxHandler(before_);
        // The program outlives the fixture; without this, rules of one test would still be in
        // force in the next.
        SimClearPinProgram();
        std::filesystem::remove_all(folder_);
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = (folder_ / name).string();
        // Binary mode keeps \r\n and \n exactly as the test gives them. The temporary stream
        // closes at the end of the statement, so the file is complete before its path is used.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Gives a path without creating anything, for project names without extension and for files
    // meant to be missing.
    std::string Base(const std::string& name) const { return (folder_ / name).string(); }

    static bool Compiled() { return g_SimPinProgram.state.load() != 0; }
    // Works for keys because a plain key's code is its character: HasRules('B') looks at the list
    // that a rule with condition B is filed under.
    static bool HasRules(uint32_t code) { return !g_SimPinProgram.lists[code].empty(); }

    // One entry per box shown, at the same index as its type in types.
    std::vector<std::string> boxes;
    std::vector<unsigned> types;

private:
    MessageBoxHandler before_;
    std::filesystem::path folder_;
};

struct MessageCase {
    const char* text;
    // In line order; empty when every line is usable.
    std::vector<std::string> messages;
};

TEST_F(PinFileTest, LinesThatCannotBeUsedAreNamedWithTheirReason)
{
    // "must a valid" means the word is unknown or of the wrong kind for its place, as the key A in
    // the pin column. "not be used" means the words are known but do not fit together. Blank lines
    // count in the line numbers, and duplicates are found regardless of case, while A, -A and ^A
    // make three different rules.
    const MessageCase cases[] = {
        {"Q10 VSS A\n", {"The line 1 : Q10 must a valid pin name"}},
        {"P80 VSS A\n", {"The line 1 : P80 must a valid pin name"}},
        {"A VSS A\n", {"The line 1 : A must a valid pin name"}},
        {"-P10 VSS A\n", {"The line 1 : -P10 must a valid pin name"}},
        {"P10 VXX A\n", {"The line 1 : VXX must a valid source name"}},
        {"P10 -VSS A\n", {"The line 1 : -VSS must a valid source name"}},
        {"P10 VSS F1\n", {"The line 1 : F1 must a valid condition name"}},
        {"P10 A TRUE\n", {"The line 1 : the source not be used"}},
        {"P10 END TRUE\n", {"The line 1 : the source not be used"}},
        {"P10 VSS VCC\n", {"The line 1 : the condition not be used"}},
        {"P10 VSS END\n", {"The line 1 : the condition not be used"}},
        {"P10 VSS -TRUE\n", {"The line 1 : the condition not be used"}},
        {"P10 VSS ^P11\n", {"The line 1 : the condition not be used"}},
        {"P10 END ^A\n", {"The line 1 : the source not be used"}},
        {"P10 P11 ^A\n", {"The line 1 : the source not be used"}},
        {"P10 TRUE A\n", {"The line 1 : the source not be used"}},
        {"P10 VSS\n", {"The line 1 : a rule is a pin, a source and a condition"}},
        {"P10 VSS A B\n", {"The line 1 : a rule is a pin, a source and a condition"}},
        {"P10 VSS A\np10 vss a\n", {"The line 2 : the same rule as the line 1"}},
        {"\n\n  \t\nQ10 VSS A\n", {"The line 4 : Q10 must a valid pin name"}},
        // Well-formed files: none.
        {"", {}},
        {"P10 VSS A", {}},
        {"P10 VSS A\r\nP11 P10 TRUE\r\n", {}},
        {"P10 VSS A\nP10 VSS -A\nP10 VSS ^A\n", {}},
    };
    // Several texts in a row contain P10 VSS A without a duplicate message, so rules are compared
    // within one text only.
    for (const MessageCase& c : cases)
        EXPECT_EQ(SimCompilePinText(c.text), c.messages) << c.text;
}

// A word that is no valid name ends the compilation at its line: the rules before it stay in force, the lines after
// it are not read. A rule that cannot be used is reported and skipped, and the lines after it still apply.
TEST_F(PinFileTest, ABadNameStopsTheCompilationThere)
{
    struct StopCase {
        const char* text;
        std::vector<std::string> messages;
        std::vector<uint32_t> keysWithRules;
        std::vector<uint32_t> keysWithout;
    };
    const StopCase cases[] = {
        {"P10 VSS B\r\nP11 VCC ^D\r\nQ10 VSS A\r\nP12 VSS C",
         {"The line 3 : Q10 must a valid pin name"},
         {'B', 'D'},
         {'A', 'C'}},
        {"P10 A TRUE\nP11 VSS B\nP13 FOO TRUE\nP12 VSS C\n",
         {"The line 1 : the source not be used", "The line 3 : FOO must a valid source name"},
         {'B'},
         {'C'}},
        {"P10 VSS B\nP11 VSS A TRUE\nP12 VSS C\nP13 VSS F1\nP14 VSS E\n",
         {"The line 2 : a rule is a pin, a source and a condition", "The line 4 : F1 must a valid condition name"},
         {'B', 'C'},
         {'E'}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SimCompilePinText(c.text), c.messages);
        EXPECT_TRUE(Compiled());
        for (uint32_t key : c.keysWithRules)
            EXPECT_TRUE(HasRules(key)) << static_cast<char>(key);
        for (uint32_t key : c.keysWithout)
            EXPECT_FALSE(HasRules(key)) << static_cast<char>(key);
    }
    // The copy rule after the bad line is not compiled: P1.0's list holds only its evaluator.
    SimCompilePinText("P10 VSS B\nQ10 VSS A\nP12 P10 TRUE\n");
    EXPECT_EQ(g_SimPinProgram.lists[0x188].size(), 1u);
    EXPECT_EQ(g_SimPinProgram.evaluators.size(), 1u);
}

TEST_F(PinFileTest, AFileWithoutUsableRulesLeavesNoProgram)
{
    EXPECT_EQ(SimCompilePinText("P10 A TRUE\nQ10 VSS A\nP11 VSS B\n").size(), 2u);
    EXPECT_FALSE(Compiled());
    EXPECT_FALSE(HasRules('B'));
    EXPECT_EQ(SimCompilePinText("P10 VSS A\n").size(), 0u);
    EXPECT_TRUE(Compiled());
    // A new text replaces the program.
    SimCompilePinText("P11 VCC B\n");
    EXPECT_FALSE(HasRules('A'));
    EXPECT_TRUE(HasRules('B'));
}

TEST_F(PinFileTest, TheFileShowsItsMessagesInOneBox)
{
    // The result is 1 although lines were rejected; it is 0 for the missing file tested further
    // down.
    EXPECT_EQ(SimParsePinFile(Write("T.PIN", "P10 A TRUE\nP10 VSS B\nP10 VSS F1\nP11 VSS C\n")), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The line 1 : the source not be used\nThe line 3 : F1 must a valid condition name");
    // The mask picks the icon bits out of the box type, so the choice of buttons does not affect
    // the check.
    EXPECT_EQ(types[0] & 0xF0, static_cast<unsigned>(kMbIconQuestion));
    EXPECT_TRUE(HasRules('B'));
    EXPECT_FALSE(HasRules('C'));

    boxes.clear();
    std::string many;
    for (int i = 0; i < 25; ++i)
        many += "P10 A TRUE\n";
    SimParsePinFile(Write("M.PIN", many));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The line 20 : the source"), std::string::npos);
    EXPECT_EQ(boxes[0].find("The line 21 :"), std::string::npos);
    EXPECT_NE(boxes[0].find("(5 more lines skipped)"), std::string::npos);

    boxes.clear();
    SimParsePinFile(Write("G.PIN", "P10 VSS A\n"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PinFileTest, LoadingFindsTheProjectsPinFile)
{
    // The file name is lower case and the project name upper case, so the lookup has to ignore
    // case as well as add the extension.
    Write("demo.pin", "P10 VSS A\n");
    SimLoadPinFile(Base("DEMO"));
    EXPECT_TRUE(HasRules('A'));
    // A project without a pin file has no program, whatever was loaded before.
    SimLoadPinFile(Base("OTHER"));
    EXPECT_FALSE(Compiled());
    EXPECT_FALSE(HasRules('A'));
    // A folder of that name is no file.
    std::filesystem::create_directories(Base("F.PIN"));
    SimLoadPinFile(Base("F"));
    EXPECT_FALSE(Compiled());
    EXPECT_EQ(SimParsePinFile(Base("MISSING.PIN")), 0);
    // Covers all the loads above: a missing pin file, or a folder in its place, is passed over
    // silently.
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
