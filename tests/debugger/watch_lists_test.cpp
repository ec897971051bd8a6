// The lists behind the Watch and Register pages on a built program: entries set, edited, resolved at a session's
// start and refreshed after a stop; the register layout split, parsed, reset and saved; the status text; the call
// stack's first entry; and the debugger's sections of the debug settings read and written byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "builder/build_debugger_hooks.h"
#include "debugger/built_program_fixture.h"
#include "debugger/core_install.h"
#include "debugger/watch_list_fixture.h"
#include "debugger/debug_settings.h"
#include "debugger/register_break.h"
#include "debugger/watch_lists.h"
#include "platform/profile.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"
#include "support/test_files.h"

namespace {

class WatchListTest : public WatchListFixture {
protected:
    void SetUp() override { StartSession("WATCH.ASM"); }

    static std::vector<std::string> Names(int page) { return g_WatchNames[page]; }
};

TEST_F(WatchListTest, SetWatchEntryAppendsOrReplacesWithoutTouchingTheRows)
{
    DbgSetWatchEntry(4u << 16 | 0xFFFF, "count", 0x23);  // page 4 does not exist
    for (int k = 0; k < kWatchPages; ++k)
        EXPECT_TRUE(g_WatchNames[k].empty());
    DbgSetWatchEntry(1u << 16 | 0xFFFF, "count", 0x23);
    DbgSetWatchEntry(1u << 16 | 0xFFFF, "buf", 0x20);
    EXPECT_EQ(Names(1), (std::vector<std::string>{"count", "buf"}));
    EXPECT_EQ(g_WatchAddresses[1], (std::vector<uint32_t>{0x23, 0x20}));
    DbgSetWatchEntry(1u << 16 | 0, "buf[1]", 0x21);
    DbgSetWatchEntry(1u << 16 | 7, "nothing", 0);  // no entry 7
    EXPECT_EQ(Names(1), (std::vector<std::string>{"buf[1]", "buf"}));
    EXPECT_TRUE(g_WatchItems[1].empty());
    EXPECT_EQ(g_WatchDirty[1], 0);
    DbgClearWatchLists();
    EXPECT_TRUE(g_WatchNames[1].empty());
    EXPECT_TRUE(g_WatchAddresses[1].empty());
}

TEST_F(WatchListTest, TheProjectsCloseReachesTheClearThroughTheBuildsHookTable)
{
    CoreInstall();
    for (int k = 0; k < kWatchPages; ++k)
        DbgSetWatchEntry(static_cast<unsigned>(k) << 16 | 0xFFFF, "count", 0x23);
    BuildDbgClearWatchLists();
    for (int k = 0; k < kWatchPages; ++k) {
        EXPECT_TRUE(g_WatchNames[k].empty()) << k;
        EXPECT_TRUE(g_WatchAddresses[k].empty()) << k;
    }
}

TEST_F(WatchListTest, EditingEntries)
{
    // Trailing row: an empty text changes nothing, a name is appended and resolved.
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "", 0, 0), 0);
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "count", 0, 0), 1);
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "nosuch", 1, 1), 1);
    ASSERT_EQ(g_WatchItems[0].size(), 2u);
    EXPECT_EQ(g_WatchItems[0][0].GetKind(), kWiElement);
    EXPECT_EQ(g_WatchItems[0][1].GetKind(), kWiNotFound);
    // Insert before row 0.
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "buf", 0, 1), 1);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"buf", "count", "nosuch"}));
    // The same name without regard to case changes nothing; a new one replaces.
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "COUNT", 1, 0), 0);
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "buf[2]", 1, 0), 1);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"buf", "buf[2]", "nosuch"}));
    // An empty text removes the entry.
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "", 2, 0), 1);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"buf", "buf[2]"}));
    EXPECT_EQ(g_WatchItems[0].size(), 2u);
    // Rows past the end and negative rows change nothing; page 4 does not exist.
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "x", 5, 1), 0);
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "x", -1, 1), 0);
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 4, "x", 0, 1), 0);

    // Open the array's elements under "buf": a child row takes no edit, a rename drops them.
    WatchItem parent = g_WatchItems[0][0];
    ASSERT_TRUE(DbgWatchItemHasChildren(parent));
    uint32_t cursor = 0;
    WatchItem child;
    std::vector<WatchItem> children;
    while (DbgNextWatchChild(parent, &cursor, &child))
        children.push_back(child);
    ASSERT_EQ(children.size(), 3u);
    g_WatchItems[0].insert(g_WatchItems[0].begin() + 1, children.begin(), children.end());
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "count", 2, 0), 0);
    EXPECT_EQ(*DbgWatchRowName(DbgWatchRowList(4), 4), "buf[2]");
    EXPECT_EQ(DbgWatchRowName(DbgWatchRowList(4), 2), nullptr);
    EXPECT_EQ(DbgEditWatchEntry(kBarWatch, 0, "count", 0, 0), 1);
    EXPECT_EQ(g_WatchItems[0].size(), 2u);
    EXPECT_EQ(Names(0), (std::vector<std::string>{"count", "buf[2]"}));
}

