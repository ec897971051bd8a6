// The toolbars, the seven docking bars and the bar layouts. Without the program: the bars on a frame that is never
// shown (so that every size stays the one the bars were made with), the layout archives byte by byte against
// golden files, refused archives, the tabbed bar's pages. With the program (offscreen): the row of toolbars, the
// View menu's toggles and keys, the toolbar buttons, the bar popups and menus, and the layouts of the bar modes.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <iterator>

#include "chip/chip_record.h"
#include "builder/ui/workspace_page.h"
#include "editor/ui/edit_view.h"
#include "platform/archive.h"
#include "platform/command_ids.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "platform/ui/accelerators.h"
#include "debugger/ui/debug_bars.h"
#include "builder/ui/workspace_bar_pages.h"
#include "shell/bar_layout.h"
#include "shell/bar_layout_files.h"
#include "shell/dock_bars.h"
#include "shell/main_frame.h"
#include "shell/output_bar.h"
#include "shell/toolbars.h"
#include "editor/output_pane_model.h"
#include "editor/ui/output_pane.h"
#include "shell_test_support.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Golden(const char* name)
{
    return Bytes(std::string(K7_SOURCE_DIR "/tests/shell/golden/") + name);
}

// A little-endian archive written by hand.
std::string Words(std::initializer_list<std::int32_t> words)
{
    Archive ar = Archive::ForStoring();
    for (std::int32_t w : words)
        ar << w;
    return ar.bytes();
}

std::vector<std::string> TabTexts(CTabbedBar* bar)
{
    std::vector<std::string> texts;
    for (int i = 0; i < bar->Tabs()->count(); ++i)
        texts.push_back(bar->Tabs()->tabText(i).toStdString());
    return texts;
}

// The bars on a frame of their own that is never shown, with the program folder of the test.
class BarsAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        k7test::QtApp();
        g_BarMode = 0;
        // As at a fresh start: the tool chain sees the first bar mode (a program of an earlier test may have left
        // its last mode with the process's headless services).
        barModeBefore = HeadlessUi().barMode;
        UiSetBarMode(0);
        UiCreateDockingBars(frame, kFrameBarOptions);
    }
    void TearDown() override
    {
        g_BarMode = 0;
        UiSetBarMode(barModeBefore);
    }
    int barModeBefore = 0;

    struct AppFirst {
        AppFirst() { k7test::QtApp(); }
    } appFirst;
    k7test::BarHostScope host;
    k7test::ProgramFolderScope folder;
    QMainWindow frame;
};

TEST_F(BarsAlone, TheSevenBarsTheirPagesAndPlaces)
{
    struct Expected {
        CSizingControlBar* bar;
        int id;
        const char* caption;
        Qt::DockWidgetArea area;
        bool shown;
    };
    for (const Expected& e : {Expected{g_OutputBar, 382, "Output", Qt::BottomDockWidgetArea, true},
                              Expected{g_WatchBar, 383, "Watch", Qt::BottomDockWidgetArea, false},
                              Expected{g_MemoryBar, 386, "Memory", Qt::BottomDockWidgetArea, false},
                              Expected{g_VariableBar, 384, "Variable", Qt::BottomDockWidgetArea, false},
                              Expected{g_WorkspaceBar, 380, "Workspace", Qt::LeftDockWidgetArea, true},
                              Expected{g_DisassemblyBar, 388, "Disassembly", Qt::TopDockWidgetArea, false},
                              Expected{g_RegisterBar, 385, "Register", Qt::RightDockWidgetArea, false}}) {
        ASSERT_NE(e.bar, nullptr) << e.caption;
        EXPECT_EQ(e.bar->BarId(), e.id);
        EXPECT_EQ(e.bar->windowTitle().toStdString(), e.caption);
        EXPECT_EQ(frame.dockWidgetArea(e.bar), e.area) << e.caption;
        EXPECT_EQ(!e.bar->isHidden(), e.shown) << e.caption;
    }
    // The sizing list in creation order.
    std::vector<int> ids;
    for (SizingBar* b : g_SizingBars.Bars())
        ids.push_back(b->BarId());
    EXPECT_EQ(ids, (std::vector<int>{382, 383, 386, 384, 380, 388, 385}));

    using Texts = std::vector<std::string>;
    EXPECT_EQ(TabTexts(g_OutputBar), (Texts{"Build", "Debug", "Log", "Find in Files 1", "Find in Files 2"}));
    EXPECT_EQ(TabTexts(g_WatchBar), (Texts{"Watch 1", "Watch 2", "Watch 3", "Watch 4"}));
    EXPECT_EQ(TabTexts(g_MemoryBar), (Texts{"RAM 1", "RAM 2", "LCD", "USB FIFO 0", "USB FIFO 1", "ROM"}));
    EXPECT_EQ(TabTexts(g_VariableBar), (Texts{"Auto"}));
    EXPECT_EQ(TabTexts(g_WorkspaceBar), (Texts{"FileView", "InfoView", "CallTree"}));
    EXPECT_EQ(TabTexts(g_RegisterBar), (Texts{"Reg", "All", "DS"}));
    EXPECT_EQ(g_OutputBar->Tabs()->tabPosition(), QTabWidget::South);
    EXPECT_EQ(g_CallTreePageIndex, 2);
    EXPECT_EQ(g_CallTreeWnd, g_WorkspaceBar->GetPageView(2));
    EXPECT_EQ(g_FileViewWnd, g_WorkspaceBar->GetPageView(0));
    // The Variable bar alone has the call-stack box.
    ASSERT_NE(g_VariableBar->Box(), nullptr);
    EXPECT_EQ(g_WatchBar->Box(), nullptr);
    EXPECT_FALSE(g_WorkspaceBar->Tabs()->tabIcon(0).isNull());
    EXPECT_EQ(g_GridDottedPen.style(), Qt::DotLine);
    EXPECT_EQ(g_GridSolidPen.style(), Qt::SolidLine);
    EXPECT_EQ(g_GridSolidPen.width(), 1);
}

