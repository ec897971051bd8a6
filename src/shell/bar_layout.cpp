/*
 * Keeps a separate arrangement of toolbars and docking bars for each named bar mode and swaps them
 * when the mode changes. UiSwitchBarMode drives it: it stores the layout of the mode in g_BarMode,
 * records the new mode, then restores that mode's files or falls back on a default set. Sizes
 * travel through g_SizingBars, which is brought up to date from the bars before it is saved and
 * applied to them after it is loaded; places and visibility travel through a DockState.
 */
#include "shell/bar_layout.h"

#include <QMainWindow>
#include <QToolBar>

#include "platform/paths.h"
#include "platform/user_folders.h"
#include "shell/bar_layout_files.h"
#include "debugger/ui/debug_bars.h"
#include "shell/dock_bars.h"
#include "shell/studio_app.h"
#include "shell/main_frame.h"
#include "shell/toolbars.h"

namespace {

std::string LayoutFile(const std::string& name, const char* ext)
{
    return UiBarLayoutFolder() + name + ext;
}

// Qt has separate area enums for toolbars and dock widgets; both are mapped to the numbers of
// DockBarRecord::side, with 4 for a bar in no area.
int SideOf(QMainWindow& frame, QWidget* bar)
{
    if (auto* dock = qobject_cast<QDockWidget*>(bar)) {
        switch (frame.dockWidgetArea(dock)) {
        case Qt::LeftDockWidgetArea: return 0;
        case Qt::RightDockWidgetArea: return 1;
        case Qt::TopDockWidgetArea: return 2;
        case Qt::BottomDockWidgetArea: return 3;
        default: return 4;
        }
    }
    auto* tool = qobject_cast<QToolBar*>(bar);
    switch (frame.toolBarArea(tool)) {
    case Qt::LeftToolBarArea: return 0;
    case Qt::RightToolBarArea: return 1;
    case Qt::TopToolBarArea: return 2;
    case Qt::BottomToolBarArea: return 3;
    default: return 4;
    }
}

// Every bar of the frame with its control id: the toolbars, then the docking bars.
std::vector<std::pair<int, QWidget*>> FrameBars()
{
    std::vector<std::pair<int, QWidget*>> bars;
    for (QToolBar* t : UiToolBars())
        bars.emplace_back(t->property("k7BarId").toInt(), t);
    for (CSizingControlBar* b : UiDockingBars())
        bars.emplace_back(b->BarId(), b);
    return bars;
}

QMainWindow* Frame()
{
    return AppMainFrame();
}

// Only a failed read gives false. A list that Serialize gave up on, say for another version, still
// counts as loaded, though no size has changed.
bool LoadSizes(const std::string& path)
{
    if (AppLoadArchive(path, g_SizingBars) != 0)
        return false;
    return true;
}

void ApplyAllSizes()
{
    for (CSizingControlBar* bar : UiDockingBars())
        bar->ApplySizes();
}

void CaptureAllSizes()
{
    for (CSizingControlBar* bar : UiDockingBars())
        bar->CaptureSizes();
}

void SetShown(QWidget* bar, bool shown)
{
    if (bar)
        bar->setVisible(shown);
}

// SetShown passes over null bars, so a bar that was not made does no harm. Outside mode 4 the four
// debug bars are hidden; toolbar 4 follows them only when g_ToolBarKind is not 0, and otherwise
// keeps its state.
void ShowDefaultSet(int mode)
{
    const bool debugging = mode == 4;
    SetShown(UiToolBarForCommand(1), true);
    SetShown(UiToolBarForCommand(6), true);
    for (CSizingControlBar* bar : {static_cast<CSizingControlBar*>(g_WatchBar), static_cast<CSizingControlBar*>(g_MemoryBar),
                                   static_cast<CSizingControlBar*>(g_RegisterBar),
                                   static_cast<CSizingControlBar*>(g_VariableBar)})
        SetShown(bar, debugging);
    if (g_ToolBarKind != 0)
        SetShown(UiToolBarForCommand(4), debugging);
    if (debugging && g_VariableBar)
        g_VariableBar->ShareRowEvenly();
}

}  // namespace

std::string UiBarLayoutFolder()
{
    std::string folder;
    if (AppProgramFolderWritable()) {
        folder = AppPathInProgramFolder("TEMP");
    } else {
        const std::string user = AppUserSettingsFolder(true);
        // The name is appended without a separator, so the settings folder has to come with its
        // trailing slash.
        folder = user.empty() ? AppPathInProgramFolder("TEMP") : user + "TEMP";
    }
    AppMakeFileFolder(folder + "/");
    return folder + "/";
}

std::string UiBarModeName(int mode)
{
    switch (mode) {
    case 2: return "Null_BarState";
    case 3: return "Edit_BarState";
    case 4: return "Simu_BarState";
    default: return {};
    }
}

