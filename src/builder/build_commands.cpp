#include "builder/build_commands.h"

#include <optional>
#include <vector>

#include "asm/base/asm_globals.h"
#include "asm/pass/assembly_pass.h"
#include "asm/encode/operands.h"
#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "builder/build_debugger_hooks.h"
#include "builder/linker.h"
#include "builder/object_file.h"
#include "builder/output_files.h"
#include "builder/project.h"
#include "chip/chip_record.h"
#include "ice/base/ice_services.h"
#include "platform/command_slots.h"
#include "platform/editor_services.h"
#include "platform/ide_services.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_state.h"

int g_ProjectBuildRebuildAll = 0;
int g_ProjectBuildAsk = 0;
int g_ProjectBuildFollowUp = 0;
int g_BuildCancelAnswer = 0;
BuildCommandHooks g_BuildCommandHooks;
BuildStatusWindowModel g_BuildStatusWindow;

namespace {

// Answers of the out-of-date decision (the message-box buttons, and 5 for "nothing to ask").
constexpr int kAnswerCancel = 2;
constexpr int kAnswerNothingChanged = 5;
constexpr int kAnswerBuild = 6;
constexpr int kAnswerDontBuild = 7;

constexpr const char* kOutOfDateQuestion =
    "One or more files are out of date or do not exist.\n\nWould you like to build them?";

BuildStatusWindowView* s_statusView = nullptr;

void RepaintStatusWindow()
{
    if (s_statusView)
        s_statusView->Repaint(g_BuildStatusWindow);
}

void StatusSetFileHook(const char* path)
{
    BuildStatusSetFile(path);
}

void StatusSetLineHook(uint32_t line)
{
    BuildStatusSetLine(line);
}

// The project build as a step of BuildRunWithRetry.
void ProjectTargetsStep(const std::string& item)
{
    BuildProjectTargets(item);
}

// The 12-byte record header of a module file: three zero bytes, the type, the count and the address.
bool ReadRecordHeader(ObjReader& in, uint8_t* type, uint32_t* count)
{
    uint8_t pad[3];
    uint32_t address = 0;
    return in.Bytes(pad, sizeof pad) && in.U8(*type) && in.U32(*count) && in.U32(address);
}

// The names of a module's file-name record. Every file the module was made from must be older than the module;
// a bracketed group (a name that is the single byte 1, the group's module file, its names, a name that is the
// single byte 2) stands for an earlier link's module: only its module file is compared, the names inside are
// skipped. A name that merely begins with byte 1 is a file in the program folder.
bool ModuleSourcesOlder(ObjReader& in, uint32_t count, const std::string& module)
{
    // Each name takes at least its length byte.
    if (!in.CanHold(count, 1))
        return false;
    const std::string kOpen(1, '\x01');
    const std::string kClose(1, '\x02');
    std::string stored;
    for (uint32_t i = 0; i < count; ++i) {
        if (!in.CountedText(stored))
            return false;
        if (stored == kClose)
            return false;  // a group closed that was never opened: not a file this program wrote
        if (stored == kOpen) {
            if (++i >= count || !in.CountedText(stored))
                return false;
            if (stored == kOpen || stored == kClose || AppFileNotOlder(LinkRestoreModuleFileName(stored), module))
                return false;
            // Up to the name that closes this group; groups may hold groups.
            int depth = 1;
            while (depth > 0) {
                if (++i >= count || !in.CountedText(stored))
                    return false;
                if (stored == kOpen)
                    ++depth;
                else if (stored == kClose)
                    --depth;
            }
            continue;
        }
        if (AppFileNotOlder(LinkRestoreModuleFileName(stored), module))
            return false;
    }
    return true;
}

}  // namespace

// ---- commands -----------------------------------------------------------------------------------------------------

namespace {

// Compile Active and Reassemble All: the source build, its outputs written.
void BuildCmdReassemble()
{
    g_BuildWriteOutputs = 1;
    BuildAssemble(1, 0, 0);
}

void BuildCmdProject()
{
    BuildStartProjectBuild(0, 1, 0, {});
    IdeUi().LcdDisable();
}

void BuildCmdRebuildAll()
{
    BuildStartProjectBuild(1, 1, 0, {});
    IdeUi().LcdDisable();
}

void BuildCmdListing()
{
    // BuildAssemble sets the write-outputs flag again, so the outputs are written too.
    g_AsmRequest.listing = 1;
    g_BuildWriteOutputs = 0;
    BuildAssemble(1, 1, 0);
}

// Each build command and the function that runs it.
constexpr CommandSlot kBuildCommands[] = {
    {kCmdBuildAssembly, BuildCmdAssembly},     {kCmdBuild, BuildCmdBuild},
    {kCmdBuildReassembleAll, BuildCmdReassemble}, {kCmdBuildCompileActive, BuildCmdReassemble},
    {kCmdBuildProject, BuildCmdProject},       {kCmdBuildRebuildAll, BuildCmdRebuildAll},
    {kCmdBuildListing, BuildCmdListing},
};

}  // namespace