TEST_F(BarsAlone, TheOptionBitsKeepTheirMeaning)
{
    struct Case {
        int options;
        std::vector<std::string> output, variable, workspace, registers;
        bool disassembly;
    };
    const std::vector<Case> cases{
        {0x0C, {"Build", "Debug", "Log", "Find in Files 1", "Find in Files 2"}, {"Auto"}, {"FileView", "InfoView"},
         {"Reg", "All", "DS"}, false},
        {0x00, {"Build", "Find in Files 1", "Find in Files 2"}, {"Auto"}, {"FileView", "InfoView"},
         {"Reg", "All", "DS"}, false},
        {0x08, {"Build", "Log", "Find in Files 1", "Find in Files 2"}, {"Auto"}, {"FileView", "InfoView"},
         {"Reg", "All", "DS"}, false},
        {0x13, {"Build", "Find in Files 1", "Find in Files 2"}, {"Auto", "Local"}, {"FileView", "InfoView"},
         {"Reg 1", "Reg 2", "Reg 3", "Reg 4"}, true},
    };
    for (const Case& c : cases) {
        QMainWindow other;
        UiCreateDockingBars(other, c.options);
        EXPECT_EQ(TabTexts(g_OutputBar), c.output) << c.options;
        EXPECT_EQ(TabTexts(g_VariableBar), c.variable) << c.options;
        EXPECT_EQ(TabTexts(g_WorkspaceBar), c.workspace) << c.options;
        EXPECT_EQ(TabTexts(g_RegisterBar), c.registers) << c.options;
        EXPECT_EQ(g_CallTreePageIndex, (c.options & 0x20) ? 2 : -1);
        // Command 388 reaches the Disassembly bar only with 0x10; 387 and 381 never reach a bar.
        UiShowBar(8, 0);
        EXPECT_EQ(UiIsBarVisible(8), c.disassembly ? 1 : 0) << c.options;
        EXPECT_EQ(!g_DisassemblyBar->isHidden(), c.disassembly) << c.options;
        UiShowBar(7, 1);
        UiShowBar(1, 1);
        EXPECT_EQ(UiIsBarVisible(7), 0);
        EXPECT_EQ(g_OutputBar->ShownPageCount(), static_cast<int>(c.output.size()));
    }
}

TEST_F(BarsAlone, ShowingTogglingAndSelectingPages)
{
    EXPECT_EQ(UiIsBarVisible(3), 0);
    UiShowBar(3, 0);
    EXPECT_EQ(UiIsBarVisible(3), 1);
    UiShowBar(3, 1);  // forced: stays shown
    EXPECT_EQ(UiIsBarVisible(3), 1);
    UiShowBar(3, 0);
    EXPECT_EQ(UiIsBarVisible(3), 0);

    // Selecting a page of a hidden bar: 0, and shown only when asked.
    EXPECT_EQ(UiSelectBarPage(g_WatchBar, 2, 0), 0);
    EXPECT_TRUE(g_WatchBar->isHidden());
    EXPECT_EQ(g_WatchBar->CurrentPage(), 2);
    EXPECT_EQ(UiSelectBarPage(g_WatchBar, 1, 1), 0);
    EXPECT_FALSE(g_WatchBar->isHidden());
    EXPECT_EQ(UiSelectBarPage(g_WatchBar, 3, 1), 1);
    EXPECT_EQ(g_WatchBar->CurrentPage(), 3);

    // The Call Tree page of the Workspace bar.
    UiShowCallTreePage();
    EXPECT_EQ(g_WorkspaceBar->CurrentPage(), 2);

    // The watch from the editor shows the Watch bar.
    UiShowBar(3, 0);
    std::string appended;
    UiDebugPageHooks().appendWatch = [&](QWidget* view, const std::string& text) {
        appended = text;
        EXPECT_EQ(view, g_WatchBar->GetPageView(3));
    };
    UiAddWatch(nullptr);
    EXPECT_TRUE(g_WatchBar->isHidden());
    UiAddWatch("count");
    EXPECT_EQ(appended, "count");
    EXPECT_FALSE(g_WatchBar->isHidden());
    UiDebugPageHooks() = DebugPageHooks{};

    // Docked or floating, asked from a page's view.
    QWidget* page = g_WatchBar->GetPageView(0);
    EXPECT_EQ(UiIsViewBarDocked(page), 1);
    UiToggleViewBarDocking(page);
    EXPECT_EQ(UiIsViewBarDocked(page), 0);
    UiToggleViewBarDocking(page);
    EXPECT_EQ(UiIsViewBarDocked(page), 1);
    EXPECT_EQ(UiIsViewBarDocked(&frame), 0);
}