TEST_F(WatchListTest, SessionStartResolvesEveryPage)
{
    g_WatchNames[2] = {"count", "Missing"};
    g_WatchItems[2].resize(5);  // rows of an earlier session go
    DbgResolveWatchLists();
    ASSERT_EQ(g_WatchItems[2].size(), 2u);
    EXPECT_EQ(g_WatchItems[2][1].GetKind(), kWiNotFound);
    EXPECT_EQ(g_WatchAddresses[2][0], 0x23u);
    // The register page follows the default layout; the symbol pages list the registers and the data symbols.
    EXPECT_EQ(g_RegisterItemNames.size(), g_RegisterItems.size());
    EXPECT_FALSE(g_RegisterItems.empty());
    auto has = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_TRUE(has(g_IoAllNames, "PFLAG"));
    EXPECT_TRUE(has(g_IoDataNames, "count"));
    EXPECT_TRUE(has(g_IoDataNames, "buf"));
    EXPECT_FALSE(has(g_IoDataNames, "PFLAG"));
    EXPECT_EQ(g_IoAllItems.size(), g_IoAllNames.size());
    EXPECT_EQ(g_IoDataItems.size(), g_IoDataNames.size());
}

TEST_F(WatchListTest, RefreshKeepsOpenRowsOfUnchangedEntries)
{
    g_WatchNames[0] = {"buf", "count"};
    DbgResolveWatchLists();
    uint32_t cursor = 0;
    WatchItem child;
    std::vector<WatchItem> rows = {g_WatchItems[0][0]};
    while (DbgNextWatchChild(g_WatchItems[0][0], &cursor, &child))
        rows.push_back(child);
    rows.push_back(g_WatchItems[0][1]);
    g_WatchItems[0] = rows;
    DbgRefreshWatchEntries();
    EXPECT_EQ(g_WatchItems[0].size(), 5u);
    // The name now stands for something else: its open rows go.
    g_WatchNames[0][0] = "count";
    DbgRefreshWatchEntries();
    EXPECT_EQ(g_WatchItems[0].size(), 2u);
    EXPECT_EQ(g_WatchItems[0][0], g_WatchItems[0][1]);
}

