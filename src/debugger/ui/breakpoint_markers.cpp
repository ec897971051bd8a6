#include "debugger/ui/breakpoint_markers.h"

#include <memory>
#include <string>
#include <vector>

#include "debugger/breakpoints.h"
#include "debugger/target_values.h"
#include "editor/document_list.h"
#include "editor/edit_document.h"
#include "editor/line_markers.h"
#include "platform/editor_services.h"

namespace {

// The rows of one file, as an attach pass reads them.
class BreakpointLocations : public MarkerLocationSource {
public:
    explicit BreakpointLocations(std::string path) : m_path(std::move(path)) {}
    int Next(int* entry) override
    {
        int row = -1;
        const int line = DbgNextBreakpointOfFile(m_path.c_str(), &m_cursor, &row);
        *entry = row;
        return line;
    }
    // Two rows on one line: the line's marker shows the first; the second is left alone.
    void ShareMarker(int) override {}
    // A row beyond the last line lost its line: it is freed.
    void Missing(int entry) override { DbgUpdateBreakpointLine(0, entry, 2); }

private:
    std::string m_path;
    unsigned m_cursor = 0;
};

class BreakpointMarkerClients : public ChainedMarkerClients {
public:
    std::unique_ptr<MarkerLocationSource> Locations(int kind, const std::string& path) override
    {
        if (kind == kLocationBreakpoint)
            return std::make_unique<BreakpointLocations>(path);
        return Before().Locations(kind, path);
    }
    void ClearFileLines(int kind, const std::string& path) override
    {
        if (kind == kLocationBreakpoint)
            DbgRemoveBreakpointsOfFile(path.c_str());
        else
            Before().ClearFileLines(kind, path);
    }
    void SetItemLine(int kind, int entry, int line, int mode) override
    {
        if (kind == kLocationBreakpoint)
            DbgUpdateBreakpointLine(line, entry, mode);
        else
            Before().SetItemLine(kind, entry, line, mode);
    }
    // A saved source's lines moved: the image's source records and the symbols' positions follow them.
    void RemapSourceLines(int projectIndex, const std::vector<int>& oldToNew) override
    {
        DbgRemapSourceLines(projectIndex, oldToNew);
    }
};

BreakpointMarkerClients g_clients;

void AttachTo(CMEditDoc& doc)
{
    BreakpointLocations source(doc.path());
    EditAttachMarkers(doc.lines(), source, kLocationBreakpoint, true, true);
    doc.InvalidateViews();
}

}  // namespace

void AppRefreshBreakpointMarkers(int row)
{
    if (row < 0) {
        EditClearMarkerKind(kLocationBreakpoint);
        EditForEachDoc(nullptr, [](CMEditDoc& doc) {
            AttachTo(doc);
            return 0;
        });
        return;
    }
    if (row >= kBreakpointRows)
        return;
    const int file = g_BreakpointTable[row].file;
    if (file < 0 || file >= static_cast<int>(g_BreakpointFiles.size()))
        return;
    EditForEachDoc(g_BreakpointFiles[static_cast<size_t>(file)].c_str(), [](CMEditDoc& doc) {
        AttachTo(doc);
        return 0;
    });
}

void AppInstallBreakpointMarkers()
{
    g_clients.Install();
    g_DbgBreakpointMarkersHook = AppRefreshBreakpointMarkers;
}
