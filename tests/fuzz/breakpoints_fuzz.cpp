// The breakpoint sections of a project file as the project's load reads them. Whatever the file holds, the loaded
// rows are within the table's rules (a known file, a line, a type 0 or 1, a count up to 256 and at least 2 for a
// count trigger, no two rows on one line of one file), and a save followed by a load gives the same rows back, but
// for those of a file whose name the project file cannot hold (which the save drops with a message).
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "builder/build_globals.h"
#include "builder/project.h"
#include "debugger/breakpoints.h"
#include "fuzz_env.h"
#include "platform/run_state.h"

namespace {

using Row = std::tuple<std::string, uint32_t, bool, bool, int, int>;

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const BreakpointEntry& e : g_BreakpointTable)
        if (e.line != 0)
            rows.emplace_back(g_BreakpointFiles.at(static_cast<size_t>(e.file)), e.line, e.enabled, e.hardware,
                              e.type, e.count);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string project = env.work + "FUZZ.PRJ";
    fuzz::WriteFile(project, std::string(reinterpret_cast<const char*>(data), size));
    const ProjectState saved = g_Project;
    g_Project.open = 1;
    g_Project.folder = env.work;
    g_BreakpointsUnbound = 1;

    DbgLoadSaveBreakpoints(1, project);
    FUZZ_CHECK(g_BreakpointFiles.size() <= static_cast<size_t>(kBreakpointFilesMax), "at most 255 files");
    for (int r = 0; r < kBreakpointRows; ++r) {
        const BreakpointEntry& e = g_BreakpointTable[r];
        if (e.line == 0)
            continue;
        FUZZ_CHECK(e.file >= 0 && e.file < static_cast<int>(g_BreakpointFiles.size()), "a row names a known file");
        FUZZ_CHECK(e.type == kBreakSingle || e.type == kBreakCountTrigger, "a row's type is 0 or 1");
        FUZZ_CHECK(e.count >= kBreakpointCountMin && e.count <= kBreakpointCountMax, "a count within 2 to 256");
        for (int q = 0; q < r; ++q)
            FUZZ_CHECK(!(g_BreakpointTable[q].line == e.line && g_BreakpointTable[q].file == e.file),
                       "no two rows on one line of one file");
    }
    // A file whose name the project file cannot hold (a line break in it, or too long) is dropped by the save with
    // its rows and a message; every other row comes back.
    std::vector<Row> kept;
    for (const Row& row : Rows())
        if (PrjItemNameFits(std::get<0>(row), project))
            kept.push_back(row);
    DbgLoadSaveBreakpoints(0, project);
    DbgLoadSaveBreakpoints(1, project);
    FUZZ_CHECK(Rows() == kept, "a save and a load give the rows back but those of a file the project cannot name");

    DbgClearAllBreakpoints();
    g_Project = saved;
    return 0;
}
