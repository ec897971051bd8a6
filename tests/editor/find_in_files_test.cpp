// Find in Files: file patterns, the choice of folders, the pane lines of a search over a small folder tree under
// each option set, the list's limit, and stopping a running search by starting another.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "editor/find_in_files.h"
#include "editor/search_history.h"
#include "editor_fixture.h"
#include "platform/editor_services.h"

namespace {

// Records what the search writes; the location list takes up to `capacity` entries.
class RecordingPane : public FindInFilesPane {
public:
    void Select(int which) override { selected = which; }
    // The lock is needed because a started search sends from its own thread. Codes of 0 and below
    // are written in front of the text, as in "[0] Canceled", while matches are kept as they come.
    // onNumbered runs after the line is stored and with the mutex still held, so it must not send
    // to the same pane.
    void Send(int code, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(code > 0 ? text : "[" + std::to_string(code) + "] " + text);
        if (code > 0 && onNumbered)
            onNumbered();
    }
    void GotoFirst() override { ++gotoFirst; }
    void ResetLocations(int which) override { resets.push_back(which); }
    int AddLocation(const std::string& file, int line) override
    {
        // Returning 0 tells the search that the list is full; the entry is not stored.
        if (static_cast<int>(locations.size()) >= capacity)
            return 0;
        locations.push_back(file + ":" + std::to_string(line));
        return 1;
    }

    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> locations;
    std::vector<int> resets;
    int selected = -1;
    int gotoFirst = 0;
    int capacity = 255;
    std::function<void()> onNumbered;
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps "\r\n" and "\n" exactly as given, so the tree can mix both line ends. The
    // temporary stream closes at the end of the statement, so the file is complete before a search
    // reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// main/ with files in mixed case, a file without a dot, subfolders two deep, an additional folder inside it and a
// link back to itself; extra/ outside it.
class FindInFilesTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = tmp.File("Main");
        extra = tmp.File("extra");
        // Parents stand before their subfolders because mkdir makes one level at a time.
        for (const std::string& f : {main, main + "/sub", main + "/sub/deep", main + "/add_in", extra})
            ASSERT_EQ(mkdir(f.c_str(), 0755), 0);
        WriteFile(main + "/A.ASM", "start:\tLD  A,1\r\n  call Delay\r\nloop: jp loop\r\n");
        WriteFile(main + "/b.inc", "DELAY equ 5\ndelayed\n");
        WriteFile(main + "/notes.txt", "delay here\n");
        // No line end follows the text, so this file checks that an unfinished last line is
        // searched too.
        WriteFile(main + "/README", "delay");
        // The expected pane line is " call delay ; wait" after the line number: each run of tabs
        // or blanks shows as a single blank.
        WriteFile(main + "/sub/c.asm", "\tcall\t\tdelay ; wait\n");
        WriteFile(main + "/sub/deep/d.h", "#define DELAY_MS 3\n");
        WriteFile(main + "/add_in/e.asm", "call delay\n");
        WriteFile(extra + "/f.asm", "x\nDelay\n");
        ASSERT_EQ(symlink(main.c_str(), (main + "/sub/loop").c_str()), 0);
    }

    // Runs the search's body on this thread and returns the pane's lines with the folders written as M and X.
    std::vector<std::string> Run(int flags, const std::string& text, const std::string& types,
                                 const std::vector<std::string>& additional)
    {
        g_FindFlags = flags;
        g_FindText = text;
        g_FindOccurrences = 0;
        // The body takes a cleared flag as a request to stop, so it has to be set before the call,
        // as there is no EditStartFindInFiles here to do it. The pane is not emptied, so a test
        // that calls Run more than once must clear it between calls.
        g_FindRunning.store(1);
        EditFindInFilesThreadProc(pane, EditSearchFolders(main, additional, (flags & kFindFlagSubfolders) != 0),
                                  types);
        EXPECT_EQ(g_FindRunning.load(), 0);
        return Relative(pane.lines);
    }

    std::vector<std::string> Relative(std::vector<std::string> lines) const
    {
        for (std::string& line : lines) {
            // Only a folder at the very start of a line is replaced, so "[0]" lines pass through
            // unchanged. The temporary folder has a different name on each run, and the short
            // letters let the expected lines be constants.
            for (const auto& [from, to] : {std::pair{main, std::string("M")}, std::pair{extra, std::string("X")}})
                if (line.rfind(from, 0) == 0)
                    line = to + line.substr(from.size());
        }
        return lines;
    }

