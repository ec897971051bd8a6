// Line markers: slots, the marker bytes of each kind, and the attach, write-back and detach passes of a document.
#include <gtest/gtest.h>

#include "editor/edit_document.h"
#include "editor/line_markers.h"
#include "editor_fixture.h"

namespace {

using Entry = FakeMarkerClients::Entry;

TEST_F(EditorTest, SlotsAreTakenInOrderAndFreedWithTheirLastByte)
{
    CLineList lines = MakeLines({"a", "b"});
    LineRecord& a = lines.front();
    LineRecord& b = lines.back();
    a.state = kLineBookmark | kLineInString;
    EditSetMarkerByte(a, 5, 0xFF, 0);
    EditSetMarkerByte(b, 9, 0xFF00, 8);
    EXPECT_EQ(a.MarkerSlot(), 1);
    EXPECT_EQ(b.MarkerSlot(), 2);
    EXPECT_EQ(g_LineMarkers[0], 5u);
    EXPECT_EQ(g_LineMarkers[1], 9u << 8);
    EXPECT_EQ(g_LineMarkerCursor, 2);
    EditSetMarkerByte(a, 7, 0xFF0000, 16);
    EXPECT_EQ(a.MarkerSlot(), 1);  // keeps its slot
    EditSetMarkerByte(a, 0, 0xFF, 0);
    EXPECT_EQ(a.MarkerSlot(), 1);  // one byte left
    EditSetMarkerByte(a, 0, 0xFF0000, 16);
    EXPECT_EQ(a.MarkerSlot(), 0);
    EXPECT_EQ(a.state, kLineBookmark | kLineInString);  // bookmark and lexical state stay
}

TEST_F(EditorTest, FullTableShowsNoNewMarkersUntilOneIsFreed)
{
    CLineList lines;
    for (int i = 0; i < kLineMarkerSlotCount + 1; ++i)
        lines.push_back(LineRecord{});
    for (LineRecord& line : lines)
        EditSetMarkerByte(line, 1, 0xFF, 0);
    EXPECT_EQ(lines.back().MarkerSlot(), 0);
    EXPECT_EQ(EditGetMarkerSlot(lines.back()), nullptr);
    // Free the slot of the tenth line: the next marker finds it, wrapping around.
    EditSetMarkerByte(*std::next(lines.begin(), 9), 0, 0xFF, 0);
    EditSetMarkerByte(lines.back(), 1, 0xFF, 0);
    EXPECT_EQ(lines.back().MarkerSlot(), 10);
}

TEST_F(EditorTest, QueryGivesCurrentLocationsAndTheMarginMask)
{
    CLineList lines = MakeLines({"a"});
    LineRecord& line = lines.front();
    EXPECT_EQ(EditQueryMarker(line, 9), 0);
    EditSetMarkerByte(line, 3, 0xFF, 0);         // build entry 2
    EditSetMarkerByte(line, 4, 0xFF00, 8);       // breakpoint row 3
    EditSetMarkerByte(line, 6, 0xFF000000, 24);  // Find in Files 2 entry 5
    EXPECT_EQ(EditQueryMarker(line, kLocationBuild), 0);
    g_CurrentLocation[kLocationBuild] = 3;
    g_CurrentLocation[kLocationFind2] = 6;
    EXPECT_EQ(EditQueryMarker(line, kLocationBuild), 1);
    EXPECT_EQ(EditQueryMarker(line, kLocationFind1), 0);
    EXPECT_EQ(EditQueryMarker(line, kLocationBreakpoint), 4);
    EXPECT_EQ(EditQueryMarker(line, 9), 1 | 4 | 4 << 3);
    // Clearing the build kind empties its byte everywhere and forgets the current locations.
    EditClearMarkerKind(kLocationBuild);
    EXPECT_EQ(g_LineMarkers[0], (4u << 8) | (6u << 24));
    EXPECT_EQ(g_CurrentLocation[kLocationFind2], -1);
    EditClearMarkerKind(0xFFFF00FFu);  // a mask: drops the breakpoint byte
    EXPECT_EQ(g_LineMarkers[0], 6u << 24);
}

TEST_F(EditorTest, MarkersFollowEditsAndGoBackIntoTheListsOnSave)
{
    std::string text;
    for (int i = 1; i <= 12; ++i)
        text += "L" + std::to_string(i) + "\r\n";
    const std::string path = dir.File("k.asm");
    WriteFileBytes(path, text);
    // Two build messages on line 10 share one marker; one on line 99 lies beyond the file.
    clients.entries[kLocationBuild] = {Entry{path, 10}, Entry{path, 10}, Entry{path, 99}, Entry{"other.asm", 2}};
    clients.entries[kLocationBreakpoint] = {Entry{path, 4, 4}, Entry{path, 50, 50}};
    clients.entries[kLocationFind1] = {Entry{path, 1}};
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    EXPECT_EQ(clients.entries[kLocationBuild][1].sharedWith, 0);
    EXPECT_EQ(clients.entries[kLocationBuild][2].line, 0);      // erased: beyond the last line
    EXPECT_EQ(clients.entries[kLocationBreakpoint][1].line, 0);  // freed
    EXPECT_EQ(clients.entries[kLocationBuild][3].line, 2);      // another file's entry is untouched
    auto line10 = std::next(doc.lines().begin(), 9);
    g_CurrentLocation[kLocationBuild] = 2;  // jumping to either entry highlights the same line
    EXPECT_EQ(EditQueryMarker(*line10, kLocationBuild), 0);
    g_CurrentLocation[kLocationBuild] = 1;
    EXPECT_EQ(EditQueryMarker(*line10, kLocationBuild), 1);

    // Three lines inserted above line 10 (and below the breakpoint on line 4).
    auto at = std::next(doc.lines().begin(), 5);
    for (int i = 0; i < 3; ++i)
        doc.lines().insert(at, LineRecord{"new", 3, 0, 0});
    doc.PushUndo(kUndoReplace, 0, 5);
    host.projectIndexes[path] = 4;
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(clients.entries[kLocationBuild][0].line, 13);
    EXPECT_EQ(clients.entries[kLocationBreakpoint][0].line, 4);
    EXPECT_EQ(clients.entries[kLocationFind1][0].line, 1);
    // The debug information gets old line -> new line; new lines were 0 and are absent.
    ASSERT_EQ(clients.lastMapProject, 4);
    ASSERT_EQ(clients.lastMap.size(), 13u);  // the next line number of the old numbering
    EXPECT_EQ(clients.lastMap[5], 5);
    EXPECT_EQ(clients.lastMap[6], 9);
    EXPECT_EQ(clients.lastMap[10], 13);
    EXPECT_EQ(clients.lastMap[0], 0);
    EXPECT_EQ(doc.nextLineNumber(), 16);
}

TEST_F(EditorTest, ClosingKeepsBreakpointsAtTheirLastSavedLines)
{
    const std::string path = dir.File("c.asm");
    WriteFileBytes(path, "a\r\nb\r\nc");
    clients.entries[kLocationBreakpoint] = {Entry{path, 3, 3}};
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    doc.lines().push_front(LineRecord{"x", 1, 0, 0});  // unsaved: the breakpoint line moves to 4 in the editor
    doc.PushUndo(kUndoReplace, 0, 0);
    doc.OnCloseDocument();
    EXPECT_EQ(clients.entries[kLocationBreakpoint][0].line, 3);
    for (const LineRecord& line : doc.lines())
        EXPECT_EQ(line.MarkerSlot(), 0);
}

TEST_F(EditorTest, ClosingFreesTheSlotsOfTheFilesLines)
{
    // Opened and closed more often than the table has slots, a file's breakpoint and build message still show.
    const std::string path = dir.File("r.asm");
    WriteFileBytes(path, "a\r\nb\r\nc");
    clients.entries[kLocationBreakpoint] = {Entry{path, 3, 3}};
    clients.entries[kLocationBuild] = {Entry{path, 1}};
    for (int i = 0; i <= kLineMarkerSlotCount; ++i) {
        CMEditDoc doc;
        ASSERT_TRUE(doc.Open(path));
        ASSERT_EQ(EditQueryMarker(doc.lines().back(), kLocationBreakpoint), 1) << "opening " << i + 1;
        ASSERT_NE(doc.lines().front().MarkerSlot(), 0) << "opening " << i + 1;
        doc.OnCloseDocument();
    }
    for (uint32_t slot : g_LineMarkers)
        EXPECT_EQ(slot, 0u);
}

TEST_F(EditorTest, SaveAsMovesTheMarkersToTheNewPath)
{
    const std::string path = dir.File("s.asm");
    const std::string other = dir.File("t.asm");
    WriteFileBytes(path, "a\r\nb");
    clients.entries[kLocationBuild] = {Entry{path, 2}, Entry{other, 1}};
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    ASSERT_TRUE(doc.DoSave(other));
    EXPECT_NE(doc.lines().front().MarkerSlot(), 0);  // the new path's entry on line 1
    EXPECT_EQ(doc.lines().back().MarkerSlot(), 0);           // the old path's marker is gone
}

TEST_F(EditorTest, EntriesBeyondAByteGetNoMarker)
{
    const std::string path = dir.File("e.asm");
    WriteFileBytes(path, "a\r\nb");
    clients.entries[kLocationFind2].assign(256, Entry{"elsewhere", 1});
    clients.entries[kLocationFind2][255] = Entry{path, 2};
    clients.entries[kLocationFind2][254] = Entry{path, 1};
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    EXPECT_NE(doc.lines().front().MarkerSlot(), 0);  // entry 254 fits as 255
    EXPECT_EQ(doc.lines().back().MarkerSlot(), 0);   // entry 255 would wrap to 0
}

TEST_F(EditorTest, LocationsBeyondTheLastLineAreReportedAndOthersPinned)
{
    const std::string path = dir.File("m.asm");
    WriteFileBytes(path, "a\nb\nc");
    clients.entries[kLocationBuild] = {Entry{"elsewhere", 9}, Entry{path, 5}, Entry{path, 3}};
    clients.entries[kLocationFind1] = {Entry{"elsewhere", 1}};  // nothing of this file: its lines stay bare
    CMEditDoc doc;
    ASSERT_TRUE(doc.Open(path));
    EXPECT_EQ(clients.entries[kLocationBuild][1].line, 0);  // line 5 of a three-line file: reported missing
    EXPECT_EQ(clients.entries[kLocationBuild][0].line, 9);  // another file's location is not this file's to report
    std::vector<int> slots;
    for (const LineRecord& line : doc.lines())
        slots.push_back(line.MarkerSlot());
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[1], 0);
    ASSERT_NE(slots[2], 0);
    EXPECT_EQ(EditQueryMarker(doc.lines().back(), kLocationFind1), 0);
}