TEST_F(WatchListTest, SplittingALayout)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int>> names;
    } cases[] = {
        {"A,x", {{"A", kWfHex}}},
        {"B,D", {{"B", kWfDecimal}}},
        {"a,b c,c\x01" "d,d\te,", {{"a", kWfBinary}, {"c", kWfChar}, {"d", kWfDecimal}, {"e", kWfHex}}},
        {"PFLAG.5 ,B\xFFX\r\nY", {{"PFLAG.5", kWfHex}, {"B", kWfHex}, {"X", kWfHex}, {"Y", kWfHex}}},
        {"#1 $2 `3 +-*/ Z", {{"#1", kWfHex}, {"$2", kWfHex}, {"`3", kWfHex}, {"Z", kWfHex}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<std::string, int>> got;
        for (const LayoutName& n : DbgSplitRegisterLayout(c.text))
            got.emplace_back(n.name, n.format);
        EXPECT_EQ(got, c.names);
    }
}

TEST_F(WatchListTest, LayoutParseDropsUnknownNamesAndKeepsFormats)
{
    g_RegisterLayout = "count,d nosuch,b PCL,c PFLAG\x01";
    DbgParseRegisterLayout(0);
    EXPECT_EQ(g_RegisterNames, (std::vector<std::string>{"count", "PCL", "PFLAG"}));
    EXPECT_EQ(g_RegisterFormats, (std::vector<int>{kWfDecimal, kWfChar, kWfHex}));
    EXPECT_EQ(g_RegisterAddresses[0], 0x23u);
    std::vector<std::string> names;
    std::vector<uint32_t> addresses;
    DbgGetRegisterPageLists(0, &names, &addresses);
    EXPECT_EQ(names, g_RegisterNames);
    EXPECT_EQ(addresses, g_RegisterAddresses);

    g_RegisterRebuild = 1;
    DbgRebuildRegisterItems();
    ASSERT_EQ(g_RegisterItems.size(), 3u);
    EXPECT_EQ(g_RegisterItems[0].GetFormat(), kWfDecimal);
    EXPECT_TRUE(g_RegisterFormats.empty());
    // Without the rebuild flag: opened rows go, names still known stay.
    g_RegisterItems.insert(g_RegisterItems.begin() + 1, WatchItem{});
    g_RegisterItems[1].depth = 1;
    DbgRebuildRegisterItems();
    EXPECT_EQ(g_RegisterItems.size(), 3u);
    EXPECT_EQ(g_RegisterItemNames, (std::vector<std::string>{"count", "PCL", "PFLAG"}));
}

TEST_F(WatchListTest, DefaultLayoutSavedFromTheGrid)
{
    // Every name of the default layout on the page, with the layout's formats: five names a line, the last line
    // with a blank after its last name.
    for (const LayoutName& entry : DbgSplitRegisterLayout(kDefaultRegisterLayout)) {
        WatchItem item;
        item.SetKind(kWiRegister);
        item.SetFormat(entry.format);
        g_RegisterItems.push_back(item);
        g_RegisterItemNames.push_back(entry.name);
    }
    EXPECT_EQ(DbgRegisterLayoutLines(2),
              (std::vector<std::string>{"A,b PCL PCH PFLAG,b H", "L DP0X Y Z DP1X", "STKP "}));

    // Reset to default on this chip, which has no DP0X and DP1X (and, outside a session, no accumulator symbol).
    g_RegisterLayout = "count\x01";
    g_RegisterRebuild = 1;
    DbgRebuildRegisterItems();
    DbgResetRegisterLayout();
    EXPECT_EQ(g_RegisterLayout, std::string("A,b PCL PCH PFLAG,b H L DP0X Y Z DP1X STKP\x01"));
    EXPECT_EQ(g_RegisterDirty, 2);
    EXPECT_EQ(DbgRegisterLayoutLines(2), (std::vector<std::string>{"PCL PCH PFLAG,b H L", "Y Z STKP "}));
    // The layout as text: each separator ends a line, a run of them gives empty lines.
    g_RegisterLayout = "A PCL\x01\x01" "B,d\x01";
    EXPECT_EQ(DbgRegisterLayoutLines(1), (std::vector<std::string>{"A PCL", "", "B,d"}));
    EXPECT_TRUE(DbgRegisterLayoutLines(0).empty());
}

TEST_F(WatchListTest, EditingTheLayoutAsText)
{
    static std::string shown;
    static int answer;
    g_WatchListHooks.askString = [](const std::string& caption, std::string& text, int requireText, int lines) {
        shown = caption + "|" + text + "|" + std::to_string(requireText) + std::to_string(lines);
        text = "count,d\r\nPCL\nPFLAG";
        return answer;
    };
    g_RegisterLayout = "A PCL\x01" "B\x01";
    answer = 0;
    EXPECT_EQ(DbgEditRegisterLayout(0), 0);
    EXPECT_EQ(shown, "Register|A PCL\r\nB\r\n|05");
    EXPECT_EQ(g_RegisterLayout, "A PCL\x01" "B\x01");
    answer = 1;
    EXPECT_EQ(DbgEditRegisterLayout(0), 1);
    EXPECT_EQ(g_RegisterLayout, "count,d\x01" "PCL\x01" "PFLAG");
    EXPECT_EQ(g_RegisterDirty, 1);
    EXPECT_EQ(g_RegisterNames, (std::vector<std::string>{"count", "PCL", "PFLAG"}));
    g_WatchListHooks.askString = nullptr;
}

TEST(WatchStatusText, ByTargetAndTraceSize)
{
    struct Case {
        bool emulator;
        uint32_t trace;
        const char* text;
    } cases[] = {
        {false, 3u << 16 | 20, "Cyc:           1AB\nmS:             12\nCyc/Sec:     50000\nTrace:     3/   20"},
        {true, 3u << 16 | 20, "Cyc:           1AB\nCyc/Sec:     50000\nTrace:     3/   20"},
        {false, 4096, "Cyc:           1AB\nmS:             12\nCyc/Sec:     50000\nTrace:     0/ 4096"},
        {false, 4097, "Cyc:           1AB\nmS:             12\nCyc/Sec:     50000"},
        {true, 4097, "Cyc:           1AB\nCyc/Sec:     50000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DbgStatusText(c.emulator, 0x1AB, 12, 50000, c.trace), c.text);
}

TEST_F(WatchListTest, CallStackAtTheProgramCounter)
{
    static std::string pane;
    g_WatchListHooks.setDebugPaneText = [](const char* text) { pane = text; };
    g_SimCpu.pc = 8;
    g_CallStackMarker = {1, 5};
    DbgRefreshCallStackAndStatus();
    ASSERT_FALSE(g_CallStackTexts.empty());
    EXPECT_EQ(g_CallStackTexts[0], "$ 000008");
    EXPECT_EQ(g_CallStackAddresses[0], 8u);
    EXPECT_EQ(g_CallStackMarker.line, 0u);
    EXPECT_EQ(pane.rfind("Cyc: ", 0), 0u);
    // Choosing entry 0 shows its line and leaves no marker.
    g_CallStackMarker = {1, 5};
    DbgSelectCallStackEntry(0);
    EXPECT_EQ(g_CallStackMarker.line, 0u);
    DbgSelectCallStackEntry(99);  // no such entry: nothing
    g_WatchListHooks.setDebugPaneText = nullptr;
    g_SimCpu.pc = 0;
}

// ---- the sections of the debug settings -------------------------------------------------------------------------

class DebugSettingsTest : public WatchListTest {
protected:
    void SetUp() override
    {
        WatchListTest::SetUp();
        file_ = program_->workFolder() + "/SETTINGS.IN2";
        std::remove(file_.c_str());
    }
    void TearDown() override
    {
        std::remove(file_.c_str());
        WatchListTest::TearDown();
    }
    std::string Text() { return ReadFileBytes(file_); }
    std::string file_;
};

TEST_F(DebugSettingsTest, SavesOnlyChangedPagesAndTheLayout)
{
    g_WatchNames[0] = {"count", "buf[1]"};
    g_WatchNames[1] = {"skipped"};  // not changed: not written
    g_WatchNames[3] = {"X"};
    g_WatchDirty[0] = 2;
    g_WatchDirty[3] = 2;
    g_PrjLibrarySortByName = 1;
    for (const LayoutName& entry : DbgSplitRegisterLayout(kDefaultRegisterLayout)) {
        WatchItem item;
        item.SetFormat(entry.format);
        g_RegisterItems.push_back(item);
        g_RegisterItemNames.push_back(entry.name);
    }
    g_RegisterDirty = 2;
    ASSERT_TRUE(DbgLoadSaveWatchSettings(0, file_));
    EXPECT_EQ(Text(), "[WATCH_0]\nVAR_0=count\nVAR_1=buf[1]\n"
                      "[WATCH_3]\nVAR_0=X\n"
                      "[ORDER]\nLibrarySortName=TRUE\n"
                      "[REGISTER_0]\nA,b PCL PCH PFLAG,b H\nL DP0X Y Z DP1X\nSTKP \n");  // the short line keeps its blank
    // The dirty bytes stay: a second save writes the same again over a file whose sections were changed.
    EXPECT_EQ(g_WatchDirty[0], 2);
    const std::string first = Text();
    WriteFileBytes(file_, "[WATCH_0]\nVAR_0=stale\nVAR_5=gone\n[ORDER]\nIncludeSortName=TRUE\n");
    ASSERT_TRUE(DbgLoadSaveWatchSettings(0, file_));
    EXPECT_EQ(Text(), first);
}

TEST_F(DebugSettingsTest, LoadsWatchNamesUpToTheFirstGap)
{
    WriteFileBytes(file_, "[WATCH_1]\nVAR_0=one\nVAR_1=two\nVAR_3=four\n"
                          "[ORDER]\nIncludeSortName=true\nLibrarySortName=TRUE\n");
    g_WatchNames[1] = {"old"};
    g_WatchDirty[1] = 2;
    g_PrjIncludeSortByName = 1;  // left over from another project
    ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
    EXPECT_EQ(Names(1), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(g_WatchDirty[1], 0);
    EXPECT_TRUE(g_WatchNames[0].empty());
    EXPECT_EQ(g_PrjIncludeSortByName, 0);
    EXPECT_EQ(g_PrjLibrarySortByName, 1);
    // No REGISTER_0: the default layout, to be rebuilt.
    EXPECT_EQ(g_RegisterLayout, kDefaultRegisterLayout);
    EXPECT_EQ(g_RegisterDirty, 0);
    EXPECT_EQ(g_RegisterRebuild, 1);
}

TEST_F(DebugSettingsTest, ALongLayoutIsReadWholeAndSavedBackUncut)
{
    std::string section = "[REGISTER_0]\n";
    std::string layout;
    for (int i = 0; i < 600; ++i) {
        const std::string line = "count,d A PCL PCH" + std::to_string(i);
        section += line + "\n";
        layout += line + "\x01";
    }
    ASSERT_GT(section.size(), 4096u * 2);
    WriteFileBytes(file_, section);
    ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
    EXPECT_EQ(g_RegisterLayout, layout);
    g_RegisterDirty = 1;
    ASSERT_TRUE(DbgLoadSaveWatchSettings(0, file_));
    EXPECT_EQ(Text(), section);
}

TEST_F(DebugSettingsTest, WithoutAProjectTheSettingsGoIntoTheProgramsIn2)
{
    const std::string in2 = DbgSettingsFileWithoutProject();
    std::remove(in2.c_str());
    const RegisterBreakSettings savedBreak = g_RegisterBreak;
    g_RegisterBreak = RegisterBreakSettings{};
    g_RegisterBreak.changed = 1;
    g_RegisterBreak.enabled = 1;
    g_RegisterBreak.address = 0x42;
    g_RegisterBreak.access = kRegBreakRead;
    g_RegisterBreak.compare1 = kCompareEqual;
    g_RegisterBreak.value1 = 0x10;
    g_WatchNames[2] = {"count"};
    g_WatchDirty[2] = 2;
    g_RegisterLayout = "A\x01";
    g_RegisterDirty = 1;
    ASSERT_TRUE(DbgLoadSaveDebugSettings(0));
    const std::string text = ReadFileBytes(in2);
    EXPECT_NE(text.find("[WATCH_2]\nVAR_0=count\n"), std::string::npos);
    EXPECT_NE(text.find("[REGISTER_0]\nA\n"), std::string::npos);
    // The register breakpoint's keys go into the same file, after the debugger's own sections.
    const std::size_t ramBreak = text.find("[Ram_Break]\nBreak1=RAM 0x42 R Enable\nCondiction1=0xff 0xff == 0x10 THEN >= 0x0\n");
    ASSERT_NE(ramBreak, std::string::npos);
    EXPECT_GT(ramBreak, text.find("[REGISTER_0]"));
    g_WatchNames[2].clear();
    g_RegisterBreak = RegisterBreakSettings{};
    g_RegisterBreak.changed = 1;
    ASSERT_TRUE(DbgLoadSaveDebugSettings(1));
    EXPECT_EQ(Names(2), (std::vector<std::string>{"count"}));
    EXPECT_EQ(g_RegisterBreak.changed, 0);
    EXPECT_EQ(g_RegisterBreak.enabled, 1);
    EXPECT_EQ(g_RegisterBreak.address, 0x42);
    EXPECT_EQ(g_RegisterBreak.access, kRegBreakRead);
    EXPECT_EQ(g_RegisterBreak.compare1, kCompareEqual);
    EXPECT_EQ(g_RegisterBreak.value1, 0x10);
    g_RegisterBreak = savedBreak;
    std::remove(in2.c_str());
}

}  // namespace

namespace {

TEST_F(DebugSettingsTest, ANameInQuotesLoadsBackWithThem)
{
    g_WatchNames[0] = {"\"x\"", "'a'", "\"b'"};
    g_WatchDirty[0] = 2;
    ASSERT_TRUE(DbgLoadSaveWatchSettings(0, file_));
    EXPECT_EQ(Text(), "[WATCH_0]\nVAR_0=\"\"x\"\"\nVAR_1=''a''\nVAR_2=\"b'\n");
    g_WatchNames[0].clear();
    ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"\"x\"", "'a'", "\"b'"}));
}

}  // namespace

