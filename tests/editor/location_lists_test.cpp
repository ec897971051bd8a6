// Location lists: interning, the attach enumerator, shared markers, jumps to marked lines, lines written back on a
// save, and the list's limit of 255.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "editor/edit_view_model.h"
#include "editor/line_markers.h"
#include "editor/location_lists.h"
#include "editor_fixture.h"
#include "platform/editor_services.h"

namespace {

// Records the jumps and moves a view of the document to the marked line, as the editor's windows do.
class RecordingJumps : public LocationJumpHost {
public:
    void ShowLocation(const std::string& file, int line, int kind) override
    {
        jumps.push_back(file + ":" + std::to_string(line));
        if (view)
            EditGotoMarkedLine(*view, line, kind);
    }
    std::vector<std::string> jumps;
    EditViewModel* view = nullptr;
};

class LocationListTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The real lists behind the markers instead of the fixture's fakes.
        SetLineMarkerClients(OutLocationMarkerClients());
        m_jumpsBefore = SetLocationJumpHost(&jumps);
        for (CLocationList* list : {&g_BuildLocations, &g_FindLocations1, &g_FindLocations2})
            list->Clear(1);
        g_CurrentFindList = 1;
    }
    void TearDown() override
    {
        SetLocationJumpHost(m_jumpsBefore);
        for (CLocationList* list : {&g_BuildLocations, &g_FindLocations1, &g_FindLocations2})
            list->Clear(1);
        EditorTest::TearDown();
    }
    // A source of `count` lines "line N" opened in a document with a view.
    void OpenSource(const std::string& name, int count)
    {
        path = dir.File(name);
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        WriteFileBytes(path, text);
        ASSERT_TRUE(doc.Open(path));
        ASSERT_TRUE(view.Attach(&doc));
        view.SetPageSize(40, 10);
        jumps.view = &view;
    }
    int CaretLine1() const { return view.Caret().line + 1; }

    RecordingJumps jumps;
    std::string path;
    CMEditDoc doc;
    EditViewModel view;

private:
    LocationJumpHost* m_jumpsBefore = nullptr;
};

