/*
 * Builds the menus as trees of MenuNode and answers questions about them by command id. The small
 * helpers make the three kinds of node, the Build functions put them together, and MenuResource
 * builds the trees on its first call and hands out references to them from then on. MenuCommandIds
 * flattens such a tree into a list of ids. CommandPrompt is independent of the trees: it goes from
 * an id straight to a text, so a command added to a menu needs its prompt added there separately.
 */
#include "shell/command_table.h"

#include "builder/build_commands.h"
#include "builder/project.h"
#include "platform/command_ids.h"

namespace {

// The empty item list is what makes the node a command: IsPopup looks at the list alone, so a node
// with children would be taken for a popup whatever its id.
MenuNode Item(const char* text, int id) { return MenuNode{text, id, {}}; }
// A default node has id 0 and no items, which is exactly the test of IsSeparator; its text stays
// empty.
MenuNode Separator() { return MenuNode{}; }
// The list must not be empty. A popup has id 0, so without items it would pass IsSeparator and
// fail IsPopup, title or not.
MenuNode Popup(const char* title, std::vector<MenuNode> items) { return MenuNode{title, 0, std::move(items)}; }

// The file menu's recent entries: the recent-file list fills the place of its first command; the recent-project
// list fills the popup that holds its first command.
MenuNode RecentFiles() { return Item("Recent File", kCmdFileMru1); }
// The single entry keeps the node a popup until the list fills it; with no items it would count as
// a separator. It also carries the id by which the place can be found.
MenuNode RecentProjects() { return Popup("Recent Projects", {Item("Recent Project", kCmdRecentProject1)}); }

// Shares its project, recent and exit entries with the editor menu's File popup, under the same
// ids and texts; a change to one of these entries has to be made in both functions.
std::vector<MenuNode> BuildFrameMenu()
{
    // The nested braces go through initializer lists, whose elements are copied into the vectors,
    // so each level copies the nodes below it. MenuResource keeps the finished tree, so this cost
    // is paid once.
    return {
        Popup("&File",
              {
                  Item("&New\tCtrl+N", kCmdFileNew),
                  Item("&Open...\tCtrl+O", kCmdFileOpen),
                  Separator(),
                  Item("O&pen Project ...", kCmdOpenProject),
                  Item("Ne&w Project ...", kCmdNewProject),
                  Item("Clos&e Project", kCmdCloseProject),
                  Separator(),
                  RecentProjects(),
                  RecentFiles(),
                  Separator(),
                  Item("E&xit", kCmdAppExit),
              }),
        Popup("&Help",
              {
                  Item("Check Live Update", kCmdCheckLiveUpdate),
                  Separator(),
                  Item("&About ...", kCmdAppAbout),
              }),
    };
}

// The key after the tab is not unique in this menu: F7 stands on both Assembly and Build, F5 on
// both Go and Break. For F5 the shared enable rules settle it, since Go needs an idle target and
// Break a busy one, so the two are not enabled together. A doubled "&&" in a text stands for a
// visible ampersand, a single one marks the mnemonic letter.
std::vector<MenuNode> BuildEditorMenu()
{
    // Popups may nest, as Toolbars under View and LCD Refresh under Debug do; code that walks this
    // tree has to recurse. The Window popup has a single item and must keep at least one, or it
    // would turn into a separator.
    return {
        Popup("&File",
              {
                  Item("&New\tCtrl+N", kCmdFileNew),
                  Item("&Open...\tCtrl+O", kCmdFileOpen),
                  Item("&Close", kCmdFileClose),
                  Item("&Save\tCtrl+S", kCmdFileSave),
                  Item("Save &As...", kCmdFileSaveAs),
                  Separator(),
                  Item("O&pen Project ...", kCmdOpenProject),
                  Item("Ne&w Project ...", kCmdNewProject),
                  Item("Clos&e Project", kCmdCloseProject),
                  Separator(),
                  Item("&Print...\tCtrl+P", kCmdFilePrint),
                  Item("P&rint Setup...", kCmdFilePrintSetup),
                  Separator(),
                  RecentProjects(),
                  RecentFiles(),
                  Separator(),
                  Item("E&xit", kCmdAppExit),
              }),
        Popup("&View",
              {
                  Item("&Workspace\tAlt+0", kCmdViewWorkspace),
                  Item("&Output\tAlt+2", kCmdViewOutput),
                  Separator(),
                  Item("&Watch\tAlt+3", kCmdViewWatch),
                  Item("&Variables\tAlt+4", kCmdViewVariables),
                  Item("&Registers\tAlt+5", kCmdViewRegisters),
                  Item("&Memory\tAlt+6", kCmdViewMemory),
                  Item("&Call Stack\tAlt+7", kCmdViewCallStack),
                  Item("&Disassembly\tAlt+8", kCmdViewDisassembly),
                  Separator(),
                  Popup("&Toolbars",
                        {
                            Item("Standard", kCmdToolBarStandard),
                            Item("Edit", kCmdToolBarEdit),
                            Item("Build", kCmdToolBarBuild),
                            Item("Debug", kCmdToolBarDebug),
                        }),
              }),
        Popup("&Build",
              {
                  Item("&Assembly\tF7", kCmdBuildAssembly),
                  Item("&Build\tF7", kCmdBuild),
                  Item("Rebuild All", kCmdBuildRebuildAll),
                  Item("ReAssembly All && Set Proj.", kCmdBuildReassembleAll),
                  Item("Generate .&LST", kCmdBuildListing),
                  Separator(),
                  Item("&Prev Error\tShift+F4", kCmdPrevError),
                  Item("&Next Error\tF4", kCmdNextError),
                  Separator(),
                  Item("&Download ...\tF8", kCmdDownload),
              }),
        Popup("&Debug",
              {
                  Item("&Reset\tCtrl+F5", kCmdDebugReset),
                  Item("&Go\tF5", kCmdDebugGo),
                  Item("&Break\tF5", kCmdDebugBreak),
                  Item("Stop &Debugging\tShift+F5", kCmdDebugStopDebugging),
                  Separator(),
                  Item("&Single\tF11", kCmdDebugStepInto),
                  Item("Step &Over\tF10", kCmdDebugStepOver),
                  Item("Step O&ut\tShift+F11", kCmdDebugStepOut),
                  Item("Run to &Cursor\tCtrl+F10", kCmdDebugRunToCursor),
                  Item("PC to Cursor\tF12", kCmdDebugPcToCursor),
                  Item("Animate Single", kCmdDebugAnimateInto),
                  Item("Animate StepOver", kCmdDebugAnimateOver),
                  Separator(),
                  Item("Prev Single Trace\tCtrl+Shift+F11", kCmdTracePrevSingle),
                  Item("Prev Trace\tCtrl+Shift+F3", kCmdTracePrev),
                  Item("Next Trace\tCtrl+F3", kCmdTraceNext),
                  Separator(),
                  Item("Breakpoints ...\tAlt+F9", kCmdDebugBreakpoints),
                  Item("Remove All Breakpoints\tCtrl+Shift+F9", kCmdDebugRemoveAllBreakpoints),
                  Item("Register Break", kCmdDebugRegisterBreak),
                  Separator(),
                  Item("Fill R&AM", kCmdFillRam),
                  Item("Search Lable", kCmdSearchLabel),
                  Separator(),
                  Item("LCD", kCmdLcd),
                  Popup("LCD Refresh",
                        {
                            Item("Disable", kCmdLcdDisable),
                            Item("Refresh LCD per 250ms (Destroy real time performance)", kCmdLcdRefreshPeriodic),
                            Item("Refresh LCD at ICE stop", kCmdLcdRefreshAtStop),
                        }),
              }),
        Popup("&Tools",
              {
                  Item("Output .&HEX", kCmdOutputHex),
                  Item(".&MAP", kCmdOutputMap),
                  Item(".&ROM", kCmdOutputRom),
                  Item(".&Byte ROM", kCmdByteRom),
                  Item(".&EPROM", kCmdOutputEprom),
                  Item("Split", kCmdSplit),
                  Item(".&SIL", kCmdOutputSil),
                  Item(".TST", kCmdOutputTst),
                  Item("Report", kCmdReport),
                  Item("Open Short", kCmdOpenShort),
                  Item("&Chip Information ...", kCmdChipInformation),
                  Separator(),
                  Item("LCD Edit ...", kCmdLcdEdit),
                  Item("&BMP Edit ...", kCmdBmpEdit),
                  Separator(),
                  Item("Swift Writer", kCmdSwiftWriter),
                  Item("ZK400 Writer", kCmdZk400Writer),
                  Item("Approved Form Generator", kCmdFormGenerator),
              }),
        Popup("&Option",
              {
                  Item("Disable S/W Break", kCmdSwBreakDisable),
                  Item("Detect Read S/W Break", kCmdSwBreakDetect),
                  Item("Bypass Read S/W Break", kCmdSwBreakBypass),
                  Separator(),
                  Item("Close E.V. Power", kCmdEvPowerOff),
                  Item("Support E.V. 3.3V", kCmdEvPower33),
                  Item("Support E.V. 5.0V", kCmdEvPower50),
                  Item("E.V. Clock Control", kCmdEvClock),
                  Item("Add Print Port ...", kCmdAddPrintPort),
                  Separator(),
                  Item("Disable Optimizations", kCmdOptimizeOff),
                  Item("Enable Optimizations", kCmdOptimizeOn),
                  Separator(),
                  Item("Dual CPU 0", kCmdDualCpu0),
                  Item("Dual CPU 1", kCmdDualCpu1),
              }),
        Popup("&Window",
              {
                  Item("Windows ..", kCmdWindowsDialog),
              }),
        Popup("&Help",
              {
                  Item("Check Live Update", kCmdCheckLiveUpdate),
                  Separator(),
                  Item("&About ...", kCmdAppAbout),
              }),
    };
}

// The source view's own commands with the debugger's source commands; outside a session the build-side ones,
// in a session the run-side ones.
std::vector<MenuNode> BuildAsmContextMenu()
{
    // Toggling a breakpoint, Go to Definition and Properties stand in both popups. MenuCommandIds
    // therefore gives twelve ids for this menu, of which nine are different; a caller that makes
    // one object per id has to expect the repeats.
    return {
        Popup("Source",
              {
                  Item("Insert/Remove &Breakpoint\tF9", kCmdDebugToggleBreakpoint),
                  Item("Go to &Definition", kCmdAsmGoToDefinition),
                  Separator(),
                  Item("&Assembly", kCmdBuildCompileActive),
                  Item("&Generate code", kCmdAsmGenerateCode),
                  Item("Binary &View", kCmdAsmBinaryView),
                  Separator(),
                  Item("P&roperties", kCmdAsmProperties),
              }),
        Popup("Debug",
              {
                  Item("Insert/Remove &Breakpoint\tF9", kCmdDebugToggleBreakpoint),
                  Item("Run to &Cursor\tCtrl+F10", kCmdDebugRunToCursor),
                  Item("PC to Cursor\tF12", kCmdDebugPcToCursor),
                  Separator(),
                  Item("Go to &Definition", kCmdAsmGoToDefinition),
                  Item("Add to &Watch", kCmdAsmAddToWatch),
                  Separator(),
                  Item("P&roperties", kCmdAsmProperties),
              }),
    };
}

// Appends to the caller's list, so one list passes through the whole recursion and the ids come
// out in the order in which the menu reads from top to bottom.
void CollectIds(const std::vector<MenuNode>& nodes, std::vector<int>& ids)
{
    for (const MenuNode& n : nodes) {
        // The popup test comes before the id test because popups have id 0 too; the other way
        // round their items would be lost. What is left with id 0 is a separator and adds nothing.
        if (n.IsPopup())
            CollectIds(n.items, ids);
        else if (n.id)
            ids.push_back(n.id);
    }
}

}  // namespace