TEST_F(BarsAlone, TabbedPagesSelectedHiddenAndShownAgain)
{
    std::vector<int> changes;
    g_MemoryBar->SetPageChangeCallback([&](int page) { changes.push_back(page); });
    g_MemoryBar->SelectPage(0);  // already current: no callback
    g_MemoryBar->SelectPage(-1);
    EXPECT_TRUE(changes.empty());
    g_MemoryBar->SelectPage(3);
    EXPECT_EQ(changes, (std::vector<int>{3}));

    // Hiding a tab before the current one keeps the same page in front, one position earlier.
    QWidget* fifo0 = g_MemoryBar->GetPageView(3);
    g_MemoryBar->HidePageTab(1, 1);
    EXPECT_EQ(g_MemoryBar->CurrentPage(), 2);
    EXPECT_EQ(g_MemoryBar->GetPageView(2), fifo0);
    EXPECT_EQ(TabTexts(g_MemoryBar), (std::vector<std::string>{"RAM 1", "LCD", "USB FIFO 0", "USB FIFO 1", "ROM"}));
    g_MemoryBar->HidePageTab(1, 1);  // already hidden: nothing
    EXPECT_EQ(g_MemoryBar->ShownPageCount(), 5);
    // Hiding the current page's tab brings page 0 to the front.
    g_MemoryBar->HidePageTab(2, 3);
    EXPECT_EQ(g_MemoryBar->CurrentPage(), 0);
    // Hiding tab 0 while it is current: the page now at tab 0 is in front.
    g_MemoryBar->HidePageTab(0, 0);
    EXPECT_EQ(g_MemoryBar->CurrentPage(), 0);
    EXPECT_EQ(g_MemoryBar->Tabs()->currentIndex(), 0);
    EXPECT_EQ(TabTexts(g_MemoryBar), (std::vector<std::string>{"LCD", "USB FIFO 1", "ROM"}));
    g_MemoryBar->SelectPage(2);
    // Giving a tab back before the current page moves it on by one.
    g_MemoryBar->ShowPageTab(0, 0);
    EXPECT_EQ(g_MemoryBar->CurrentPage(), 3);
    EXPECT_EQ(g_MemoryBar->Tabs()->tabText(3), "ROM");

    // A page name of 31 characters is kept whole; a longer one is cut there.
    const std::string name31(31, 'x');
    g_MemoryBar->AddPage(name31, new QWidget, nullptr);
    g_MemoryBar->AddPage(name31 + "yz", new QWidget, nullptr);
    EXPECT_EQ(g_MemoryBar->PageName(6), name31);
    EXPECT_EQ(g_MemoryBar->PageName(7), name31);
    EXPECT_EQ(g_MemoryBar->AddPage("none", nullptr, nullptr), nullptr);
}

TEST_F(BarsAlone, SimulationBarsFollowTheMemoryRows)
{
    bool lcdThere = false;
    const std::vector<MemoryPageRow> before = UiMemoryPageRows();
    UiMemoryPageRows()[2].enabled = [&] { return lcdThere; };
    // A chip with both USB FIFO windows.
    const auto fifoBefore = ChipAttributes::UsbFifoSize[0], fifo1Before = ChipAttributes::UsbFifoSize[1];
    ChipAttributes::UsbFifoSize[0] = ChipAttributes::UsbFifoSize[1] = 64;
    std::vector<QWidget*> reloaded;
    UiDebugPageHooks().reloadMemory = [&](QWidget* view) { reloaded.push_back(view); };
    g_TraceRingsReset = 1;
    UiRefreshSimuBars();
    EXPECT_EQ(g_TraceRingsReset, 0);
    EXPECT_EQ(TabTexts(g_MemoryBar),
              (std::vector<std::string>{"RAM 1", "RAM 2", "USB FIFO 0", "USB FIFO 1", "ROM"}));
    EXPECT_EQ(reloaded.size(), 5u);
    lcdThere = true;
    UiRefreshSimuBars();
    EXPECT_EQ(TabTexts(g_MemoryBar),
              (std::vector<std::string>{"RAM 1", "RAM 2", "LCD", "USB FIFO 0", "USB FIFO 1", "ROM"}));
    // The LCD and FIFO pages follow the chip: without LCD RAM and with only the first window.
    UiMemoryPageRows() = before;
    ChipAttributes::UsbFifoSize[1] = 0;
    const auto lcdBefore = ChipAttributes::LcdSize;
    ChipAttributes::LcdSize = 0;
    UiRefreshSimuBars();
    EXPECT_EQ(TabTexts(g_MemoryBar), (std::vector<std::string>{"RAM 1", "RAM 2", "USB FIFO 0", "ROM"}));
    ChipAttributes::LcdSize = 32;
    UiRefreshSimuBars();
    EXPECT_EQ(TabTexts(g_MemoryBar), (std::vector<std::string>{"RAM 1", "RAM 2", "LCD", "USB FIFO 0", "ROM"}));
    ChipAttributes::LcdSize = lcdBefore;
    ChipAttributes::UsbFifoSize[0] = fifoBefore;
    ChipAttributes::UsbFifoSize[1] = fifo1Before;
    UiDebugPageHooks() = DebugPageHooks{};
}

TEST_F(BarsAlone, AfterAStopTheDebuggerPagesAreRefreshed)
{
    std::vector<QWidget*> refreshed;
    UiDebugPageHooks().refreshRows = [&](QWidget* view) { refreshed.push_back(view); };
    UiDebugPageHooks().callStack = [] { return std::vector<std::string>{"Main", "Sub1"}; };
    g_TraceRingsReset = 1;
    UiRefreshDebugViews();
    EXPECT_EQ(g_TraceRingsReset, 0);
    EXPECT_EQ(refreshed, (std::vector<QWidget*>{g_VariableBar->GetPageView(0)}));
    QComboBox* box = g_VariableBar->Box();
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), "Sub1");
    EXPECT_EQ(box->currentIndex(), 0);
    // The bars' refresh in the debugging layout: the register pages, then the watch pages.
    refreshed.clear();
    UiRefreshSimuBars();
    ASSERT_EQ(refreshed.size(), 7u);
    EXPECT_EQ(refreshed[0], g_RegisterBar->GetPageView(0));
    EXPECT_EQ(refreshed[3], g_WatchBar->GetPageView(0));
    UiDebugPageHooks() = DebugPageHooks{};
    // With the Local page, it is refreshed before Auto.
    QMainWindow local;
    UiCreateDockingBars(local, kFrameBarOptions | kBarOptionLocalPage);
    refreshed.clear();
    UiDebugPageHooks().refreshRows = [&](QWidget* view) { refreshed.push_back(view); };
    UiRefreshVariablePages();
    EXPECT_EQ(refreshed, (std::vector<QWidget*>{g_VariableBar->GetPageView(1), g_VariableBar->GetPageView(0)}));
    UiDebugPageHooks() = DebugPageHooks{};
}

