/*
 * Stores the positions behind numbered output lines in three global lists and ties them to the
 * markers in open documents. Output adds locations one at a time; a reset that keeps the list
 * clears its markers, then has ListLocations walk it through NextForFile for each open document.
 * The marker table reaches the same lists through LocationMarkerClients, which hands other kinds
 * on to the clients installed before. A jump makes an entry current before the host shows it. The
 * state of a walk is partly held in the list itself, so a list serves one walk at a time.
 */
#include "editor/location_lists.h"

#include <memory>

#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "editor/edit_view_model.h"
#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/service_slot.h"

CLocationList g_BuildLocations(kLocationBuild);
CLocationList g_FindLocations1(kLocationFind1);
CLocationList g_FindLocations2(kLocationFind2);
int g_CurrentFindList = 1;

namespace {

// Masks the line part of a word. A line reads back unchanged only from -524288 to 524287; the 12
// bits left over hold the marker entry, ample for indices up to 254.
constexpr uint32_t kLineBits = 0xFFFFFu;

ServiceSlot<LocationJumpHost, LocationJumpHost> g_jumpSlot;

// Messages name their files as the sources did, with either separator; one form is kept so that a file named
// both ways is one name, and so that it matches the document that shows it.
std::string NameForm(const std::string& file)
{
    return AppNormalizePath(file);
}

CLocationList& CurrentFindList()
{
    // Any value but 2 selects the first list, so there is a list whatever the global holds.
    return g_CurrentFindList == 2 ? g_FindLocations2 : g_FindLocations1;
}

// The locations of one list in one file, for an attach pass.
class ListLocations : public MarkerLocationSource {
public:
    ListLocations(CLocationList& list, std::string path) : m_list(list), m_path(std::move(path)) {}
    int Next(int* entry) override
    {
        const int line = m_list.NextForFile(m_path.c_str(), &m_cursor, entry);
        // Kept because ShareMarker is told only the other entry, not the one it applies to.
        m_last = *entry;
        return line;
    }
    void ShareMarker(int existingEntry) override
    {
        // With a null file, NextForFile writes the cursor's value as the marker entry of item
        // m_last. If item 4 falls on the line of item 1, item 4 keeps its own line but shows
        // marker entry 1.
        int cursor = existingEntry;
        int entry = m_last;
        m_list.NextForFile(nullptr, &cursor, &entry);
    }
    void Missing(int entry) override { m_list.SetItemLine(0, entry, 2); }

private:
    CLocationList& m_list;
    std::string m_path;
    int m_cursor = 0;
    int m_last = 0;
};

void AttachToAllDocs(CLocationList& list)
{
    EditForEachDoc(nullptr, [&](CMEditDoc& doc) {
        // A new source for each document starts at cursor 0, which makes NextForFile look up that
        // document's path.
        ListLocations source(list, doc.path());
        EditAttachMarkers(doc.lines(), source, list.kind(), true, true);
        doc.InvalidateViews();
        return 0;
    });
}

// The lists take the location kinds over; the breakpoints stay with whoever had them.
class LocationMarkerClients : public ChainedMarkerClients {
public:
    std::unique_ptr<MarkerLocationSource> Locations(int kind, const std::string& path) override
    {
        if (CLocationList* list = OutLocationList(kind))
            return std::make_unique<ListLocations>(*list, path);
        return Before().Locations(kind, path);
    }
    void ClearFileLines(int kind, const std::string& path) override
    {
        if (CLocationList* list = OutLocationList(kind))
            list->ClearFileLines(path);
        else
            Before().ClearFileLines(kind, path);
    }
    void SetItemLine(int kind, int entry, int line, int mode) override
    {
        if (CLocationList* list = OutLocationList(kind))
            list->SetItemLine(line, entry, 1);
        else
            Before().SetItemLine(kind, entry, line, mode);
    }
};

LocationMarkerClients g_markerClients;

}  // namespace

