// The search histories: the order and size rules of a list, loading from the settings file, and the exact bytes
// that a save leaves in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/search_history.h"
#include "editor_fixture.h"
#include "support/test_files.h"

namespace {

using Strings = std::vector<std::string>;

TEST(SearchHistory, AddPutsFirstMovesRepeatsAndDropsTheOldest)
{
    CHistoryList list(20, "EDIT_FIND");
    // An empty text must stay out of the list: a load stops at the first empty value, so a saved
    // one would hide every entry after it.
    list.Add("");
    EXPECT_TRUE(list.Strings().empty());
    list.Add("a");
    list.Add("b");
    list.Add("c");
    EXPECT_EQ(list.Strings(), (Strings{"c", "b", "a"}));
    list.Add("a");  // searched again: to the top, not twice
    EXPECT_EQ(list.Strings(), (Strings{"a", "c", "b"}));
    list.Add("A");  // compared exactly
    EXPECT_EQ(list.Strings(), (Strings{"A", "a", "c", "b"}));

    CHistoryList full(20, "EDIT_FIND");
    // 21 distinct texts go into 20 places: t1 falls off the end, which leaves t21 at the front and
    // t2 last.
    for (int i = 1; i <= 21; ++i)
        full.Add("t" + std::to_string(i));
    ASSERT_EQ(full.Strings().size(), 20u);
    EXPECT_EQ(full.Strings().front(), "t21");
    EXPECT_EQ(full.Strings().back(), "t2");  // the 21st pushed the oldest out

    CHistoryList box(10, "ADD_FOLDER");
    Strings items;
    for (int i = 0; i < 12; ++i)
        items.push_back("/f" + std::to_string(i));
    // Assign keeps the given order and cuts the tail, so /f0 to /f9 stay and /f10 and /f11 go;
    // adding them one by one would reverse them.
    box.Assign(items);
    EXPECT_EQ(box.Strings(), Strings(items.begin(), items.begin() + 10));
}

TEST(SearchHistory, TheListsAndTheirSizes)
{
    // This must stop the test on a mismatch, since the loop indexes the five expected rows by the
    // same count.
    ASSERT_EQ(g_HistoryListCount, 5);
    const std::pair<const char*, int> expected[] = {
        {"EDIT_FIND", 20}, {"EDIT_REPLACE", 20}, {"EDIT_FOLDER", 10}, {"EDIT_TYPE", 10}, {"ADD_FOLDER", 10}};
    for (int i = 0; i < g_HistoryListCount; ++i) {
        EXPECT_EQ(g_HistoryLists[i]->Section(), expected[i].first);
        EXPECT_EQ(g_HistoryLists[i]->Maximum(), expected[i].second);
    }
}

class SearchHistoryFile : public ::testing::Test {
protected:
    // Declared before the path, because members are initialised in this order and the path is made
    // from the folder.
    TempFolder dir;
    std::string in2 = dir.File("K7ASM.IN2");
};

TEST_F(SearchHistoryFile, LoadStopsAtTheFirstEmptyValueAndAtTheMaximum)
{
    // The blanks around STR_2's value are dropped, and the empty STR_3 keeps STR_4 from being
    // read. The text ends in a section header that the loop below fills.
    std::string text = "[EDIT_FIND]\nSTR_1=MOV\nSTR_2=  spaced  \nSTR_3=\nSTR_4=after the gap\n[EDIT_TYPE]\n";
    for (int i = 1; i <= 12; ++i)
        text += "STR_" + std::to_string(i) + "=*.t" + std::to_string(i) + "\n";
    // A value of 300 characters comes back cut to 259.
    text += "[EDIT_REPLACE]\nSTR_1=" + std::string(300, 'x') + "\n";
    WriteFileBytes(in2, text);
    CHistoryList find(20, "EDIT_FIND"), types(10, "EDIT_TYPE"), replace(20, "EDIT_REPLACE"), none(10, "EDIT_FOLDER");
    // A load replaces what the list held, so with no EDIT_FOLDER section in the file this entry
    // must vanish.
    none.Add("stale");
    find.Load(in2);
    types.Load(in2);
    replace.Load(in2);
    none.Load(in2);
    EXPECT_EQ(find.Strings(), (Strings{"MOV", "spaced"}));
    ASSERT_EQ(types.Strings().size(), 10u);
    EXPECT_EQ(types.Strings().back(), "*.t10");
    EXPECT_EQ(replace.Strings(), Strings{std::string(259, 'x')});
    EXPECT_TRUE(none.Strings().empty());
}

TEST_F(SearchHistoryFile, SaveDeletesTheOldSectionAndWritesTheStringsInOrder)
{
    // Four old strings against three new ones: a save that only overwrote keys would leave STR_4
    // behind. The sections on both sides must survive, while the rewritten one moves to the end.
    WriteFileBytes(in2, "[INI]\nEDIT_X=8\n[EDIT_FIND]\nSTR_1=old1\nSTR_2=old2\nSTR_3=old3\nSTR_4=old4\n"
                           "[ICE]\nCOMM=0\n");
    CHistoryList list(20, "EDIT_FIND");
    // Added in reverse, since the newest goes first and becomes STR_1.
    list.Add("c");
    list.Add("b");
    list.Add("a");
    ASSERT_TRUE(list.Save(in2));
    EXPECT_EQ(ReadFileBytes(in2),
              "[INI]\nEDIT_X=8\n[ICE]\nCOMM=0\n[EDIT_FIND]\nSTR_1=a\nSTR_2=b\nSTR_3=c\n");

    // Saving an empty list removes the section together with its header.
    CHistoryList empty(20, "EDIT_FIND");
    ASSERT_TRUE(empty.Save(in2));
    EXPECT_EQ(ReadFileBytes(in2), "[INI]\nEDIT_X=8\n[ICE]\nCOMM=0\n");
}

TEST_F(SearchHistoryFile, EveryListRoundTripsThroughTheSettingsFile)
{
    // The lists are global, so their contents are copied here and put back at the end.
    const auto saved = [] {
        std::vector<Strings> all;
        for (int i = 0; i < g_HistoryListCount; ++i)
            all.push_back(g_HistoryLists[i]->Strings());
        return all;
    }();
    for (int i = 0; i < g_HistoryListCount; ++i) {
        g_HistoryLists[i]->Clear();
        // The section name in the text makes a mix-up between lists visible.
        g_HistoryLists[i]->Add("first of " + g_HistoryLists[i]->Section());
        g_HistoryLists[i]->Add("second");
    }
    ASSERT_TRUE(EditSaveHistoryLists(in2));
    // Emptied so that the strings compared below can come only from the file.
    for (int i = 0; i < g_HistoryListCount; ++i)
        g_HistoryLists[i]->Clear();
    EditLoadHistoryLists(in2);
    for (int i = 0; i < g_HistoryListCount; ++i)
        EXPECT_EQ(g_HistoryLists[i]->Strings(), (Strings{"second", "first of " + g_HistoryLists[i]->Section()}));
    for (int i = 0; i < g_HistoryListCount; ++i)
        g_HistoryLists[i]->Assign(saved[static_cast<size_t>(i)]);
}

}  // namespace