// A fresh start and quit: the layout left in mode 2, then the sizes kept across runs. Each bar's record is its id,
// the three sizes (200 by 200 as made) and its extra state: the current page, then a view id (0) for each page
// that has a state callback; the workspace pages add their expand flags (all bits set at first: every folder
// open) in ALL.LC3 only, and nothing else writes state outside the debugging layout (golden/ holds the bytes, built
// word by word).
TEST_F(BarsAlone, AFreshStartAndQuitWritesTheGoldenLayouts)
{
    UiSwitchBarMode(2);
    EXPECT_EQ(UiIsInBarMode(2), 1);
    UiShutdownBars();
    EXPECT_EQ(g_BarMode, 0);
    const std::string temp = UiBarLayoutFolder();
    EXPECT_EQ(temp, folder.path() + "/TEMP/");
    EXPECT_EQ(Bytes(temp + "Null_BarState.LC2"), Golden("Null_BarState.LC2"));
    EXPECT_EQ(Bytes(temp + "ALL.LC3"), Golden("ALL.LC3"));
    EXPECT_EQ(UiBarModeName(3), "Edit_BarState");
    EXPECT_EQ(UiBarModeName(4), "Simu_BarState");
    EXPECT_EQ(UiBarModeName(1), "");
}

// Installed, the program folder cannot be written: the layouts go to the per-user settings folder.
TEST_F(BarsAlone, AReadOnlyProgramFolderKeepsTheLayoutsPerUser)
{
    const std::string config = folder.path() + "/config";
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string program = folder.path() + "/program";
    fs::create_directories(program);
    const std::string folderBefore = g_ProgramFolder;
    AppSetProgramFolder(program);
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(UiBarLayoutFolder(), config + "/k7asm/TEMP/");
    UiSwitchBarMode(2);
    UiSwitchBarMode(1);
    EXPECT_TRUE(fs::exists(config + "/k7asm/TEMP/ALL.LC3"));
    EXPECT_FALSE(fs::exists(program + "/TEMP"));
    fs::permissions(program, fs::perms::owner_all);
    AppSetProgramFolder(folderBefore);
    if (before)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(BarsAlone, RefusedArchivesLeaveTheSizesAlone)
{
    const std::string good = Golden("Null_BarState.LC2");
    ASSERT_EQ(good.size(), 296u);
    struct Case {
        const char* what;
        std::string bytes;
        int barsChanged;  // the bars (in list order) whose sizes the load took
        bool all;
    };
    std::string otherId = good;
    // Records: the Output bar 32 bytes (id, sizes, page), the Watch bar 48 (four view ids more).
    otherId.replace(8 + 32 + 48, 4, Words({999}));  // the Memory bar's id (third record)
    std::string pageTooHigh = good;
    pageTooHigh.replace(8 + 28, 4, Words({5}));  // the Output bar has five tabs: 0 to 4
    std::string pageNegative = good;
    pageNegative.replace(8 + 28, 4, Words({-1}));
    std::string version17 = good;
    version17.replace(0, 4, Words({17}));
    std::string count6 = good;
    count6.replace(4, 4, Words({6}));
    const std::vector<Case> cases{
        {"as written", good, 7, true},
        {"version 17", version17, 0, false},
        {"six bars", count6, 0, false},
        {"a wrong id", otherId, 2, false},
        {"a page index too high", pageTooHigh, 1, false},
        {"a negative page index", pageNegative, 1, false},
    };
    g_BarMode = 2;  // the layout of mode 2: the workspace pages keep no flags in it
    for (const Case& c : cases) {
        for (SizingBar* b : g_SizingBars.Bars())
            b->horz = b->vert = b->floating = BarSize{7, 9};
        Archive ar = Archive::ForLoading(c.bytes);
        g_SizingBars.Serialize(ar);
        EXPECT_EQ(g_SizingBars.LoadedAll(), c.all) << c.what;
        for (int i = 0; i < 7; ++i) {
            const BarSize expected = i < c.barsChanged ? BarSize{200, 200} : BarSize{7, 9};
            EXPECT_EQ(g_SizingBars.Bars()[static_cast<std::size_t>(i)]->horz, expected) << c.what << " bar " << i;
        }
    }
    // Cut short: a failed read (the bars before the cut keep what they read).
    Archive cut = Archive::ForLoading(good.substr(0, 50));
    EXPECT_THROW(g_SizingBars.Serialize(cut), ArchiveError);

    // The debugging layout: the grids refuse a page format above 3.
    g_BarMode = 4;
    Archive stored = Archive::ForStoring();
    g_SizingBars.Serialize(stored);
    g_BarMode = 4;
    std::string simu = stored.bytes();
    // Watch's first page: name width 80 and format 0 follow its view id.
    const std::size_t watchPage = 8 + 32 + 28 + 4 + 4;
    EXPECT_EQ(simu.substr(watchPage, 8), Words({80, 0}));
    simu.replace(watchPage + 4, 4, Words({4}));
    Archive refused = Archive::ForLoading(simu);
    g_SizingBars.Serialize(refused);
    EXPECT_FALSE(g_SizingBars.LoadedAll());
}

TEST_F(BarsAlone, DockStateNamingAnUnknownBarIsNotApplied)
{
    DockState state;
    state.bars = {DockBarRecord{382, 1, 3, 0, 0, 0, 10, 10}, DockBarRecord{0x10000 | 383, 0, 3, 0, 0, 0, 10, 10}};
    EXPECT_EQ(DockStateNamesOnly(state, {382, 383}), 1);
    state.bars.push_back(DockBarRecord{4711, 1, 3, 0, 0, 0, 10, 10});
    EXPECT_EQ(DockStateNamesOnly(state, {382, 383}), 0);

    // Round trip, and the broken forms refused as a whole.
    state.layout = "layout";
    Archive ar = Archive::ForStoring();
    state.Serialize(ar);
    DockState back;
    Archive in = Archive::ForLoading(ar.bytes());
    back.Serialize(in);
    EXPECT_EQ(back.bars, state.bars);
    EXPECT_EQ(back.layout, "layout");
    for (const std::string& broken : {Words({2, 0, 0}), Words({1, 65, 0}), Words({1, -1}), Words({1, 0, 100}),
                                      Words({1, 0, -4})}) {
        DockState none;
        Archive bad = Archive::ForLoading(broken);
        EXPECT_THROW(none.Serialize(bad), ArchiveError);
        EXPECT_TRUE(none.bars.empty());
    }
}

TEST_F(BarsAlone, TheToolBarsOfEachKind)
{
    auto ids = [](int kind) {
        std::vector<std::pair<int, std::vector<int>>> out;
        for (const ToolBarDef& d : ToolBarDefs(kind))
            out.emplace_back(d.id, d.buttons);
        return out;
    };
    const std::vector<int> standard{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57644,
                                    57643, 0,     57664, 314, 0, 32796, 33063, 33064};
    const std::vector<int> edit{313, 310, 311, 312, 57636};
    const std::vector<int> debug11{32776, 32939, 32782, 0, 32785, 0, 32777, 32778, 32781, 32779, 32790};
    std::vector<int> debug15 = debug11;
    debug15.insert(debug15.end(), {0, 383, 384, 385, 386});
    using Bars = std::vector<std::pair<int, std::vector<int>>>;
    EXPECT_EQ(ids(2), (Bars{{1512, standard},
                            {1511, edit},
                            {1514, debug15},
                            {1516, {32983, 32774, 32679, 32825, 32780, 32787, 32931}}}));
    EXPECT_EQ(ids(1), (Bars{{1512, standard}, {1511, edit}, {1514, debug11},
                            {1516, {32772, 32825, 32780, 32787, 32931}}}));
    EXPECT_EQ(ids(0), (Bars{{1512, standard}, {1511, edit}, {1516, {32772, 32825}}}));
    for (int kind : {0, 1, 2})
        for (const ToolBarDef& d : ToolBarDefs(kind))
            for (int command : d.buttons)
                if (command) {
                    EXPECT_FALSE(ToolButtonTip(command).empty()) << command;
                }

    // The command offsets of the View menu's toolbar items.
    QMainWindow tools;
    ASSERT_EQ(UiCreateToolBars(tools, 169, 2), 1);
    EXPECT_EQ(g_ToolBarKind, 2);
    const auto idOf = [](int offset) {
        QToolBar* t = UiToolBarForCommand(offset);
        return t ? t->property("k7BarId").toInt() : 0;
    };
    EXPECT_EQ(idOf(1), 1511);
    EXPECT_EQ(idOf(2), 1512);
    EXPECT_EQ(idOf(3), 1514);
    EXPECT_EQ(idOf(4), 1514);
    EXPECT_EQ(idOf(6), 1516);
    EXPECT_EQ(idOf(0), 0);
    EXPECT_EQ(idOf(5), 0);
    // Kind 2: only Standard shows until the bar mode shows the rest.
    EXPECT_FALSE(UiToolBarForCommand(2)->isHidden());
    EXPECT_TRUE(UiToolBarForCommand(1)->isHidden());
    QMainWindow noDebug;
    ASSERT_EQ(UiCreateToolBars(noDebug, 169, 0), 1);
    EXPECT_EQ(UiToolBarForCommand(4), nullptr);
}

// ---- with the program -------------------------------------------------------------------------------------------

class BarsInTheWindow : public k7test::ProgramWindowTest {
protected:
    void TearDown() override
    {
        g_DebugSessionOpen = 0;
        k7test::ProgramWindowTest::TearDown();
        g_BarMode = 0;
    }
    // Starts with an assembly source open, so that the editor's menu and keys are in force.
    void StartWithSource()
    {
        WriteFileBytes(Work("A.ASM"), "\tNOP\n");
        Start({Work("A.ASM")});
        QApplication::processEvents();
        app->OnIdle();
    }
    QAction* MenuAction(int id)
    {
        QAction* action = Frame().ActionFor(id);
        if (action)
            Frame().UpdateMenuItems(qobject_cast<QMenu*>(action->parent()));
        return action;
    }
    QAction* ButtonAction(int barId, int command)
    {
        for (QToolBar* bar : UiToolBars())
            if (bar->property("k7BarId").toInt() == barId)
                for (QAction* a : bar->actions())
                    if (a->data().toInt() == command)
                        return a;
        return nullptr;
    }
    std::string Temp(const char* name) { return program.folder() + "/TEMP/" + name; }
};

TEST_F(BarsInTheWindow, FourToolBarsInOneRowAndTheirViewToggles)
{
    StartWithSource();
    const std::vector<QToolBar*> bars = UiToolBars();
    ASSERT_EQ(bars.size(), 4u);
    // Mode 2 (no project): Standard, Edit and Build show; Debug does not.
    EXPECT_EQ(g_BarMode, 2);
    int y = -1;
    for (QToolBar* bar : bars) {
        EXPECT_EQ(Frame().toolBarArea(bar), Qt::TopToolBarArea);
        EXPECT_FALSE(Frame().toolBarBreak(bar));
        if (!bar->isHidden()) {
            if (y < 0)
                y = bar->y();
            EXPECT_EQ(bar->y(), y) << bar->windowTitle().toStdString();
        }
    }
    EXPECT_TRUE(UiToolBarForCommand(4)->isHidden());
    EXPECT_FALSE(UiToolBarForCommand(6)->isHidden());

    // View > Toolbars > Edit through its menu item, its check mark following.
    QAction* edit = MenuAction(kCmdToolBarEdit);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(edit->isChecked());
    edit->trigger();
    EXPECT_TRUE(UiToolBarForCommand(1)->isHidden());
    edit = MenuAction(kCmdToolBarEdit);
    EXPECT_FALSE(edit->isChecked());
    edit->trigger();
    EXPECT_FALSE(UiToolBarForCommand(1)->isHidden());

    // The buttons follow their commands' rules; tooltips name them.
    QAction* stop = ButtonAction(kCmdToolBarBuild, kCmdStopBuild);
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isEnabled());  // nothing handles Stop Build yet
    EXPECT_EQ(stop->toolTip(), "Stop Build");
    QAction* about = ButtonAction(kCmdToolBarStandard, kCmdAppAbout);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isEnabled());
    EXPECT_FALSE(about->icon().isNull());

    // The bars of a first run in mode 2; closing the window leaves the layouts of mode 2 and the sizes in TEMP.
    EXPECT_FALSE(g_OutputBar->isHidden());
    EXPECT_FALSE(g_WorkspaceBar->isHidden());
    for (CSizingControlBar* b : std::vector<CSizingControlBar*>{g_WatchBar, g_MemoryBar, g_RegisterBar, g_VariableBar})
        EXPECT_TRUE(b->isHidden()) << b->windowTitle().toStdString();
    EXPECT_FALSE(fs::exists(Temp("ALL.LC3")));
    Frame().close();
    for (const char* name : {"Null_BarState.LC1", "Null_BarState.LC2", "ALL.LC3"})
        EXPECT_TRUE(fs::exists(Temp(name))) << name;
    EXPECT_FALSE(fs::exists(Temp("Edit_BarState.LC1")));
}

