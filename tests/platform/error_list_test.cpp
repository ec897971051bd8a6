// The build's error list and its navigators: recount, clear, the walk over the entries, refresh, count and the two
// ways of showing the current entry.
#include "platform/error_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RecordingHost : ErrorNavigatorHost {
    void GotoBuildLocation(int entry) override { log.push_back("goto " + std::to_string(entry)); }
    void SetStatusText(const std::string& text) override { log.push_back("status " + text); }
    std::vector<std::string> log;
};

struct RecordingWindow : ErrorListWindow {
    void Invalidate(bool erase) override { log.push_back(erase ? "invalidate erase" : "invalidate"); }
    std::vector<std::string> log;
};

// A navigator of a view over a list: the base's GotoCurrent, with ShowLine recorded.
class ViewNavigator : public CErrorNavigator {
public:
    explicit ViewNavigator(CErrorList& list)
    {
        m_list = &list;
        Recount();
    }
    void ShowLine(int line) override { shown.push_back(line); }
    std::vector<int> shown;
};

class ErrorListTest : public ::testing::Test {
protected:
    void SetUp() override { before = SetErrorNavigatorHost(&host); }
    void TearDown() override { SetErrorNavigatorHost(before); }

    void Fill(std::initializer_list<ErrorEntry> entries)
    {
        for (const ErrorEntry& e : entries)
            list.AddTail(e);
    }

    RecordingHost host;
    ErrorNavigatorHost* before = nullptr;
    CErrorList list;
};

TEST_F(ErrorListTest, RecountAndClearAll)
{
    CBuildErrorNavigator nav(list);
    nav.ClearAll();  // on an empty list
    EXPECT_EQ(nav.GetCount(), 0);
    EXPECT_EQ(nav.ErrorCount(), 0);
    EXPECT_EQ(nav.WarningCount(), 0);

    Fill({{"A.ASM", "e1", 3, kErrorEntryError},
          {"A.ASM", "w1", 4, kErrorEntryWarning},
          {"B.ASM", "n", 0, 0},
          {"B.ASM", "e2", 9, kErrorEntryError}});
    EXPECT_EQ(nav.GetCount(), 0);  // the count of the last recount
    nav.SetCurrentEntry(2);
    nav.Recount();
    EXPECT_EQ(nav.GetCount(), 4);
    EXPECT_EQ(nav.ErrorCount(), 2);
    EXPECT_EQ(nav.WarningCount(), 1);
    EXPECT_EQ(nav.CurrentEntry(), 0);

    nav.ClearAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(nav.GetCount(), 0);
    EXPECT_EQ(nav.ErrorCount(), 0);
    EXPECT_EQ(nav.WarningCount(), 0);

    // Without a list every count is 0, and clearing has nothing to remove.
    CErrorNavigator alone;
    EXPECT_EQ(alone.List(), nullptr);
    alone.ClearAll();
    EXPECT_EQ(alone.GetCount(), 0);
    EXPECT_EQ(alone.GotoCurrent(), 0);
}

TEST_F(ErrorListTest, GetAtAndForEachEntry)
{
    Fill({{"A.ASM", "e1", 3, kErrorEntryError}, {"B.ASM", "w1", 0, kErrorEntryWarning}});
    ASSERT_NE(list.GetAt(1), nullptr);
    EXPECT_EQ(list.GetAt(1)->file, "B.ASM");
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(-1), nullptr);

    CBuildErrorNavigator nav(list);
    std::vector<std::string> seen;
    const int result = nav.ForEachEntry([&](const std::string& file, int line) {
        seen.push_back(file + ":" + std::to_string(line));
        return static_cast<int>(seen.size()) * 10;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"A.ASM:3", "B.ASM:0"}));
    EXPECT_EQ(result, 20);  // the last routine's result

    CErrorList empty;
    CBuildErrorNavigator none(empty);
    EXPECT_EQ(none.ForEachEntry([](const std::string&, int) { return 7; }), 0);
}

