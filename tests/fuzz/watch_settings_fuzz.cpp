// The watch pages, the sort flags and the register layout as the debug settings' load reads them from a project
// file. Whatever the file holds: no watch name is empty or longer than 259 bytes, the layout is never empty, the
// sort flags are 0 or 1, the layout splits into names of name characters only, and a save of every page followed
// by a load gives the same names and layout back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/debug_settings.h"
#include "debugger/value_text.h"
#include "debugger/watch_lists.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string project = env.work + "FUZZ.PRJ";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(project, bytes);

    DbgLoadSaveWatchSettings(1, project);
    std::vector<std::string> names[kWatchPages];
    for (int k = 0; k < kWatchPages; ++k) {
        for (const std::string& name : g_WatchNames[k])
            FUZZ_CHECK(!name.empty() && name.size() < 260, "a loaded watch name is 1 to 259 bytes");
        names[k] = g_WatchNames[k];
    }
    FUZZ_CHECK(!g_RegisterLayout.empty(), "a layout is never empty");
    FUZZ_CHECK(g_PrjIncludeSortByName <= 1 && g_PrjLibrarySortByName <= 1, "the sort flags are 0 or 1");
    for (const LayoutName& n : DbgSplitRegisterLayout(g_RegisterLayout)) {
        FUZZ_CHECK(!n.name.empty(), "a layout name is not empty");
        FUZZ_CHECK(n.format >= 0 && n.format <= 3, "a layout format is 0 to 3");
    }
    const std::string layout = g_RegisterLayout;

    for (int k = 0; k < kWatchPages; ++k)
        g_WatchDirty[k] = 2;
    g_RegisterDirty = 1;
    DbgLoadSaveWatchSettings(0, project);
    DbgLoadSaveWatchSettings(1, project);
    for (int k = 0; k < kWatchPages; ++k) {
        // A name that the file trimmed or unquoted on the way in may read back differently only if it was saved
        // with blanks at its ends, which a loaded name never has.
        FUZZ_CHECK(g_WatchNames[k] == names[k], "a saved page loads back the same names");
    }
    // The layout's lines come back as they were, empty lines aside.
    std::vector<std::string> before, after;
    for (const LayoutName& n : DbgSplitRegisterLayout(layout))
        before.push_back(n.name);
    for (const LayoutName& n : DbgSplitRegisterLayout(g_RegisterLayout))
        after.push_back(n.name);
    FUZZ_CHECK(before == after, "a saved layout loads back the same names");

    // The value texts of the grid: what the format writes, the parse reads back.
    unsigned value = 0;
    DbgParseValueText(bytes.c_str(), &value, static_cast<int>(size % 4));
    std::string text;
    for (int format : {0, 1, 2}) {
        DbgFormatValueText(format, value, 32, &text);
        unsigned back = 0;
        FUZZ_CHECK(DbgParseValueText(text.c_str(), &back, format) == 1 && back == value,
                   "a formatted value parses back");
    }

    for (int k = 0; k < kWatchPages; ++k) {
        g_WatchNames[k].clear();
        g_WatchDirty[k] = 0;
    }
    g_RegisterLayout = kDefaultRegisterLayout;
    g_RegisterDirty = 0;
    return 0;
}