// The Workspace bar's pages are the project's views; while one has the focus the edit commands are off.
TEST_F(BarsInTheWindow, AWorkspacePageWithTheFocusTurnsTheEditCommandsOff)
{
    StartWithSource();
    ASSERT_NE(qobject_cast<CFileView*>(g_FileViewWnd), nullptr);
    ASSERT_NE(qobject_cast<CFileView*>(g_InfoViewWnd), nullptr);
    QApplication::clipboard()->setText("NOP");
    ASSERT_NE(ActiveView(), nullptr);
    ActiveView()->setFocus();
    QApplication::processEvents();
    QAction* paste = ButtonAction(kCmdToolBarStandard, kEditCmdPaste);
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->isEnabled());
    g_FileViewWnd->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_TRUE(ButtonAction(kCmdToolBarStandard, kCmdFileOpen)->isEnabled());  // other commands keep their rules
}

// After a build the Workspace bar's label page lists the build's code labels with their source lines.
TEST_F(BarsInTheWindow, TheLabelPageListsTheLabelsOfTheBuild)
{
    for (const char* name : {"DEMO7077.ASM", "DEMODEFS.INC"})
        std::filesystem::copy_file(std::string(K7_SOURCE_DIR "/examples/") + name, Work(name));
    Start({Work("DEMO7077.ASM")});
    QApplication::processEvents();
    auto* info = qobject_cast<CFileView*>(g_InfoViewWnd);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->TreeText().find("Start"), std::string::npos);
    QTest::keyClick(&Frame(), Qt::Key_F7);
    QApplication::processEvents();
    const std::string text = info->TreeText();
    // "Start:" is on line 79 of the example, "Isr:" on line 57, both in the build's file 0 (the main source): their
    // packed positions are the line numbers.
    EXPECT_NE(text.find("  Code Label [-14]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Start [79]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Isr [57]\n"), std::string::npos) << text;
}