TEST_F(ErrorListTest, Refresh)
{
    Fill({{"A.ASM", "e1", 3, kErrorEntryError}});
    CBuildErrorNavigator nav(list);
    list.AddTail({"A.ASM", "w", 5, kErrorEntryWarning});
    nav.Refresh();  // no window: only the recount
    EXPECT_EQ(nav.GetCount(), 2);
    EXPECT_EQ(nav.WarningCount(), 1);

    RecordingWindow window;
    nav.SetWindow(&window);
    list.AddTail({"A.ASM", "e2", 6, kErrorEntryError});
    nav.Refresh();
    EXPECT_EQ(nav.ErrorCount(), 2);
    EXPECT_EQ(window.log, std::vector<std::string>{"invalidate"});  // without erasing
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ErrorListTest, GotoCurrentOfAView)
{
    ViewNavigator nav(list);
    EXPECT_EQ(nav.GotoCurrent(), 0);  // no entries

    Fill({{"A.ASM", "at line 12", 12, kErrorEntryError}, {"A.ASM", "no line", 0, kErrorEntryWarning}});
    nav.Recount();
    nav.SetCurrentEntry(1);
    EXPECT_EQ(nav.GotoCurrent(), 1);
    EXPECT_EQ(nav.CurrentLine(), 12);
    EXPECT_EQ(nav.shown, std::vector<int>{12});
    EXPECT_EQ(host.log, std::vector<std::string>{"status at line 12"});

    // An entry without a line: the current line goes back to 0 and nothing is shown.
    nav.SetCurrentEntry(2);
    EXPECT_EQ(nav.GotoCurrent(), 1);
    EXPECT_EQ(nav.CurrentLine(), 0);
    EXPECT_EQ(nav.shown, std::vector<int>{12});
    EXPECT_EQ(host.log.size(), 1u);

    // A position that names no entry (none chosen, or past the end) shows nothing either.
    for (int position : {0, 3}) {
        nav.SetCurrentEntry(position);
        EXPECT_EQ(nav.GotoCurrent(), 1) << position;
        EXPECT_EQ(nav.CurrentLine(), 0) << position;
    }
    EXPECT_EQ(nav.shown.size(), 1u);
    EXPECT_EQ(host.log.size(), 1u);
}

TEST_F(ErrorListTest, GotoCurrentOfTheBuild)
{
    CBuildErrorNavigator nav(list);
    RecordingWindow window;
    nav.SetWindow(&window);
    EXPECT_EQ(nav.GotoCurrent(), 0);
    EXPECT_TRUE(window.log.empty());  // no entries: nothing repainted

    Fill({{"A.ASM", "first", 0, kErrorEntryWarning}, {"SUB/B.ASM", "second", 40, kErrorEntryError}});
    nav.Recount();
    nav.SetCurrentEntry(2);
    EXPECT_EQ(nav.GotoCurrent(), 1);
    EXPECT_EQ(nav.CurrentFile(), "SUB/B.ASM");
    EXPECT_EQ(nav.CurrentLine(), 40);
    EXPECT_EQ(host.log, (std::vector<std::string>{"goto 2", "status second"}));
    EXPECT_EQ(window.log.size(), 1u);

    nav.SetCurrentEntry(1);
    EXPECT_EQ(nav.GotoCurrent(), 1);
    EXPECT_EQ(nav.CurrentLine(), 0);
    EXPECT_EQ(nav.CurrentFile(), "SUB/B.ASM");  // kept from the entry shown last
    EXPECT_EQ(host.log.size(), 2u);
    EXPECT_EQ(window.log.size(), 2u);  // repainted all the same
}

TEST_F(ErrorListTest, TheBuildsGlobalNavigatorWalksTheGlobalList)
{
    EXPECT_EQ(g_ErrorNavigator.List(), &g_ErrorList);
    g_ErrorList.AddTail({"A.ASM", "m", 1, kErrorEntryError});
    g_ErrorNavigator.Refresh();
    EXPECT_EQ(g_ErrorNavigator.GetCount(), 1);
    g_ErrorNavigator.ClearAll();
    EXPECT_EQ(g_ErrorList.GetCount(), 0);
    EXPECT_EQ(g_ErrorNavigator.GetCount(), 0);
}

}  // namespace