namespace {

TEST_F(DebugSettingsTest, NamesComeBackAsTheyWereSaved)
{
    using namespace std::string_literals;
    // A name with blanks at its ends is quoted so that the load's trim leaves it whole; a name read with a NUL byte
    // ends there, as the 260-byte buffer of the load ends it (and so does one read with a lone CR), and a save and
    // a load give that name back.
    g_WatchNames[0] = {"quote ", " lead", "\"x\""};
    g_WatchDirty[0] = 2;
    ASSERT_TRUE(DbgLoadSaveWatchSettings(0, file_));
    EXPECT_EQ(Text(), "[WATCH_0]\nVAR_0=\"quote \"\nVAR_1=\" lead\"\nVAR_2=\"\"x\"\"\n");
    g_WatchNames[0].clear();
    ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
    EXPECT_EQ(g_WatchNames[0], (std::vector<std::string>{"quote ", " lead", "\"x\""}));

    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a NUL byte inside a name", "[WATCH_0]\nVAR_0=count \0junk\nVAR_1=b\n"s, {"count ", "b"}},
        {"a name of a NUL byte ends the page", "[WATCH_0]\nVAR_0=a\nVAR_1=\0\nVAR_2=c\n"s, {"a"}},
        // A lone CR inside a line cannot be saved in one: the name ends before it.
        {"a CR inside a name", "[WATCH_0]\nVAR_0=count\nVAR_1=b\rf[1]\nVAR_2=c\n", {"count", "b", "c"}},
        {"a quoted name with a trailing blank", "[WATCH_0]\nVAR_0=\"quote \"\n", {"quote "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file_, c.file);
        ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
        EXPECT_EQ(g_WatchNames[0], c.names);
        g_WatchDirty[0] = 2;
        ASSERT_TRUE(DbgLoadSaveWatchSettings(0, file_));
        g_WatchNames[0].clear();
        ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
        EXPECT_EQ(g_WatchNames[0], c.names);
    }
}

TEST_F(DebugSettingsTest, ManyNamesLoadFromOneReadOfTheSection)
{
    // 20,000 names: each is found in the section read once (a read of the file per name took seconds here).
    std::string text = "[WATCH_2]\n";
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) {
        names.push_back("n" + std::to_string(i));
        text += "var_" + std::to_string(i) + "=" + names.back() + "\n";
    }
    text += "VAR_5=duplicate, not read\n";
    WriteFileBytes(file_, text);
    ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
    EXPECT_EQ(g_WatchNames[2], names);
}