TEST_F(BarsInTheWindow, ViewMenuKeysAndToolbarButtonsShowTheBars)
{
    StartWithSource();
    // Outside a session the debugger's bars cannot be shown; the Workspace and Output bars can.
    QAction* watch = MenuAction(kCmdViewWatch);
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->isEnabled());
    QAction* output = MenuAction(kCmdViewOutput);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->isChecked());
    EXPECT_EQ(output->text(), "&Output\tAlt+2");
    output->trigger();
    EXPECT_TRUE(g_OutputBar->isHidden());
    EXPECT_FALSE(MenuAction(kCmdViewOutput)->isChecked());
    // Alt+2 and Alt+0 through the window's keys.
    QTest::keyClick(&Frame(), Qt::Key_2, Qt::AltModifier);
    EXPECT_FALSE(g_OutputBar->isHidden());
    QTest::keyClick(&Frame(), Qt::Key_0, Qt::AltModifier);
    EXPECT_TRUE(g_WorkspaceBar->isHidden());
    QTest::keyClick(&Frame(), Qt::Key_0, Qt::AltModifier);
    EXPECT_FALSE(g_WorkspaceBar->isHidden());
    QTest::keyClick(&Frame(), Qt::Key_3, Qt::AltModifier);
    EXPECT_TRUE(g_WatchBar->isHidden());  // no session

    // In a session (mode 4): the debugger's bars come, and the Debug toolbar's Watch button hides the Watch bar.
    g_DebugSessionOpen = 1;
    UiSetBarMode(4);
    EXPECT_FALSE(g_WatchBar->isHidden());
    EXPECT_FALSE(UiToolBarForCommand(4)->isHidden());
    QApplication::processEvents();
    app->OnIdle();
    QAction* watchButton = ButtonAction(kCmdToolBarDebug, kCmdViewWatch);
    ASSERT_NE(watchButton, nullptr);
    EXPECT_TRUE(watchButton->isEnabled());
    QWidget* button = UiToolBarForCommand(4)->widgetForAction(watchButton);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(g_WatchBar->isHidden());
    QTest::keyClick(&Frame(), Qt::Key_3, Qt::AltModifier);
    EXPECT_FALSE(g_WatchBar->isHidden());
    EXPECT_TRUE(MenuAction(kCmdViewWatch)->isChecked());
    // Alt+4, 5 and 6 toggle the Variable, Register and Memory bars, their menu items checked by them.
    struct Key {
        Qt::Key key;
        int command;
        CSizingControlBar* bar;
    };
    for (const Key& k : {Key{Qt::Key_4, kCmdViewVariables, g_VariableBar}, Key{Qt::Key_5, kCmdViewRegisters, g_RegisterBar},
                         Key{Qt::Key_6, kCmdViewMemory, g_MemoryBar}}) {
        const bool before = !k.bar->isHidden();
        QTest::keyClick(&Frame(), k.key, Qt::AltModifier);
        EXPECT_EQ(k.bar->isHidden(), before) << k.command;
        EXPECT_EQ(MenuAction(k.command)->isChecked(), !before) << k.command;
        QTest::keyClick(&Frame(), k.key, Qt::AltModifier);
        EXPECT_EQ(k.bar->isHidden(), !before) << k.command;
    }
    // Disassembly (Alt+8) shows in a session; Call Stack does nothing.
    QTest::keyClick(&Frame(), Qt::Key_8, Qt::AltModifier);
    EXPECT_FALSE(g_DisassemblyBar->isHidden());
    MenuAction(kCmdViewCallStack)->trigger();
    EXPECT_FALSE(MenuAction(kCmdViewCallStack)->isChecked());
}