int LocationItem::Line() const
{
    // Bits 0-19, sign-extended.
    const uint32_t bits = word & kLineBits;
    // A line of -1 is stored as 0xFFFFF and reads back as 1048575 - 1048576 = -1; a line of 12 has
    // bit 19 clear and comes back as it is.
    return (bits & 0x80000u) ? static_cast<int>(bits) - 0x100000 : static_cast<int>(bits);
}

CLocationList::CLocationList(int kind) : m_kind(kind) {}

int CLocationList::FindName(const std::string& file) const
{
    // Add stores names in this same form, so only letter case is left for the comparison to
    // ignore.
    const std::string form = NameForm(file);
    for (size_t i = 0; i < m_names.size(); ++i)
        if (AsciiEqualNoCase(m_names[i], form))
            return static_cast<int>(i);
    return -1;
}

const std::string& CLocationList::FileOf(int index) const
{
    // Returned for a bad index or an item without a file. Otherwise the reference points into
    // m_names, where a later Add or Clear may invalidate it.
    static const std::string none;
    if (index < 0 || index >= m_count)
        return none;
    const int name = m_items[static_cast<size_t>(index)].file;
    return name >= 0 && static_cast<size_t>(name) < m_names.size() ? m_names[static_cast<size_t>(name)] : none;
}

int CLocationList::Add(const std::string& file, int line)
{
    if (m_count >= kMaximum)
        return 0;
    LocationItem& item = m_items[static_cast<size_t>(m_count)];
    item.word = (static_cast<uint32_t>(line) & kLineBits) | (static_cast<uint32_t>(m_count) << 20);
    item.file = -1;
    if (!file.empty()) {
        // Messages come in runs for one file: the previous item's name is tried first.
        const int previous = m_count > 0 ? m_items[static_cast<size_t>(m_count - 1)].file : -1;
        if (previous >= 0 && AsciiEqualNoCase(m_names[static_cast<size_t>(previous)], NameForm(file))) {
            item.file = previous;
        } else {
            item.file = FindName(file);
            if (item.file < 0) {
                m_names.push_back(NameForm(file));
                item.file = static_cast<int>(m_names.size()) - 1;
            }
        }
    }
    ++m_count;
    return 1;
}

void CLocationList::Clear(int names)
{
    // Emptying the list does not touch the markers in documents. The walk's name index is dropped
    // too, since the name it stood for is gone.
    if (names) {
        m_names.clear();
        m_count = 0;
        m_enumName = -1;
        return;
    }
    EditClearMarkerKind(static_cast<uint32_t>(m_kind));
}

int CLocationList::NextForFile(const char* file, int* cursor, int* entry)
{
    if (file == nullptr) {
        if (*entry >= 0 && *entry < m_count) {
            LocationItem& item = m_items[static_cast<size_t>(*entry)];
            item.word = (item.word & kLineBits) | (static_cast<uint32_t>(*cursor) << 20);
        }
        return 0;
    }
    // Cursor 0 fixes the name for the whole walk; later calls do not look at the path again. With
    // a.c:10, b.c:5 and a.c:20 stored, a walk for a.c gives 10 (entry 0, cursor 1), 20 (entry 2,
    // cursor 3), then 0.
    if (*cursor == 0)
        m_enumName = FindName(file);
    if (m_enumName < 0)
        return 0;
    for (int i = *cursor; i < m_count; ++i) {
        const LocationItem& item = m_items[static_cast<size_t>(i)];
        if (item.file == m_enumName && item.Line() != 0) {
            *entry = i;
            *cursor = i + 1;
            return item.Line();
        }
    }
    *cursor = m_count;
    return 0;
}

void CLocationList::SetItemLine(int line, int entry, int mode)
{
    if (entry < 0 || entry >= m_count)
        return;
    // Both modes keep bits 20-31, so a moved or erased location still names the same marker entry.
    LocationItem& item = m_items[static_cast<size_t>(entry)];
    if (mode == 1)
        item.word = (item.word & ~kLineBits) | (static_cast<uint32_t>(line) & kLineBits);
    else if (mode == 2)
        item.word &= ~kLineBits;
}