bool BuildRunCommand(int id)
{
    const CommandSlot* slot = FindCommandSlot(kBuildCommands, id);
    if (slot)
        slot->run();
    return slot != nullptr;
}

bool BuildCommandEnabled(int id)
{
    if (id == kCmdBuildRebuildAll)
        return PrjProjectCommandsEnabled();
    return true;
}

void BuildCmdAssembly()
{
    g_BuildWriteOutputs = 1;
    g_ReassemblyTarget.clear();
    BuildAssemble(1, 0, 0);

    // Each source may queue the next with `.REASSEMBLY`. A source that comes round again would be built for ever,
    // since a build gives the same result each time: the chain stops there.
    std::vector<std::string> built{g_TargetPath};
    while (g_LastBuildOk && !g_ReassemblyTarget.empty()) {
        std::string next = std::move(g_ReassemblyTarget);
        g_ReassemblyTarget.clear();
        bool seen = false;
        for (const std::string& path : built)
            seen = seen || path == next;
        if (seen) {
            AsmOutputPrintf("%s was built already; the chain of .REASSEMBLY sources stops here", next.c_str());
            break;
        }
        g_TargetPath = next;
        built.push_back(next);
        BuildAssemble(1, 1, 0);
    }
    IdeUi().LcdDisable();
}

void BuildCmdBuild()
{
    if (g_Ice.Type() == kIceUsb && g_IceAttached) {
        if (g_BuildCommandHooks.iceUsbPutByte) {
            g_BuildCommandHooks.iceUsbPutByte(0x1F);
            g_BuildCommandHooks.iceUsbPutByte(0x00);
        }
        if (g_BuildCommandHooks.iceUsbFlushPacket)
            g_BuildCommandHooks.iceUsbFlushPacket();
    }
    g_AsmRequest.freshGreenEntries = 1;
    if (g_Project.open)
        BuildRunCommand(kCmdBuildProject);
    else
        BuildCmdAssembly();
    g_HighRamBitSeen = 0;
}

// ---- the out-of-date check ----------------------------------------------------------------------------------------

void BuildSaveAllDocuments()
{
    if (g_Cfg.backup && !g_TargetPath.empty()) {
        std::string folder;
        AppMakeSubfolder(g_TargetPath, "BACKUP", &folder);
        g_BackupFolder = folder;
    }
    IdeUi().SaveAllDocumentsWithBackup();
}

int BuildCheckOutOfDate(int selector)
{
    g_AsmRequest.cancelled = 0;
    g_BuildCancelAnswer = 0;
    g_TrackLineEdits = 0;

    const bool ask = g_LastBuildOk && g_DebugSessionOpen && selector == 0;
    int answer;
    if (g_LastBuildOk && g_BreakpointsUnbound == 0) {
        answer = kAnswerNothingChanged;
    } else if (!ask) {
        BuildSaveAllDocuments();
        g_SourcesEdited = 1;
        answer = kAnswerBuild;
    } else if (g_SourcesEdited == 0) {
        answer = kAnswerNothingChanged;
    } else {
        switch (AppMessageBox(kOutOfDateQuestion, kMbYesNoCancel | kMbIconQuestion)) {
        case kIdYes:
            BuildSaveAllDocuments();
            answer = kAnswerBuild;
            break;
        case kIdNo: {
            g_SourcesEdited = 0;
            // The saves are forgiven, the other changes still count; the count never goes below none.
            const int left = g_BreakpointsUnbound - g_SavedEditCount;
            g_BreakpointsUnbound = left > 0 ? left : 0;
            g_SavedEditCount = 0;
            answer = kAnswerDontBuild;
            break;
        }
        default:
            answer = kAnswerCancel;
            break;
        }
    }

    if (answer == kAnswerCancel)
        g_BuildCancelAnswer = 1;
    if (answer == kAnswerCancel || answer == kAnswerDontBuild) {
        g_TrackLineEdits = 1;
        return 1;
    }
    if (answer == kAnswerBuild)
        g_LastBuildOk = 0;
    g_TrackLineEdits = 1;

    if (g_LastBuildOk && selector == 0) {
        if (g_Emit.curPosState <= 1)
            g_DebugSessionOpen = 0;
        return 1;
    }
    g_LastImagePath.clear();
    BuildDbgClearSessionFlags();
    return 0;
}

// ---- the project build --------------------------------------------------------------------------------------------