TEST_F(DebugSettingsTest, AByteOneInsideALayoutLineReadsAsABlank)
{
    // Byte 1 separates the layout's lines in memory: inside a line of the file it is no name character, and the
    // line stays one line through a save and a load. A line that reads, byte 1 as a blank, as no key line is none:
    // a blank key (as "=U" is none), a section header or a comment. A lone CR reads as a blank too: a save would end
    // the line there.
    WriteFileBytes(file_, "[REGISTER_0]\nA\x01PCL,d\nX=\x01\n\x01\n\x01=T\n=U\n\x01[WATCH_0]\n\x01[V=W]\n\x01;Y\n"
                          "\x01[Z\nP\r[Q]\nSTKP\n");
    ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
    EXPECT_EQ(g_RegisterLayout, std::string("A PCL,d\x01X\x01[Z\x01P [Q]\x01STKP\x01"));
    g_RegisterDirty = 1;
    ASSERT_TRUE(DbgLoadSaveWatchSettings(0, file_));
    EXPECT_EQ(Text(), "[REGISTER_0]\nA PCL,d\nX\n[Z\nP [Q]\nSTKP\n");
    ASSERT_TRUE(DbgLoadSaveWatchSettings(1, file_));
    EXPECT_EQ(g_RegisterLayout, std::string("A PCL,d\x01X\x01[Z\x01P [Q]\x01STKP\x01"));
}

}  // namespace