void CLocationList::ClearFileLines(const std::string& file)
{
    const int name = FindName(file);
    if (name < 0)
        return;
    for (int i = 0; i < m_count; ++i)
        if (m_items[static_cast<size_t>(i)].file == name)
            m_items[static_cast<size_t>(i)].word &= ~kLineBits;
}

void CLocationList::Goto(int entry)
{
    if (entry < 1 || entry - 1 >= m_count)
        return;
    const LocationItem& item = m_items[static_cast<size_t>(entry - 1)];
    // An erased line (or one that came in negative) has no place to go to.
    if (item.Line() <= 0 || item.file < 0)
        return;
    // Holds the marker's entry counted from 1, not the entry asked for: if entry 5 shares the
    // marker of entry 2, 2 becomes current. It is set before ShowLocation so that
    // EditGotoMarkedLine can find the line there.
    g_CurrentLocation[m_kind] = item.MarkerEntry() + 1;
    // A copy stays valid even if the list's names change while the host runs.
    const std::string file = m_names[static_cast<size_t>(item.file)];
    g_jumpSlot.Current().ShowLocation(file, item.Line(), m_kind);
    // The margins: the icon leaves the line that was current before.
    EditRepaintAllDocs();
}

CLocationList* OutLocationList(int kind)
{
    switch (kind) {
    case kLocationBuild: return &g_BuildLocations;
    case kLocationFind1: return &g_FindLocations1;
    case kLocationFind2: return &g_FindLocations2;
    default: return nullptr;
    }
}

int OutAddBuildLocation(const std::string& file, int line)
{
    if (file.empty())
        return 1;
    return g_BuildLocations.Add(file, line);
}

void OutResetBuildList(int clearList)
{
    if (clearList) {
        g_BuildLocations.Clear(1);
        return;
    }
    // Clear(0) keeps the locations and removes only their markers, which the attach pass then sets
    // again from the list.
    g_BuildLocations.Clear(0);
    AttachToAllDocs(g_BuildLocations);
}

int OutAddFindLocation(const std::string& file, int line)
{
    if (file.empty())
        return 1;
    return CurrentFindList().Add(file, line);
}

void OutResetFindLocations(int which)
{
    if (which == 1 || which == 2) {
        // Selected first, so that Clear empties the chosen list and later additions go there; the
        // other list keeps its results.
        g_CurrentFindList = which;
        CurrentFindList().Clear(1);
        return;
    }
    CurrentFindList().Clear(0);
    AttachToAllDocs(CurrentFindList());
}

void OutGotoBuildLocation(int entry) { g_BuildLocations.Goto(entry); }
void OutGotoFindLocation1(int entry) { g_FindLocations1.Goto(entry); }
void OutGotoFindLocation2(int entry) { g_FindLocations2.Goto(entry); }

void OutClearFileLines(const std::string& file)
{
    g_BuildLocations.ClearFileLines(file);
    g_FindLocations1.ClearFileLines(file);
    g_FindLocations2.ClearFileLines(file);
}

void EditGotoMarkedLine(EditViewModel& view, int line, int kind)
{
    const CLineList* lines = view.Lines();
    if (lines == nullptr)
        return;
    int index = 0;
    for (const LineRecord& record : *lines) {
        if (EditQueryMarker(record, kind) == 1) {
            view.GotoLine(index + 1);
            return;
        }
        ++index;
    }
    view.GotoLine(line);
}

LocationJumpHost* SetLocationJumpHost(LocationJumpHost* host)
{
    return g_jumpSlot.Install(host);
}

LineMarkerClients* OutLocationMarkerClients()
{
    return &g_markerClients;
}

void OutInstallMarkerClients()
{
    g_markerClients.Install();
}
