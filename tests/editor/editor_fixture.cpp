/*
 * Stands in for the dialogs, message boxes and marker lists that the editor normally talks to, so
 * tests can script answers and inspect what was asked. Constructors and SetUp swap a fake or
 * changed table into global state and keep the old value, which destructors and TearDown put back,
 * so these objects must end in reverse order of creation. Scripted answers are used up from the
 * front of their lists. LoadIntoView builds on MakeLines to give a test a measured document with a
 * view attached.
 */
#include "editor_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "asm/front/tokenizer.h"

LeadBytesForTest::LeadBytesForTest()
{
    std::memcpy(m_saved, k_CharClass, sizeof m_saved);
    for (int c = 0x81; c <= 0x9F; ++c)
        k_CharClass[c] |= kCharDbcsLead;
}

LeadBytesForTest::~LeadBytesForTest()
{
    std::memcpy(k_CharClass, m_saved, sizeof m_saved);
}

TempFolder::TempFolder() : m_path(MakeTempDir()) {}

TempFolder::~TempFolder()
{
    // The error_code overload reports failure through ec instead of throwing, and an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    // A test may have made files read-only; the folder itself stays writable, so removal works.
    std::filesystem::remove_all(m_path, ec);
}

CLineList MakeLines(const std::vector<std::string>& texts)
{
    CLineList lines;
    for (const std::string& t : texts)
        lines.push_back(LineRecord{t, 0, 0, 0});
    return lines;
}

std::vector<std::string> TextsOf(const CLineList& lines)
{
    std::vector<std::string> out;
    for (const LineRecord& l : lines)
        out.push_back(l.text.str());
    return out;
}

#include "editor/edit_document.h"
#include "editor/edit_view_model.h"
#include "editor/line_measure.h"
#include "platform/editor_services.h"
#include "platform/run_state.h"

bool ScriptedHost::AskString(const std::string& prompt, std::string* answer)
{
    prompts.push_back(prompt);
    if (replies.empty())
        return false;
    // The reply is copied because erasing the front element would leave a reference to it invalid.
    // On Cancel the reply is used up but *answer stays as it was.
    const std::string reply = replies.front();
    replies.erase(replies.begin());
    if (reply == "\x1b")
        return false;
    *answer = reply;
    return true;
}

bool ScriptedHost::AskSaveFileName(std::string* path)
{
    prompts.push_back("Save As");
    if (saveNames.empty())
        return false;
    *path = saveNames.front();
    saveNames.erase(saveNames.begin());
    return true;
}

int ScriptedHost::ProjectIndexOfPath(const std::string& path)
{
    const auto it = projectIndexes.find(path);
    return it == projectIndexes.end() ? -1 : it->second;
}

RecordedBoxes::RecordedBoxes()
{
    m_before = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
        texts.push_back(text);
        types.push_back(type);
        // Runs after the box is recorded but before an answer is picked, so the callback can still
        // add the answer for this very box.
        if (during)
            during(text);
        if (answers.empty())
            return MessageBoxDefaultAnswer(type);
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
}

RecordedBoxes::~RecordedBoxes()
{
    SetMessageBoxHandler(m_before);
}

namespace {

class FakeSource : public MarkerLocationSource {
public:
    FakeSource(std::vector<FakeMarkerClients::Entry>& entries, std::string path)
        : m_entries(entries), m_path(std::move(path))
    {
    }
    int Next(int* entry) override
    {
        while (m_next < m_entries.size()) {
            const size_t i = m_next++;
            if (m_entries[i].file != m_path || m_entries[i].line == 0)
                continue;
            m_current = static_cast<int>(i);
            *entry = m_current;
            return m_entries[i].line;
        }
        return 0;
    }
    // Acts on the entry that Next returned last, so a successful Next has to come first; m_current
    // starts at -1.
    void ShareMarker(int existingEntry) override { m_entries[static_cast<size_t>(m_current)].sharedWith = existingEntry; }
    void Missing(int entry) override { m_entries[static_cast<size_t>(entry)].line = 0; }

private:
    std::vector<FakeMarkerClients::Entry>& m_entries;
    std::string m_path;
    size_t m_next = 0;
    int m_current = -1;
};

}  // namespace

std::unique_ptr<MarkerLocationSource> FakeMarkerClients::Locations(int kind, const std::string& path)
{
    return std::make_unique<FakeSource>(entries[kind], path);
}

void FakeMarkerClients::ClearFileLines(int kind, const std::string& path)
{
    for (Entry& e : entries[kind])
        if (e.file == path)
            e.line = 0;
}

void FakeMarkerClients::SetItemLine(int kind, int entry, int line, int mode)
{
    Entry& e = entries[kind].at(static_cast<size_t>(entry));
    // Setting a breakpoint to 10 with mode 1 and then to 12 with mode 0 leaves originalLine at 10,
    // so mode 3 returns it to 10 and ignores the line passed in.
    if (kind == kLocationBreakpoint && mode == 3) {
        e.line = e.originalLine;
        return;
    }
    e.line = line;
    if (kind == kLocationBreakpoint && mode == 1)
        e.originalLine = line;
}

void FakeMarkerClients::RemapSourceLines(int projectIndex, const std::vector<int>& oldToNew)
{
    lastMapProject = projectIndex;
    lastMap = oldToNew;
}

void EditorTest::SetUp()
{
    m_hostBefore = SetDocumentHost(&host);
    m_clientsBefore = SetLineMarkerClients(&clients);
    EditResetLineMarkers();
    g_ModifiedDocCount = 0;
    g_BreakpointsUnbound = 0;
    g_SavedEditCount = 0;
    g_SourcesEdited = 0;
    g_TrackLineEdits = 1;
}

void EditorTest::TearDown()
{
    // The fakes are members of the fixture and die after TearDown, so the globals must stop
    // pointing to them here.
    SetDocumentHost(m_hostBefore);
    SetLineMarkerClients(m_clientsBefore);
    EditResetLineMarkers();
}

void LoadIntoView(CMEditDoc& doc, EditViewModel& view, const std::vector<std::string>& texts)
{
    // A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(doc.OnNewDocument());
    doc.lines() = MakeLines(texts);
    EditMeasureAllLines(doc.lines(), doc.tabWidth());
    ASSERT_TRUE(view.Attach(&doc));
    view.ResetPosition();
    view.SetPageSize(40, 10);
}
