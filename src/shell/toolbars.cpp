/*
 * Builds the toolbars from tables of command ids and ties each button to its command. ToolBarDefs
 * picks the lists for a kind; UiCreateToolBars turns them into actions that carry their command id
 * as data, and a click sends that id to the main frame. The same data lets UiUpdateToolBarButtons
 * ask the frame for each command's state. Lookup and update both work on g_toolBars, which is
 * filled at creation, so they find nothing before UiCreateToolBars has run.
 */
#include "shell/toolbars.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

#include "platform/command_ids.h"
#include "platform/ui/text_codec.h"
#include "shell/main_frame.h"
#include "shell/studio_app.h"
#include "shell/toolbar_icons.h"

// The kind last given to UiCreateToolBars, 0 until then.
int g_ToolBarKind = 0;

namespace {

// Creation order: Standard, Edit, Debug, Build.
std::vector<QPointer<QToolBar>> g_toolBars;

std::vector<int> DebugButtons(int kind)
{
    std::vector<int> b{kCmdDebugReset,    kCmdDebugStopDebugging, kCmdDebugBreak,     0,
                       kCmdDebugShowNext, 0,                      kCmdDebugStepInto,  kCmdDebugStepOver,
                       kCmdDebugStepOut,  kCmdDebugRunToCursor,   kCmdDebugPcToCursor};
    // Kind 2 adds a separator and the four view buttons to the end of the common list. Kind 0 has
    // no Debug toolbar, so ToolBarDefs does not call this for it.
    if (kind == 2)
        b.insert(b.end(), {0, kCmdViewWatch, kCmdViewVariables, kCmdViewRegisters, kCmdViewMemory});
    return b;
}

std::vector<int> BuildButtons(int kind)
{
    switch (kind) {
    case 0: return {kCmdBuildAssembly, kCmdDownload};
    case 1:
        return {kCmdBuildAssembly, kCmdDownload, kCmdDebugGo, kCmdDebugToggleBreakpoint,
                kCmdDebugRemoveAllBreakpoints};
    // Kind 2 and any other value: the single assembly button gives way to separate build, rebuild
    // and stop buttons.
    default:
        return {kCmdBuild,   kCmdBuildRebuildAll,       kCmdStopBuild,
                kCmdDownload, kCmdDebugGo, kCmdDebugToggleBreakpoint, kCmdDebugRemoveAllBreakpoints};
    }
}

// Reads back the command id that UiCreateToolBars stored in each action. Separators, and actions
// without data, have no command to ask about and are left as they are.
void UpdateButtons(QToolBar& bar, CMainFrame& frame)
{
    for (QAction* action : bar.actions()) {
        if (action->isSeparator() || !action->data().isValid())
            continue;
        const CmdUI ui = frame.UpdateCommand(action->data().toInt());
        action->setEnabled(ui.enabled);
        // An action is checkable only while its command reports checked, so an ordinary button
        // does not latch when clicked. This comes before setChecked because a check mark needs a
        // checkable action.
        action->setCheckable(ui.checked);
        action->setChecked(ui.checked);
    }
}

// Finds a bar by the k7BarId property set at creation. A bar that was destroyed has a null
// QPointer and is skipped, and an id that was not created for the current kind gives null.
QToolBar* ToolBarById(int id)
{
    for (const QPointer<QToolBar>& bar : g_toolBars)
        if (bar && bar->property("k7BarId").toInt() == id)
            return bar;
    return nullptr;
}

}  // namespace

// The order of this list becomes both the order of the bars on screen and that of g_toolBars.
// Standard and Edit are the same for every kind; Debug and Build vary with it.
std::vector<ToolBarDef> ToolBarDefs(int kind)
{
    std::vector<ToolBarDef> defs;
    defs.push_back({"Standard", kCmdToolBarStandard,
                    {kCmdFileNew, kCmdFileOpen, kCmdFileSave, 0, kEditCmdCut, kEditCmdCopy, kEditCmdPaste, 0,
                     kEditCmdRedo, kEditCmdUndo, 0, kCmdAppAbout, kEditCmdFindInFiles, 0, kCmdReport,
                     kCmdFormGenerator, kCmdCheckLiveUpdate}});
    defs.push_back({"Edit", kCmdToolBarEdit,
                    {kEditCmdToggleBookmark, kEditCmdPrevBookmark, kEditCmdNextBookmark, kEditCmdClearBookmarks,
                     kEditCmdFind}});
    if (kind != 0)
        defs.push_back({"Debug", kCmdToolBarDebug, DebugButtons(kind)});
    defs.push_back({"Build", kCmdToolBarBuild, BuildButtons(kind)});
    return defs;
}

