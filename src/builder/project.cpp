#include "builder/project.h"

#include <cstdio>
#include <optional>
#include <unordered_map>
#include <utility>

#include "builder/build_globals.h"
#include "builder/build_debugger_hooks.h"
#include "platform/ascii.h"
#include "platform/command_slots.h"
#include "platform/ide_services.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/run_state.h"

std::string g_TitleSuffix;

namespace {

constexpr const char* kItemKeyPrefix = "ITEM_";
constexpr const char* kProgramFolderMarker = "$:";

std::string ItemKey(std::size_t n)
{
    return kItemKeyPrefix + std::to_string(n);
}

// "ITEM_" followed by decimal digits only, in any letter case.
bool IsItemKey(std::string_view key)
{
    const std::string_view prefix = kItemKeyPrefix;
    if (key.size() <= prefix.size() || !AsciiStartsWithNoCase(key, prefix))
        return false;
    for (char c : key.substr(prefix.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// A value of the project file as the program reads it: trimmed by the profile reader, at most 259 characters.
std::string CutValue(std::string value)
{
    if (value.size() > kPrjValueMax)
        value.resize(kPrjValueMax);
    return value;
}

// The file named by an item on disk: the name as written when it exists, else a name that differs only in letter
// case (projects written elsewhere may spell the sources differently). Nothing when there is no such file.
std::optional<std::string> FindItemFile(const std::string& path)
{
    if (AppFileExists(path))
        return path;
    std::optional<std::string> found = AppFindFileNoCase(path);
    if (found && AppFileExists(*found))
        return found;
    return std::nullopt;
}

std::string ProjectFolderOf(const std::string& projectFile)
{
    return AppPathFolderUp(projectFile, 0);
}

void ReportWriteFailure(const std::string& projectFile)
{
    AppMessageBox("Can not write the project file [ " + projectFile + " ]", kMbOk | kMbIconQuestion);
}

}  // namespace

// ---- item paths ---------------------------------------------------------------------------------------------------

std::string PrjResolveItemPath(std::string_view stored, std::string_view projectFolder)
{
    std::string full;
    if (stored.size() >= 2 && stored[1] == ':' && stored[0] == '$') {
        full = AppProgramRelPath(AppNormalizePath(stored.substr(2)));
    } else if ((stored.size() >= 2 && stored[1] == ':') || (!stored.empty() && IsSeparator(stored[0]))) {
        // A drive or a leading separator: absolute. The path layer drops the drive; what is left of a
        // drive-relative name ("D:X.ASM") can only mean the project folder.
        full = AppNormalizePath(stored);
        if (full.empty() || full[0] != '/')
            full = AppPathConcat(AppNormalizePath(projectFolder), full);
    } else {
        full = AppPathConcat(AppNormalizePath(projectFolder), AppNormalizePath(stored));
    }
    // Fold "." and ".." of an absolute path, so that the same file always has the same name.
    if (!full.empty() && full[0] == '/')
        if (std::optional<std::string> folded = AppFullPath(full))
            full = *folded;
    return full;
}

std::string PrjEncodeItemPath(std::string_view path, std::string_view projectFolder)
{
    // The folders are tested here rather than through the marker byte of AppPathEncodeRelative: a name of the
    // project folder may begin with that byte itself, and must not be stored as a name of the program folder.
    std::string rest;
    if (AppPathInFolder(path, projectFolder, &rest))
        return rest;
    if (!g_ProgramFolder.empty() && AppPathInFolder(path, g_ProgramFolder, &rest))
        return kProgramFolderMarker + rest;
    return AppNormalizePath(path);
}

std::string PrjStoredItemName(const std::string& path, const std::string& projectFile)
{
    // A user folder of the workspace ("*" and its name) is not a path: it is stored as it stands, as it is read.
    if (PrjIsUserFolderItem(path))
        return path;
    const std::string folder = ProjectFolderOf(projectFile);
    // A file read from this folder's project file keeps the name it was stored under.
    if (auto it = g_Project.storedItemNames.find(path);
        it != g_Project.storedItemNames.end() && it->second.second == folder)
        return it->second.first;
    return PrjEncodeItemPath(path, folder);
}

bool PrjItemNameFits(const std::string& path, const std::string& projectFile)
{
    const std::string stored = PrjStoredItemName(path, projectFile);
    // It would not read back whole.
    if (stored.size() > kPrjValueMax) {
        AppMessageBox("The path " + path + " is too long for the project file", kMbOk | kMbIconQuestion);
        return false;
    }
    // A value is one line of the file.
    if (stored.find_first_of("\r\n") != std::string::npos) {
        AppMessageBox("The path " + path + " holds a line break and cannot be kept in the project file",
                      kMbOk | kMbIconQuestion);
        return false;
    }
    return true;
}

// ---- item lists ---------------------------------------------------------------------------------------------------

void PrjReadItemListFrom(const std::string& projectFile, std::vector<std::string>& list, const char* section)
{
    list.clear();
    const std::string folder = ProjectFolderOf(projectFile);
    // The section is read once into a table of its keys (the first of a name wins); the keys are then taken
    // from ITEM_1 upward until the first empty value (a gap ends the list).
    std::unordered_map<std::string, std::string> values;
    for (auto& [k, v] : ProfileGetSection(projectFile, section)) {
        std::string lower = k;
        for (char& ch : lower)
            ch = AsciiToLower(ch);
        values.emplace(std::move(lower), std::move(v));
    }
    for (std::size_t n = 1;; ++n) {
        const std::string key = ItemKey(n);
        std::string lower = key;
        for (char& ch : lower)
            ch = AsciiToLower(ch);
        const auto found = values.find(lower);
        const std::string value = found == values.end() ? std::string() : CutValue(found->second);
        if (value.empty())
            break;
        if (PrjIsUserFolderItem(value)) {
            // A user folder of the workspace's include files ("*" and its name), not a file: kept as it stands.
            list.push_back(value);
            continue;
        }
        const std::string full = PrjResolveItemPath(value, folder);
        if (std::optional<std::string> onDisk = FindItemFile(full)) {
            list.push_back(*onDisk);
            g_Project.storedItemNames[*onDisk] = {value, folder};
        } else {
            g_Project.storedItemNames[full] = {value, folder};
            list.push_back(full);
            AppMessageBox("Can not find the file " + full + " from project : [" + section + "] " + key,
                          kMbOk | kMbIconQuestion);
        }
    }
}

bool PrjWriteItemListTo(const std::string& projectFile, const std::vector<std::string>& list, const char* section)
{
    const std::string folder = ProjectFolderOf(projectFile);
    std::vector<std::string> lines;
    std::size_t n = 0;
    for (const std::string& entry : list) {
        if (entry.empty())
            continue;  // an empty value would end the list when it is read back
        if (!PrjItemNameFits(entry, projectFile))
            continue;  // the project keeps the items it can hold
        const std::string stored = PrjStoredItemName(entry, projectFile);
        lines.push_back(ItemKey(++n) + "=" + stored);
    }
    // Keys of the section that are not items are not ours to drop.
    // (A key or value holding a stray CR cannot be written back as one line: such a line is left out rather than
    // failing the whole save.)
    for (const auto& [key, value] : ProfileGetSection(projectFile, section))
        if (!IsItemKey(key) && key.find('\r') == std::string::npos && value.find('\r') == std::string::npos)
            lines.push_back(key + "=" + value);

    bool ok;
    if (lines.empty())
        ok = ProfileDeleteSection(projectFile, section);
    else
        ok = ProfileWriteSection(projectFile, section, lines);
    if (!ok)
        ReportWriteFailure(projectFile);
    return ok;
}

void PrjReadItemList(std::vector<std::string>& list, const char* section)
{
    PrjReadItemListFrom(g_TargetPath, list, section);
}

bool PrjWriteItemList(const std::vector<std::string>& list, const char* section)
{
    return PrjWriteItemListTo(g_TargetPath, list, section);
}

bool PrjTransferItemList(int read, std::vector<std::string>& list, const char* section)
{
    if (read == 1) {
        PrjReadItemList(list, section);
        return true;
    }
    return PrjWriteItemList(list, section);
}

bool PrjLoadOrSaveItemLists(int load, const std::string& projectPath)
{
    if (load) {
        if (g_Project.open) {
            PrjReadItemListFrom(projectPath, g_Project.sourceFiles, kPrjSectionLink);
            PrjReadItemListFrom(projectPath, g_Project.headerFiles, kPrjSectionHead);
            PrjReadItemListFrom(projectPath, g_Project.includeFiles, kPrjSectionDepend);
        } else {
            g_TargetPath.clear();
        }
        UiResetWorkspaceViews();
        return true;
    }
    if (!g_Project.open)
        return true;
    UiCollectProjectFiles(true);
    // One message is enough when the file cannot be written.
    return PrjWriteItemListTo(projectPath, g_Project.sourceFiles, kPrjSectionLink) &&
           PrjWriteItemListTo(projectPath, g_Project.headerFiles, kPrjSectionHead) &&
           PrjWriteItemListTo(projectPath, g_Project.includeFiles, kPrjSectionDepend);
}

// ---- opening, creating and closing --------------------------------------------------------------------------------

int PrjOpenProjectFile(const std::string& path)
{
    // The project's folder becomes the current folder when it opens; a relative name would then point elsewhere.
    std::string p = AppNormalizePath(path);
    if (std::optional<std::string> full = AppFullPath(p))
        p = *full;
    if (p.empty() || !AppFileExists(p)) {
        AppMessageBox("Can not find the project [ " + p + " ]", kMbOk | kMbIconQuestion);
        return 0;
    }
    const std::string folder = ProjectFolderOf(p);

    // Everything that can fail is checked before anything changes.
    const std::string item1 = CutValue(ProfileGetString(p, kPrjSectionLink, ItemKey(1)));
    if (item1.empty()) {
        AppMessageBox("The project [ " + p + " ] names no source in [" + kPrjSectionLink + "]->" + ItemKey(1),
                      kMbOk | kMbIconQuestion);
        return 0;
    }
    std::string mainSource = PrjResolveItemPath(item1, folder);
    if (std::optional<std::string> onDisk = FindItemFile(mainSource)) {
        mainSource = *onDisk;
    } else {
        AppMessageBox("Can not open the file [ " + mainSource + " ] from [INI]->ITEM_1", kMbOk | kMbIconQuestion);
        return 0;
    }
    std::string openFile = mainSource;
    const std::string openValue = CutValue(ProfileGetString(p, kPrjSectionIni, kPrjKeyOpenFile));
    if (!openValue.empty()) {
        const std::string named = PrjResolveItemPath(openValue, folder);
        std::optional<std::string> onDisk = FindItemFile(named);
        if (!onDisk) {
            AppMessageBox("Can not open the file [ " + named + " ] from [INI]->OPEN_FILE", kMbOk | kMbIconQuestion);
            return 0;
        }
        openFile = *onDisk;
    }

    if (!AsciiEqualNoCase(p, g_TargetPath)) {
        // Another project's documents are closed first; when the user keeps one, nothing changes.
        if (!PrjCloseProjectDocuments())
            return 1;
        g_LastBuildOk = 0;
    }
    g_TargetPath = p;
    g_Project.mainSource = mainSource;
    g_Project.openFile = openFile;
    PrjActivate(0);
    return 1;
}

int PrjOpenProject(const std::string* path)
{
    BuildDbgLoadSaveDebugSettings(0);
    if (path)
        return PrjOpenProjectFile(*path);
    std::string chosen = g_TargetPath;
    for (;;) {
        if (!IdeUi().PromptFileName(kPrjTemplateProject, chosen, true))
            return 0;
        if (PrjOpenProjectFile(chosen))
            return 1;
    }
}

void PrjActivate(int isNew)
{
    g_Project.open = 1;
    PrjUpdateTitle(1);
    BuildDbgEndSessionAndInvalidateBuild();
    if (isNew)
        UiResetWorkspaceViews();
    else
        BuildDbgLoadSaveDebugSettings(1);
    if (!g_Project.openFile.empty())
        IdeUi().OpenDocumentFile(g_Project.openFile);
    IdeUi().AddRecentProject(g_TargetPath);
    AppChdirToFileFolder(g_TargetPath);
}

void PrjUpdateTitle(int flag)
{
    if (flag) {
        const std::string shown = PrjAbbreviatePath(g_TargetPath, kPrjTitlePathMax);
        g_TitleSuffix = g_Project.open ? " {Proj : " + shown + "}" : " {" + shown + "}";
    } else {
        g_TitleSuffix.clear();
    }
    IdeUi().RefreshTitle();
}

void PrjSetProjectPath(const std::string& path)
{
    g_TargetPath = path;
    g_Project.folder = ProjectFolderOf(path);
    g_Project.sourceFiles.clear();
    g_Project.headerFiles.clear();
    g_Project.includeFiles.clear();
    g_LastBuildOk = 0;
}

int PrjCloseProjectDocuments()
{
    return IdeUi().CloseAllDocuments() ? 1 : 0;
}

void PrjClearState()
{
    g_Project = ProjectState{};
    g_TargetPath.clear();
    g_TitleSuffix.clear();
    g_LastBuildOk = 0;
    g_DebugInfoLoaded = 0;
    g_LastImagePath.clear();
    BuildDbgClearWatchLists();
}

int PrjNewProject()
{
    std::string source;
    if (!IdeUi().PromptFileName(kPrjTemplateAssembly, source, true))
        return 0;
    source = AppNormalizePath(source);
    if (std::optional<std::string> full = AppFullPath(source))
        source = *full;
    if (!AppFileExists(source)) {
        AppMessageBox("The file not exist !!!", kMbOk | kMbIconQuestion);
        return 0;
    }

    const std::string project = AppPathWithExt(source, ".PRJ");
    if (AppFileExists(project) &&
        AppMessageBox("Overwrite the old project { " + project + " } ?", kMbOkCancel | kMbIconQuestion) != kIdOk)
        return 0;

    // The file is written before the state changes: a project that cannot be written is not opened.
    const std::string folder = ProjectFolderOf(project);
    std::string item = source;
    AppMakePathRelativeTo(item, folder);
    if (!ProfileWriteString(project, kPrjSectionLink, ItemKey(1).c_str(), item.c_str())) {
        ReportWriteFailure(project);
        return 0;
    }

    PrjSetProjectPath(project);
    g_Project.mainSource = source;
    g_Project.openFile = source;
    g_Project.sourceFiles.push_back(source);
    PrjActivate(1);
    return 1;
}

void PrjCloseProject()
{
    if (IdeUi().AnyDocumentOpen()) {
        const int answer = AppMessageBox("Do you want to close all document windows ?", kMbYesNoCancel | kMbIconQuestion);
        if (answer == kIdCancel)
            return;
        if (answer == kIdYes && !PrjCloseProjectDocuments())
            return;
    }
    BuildDbgLoadSaveDebugSettings(0);
    g_Project.open = 0;
    PrjUpdateTitle(0);
    BuildDbgEndSessionAndInvalidateBuild();
    // The closed project's watch names were saved with it; they are not shown for the settings without a project.
    BuildDbgClearWatchLists();
    BuildDbgLoadSaveDebugSettings(1);
    // Nothing of the closed project stays for a build or the workspace to pick up.
    g_Project = ProjectState{};
    IdeUi().SetNoProjectMenu();
    UiSetBarMode(2);
}

bool PrjProjectCommandsEnabled()
{
    return g_Project.open != 0 && g_TargetBusy == 0;
}

namespace {

void PrjCmdNewProject()
{
    BuildDbgLoadSaveDebugSettings(0);
    PrjNewProject();
}

// Each project command and the function that runs it.
const CommandSlot kProjectCommands[] = {
    {kCmdOpenProject, [] { PrjOpenProject(nullptr); }},
    {kCmdNewProject, PrjCmdNewProject},
    {kCmdCloseProject, PrjCloseProject},
};

}  // namespace

bool PrjRunCommand(int id)
{
    const CommandSlot* slot = FindCommandSlot(kProjectCommands, id);
    if (slot)
        slot->run();
    return slot != nullptr;
}

// ---- the title ----------------------------------------------------------------------------------------------------

std::string PrjAbbreviatePath(std::string_view path, std::size_t maxLength)
{
    if (path.size() <= maxLength)
        return std::string(path);
    const std::size_t lastSep = path.find_last_of('/');
    const std::string_view name = lastSep == std::string_view::npos ? path : path.substr(lastSep + 1);
    if (lastSep == std::string_view::npos || name.size() >= maxLength)
        return std::string(name);

    // The first folder stays (the root folder of an absolute path with it), then "/...", then as many of the
    // last folders as fit, then the name.
    const std::size_t headEnd = path.find('/', path[0] == '/' ? 1 : 0);
    const std::string_view head = path.substr(0, headEnd);
    const std::string_view rest = path.substr(headEnd);
    constexpr std::string_view kEllipsis = "/...";
    for (std::size_t i = 0; i < rest.size(); i = rest.find('/', i + 1)) {
        const std::string_view tail = rest.substr(i);
        if (head.size() + kEllipsis.size() + tail.size() <= maxLength && i > 0)
            return std::string(head) + std::string(kEllipsis) + std::string(tail);
        if (i == lastSep - headEnd)
            break;
    }
    return std::string(name);
}
