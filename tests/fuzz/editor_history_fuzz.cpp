// The search histories as the main window reads them from K7ASM.IN2. Whatever the file holds, every list reads at
// most its maximum of non-empty strings that fit their 260-byte buffer, and what a save writes reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/search_history.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string in2 = env.work + "K7ASM.IN2";
    fuzz::WriteFile(in2, std::string(reinterpret_cast<const char*>(data), size));

    EditLoadHistoryLists(in2);
    std::vector<std::vector<std::string>> loaded;
    for (int i = 0; i < g_HistoryListCount; ++i) {
        const CHistoryList& list = *g_HistoryLists[i];
        FUZZ_CHECK(static_cast<int>(list.Strings().size()) <= list.Maximum(), "a list reads at most its maximum");
        for (const std::string& s : list.Strings())
            FUZZ_CHECK(!s.empty() && s.size() <= 259, "a string is not empty and fits its buffer");
        loaded.push_back(list.Strings());
    }

    // Adding keeps the rules: first, once, within the maximum.
    g_FindHistory.Add("LOOP");
    FUZZ_CHECK(g_FindHistory.Strings().front() == "LOOP", "an added text comes first");
    FUZZ_CHECK(static_cast<int>(g_FindHistory.Strings().size()) <= g_FindHistory.Maximum(), "the maximum holds");
    loaded[0] = g_FindHistory.Strings();

    if (EditSaveHistoryLists(in2)) {
        for (int i = 0; i < g_HistoryListCount; ++i)
            g_HistoryLists[i]->Clear();
        EditLoadHistoryLists(in2);
        for (int i = 0; i < g_HistoryListCount; ++i)
            FUZZ_CHECK(g_HistoryLists[i]->Strings() == loaded[static_cast<size_t>(i)],
                       "a saved list reads back as it was");
    }
    for (int i = 0; i < g_HistoryListCount; ++i)
        g_HistoryLists[i]->Clear();
    return 0;
}