int UiSaveDockState(const std::string& name, QMainWindow& frame)
{
    DockState state;
    for (const auto& [id, bar] : FrameBars()) {
        DockBarRecord r;
        r.id = id;
        // isHidden tells an explicit hide; isVisible would also be false for every docked bar
        // while the frame itself is not shown.
        r.visible = bar->isHidden() ? 0 : 1;
        r.side = SideOf(frame, bar);
        auto* dock = qobject_cast<QDockWidget*>(bar);
        r.floating = dock && dock->isFloating() ? 1 : 0;
        const QRect g = bar->geometry();
        r.x = g.x();
        r.y = g.y();
        r.width = g.width();
        r.height = g.height();
        state.bars.push_back(r);
    }
    const QByteArray layout = frame.saveState();
    state.layout.assign(layout.constData(), static_cast<std::size_t>(layout.size()));
    return AppSaveArchive(LayoutFile(name, ".LC1"), state) == 0 ? 1 : 0;
}

int UiLoadDockStateChecked(const std::string& name, QMainWindow& frame)
{
    DockState state;
    const std::string path = LayoutFile(name, ".LC1");
    if (!AppFileExists(path) || AppLoadArchive(path, state) != 0 || state.bars.empty())
        return 0;
    std::vector<int> ids;
    for (const auto& [id, bar] : FrameBars())
        ids.push_back(id);
    // Checked before restoreState, so that a file naming a foreign bar is refused with the frame
    // unchanged.
    if (!DockStateNamesOnly(state, ids))
        return 0;
    if (!frame.restoreState(QByteArray(state.layout.data(), static_cast<qsizetype>(state.layout.size()))))
        return 0;
    // What the window layout does not carry for a bar that was never laid out: its visibility and where it floats.
    const auto bars = FrameBars();
    for (const DockBarRecord& r : state.bars) {
        for (const auto& [id, bar] : bars) {
            if (id != (r.id & 0xFFFF))
                continue;
            bar->setVisible(r.visible != 0);
            auto* dock = qobject_cast<QDockWidget*>(bar);
            if (dock && r.floating && dock->isFloating() && r.width > 0 && r.height > 0)
                dock->setGeometry(r.x, r.y, r.width, r.height);
        }
    }
    return 1;
}

// Going from 3 to 4 writes Edit_BarState.LC2 and .LC1, sets g_BarMode to 4, and then reads
// Simu_BarState.LC1 and .LC2. A call with the current mode does no more than refresh the bars of
// mode 4. The old layout must be stored before g_BarMode changes, because its file names come from
// that mode.
void UiSwitchBarMode(int mode)
{
    QMainWindow* frame = Frame();
    if (mode == g_BarMode) {
        if (mode == 4)
            UiRefreshSimuBars();
        return;
    }
    const std::string leaving = UiBarModeName(g_BarMode);
    if (!leaving.empty()) {
        CaptureAllSizes();
        AppSaveArchive(LayoutFile(leaving, ".LC2"), g_SizingBars);
        if (frame)
            UiSaveDockState(leaving, *frame);
        // Comes after both files are written, so that whatever it changes in the bars does not get
        // into the stored layout.
        if (g_BarMode == 4 && (g_BarOptions & kBarOptionDisassembly) && UiDebugPageHooks().showDisassemblyAtPc)
            UiDebugPageHooks().showDisassemblyAtPc();
    } else if (g_BarMode == 0) {
        const std::string all = LayoutFile("ALL", ".LC3");
        if (AppFileExists(all))
            LoadSizes(all);
    }
    g_BarMode = mode;
    if (mode == 1) {
        // Mode 1 is never kept: g_BarMode returns to 0, so a later switch would read ALL.LC3
        // again.
        g_BarMode = 0;
        CaptureAllSizes();
        AppSaveArchive(LayoutFile("ALL", ".LC3"), g_SizingBars);
        return;
    }
    const std::string entering = UiBarModeName(mode);
    if (entering.empty())
        return;
    const std::string sizes = LayoutFile(entering, ".LC2");
    // The order counts: the dock state is applied first, and if the sizes then turn out to be
    // missing, the default set is shown on top of it.
    const bool restored = frame && UiLoadDockStateChecked(entering, *frame) && AppFileExists(sizes) && LoadSizes(sizes);
    if (restored) {
        ApplyAllSizes();
        if (mode != 4)
            for (CSizingControlBar* bar : {static_cast<CSizingControlBar*>(g_WatchBar),
                                           static_cast<CSizingControlBar*>(g_MemoryBar),
                                           static_cast<CSizingControlBar*>(g_RegisterBar),
                                           static_cast<CSizingControlBar*>(g_VariableBar)})
                SetShown(bar, false);
    } else {
        ApplyAllSizes();
        ShowDefaultSet(mode);
    }
    if (mode == 4)
        UiRefreshSimuBars();
}

int UiIsInBarMode(int mode)
{
    return g_BarMode == mode ? 1 : 0;
}

// The frame and its bars must still exist: without a frame the sizes are stored but not the dock
// state.
void UiShutdownBars()
{
    UiSwitchBarMode(1);
}