void BuildStartProjectBuild(int rebuildAll, int ask, int followUp, const std::string& item)
{
    UiCollectProjectFiles(false);
    if (g_Project.sourceFiles.empty()) {
        AppMessageBox("No files at source code", kMbOk | kMbIconQuestion);
        return;
    }
    if (BuildCheckOutOfDate(ask))
        return;
    g_BuildInProgress = 1;
    g_ProjectBuildRebuildAll = rebuildAll;
    g_ProjectBuildAsk = ask;
    g_ProjectBuildFollowUp = followUp;
    BuildRunProjectRequest(item);
}

void BuildRunProjectRequest(const std::string& item)
{
    BuildRunWithRetry(ProjectTargetsStep, item);
    BuildOnBuildFinished(1, g_ProjectBuildFollowUp);
}

std::string BuildModulePath(const std::string& item)
{
    return AppPathToSubfolderExt(item, "OBJ", ".LIB");
}

bool BuildModuleIsCurrent(const std::string& module, bool firstItem)
{
    std::optional<std::string> bytes = ReadWholeFile(module);
    if (!bytes)
        return false;
    ObjReader in(*bytes);
    if (!LinkCheckObjectHeader(in))
        return false;

    uint8_t type = 0;
    uint32_t count = 0;
    std::string text;
    if (!ReadRecordHeader(in, &type, &count) || type != kObjSourceFolder || !LinkReadModuleFolder(in, &text, 1))
        return false;
    if (!ReadRecordHeader(in, &type, &count) || type != kObjFileNames || !ModuleSourcesOlder(in, count, module))
        return false;
    if (!ReadRecordHeader(in, &type, &count) || type != kObjChip || !in.CountedText(text))
        return false;
    if (firstItem) {
        g_LinkProjectChip = text;
        // In relocatable builds the main module's marker carries no counters.
        return ReadRecordHeader(in, &type, &count) && type == kObjMainModule &&
               (g_LinkMode == kLinkRelocatable || LinkReadModuleCounters(in, 1, 1));
    }
    return ReadRecordHeader(in, &type, &count) && type == kObjFurtherModule &&
           (g_LinkMode == kLinkRelocatable || LinkReadModuleCounters(in, 0, 1));
}

void BuildProjectTargets(const std::string& item)
{
    g_LinkMode = g_Cfg.optimization ? kLinkRelocatable : kLinkAbsolute;
    g_AsmRequest.linkPlacementPending = g_LinkMode == kLinkRelocatable ? 1 : 0;
    g_AsmRequest.libraryTarget = 1;
    g_AsmRequest.linkExpectMain = 1;
    g_LastBuildOk = 1;
    g_AsmRequest.listing = 1;
    g_ProjectBuildActive = 1;
    g_BuildWriteOutputs = g_ProjectBuildRebuildAll;
    g_AsmRequest.optionSourceChanged = 0;
    // Whichever command started it, a project build collects its own green-mode entries: a list kept from the
    // build before would check words that may no longer be entries (the source was edited since) and fail the
    // build over a rule it keeps.
    g_AsmRequest.freshGreenEntries = 1;
    bool someRebuilt = false;

    BuildBeginTarget(g_TargetPath);
    // The project's message file: the old one goes now, so that a build that stops before the link never leaves
    // the "Success" of an earlier one; with REPORT on it holds this build's messages until the link, which starts
    // its own.
    if (!BuildOpenErrFile())
        BuildReportErrFileFailure();
    bool linked = false;
    AppMakeSubfolder(g_TargetPath, "OBJ");
    const std::string programFile = BuildImagePathQl3();

    // The list may change while a build runs (an item's build can reach the workspace): walk a copy.
    const std::vector<std::string> items = g_Project.sourceFiles;
    // Every module of a link takes a scope id of its own, and scope ids are bytes (one is the program's own): a
    // longer list can never link. It is refused before any item is assembled, where the message stays in sight.
    const std::size_t mostModules = kByteChainPoolSize - 1;
    const bool tooMany = item.empty() && items.size() > mostModules;
    if (tooMany) {
        // No item is assembled: the chip is the one the build's reset would name.
        g_CurrentChip.name = kBuildUndefChipName;
        AsmOutputErrorf("The project has %zu items, one link takes at most %zu modules ...", items.size(), mostModules);
        g_LastBuildOk = 0;
    }
    for (std::size_t i = 0; !tooMany && i < items.size(); ++i) {
        const std::string& source = items[i];
        const bool first = i == 0;
        if (!item.empty() && source != item) {
            g_AsmRequest.linkExpectMain = 0;
            continue;
        }
        const std::string module = BuildModulePath(source);
        bool build = g_ProjectBuildRebuildAll || AppFileNotOlder(source, module);
        // A module newer than the program file means the link has to write the outputs again.
        if (!someRebuilt && AppFileNotOlder(module, programFile))
            someRebuilt = true;
        if (!build)
            build = !BuildModuleIsCurrent(module, first);

        if (build || first) {
            g_BuildWriteOutputs = build ? 1 : 0;
            // The module file goes into the OBJ folder beside its source, which need not be the project's folder.
            if (build)
                AppMakeSubfolder(source, "OBJ");
            if (BuildAssembleItem(source)) {
                if (first) {
                    g_LinkProjectChip = g_CurrentChip.name;
                    g_LinkMainChipLine = LinkChipStatementLineIn(source);
                }
                // Options written back into the main module's source: the link writes the outputs.
                if (build || g_AsmRequest.optionSourceChanged)
                    someRebuilt = true;
            } else {
                g_LastBuildOk = 0;
                if (g_LinkMode == kLinkAbsolute)
                    break;
            }
        } else {
            AsmOutputPrintf("%s", source.c_str());
        }
        g_AsmRequest.linkExpectMain = 0;
    }

    g_AsmRequest.libraryTarget = 0;
    g_AsmRequest.listing = 0;

    const bool itemsOk = g_LastBuildOk != 0;
    if (!item.empty()) {
        g_LastBuildOk = 0;  // one item brought up to date: no link follows
    } else if (g_LastBuildOk) {
        g_BuildWriteOutputs = (g_ProjectBuildAsk || someRebuilt) ? 1 : 0;
        g_BuildLinkStep = 1;
        BuildTarget(g_TargetPath);
        g_BuildLinkStep = 0;
        linked = true;
    }
    if (!linked) {
        // Refused or stopped at an item (or one item brought up to date): the message file ends here, and says
        // "Success" only for an item that was.
        if (!itemsOk)
            g_Report.asmOutputValid = 0;
        if (!BuildFinishErrFile())
            g_LastBuildOk = 0;
    }

    g_AsmRequest.linkPlacementPending = 0;
    BuildEndTarget();
    g_ProjectBuildActive = 0;
    g_BuildInProgress = 0;
}