// Clients chained in front of others are installed once, however often or in whatever state installing is asked
// for; none ever hands on to itself, so a call of a kind that none of them serves reaches the fakes.
TEST_F(EditorTest, ChainedClientsAreInstalledOnceAndNeverChainedToThemselves)
{
    const struct Case {
        const char* name;
        bool placeDirectly;   // `a` put in place with SetLineMarkerClients before it is installed
        bool installBOver;    // `b` installed over `a` before `a` is installed (again)
        bool installATwice;   // `a` installed before that as well
        LineMarkerClients* expectedBeforeOfA;  // nullptr: the headless ones
        bool expectBOnTop;
    } cases[] = {
        {"installed twice", false, false, true, &clients, false},
        {"installed again under clients installed after it", false, true, true, &clients, true},
        {"put in place directly, then installed", true, false, false, nullptr, false},
        {"put in place directly under later clients, then installed", true, true, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLineMarkerClients(&clients);
        ChainedMarkerClients a, b;
        if (c.placeDirectly)
            SetLineMarkerClients(&a);
        if (c.installATwice)
            a.Install();
        if (c.installBOver)
            b.Install();
        a.Install();

        EXPECT_EQ(&MarkerClients(), c.expectBOnTop ? static_cast<LineMarkerClients*>(&b) : &a);
        EXPECT_EQ(a.before, c.expectedBeforeOfA);
        if (c.installBOver) {
            EXPECT_EQ(b.before, &a);
        }
        clients.entries[kLocationBuild] = {Entry{"a.asm", 5}};
        MarkerClients().ClearFileLines(kLocationBuild, "a.asm");  // ends, whatever the chain
        EXPECT_EQ(clients.entries[kLocationBuild][0].line, c.placeDirectly ? 5 : 0);
        SetLineMarkerClients(&clients);
    }
}

}  // namespace
