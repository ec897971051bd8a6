#include "debugger/ui/data_tip_source.h"

#include "debugger/data_tip_text.h"
#include "editor/data_tips.h"

namespace {

class DebuggerDataTips : public DataTipSource {
public:
    std::string HoverText(const std::string& word, const std::string& path, int line) override
    {
        return DbgBuildHoverText(word, path, line);
    }
};

DebuggerDataTips g_tips;
DataTipSource* g_before = nullptr;
bool g_installed = false;

}  // namespace

void DbgInstallDataTips()
{
    if (g_installed)
        return;
    // Only in place of the headless source: a source installed before (a test's) stays.
    DataTipSource* before = SetDataTipSource(&g_tips);
    if (before != nullptr) {
        SetDataTipSource(before);
        return;
    }
    g_installed = true;
    g_before = nullptr;
}

void DbgUninstallDataTips()
{
    if (!g_installed)
        return;
    g_installed = false;
    // A source installed over ours since stays.
    DataTipSource* current = SetDataTipSource(g_before);
    if (current != &g_tips)
        SetDataTipSource(current);
    g_before = nullptr;
}