    TempFolder tmp;
    std::string main, extra;
    RecordingPane pane;
};

TEST(FindInFilesPattern, NamesMatchIgnoringCaseWithTheWildcards)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // The rows fix some less obvious rules: a pattern ending in ".*" also takes a name without a
    // dot, "?" needs exactly one character, an empty pattern matches nothing, and a leading blank
    // counts as part of the pattern.
    const Case cases[] = {
        {"A.ASM", "*.asm", true},     {"a.asm", "*.ASM", true},      {"README", "*.*", true},
        {"README", "*.asm", false},   {"x.inc", " *.inc", false},    {"x.inc", "", false},
        {"abc", "abc.*", true},       {"abc.d", "abc.*", true},      {"abcd", "abc.*", false},
        {"a.b.c", "*.c", true},       {"abc", "a?c", true},          {"ac", "a?c", false},
        {"x.asmx", "*.asm", false},   {"x.asm", "x*", true},         {"makefile", "m*e", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditMatchFilePattern(c.name, c.pattern), c.match) << c.name << " / '" << c.pattern << "'";
}

TEST(FindInFilesFolders, ChoosesTheFoldersOnce)
{
    struct Case {
        const char* what;
        std::string main;
        std::vector<std::string> additional;
        bool subfolders;
        std::vector<std::string> expected;
    };
    // One folder more than the limit of 32 additional ones. The main folder is not counted in that
    // limit, so the expected list has 33 entries and only "/f32" is dropped.
    std::vector<std::string> many;
    for (int i = 0; i < 33; ++i)
        many.push_back("/f" + std::to_string(i));
    std::vector<std::string> first32(many.begin(), many.begin() + 32);
    first32.insert(first32.begin(), "/a");
    // With subfolders, a folder inside another is dropped, since searching the outer one reaches
    // it already. Without them "/a/b" must stay, because searching "/a" does not descend into it.
    // Equal names still collapse, but which one stays differs: "/c" and "/C" leave the first with
    // subfolders and the last without. "/ab" shows that being inside takes a whole path part, not
    // just a common beginning.
    const Case cases[] = {
        {"inside the main folder", "/a", {"/a/b", "/c"}, true, {"/a", "/c"}},
        {"inside ignoring case", "/a", {"/A/B", "/A"}, true, {"/a"}},
        {"main inside an additional", "/a/b", {"/a"}, true, {"/a"}},
        {"inside another additional", "/a", {"/c/d", "/c"}, true, {"/a", "/c"}},
        {"a longer name is not inside", "/a", {"/ab"}, true, {"/a", "/ab"}},
        {"equal additionals once", "/a", {"/c", "/C"}, true, {"/a", "/c"}},
        {"without subfolders", "/a", {"/a/b", "/A", "/c", "/C"}, false, {"/a", "/a/b", "/C"}},
        {"no main folder", "", {"/c"}, false, {"/c"}},
        {"only the first 32", "/a", many, false, first32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditSearchFolders(c.main, c.additional, c.subfolders), c.expected) << c.what;
}

TEST(FindInFilesFolders, NextSearchFolderWalksTheHistories)
{
    // The histories are global, so entries left by another test would be walked as well.
    g_FolderHistory.Clear();
    g_AddFolderHistory.Clear();
    g_FolderHistory.Add("/a");
    g_AddFolderHistory.Assign({"/a/b", "/c"});
    g_FindFlags = kFindFlagStart | kFindFlagSubfolders;
    std::vector<std::string> walked;
    std::string folder;
    // Passing true starts the walk over and later calls continue it. "/a/b" is not returned, as
    // the subfolder flag makes it part of "/a".
    for (bool first = true; EditNextSearchFolder(first, folder); first = false)
        walked.push_back(folder);
    EXPECT_EQ(walked, (std::vector<std::string>{"/a", "/c"}));
    g_FolderHistory.Clear();
    g_AddFolderHistory.Clear();
}

TEST_F(FindInFilesTree, PaneLinesForEachOptionSet)
{
    const int F = kFindFlagStart, W = kFindFlagWholeWord, C = kFindFlagMatchCase, S = kFindFlagSubfolders;
    const std::string kAsm = "*.asm;*.inc;*.h";
    struct Case {
        const char* what;
        int flags;
        std::string text;
        std::string types;
        std::vector<std::string> additional;  // "M/..." and "X" stand for the tree's folders
        std::vector<std::string> expected;
    };
    const std::string searching = "[0] Searching for 'delay' ...";
    // Matches in a folder come before those in its subfolders. Whole word drops "delayed" and
    // "DELAY_MS", taking 6 matches to 4, so an underscore counts as part of a word. In "*.inc;
    // *.asm" the blank stays with the second pattern, which then matches no file. "M/add_in" adds
    // nothing when subfolders are on, giving 6 + 1 from X = 7; without them it adds its own match,
    // giving 3 + 1 + 1 = 5.
    const Case cases[] = {
        {"main folder only", F, "delay", kAsm, {},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed",
          "[0] 3 occurrence(s) have been found."}},
        {"with subfolders, a link loop searched once", F | S, "delay", kAsm, {},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed",
          "M/add_in/e.asm(1): call delay", "M/sub/c.asm(1):  call delay ; wait",
          "M/sub/deep/d.h(1): #define DELAY_MS 3", "[0] 6 occurrence(s) have been found."}},
        {"whole word", F | S | W, "delay", kAsm, {},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/add_in/e.asm(1): call delay",
          "M/sub/c.asm(1):  call delay ; wait", "[0] 4 occurrence(s) have been found."}},
        {"match case", F | C, "delay", kAsm, {},
         {searching, "M/b.inc(2): delayed", "[0] 1 occurrence(s) have been found."}},
        {"all files, also without a dot", F, "delay", "*.*", {},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed",
          "M/notes.txt(1): delay here", "M/README(1): delay", "[0] 5 occurrence(s) have been found."}},
        {"a file two patterns match is searched once", F, "delay", "*.asm;*.*", {},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed",
          "M/notes.txt(1): delay here", "M/README(1): delay", "[0] 5 occurrence(s) have been found."}},
        {"a blank after a semicolon", F, "delay", "*.inc; *.asm", {},
         {searching, "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed", "[0] 2 occurrence(s) have been found."}},
        {"additional folders with subfolders", F | S, "delay", kAsm, {"M/add_in", "X"},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed",
          "M/add_in/e.asm(1): call delay", "M/sub/c.asm(1):  call delay ; wait",
          "M/sub/deep/d.h(1): #define DELAY_MS 3", "X/f.asm(2): Delay", "[0] 7 occurrence(s) have been found."}},
        {"additional folders without subfolders", F, "delay", kAsm, {"M/add_in", "X"},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed",
          "M/add_in/e.asm(1): call delay", "X/f.asm(2): Delay", "[0] 5 occurrence(s) have been found."}},
        {"no match", F | S, "nothing", kAsm, {},
         {"[0] Searching for 'nothing' ...", "[0] Cannot find the string 'nothing'."}},
        {"a missing folder finds nothing", F, "delay", kAsm, {"X/none"},
         {searching, "M/A.ASM(2):  call Delay", "M/b.inc(1): DELAY equ 5", "M/b.inc(2): delayed",
          "[0] 3 occurrence(s) have been found."}},
    };
    for (const Case& c : cases) {
        // All rows share one pane, so what the previous row recorded has to go first.
        pane.lines.clear();
        pane.locations.clear();
        pane.resets.clear();
        pane.gotoFirst = 0;
        std::vector<std::string> additional;
        // Only the first letter is swapped for the real folder, so "M/add_in" becomes the main
        // folder followed by "/add_in".
        for (const std::string& a : c.additional)
            additional.push_back((a[0] == 'M' ? main : extra) + a.substr(1));
        EXPECT_EQ(Run(c.flags, c.text, c.types, additional), c.expected) << c.what;
        // The heading and the closing line are not matches: 5 expected lines mean 3 locations. The
        // "no match" row has just those two lines, so it expects 0 locations and no jump to a
        // first match.
        const size_t numbered = c.expected.size() - 2;
        EXPECT_EQ(pane.locations.size(), numbered) << c.what;
        EXPECT_EQ(pane.gotoFirst, numbered > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(pane.resets, (std::vector<int>{1, 0})) << c.what;
    }
}