TEST_F(LocationListTest, NamesAreInternedOnceIgnoringCaseAndSeparator)
{
    CLocationList list(kLocationBuild);
    EXPECT_EQ(list.Add("/src/Main.asm", 3), 1);
    EXPECT_EQ(list.Add("/SRC/MAIN.ASM", 4), 1);
    EXPECT_EQ(list.Add("\\src\\main.asm", 5), 1);
    EXPECT_EQ(list.Add("/src/other.asm", 6), 1);
    EXPECT_EQ(list.Add("/src/main.asm", 7), 1);  // not the previous item's: found among the names
    EXPECT_EQ(list.Add("", 8), 1);
    EXPECT_EQ(list.NameCount(), 2u);
    EXPECT_EQ(list.FileOf(2), "/src/Main.asm");
    EXPECT_EQ(list.FileOf(5), "");
    EXPECT_EQ(list.Item(4).file, list.Item(0).file);
    EXPECT_EQ(list.Item(4).Line(), 7);
    EXPECT_EQ(list.Item(4).MarkerEntry(), 4);

    // The enumerator of one file: lines with their entries, erased ones skipped.
    list.SetItemLine(0, 1, 2);
    int cursor = 0, entry = -1;
    std::vector<int> lines, entries;
    while (int line = list.NextForFile("/src/MAIN.asm", &cursor, &entry)) {
        lines.push_back(line);
        entries.push_back(entry);
    }
    EXPECT_EQ(lines, (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(entries, (std::vector<int>{0, 2, 4}));
    cursor = 0;
    EXPECT_EQ(list.NextForFile("/src/none.asm", &cursor, &entry), 0);

    // Modes of SetItemLine: 1 sets, 2 erases, others nothing; out-of-range entries are ignored.
    list.SetItemLine(40, 0, 1);
    list.SetItemLine(41, 0, 3);
    list.SetItemLine(42, -1, 1);
    list.SetItemLine(42, 200, 1);
    EXPECT_EQ(list.Item(0).Line(), 40);
    list.ClearFileLines("/SRC/main.asm");
    EXPECT_EQ(list.Item(0).Line(), 0);
    EXPECT_EQ(list.Item(3).Line(), 6);
}

TEST_F(LocationListTest, TheListHolds255AndIgnoresTheRest)
{
    for (int i = 0; i < CLocationList::kMaximum; ++i)
        ASSERT_EQ(OutAddBuildLocation("/a.asm", i + 1), 1);
    EXPECT_EQ(OutAddBuildLocation("/a.asm", 300), 0);
    EXPECT_EQ(g_BuildLocations.count(), 255);
    // A message without a file never takes a place.
    EXPECT_EQ(OutAddBuildLocation("", 1), 1);
    OutResetBuildList(1);
    EXPECT_EQ(g_BuildLocations.count(), 0);
    EXPECT_EQ(g_BuildLocations.NameCount(), 0u);
}

TEST_F(LocationListTest, TwoMessagesOnOneLineShareOneMarker)
{
    OpenSource("two.asm", 12);
    OutAddBuildLocation(path, 4);
    OutAddBuildLocation(path, 4);
    OutAddBuildLocation(path, 9);
    OutResetBuildList(0);
    EXPECT_EQ(g_BuildLocations.Item(1).MarkerEntry(), 0);  // the second shares the first's marker

    OutGotoBuildLocation(2);
    EXPECT_EQ(CaretLine1(), 4);
    int marked = 0;
    for (const LineRecord& line : doc.lines())
        marked += EditQueryMarker(line, 4) & 1;
    EXPECT_EQ(marked, 1);  // one current-location icon
    OutGotoBuildLocation(1);
    EXPECT_EQ(CaretLine1(), 4);
    OutGotoBuildLocation(3);
    EXPECT_EQ(CaretLine1(), 9);
    EXPECT_EQ(jumps.jumps.back(), path + ":9");
    // Beyond the count, or entry 0: nothing.
    OutGotoBuildLocation(4);
    OutGotoBuildLocation(0);
    EXPECT_EQ(jumps.jumps.size(), 3u);
}

TEST_F(LocationListTest, JumpsFollowInsertedLinesAndTheSaveWritesThemBack)
{
    OpenSource("moved.asm", 12);
    OutAddBuildLocation(path, 10);
    OutResetBuildList(0);
    // Three lines typed above the message's line.
    view.GotoLine(2);
    for (int i = 0; i < 3; ++i) {
        view.TypeChar('x');
        view.TypeChar('\r');
    }
    OutGotoBuildLocation(1);
    EXPECT_EQ(CaretLine1(), 13);
    EXPECT_EQ(view.Line(12).text, "line 10");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(g_BuildLocations.Item(0).Line(), 13);
}

TEST_F(LocationListTest, LocationsBeyondTheEndAreErasedAndSkipped)
{
    OutAddBuildLocation(dir.File("short.asm"), 50);
    OutAddBuildLocation(dir.File("short.asm"), 2);
    OpenSource("short.asm", 5);  // the document attaches the build markers as it opens
    EXPECT_EQ(g_BuildLocations.Item(0).Line(), 0);
    EXPECT_EQ(g_BuildLocations.Item(1).Line(), 2);
    OutGotoBuildLocation(1);
    EXPECT_TRUE(jumps.jumps.empty());
    OutGotoBuildLocation(2);
    EXPECT_EQ(CaretLine1(), 2);
}

TEST_F(LocationListTest, AFileThatIsNotOpenJumpsToTheStoredLine)
{
    OutAddBuildLocation("C:\\work\\Gone.ASM", 7);
    OutGotoBuildLocation(1);
    ASSERT_EQ(jumps.jumps.size(), 1u);
    EXPECT_EQ(jumps.jumps[0], "/work/Gone.ASM:7");
    EXPECT_EQ(g_CurrentLocation[kLocationBuild], 1);
}

TEST_F(LocationListTest, FindListsFillTheCurrentOne)
{
    OutResetFindLocations(2);
    EXPECT_EQ(g_CurrentFindList, 2);
    OutAddFindLocation("/x.asm", 3);
    OutAddFindLocation("", 4);
    EXPECT_EQ(g_FindLocations2.count(), 1);
    EXPECT_EQ(g_FindLocations1.count(), 0);
    OutResetFindLocations(1);
    OutAddFindLocation("/y.asm", 5);
    EXPECT_EQ(g_FindLocations1.count(), 1);
    OutGotoFindLocation2(1);
    OutGotoFindLocation1(1);
    EXPECT_EQ(jumps.jumps, (std::vector<std::string>{"/x.asm:3", "/y.asm:5"}));
    OutClearFileLines("/X.ASM");
    EXPECT_EQ(g_FindLocations2.Item(0).Line(), 0);
}

}  // namespace

namespace {

// The build hands the entries of its error list to the editor, which takes each as a location of the Build pane:
// its marker goes into the open document with the others, and the navigator's position is its number.
TEST_F(LocationListTest, AnErrorListEntryBecomesABuildLocation)
{
    OpenSource("err.asm", 12);
    IdeEditorServices* before = SetIdeEditorServices(nullptr);
    SetIdeEditorServices(before);
    EditorInstall();
    EXPECT_EQ(EditMarkErrorLine(path, 7), 1);
    EXPECT_EQ(EditMarkErrorLine("", 3), 1);  // no file: nothing to mark
    OutResetBuildLocations(0);
    ASSERT_EQ(g_BuildLocations.count(), 1);
    EXPECT_EQ(g_BuildLocations.FileOf(0), path);
    EXPECT_EQ(g_BuildLocations.Item(0).Line(), 7);
    OutGotoBuildLocation(1);
    EXPECT_EQ(CaretLine1(), 7);
    SetIdeEditorServices(before);
    SetLineMarkerClients(OutLocationMarkerClients());
}

}  // namespace
