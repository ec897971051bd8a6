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
    g_installed = true;
    g_before = SetDataTipSource(&g_tips);
}

void DbgUninstallDataTips()
{
    if (!g_installed)
        return;
    g_installed = false;
    SetDataTipSource(g_before);
    g_before = nullptr;
}