TEST_F(FindInFilesTree, LocationsLeadToTheLinesAndPane2IsChosen)
{
    Run(kFindFlagStart | kFindFlagPane2, "delay", "*.inc;*.asm", {});
    EXPECT_EQ(pane.resets, (std::vector<int>{2, 0}));
    // The order of the patterns decides here: "*.inc" is listed first, so b.inc comes before
    // A.ASM. Locations hold the full path and count lines from 1.
    EXPECT_EQ(pane.locations,
              (std::vector<std::string>{main + "/b.inc:1", main + "/b.inc:2", main + "/A.ASM:2"}));
}

TEST_F(FindInFilesTree, EveryMatchIsCountedWhileTheListKeepsItsLimit)
{
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "delay\n";
    WriteFile(extra + "/many.asm", many);
    pane.capacity = 255;
    const std::vector<std::string> lines = Run(kFindFlagStart, "delay", "many.asm", {extra});
    // 255 matches fit the list, and the heading and closing line make 257. The other 45 matches
    // get no pane line but still count towards the 300.
    ASSERT_EQ(lines.size(), 255u + 2u);
    // The heading is at index 0, so index 255 holds the 255th match, the last one listed.
    EXPECT_EQ(lines[255], "X/many.asm(255): delay");
    EXPECT_EQ(lines.back(), "[0] 300 occurrence(s) have been found.");
}

