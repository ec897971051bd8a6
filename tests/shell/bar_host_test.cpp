// The subsystems' windows reach the main frame through its bar host. Without a frame (no host installed) every
// call that needs one does nothing and says so; with the frame's host each bar the windows name is the frame's bar.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>

#include <filesystem>
#include <fstream>
#include <string>

#include "debugger/ui/debug_bars.h"
#include "debugger/ui/debug_views.h"
#include "editor/ui/editor_windows.h"
#include "platform/ui/bar_host.h"
#include "platform/ui/command_routing.h"
#include "shell/bar_layout_files.h"
#include "shell/dock_bars.h"
#include "shell_test_support.h"

namespace {

// No host while it lives: the windows stand as they do before the program has its frame.
class NoHostScope {
public:
    NoHostScope() : m_before(SetBarHost(nullptr)) {}
    ~NoHostScope() { SetBarHost(m_before); }

private:
    BarHost* m_before;
};

TEST(BarHostWithoutAFrame, TheWindowsOpenNothingAndTheBarsAreLeftAlone)
{
    k7test::QtApp();
    k7test::ProgramFolderScope folder;
    NoHostScope noHost;
    const std::string source = folder.path() + "/MAIN.ASM";
    const std::string binary = folder.path() + "/CODE.BIN";
    std::ofstream(source) << "\tNOP\n";
    std::ofstream(binary, std::ios::binary) << std::string(16, '\x5A');

    EXPECT_FALSE(EditOpenDocumentWindow(source));
    EXPECT_FALSE(EditOpenNewDocumentWindow());
    EXPECT_EQ(EditFindDocumentView(source), nullptr);
    EXPECT_FALSE(DbgOpenMemDumpWindow(binary));
    EXPECT_EQ(UiBarHost().ContextMenu(kMenuAsmContext, 0), nullptr);
    EXPECT_EQ(UiBarHost().Pages(DockBar::Watch), nullptr);

    // The refreshes still clear the trace rings' flag; with no bar there is nothing else to do.
    g_TraceRingsReset = 1;
    UiRefreshSimuBars();
    EXPECT_EQ(g_TraceRingsReset, 0);
    g_TraceRingsReset = 1;
    UiRefreshDebugViews();
    EXPECT_EQ(g_TraceRingsReset, 0);
    UiAddWatch("Count");
    UiShowCallTreePage();
    UiRedrawDebugBars();
}

TEST(BarHostOfTheFrame, EachBarTheWindowsNameIsTheFramesBar)
{
    k7test::QtApp();
    k7test::BarHostScope host;
    k7test::ProgramFolderScope folder;
    const int modeBefore = g_BarMode;
    QMainWindow frame;
    UiCreateDockingBars(frame, kFrameBarOptions);
    BarHost& bars = UiBarHost();

    const struct {
        DockBar bar;
        CTabbedBar* expected;
    } tabbed[] = {{DockBar::Workspace, g_WorkspaceBar}, {DockBar::Output, g_OutputBar},
                  {DockBar::Watch, g_WatchBar},         {DockBar::Variable, g_VariableBar},
                  {DockBar::Register, g_RegisterBar},   {DockBar::Memory, g_MemoryBar}};
    for (const auto& c : tabbed) {
        SCOPED_TRACE(c.expected->windowTitle().toStdString());
        EXPECT_EQ(bars.Pages(c.bar), static_cast<TabbedPages*>(c.expected));
        EXPECT_EQ(bars.Bar(c.bar), c.expected);
        EXPECT_EQ(bars.BarView(c.bar), c.expected->GetContentWindow());
    }
    // The Disassembly bar holds one view and has no pages.
    EXPECT_EQ(bars.Pages(DockBar::Disassembly), nullptr);
    EXPECT_EQ(bars.Bar(DockBar::Disassembly), g_DisassemblyBar);
    EXPECT_EQ(bars.BarView(DockBar::Disassembly), g_DisassemblyBar->GetContentWindow());

    EXPECT_EQ(bars.BarOptions(), kFrameBarOptions);
    for (int mode : {0, 2, 3, 4}) {
        g_BarMode = mode;
        EXPECT_EQ(bars.BarMode(), mode);
    }
    g_BarMode = modeBefore;
}

}  // namespace