TEST_F(BarsInTheWindow, TheBarPopupsAndTheTitleButtons)
{
    StartWithSource();
    // A right click on a toolbar: the frame's popup of the mode.
    std::vector<std::string> seen;
    const auto rightClick = [&](QWidget* on) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), on->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(on, &event);
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            std::string items = menu->title().toStdString() + ":";
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    items += " " + a->text().toStdString() + (a->isChecked() ? "*" : "");
            seen.push_back(items);
            menu->close();
        }
    };
    rightClick(UiToolBarForCommand(2));
    g_DebugSessionOpen = 1;
    rightClick(g_OutputBar->titleBarWidget());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "&Bars-Edit: &Workspace* &Output* Standard* Edit* Build*");
    EXPECT_EQ(seen[1].substr(0, 11), "&Bars-Simu:");
    EXPECT_NE(seen[1].find("&Watch"), std::string::npos);
    EXPECT_NE(seen[1].find("Debug"), std::string::npos);
    g_DebugSessionOpen = 0;

    // Floating, a double click on the title docks it again; the close button hides it.
    g_OutputBar->setFloating(true);
    QTest::mouseDClick(g_OutputBar->titleBarWidget(), Qt::LeftButton);
    EXPECT_FALSE(g_OutputBar->isFloating());
    QTest::mouseClick(g_OutputBar->CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(g_OutputBar->isHidden());
}