TEST_F(FindInFilesTree, AStopRequestEndsWithCanceledOnly)
{
    // The flag is cleared from inside the first Send, so that match is already in the pane when
    // the search notices the request. Neither a count nor a jump to the first match follows.
    pane.onNumbered = [] { g_FindRunning.store(0); };
    const std::vector<std::string> lines = Run(kFindFlagStart | kFindFlagSubfolders, "delay", "*.asm;*.inc", {});
    EXPECT_EQ(lines, (std::vector<std::string>{"[0] Searching for 'delay' ...", "M/A.ASM(2):  call Delay",
                                               "[0] Canceled"}));
    EXPECT_EQ(pane.gotoFirst, 0);
}

// The first search blocks in sending its first result, as a search does whose pane lives on a busy thread; the
// second start stops it, and its wait lets the blocked send finish through the pump.
TEST_F(FindInFilesTree, ANewSearchCancelsTheRunningOne)
{
    // EditStartFindInFiles is given no folders or patterns, unlike the body called in Run, so the
    // test supplies them through the global histories.
    g_FolderHistory.Clear();
    g_AddFolderHistory.Clear();
    g_TypeHistory.Clear();
    g_FolderHistory.Add(main);
    g_TypeHistory.Add("*.asm;*.inc");

    Event sendGate(true), firstSent(true);
    // The pump lambda captures nothing and can reach the local event only through a static
    // pointer; saveCount below serves the same purpose.
    static Event* gate = nullptr;
    gate = &sendGate;
    RecordingPane first;
    first.onNumbered = [&] {
        // Must be set before the wait: the test thread opens the gate only after it has seen this
        // event, so the other order would leave both threads waiting.
        firstSent.Set();
        sendGate.Wait();
    };
    EditStartFindInFiles(kFindFlagStart, "delay", first);
    ASSERT_TRUE(firstSent.Wait());

    // Installed only once the first search is known to be blocked in Send. The second start then
    // runs the pump while it waits, which opens the gate and lets the first search see that it was
    // stopped.
    g_FindWaitPump = [] { gate->Set(); };
    int saves = 0;
    static int* saveCount = nullptr;
    saveCount = &saves;
    RecordingPane second;
    EditStartFindInFiles(kFindFlagStart | kFindFlagPane2, "delay", second, [] { ++*saveCount; });
    // Waits for the second search to end by itself (the stopping wait would cancel it), then for its thread.
    ASSERT_TRUE(g_FindDoneEvent->Wait());
    EditFindInFilesWait();
    // The pump reaches an event that lives in this function, so it must not stay installed after
    // the test returns.
    g_FindWaitPump = nullptr;

    // Both threads have ended by now, so the lines can be read without taking the panes' mutexes.
    EXPECT_EQ(Relative(first.lines), (std::vector<std::string>{"[0] Searching for 'delay' ...",
                                                               "M/A.ASM(2):  call Delay", "[0] Canceled"}));
    EXPECT_EQ(first.selected, 0);
    EXPECT_EQ(second.selected, 1);
    EXPECT_EQ(saves, 1);
    // One match in A.ASM and two in b.inc; the subfolder flag is not set, so nothing below the
    // main folder counts.
    EXPECT_EQ(Relative(second.lines).back(), "[0] 3 occurrence(s) have been found.");
    EXPECT_EQ(second.gotoFirst, 1);
    EXPECT_TRUE(g_FindDoneEvent->IsSet());
    EXPECT_EQ(g_FindRunning.load(), 0);

    g_FolderHistory.Clear();
    g_TypeHistory.Clear();
}

}  // namespace