// Serves as the action's text as well as its tooltip. The "(F7)" in two of them is plain text: no
// shortcut is set on the actions here. A command without an entry gives an empty text.
std::string ToolButtonTip(int command)
{
    switch (command) {
    case kCmdFileNew: return "New";
    case kCmdFileOpen: return "Open";
    case kCmdFileSave: return "Save";
    case kEditCmdCut: return "Cut";
    case kEditCmdCopy: return "Copy";
    case kEditCmdPaste: return "Paste";
    case kEditCmdRedo: return "Redo";
    case kEditCmdUndo: return "Undo";
    case kCmdAppAbout: return "About";
    case kEditCmdFindInFiles: return "Find in Files";
    case kCmdReport: return "Report";
    case kCmdFormGenerator: return "Approved Form Generator";
    case kCmdCheckLiveUpdate: return "Check Live Update";
    case kEditCmdToggleBookmark: return "Toggle BookMark";
    case kEditCmdPrevBookmark: return "Prev BookMark";
    case kEditCmdNextBookmark: return "Next BookMark";
    case kEditCmdClearBookmarks: return "Clear BookMarks";
    case kEditCmdFind: return "Find";
    case kCmdDebugReset: return "Reset";
    case kCmdDebugStopDebugging: return "Stop Debugging";
    case kCmdDebugBreak: return "Break";
    case kCmdDebugShowNext: return "Show Next Statement";
    case kCmdDebugStepInto: return "Step Into";
    case kCmdDebugStepOver: return "Step Over";
    case kCmdDebugStepOut: return "Step Out";
    case kCmdDebugRunToCursor: return "Run to Cursor";
    case kCmdDebugPcToCursor: return "PC to Cursor";
    case kCmdViewWatch: return "Watch";
    case kCmdViewVariables: return "Variables";
    case kCmdViewRegisters: return "Registers";
    case kCmdViewMemory: return "Memory";
    case kCmdBuild: return "Build (F7)";
    case kCmdBuildAssembly: return "Assembly (F7)";
    case kCmdBuildRebuildAll: return "Rebuild All";
    case kCmdStopBuild: return "Stop Build";
    case kCmdDownload: return "Download";
    case kCmdDebugGo: return "Go";
    case kCmdDebugToggleBreakpoint: return "Breakpoint";
    case kCmdDebugRemoveAllBreakpoints: return "Remove All Breakpoints";
    default: return {};
    }
}

int UiCreateToolBars(QMainWindow& frame, int standardResource, int kind)
{
    (void)standardResource;  // the Standard toolbar's buttons are the table's; the menu id only names them
    g_ToolBarKind = kind;
    // Drops the pointers only; the bars themselves belong to the frame passed as their parent.
    g_toolBars.clear();
    for (const ToolBarDef& def : ToolBarDefs(kind)) {
        auto* bar = new QToolBar(def.caption, &frame);
        bar->setObjectName(def.caption);
        bar->setProperty("k7BarId", def.id);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        bar->setIconSize(QSize(16, 16));
        for (int command : def.buttons) {
            if (command == 0) {
                bar->addSeparator();
                continue;
            }
            // The icon only remembers the command at this point, so creating buttons on hidden
            // bars costs no painting.
            QAction* action = bar->addAction(ToolButtonIcon(command), UiText(ToolButtonTip(command)));
            action->setData(command);
            action->setToolTip(UiText(ToolButtonTip(command)));
            // Until the routing says otherwise (the first state change), a button is off.
            action->setEnabled(false);
            // The id is captured by value, since the loop variable is gone by the time of a click,
            // and the frame is looked up at each click, which does nothing when there is none.
            // With the bar as context object, the connection ends when the bar is destroyed.
            QObject::connect(action, &QAction::triggered, bar, [command] {
                if (CMainFrame* f = AppMainFrame())
                    f->ExecuteCommand(command);
            });
        }
        // One row at the top, in creation order.
        frame.addToolBar(Qt::TopToolBarArea, bar);
        g_toolBars.push_back(bar);
        if (kind != 1 && def.id != kCmdToolBarStandard)
            bar->hide();
    }
    return 1;
}

// The offsets do not follow creation order, hence the explicit table. Offset 5 has no toolbar and
// gives null, as does Debug under kind 0.
QToolBar* UiToolBarForCommand(int offset)
{
    switch (offset) {
    case 1: return ToolBarById(kCmdToolBarEdit);
    case 2: return ToolBarById(kCmdToolBarStandard);
    case 3:
    case 4: return ToolBarById(kCmdToolBarDebug);
    case 6: return ToolBarById(kCmdToolBarBuild);
    default: return nullptr;
    }
}

// Leaves out bars that have been destroyed. The pointers returned are plain ones that do not
// follow a bar's lifetime, so fetch the list again rather than keep it.
std::vector<QToolBar*> UiToolBars()
{
    std::vector<QToolBar*> bars;
    for (const QPointer<QToolBar>& bar : g_toolBars)
        if (bar)
            bars.push_back(bar);
    return bars;
}

void UiUpdateToolBarButtons()
{
    CMainFrame* frame = AppMainFrame();
    if (!frame)
        return;
    for (QToolBar* bar : UiToolBars())
        UpdateButtons(*bar, *frame);
}