// ---- after every build --------------------------------------------------------------------------------------------

void BuildOnBuildFinished(int selector, int followUp)
{
    g_DebugInfoLoaded = 1;
    if ((!g_LastBuildOk || followUp == 0) && UiIsBarMode(4))
        BuildDbgEndSession();
    EditCheckFilesChanged();
    BuildDbgBindBreakpointFiles(g_LastBuildOk);
    AppRedrawAllDocumentFrames();

    if (!(g_LastBuildOk && !g_BuildHadMessages)) {
        if (g_CmdLineNoUi || g_AsmRequest.cancelled)
            return;
        if (!g_LastBuildOk)
            UiBuildPaneNextLocation();
    }
    EditRefreshProjectIndexes();
    UiRefreshWorkspaceViews(g_LastBuildOk != 0, g_AsmSourceFiles);
}

void BuildClearBuildPane()
{
    OutResetBuildLocations(1);
    g_ReportCounts = {};
    UiClearBuildPane();
    UiSelectBuildPage();
}

// ---- the assembly status window -----------------------------------------------------------------------------------

BuildStatusWindowView* BuildSetStatusWindowView(BuildStatusWindowView* view)
{
    BuildStatusWindowView* before = s_statusView;
    s_statusView = view;
    return before;
}

void BuildCreateStatusWindow(const char* title)
{
    g_BuildStatusWindow = BuildStatusWindowModel{};
    g_BuildStatusWindow.created = true;
    if (title && *title)
        g_BuildStatusWindow.caption = std::string(title) + " Assembly Developer Studio";
    g_PassHooks.statusSetFile = StatusSetFileHook;
    g_PassHooks.statusSetLine = StatusSetLineHook;
    RepaintStatusWindow();
}

void BuildShowStatusWindow()
{
    BuildStatusWindowModel& w = g_BuildStatusWindow;
    w.buttonText = kStatusButtonText;
    if (w.shown)
        return;
    w.shown = true;
    w.file.clear();
    w.line = 0;
    w.errors = 0;
    w.warnings = 0;
    w.visible = true;
    RepaintStatusWindow();
}

void BuildStatusSetFile(const char* path)
{
    g_BuildStatusWindow.file = path ? path : "";
    RepaintStatusWindow();
}

void BuildStatusSetLine(uint32_t line)
{
    g_BuildStatusWindow.line = line;
    RepaintStatusWindow();
}

void BuildStatusShowCounts(int errors, int warnings)
{
    g_BuildStatusWindow.errors = errors;
    g_BuildStatusWindow.warnings = warnings;
    g_BuildStatusWindow.buttonText = kStatusButtonText;
    RepaintStatusWindow();
}

void BuildHideStatusWindow()
{
    g_BuildStatusWindow.shown = false;
    g_BuildStatusWindow.visible = false;
    RepaintStatusWindow();
}

void BuildStatusWindowButton()
{
    BuildHideStatusWindow();
}