// The trees live until the program ends and are const, so a caller may keep the reference, or
// pointers to nodes inside it, without copying.
const std::vector<MenuNode>& MenuResource(int id)
{
    // Static locals are initialised on the first pass through here, under the language's own guard
    // against two threads doing it at once. The first call builds all three menus, whichever id it
    // asks for.
    static const std::vector<MenuNode> frame = BuildFrameMenu();
    static const std::vector<MenuNode> editor = BuildEditorMenu();
    static const std::vector<MenuNode> asmContext = BuildAsmContextMenu();
    // Gives an unknown id something lasting to refer to; a temporary empty vector would be gone
    // when the function returns.
    static const std::vector<MenuNode> none;
    switch (id) {
    case kMenuFrame: return frame;
    case kMenuEditor: return editor;
    case kMenuAsmContext: return asmContext;
    default: return none;
    }
}

// Looks the id up in two steps: the recent lists as ranges, then single commands by the switch.
std::string CommandPrompt(int id)
{
    // Both ends belong to the range, so the entries that take the places after the first one get
    // the same prompt although no menu above names their ids.
    if (id >= kCmdFileMru1 && id <= kCmdFileMruLast)
        return "Open this document";
    // Tested ahead of the switch for the same reason: one text serves the whole block of ids.
    if (id >= kCmdRecentProject1 && id <= kCmdRecentProjectLast)
        return "Recent Projects";
    switch (id) {
    case kCmdFileNew: return "Create a new document";
    case kCmdFileOpen: return "Open an existing document";
    case kCmdFilePrintSetup: return "Change the printer and printing options";
    case kCmdBuildCompileActive: return "Assembly the active document";
    case kCmdBuildReassembleAll: return "ReAssemblys the entire project, ingoring dependencies";
    case kCmdBuildAssembly: return "Assembly and generate .BIN";
    // This id has no item in the menus above and so does not appear in MenuCommandIds; it has the
    // same prompt as kCmdBuild, and the two texts should be changed together.
    case kCmdBuildProject: return "Builds the project";
    case kCmdBuildRebuildAll: return "Rebuilds the entire project, ingoring the independencies";
    case kCmdBuildListing: return "Generate the .LST file";
    case kCmdBuild: return "Builds the project";
    case kCmdPrevError: return "Go to the prev error";
    case kCmdNextError: return "Go to the next error";
    // An empty text is an ordinary answer, not an error: kCmdFileSave, for one, is on the editor
    // menu and ends up here.
    default: return {};
    }
}

// Repeats are kept and nothing is sorted. For the frame menu the result is ten ids, from
// kCmdFileNew to kCmdAppAbout, with kCmdRecentProject1 from the nested popup just ahead of
// kCmdFileMru1.
std::vector<int> MenuCommandIds(const std::vector<MenuNode>& menu)
{
    std::vector<int> ids;
    CollectIds(menu, ids);
    return ids;
}