TEST_F(BarsInTheWindow, TheExpandButtonTakesTheRowAndSharesItOut)
{
    StartWithSource();
    g_DebugSessionOpen = 1;
    UiSetBarMode(4);
    Frame().resize(1200, 800);
    QApplication::processEvents();
    std::vector<CSizingControlBar*> row = g_OutputBar->RowBars();
    ASSERT_EQ(row.size(), 4u);
    int total = 0;
    for (CSizingControlBar* b : row)
        total += b->width();
    QTest::mouseClick(g_MemoryBar->ExpandButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(g_MemoryBar->IsRowExpanded());
    for (CSizingControlBar* b : row)
        if (b != g_MemoryBar) {
            EXPECT_LT(b->width(), g_MemoryBar->width() / 2);
        }
    QTest::mouseClick(g_MemoryBar->ExpandButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(g_MemoryBar->IsRowExpanded());
    // Equal shares (the layout may still raise a bar to its minimum by a few pixels).
    for (CSizingControlBar* b : row)
        EXPECT_NEAR(b->width(), total / 4, total / 10);
    // A bar alone in its row does nothing.
    QTest::mouseClick(g_WorkspaceBar->ExpandButton(), Qt::LeftButton);
    EXPECT_FALSE(g_WorkspaceBar->IsRowExpanded());
}

TEST_F(BarsInTheWindow, EachModeKeepsTheLayoutLeftInIt)
{
    StartWithSource();
    ASSERT_EQ(g_BarMode, 2);
    // Mode 2 as the user leaves it: no Output bar.
    UiShowBar(2, 0);
    // Mode 4, first time: the default set (on a chip with every memory page).
    const auto lcdBefore = ChipAttributes::LcdSize;
    const auto fifoBefore = ChipAttributes::UsbFifoSize[0], fifo1Before = ChipAttributes::UsbFifoSize[1];
    ChipAttributes::LcdSize = 32;
    ChipAttributes::UsbFifoSize[0] = ChipAttributes::UsbFifoSize[1] = 64;
    g_DebugSessionOpen = 1;
    UiSetBarMode(4);
    EXPECT_TRUE(fs::exists(Temp("Null_BarState.LC1")));
    EXPECT_TRUE(fs::exists(Temp("Null_BarState.LC2")));
    for (CSizingControlBar* b : std::vector<CSizingControlBar*>{g_WatchBar, g_MemoryBar, g_RegisterBar, g_VariableBar})
        EXPECT_FALSE(b->isHidden()) << b->windowTitle().toStdString();
    EXPECT_FALSE(UiToolBarForCommand(4)->isHidden());
    // As left in mode 4: no Register bar, the ROM page of the Memory bar in front.
    UiShowBar(5, 0);
    UiSelectBarPage(g_MemoryBar, 5, 0);
    UiSetBarMode(4);  // the same mode again only refreshes
    EXPECT_TRUE(g_RegisterBar->isHidden());
    // Mode 3, first time: the debugger's bars go.
    g_DebugSessionOpen = 0;
    UiSetBarMode(3);
    EXPECT_TRUE(fs::exists(Temp("Simu_BarState.LC1")));
    for (CSizingControlBar* b : std::vector<CSizingControlBar*>{g_WatchBar, g_MemoryBar, g_RegisterBar, g_VariableBar})
        EXPECT_TRUE(b->isHidden()) << b->windowTitle().toStdString();
    EXPECT_TRUE(UiToolBarForCommand(4)->isHidden());
    // Mode 3 with the Watch bar showing is left so (switching to mode 3 again changes nothing); it still comes
    // back without it.
    UiShowBar(3, 1);
    UiSetBarMode(3);
    EXPECT_FALSE(g_WatchBar->isHidden());
    UiSetBarMode(4);
    EXPECT_TRUE(g_RegisterBar->isHidden());
    EXPECT_FALSE(g_WatchBar->isHidden());
    EXPECT_EQ(g_MemoryBar->CurrentPage(), 5);
    UiSetBarMode(3);
    EXPECT_TRUE(g_WatchBar->isHidden());
    ChipAttributes::LcdSize = lcdBefore;
    ChipAttributes::UsbFifoSize[0] = fifoBefore;
    ChipAttributes::UsbFifoSize[1] = fifo1Before;
    UiSetBarMode(2);
    EXPECT_TRUE(g_OutputBar->isHidden());
    EXPECT_EQ(UiIsBarMode(2), 1);

    // A dock state naming a bar that does not exist is not applied.
    UiShowBar(2, 1);
    DockState foreign;
    foreign.bars = {DockBarRecord{382, 0, 3, 0, 0, 0, 10, 10}, DockBarRecord{4711, 1, 3, 0, 0, 0, 10, 10}};
    ASSERT_EQ(AppSaveArchive(Temp("Foreign.LC1"), foreign), 0);
    EXPECT_EQ(UiLoadDockStateChecked("Foreign", Frame()), 0);
    EXPECT_FALSE(g_OutputBar->isHidden());
    EXPECT_EQ(UiLoadDockStateChecked("Missing", Frame()), 0);
}

// The search's and the debugger's pane calls from a worker thread: each waits until the window's thread has
// handled it, while that thread goes on with its own events.
TEST_F(BarsInTheWindow, PaneCallsFromAWorkerThread)
{
    StartWithSource();
    UiShowBar(2, 0);
    UiSelectFindInFilesPane(1);
    EXPECT_EQ(g_CurrentFindPane, NotifyTarget::FindPane2);
    EXPECT_FALSE(g_OutputBar->isHidden());
    EXPECT_EQ(g_OutputBar->CurrentPage(), g_FindPage1Index + 1);
    const int find1Before = g_FindPane1->Model().LineCount();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        UiSendFindInFilesPane(kPaneAppendText, "one\r\ntwo");
        UiSetDebugPaneText("a\r\nb\r\nc");
        done = true;
    });
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(g_FindPane2->Model().LineCount(), 2);
    EXPECT_EQ(g_FindPane1->Model().LineCount(), find1Before);
    EXPECT_EQ(g_DebugPane->Model().LineCount(), 3);
    UiSelectFindInFilesPane(0);
    EXPECT_EQ(g_CurrentFindPane, NotifyTarget::FindPane1);
    EXPECT_EQ(g_OutputBar->CurrentPage(), g_FindPage1Index);
    UiShowBuildPane();
    EXPECT_EQ(g_OutputBar->CurrentPage(), 0);
}

TEST_F(BarsInTheWindow, PicturesOfTheWindowInModesTwoAndFour)
{
    StartWithSource();
    Frame().resize(1200, 800);
    QApplication::processEvents();
    const std::string dir = k7test::ShellPictureFolder();
    EXPECT_TRUE(Frame().grab().save(QString::fromStdString(dir + "/bars_mode_2.png")));
    g_DebugSessionOpen = 1;
    UiSetBarMode(4);
    QApplication::processEvents();
    app->OnIdle();
    EXPECT_TRUE(Frame().grab().save(QString::fromStdString(dir + "/bars_mode_4.png")));
    EXPECT_GT(fs::file_size(dir + "/bars_mode_4.png"), 1000u);
}

}  // namespace
