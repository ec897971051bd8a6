// The project: the sources assembled into one program (section LINK, in link order, the first being the main
// source), the headers kept with them (HEAD) and the include and library files the last build found (DEPEND),
// kept in a project file NAME.PRJ in INI format beside the main source. The debugger keeps its breakpoints and
// watch pages in further sections of the same file; this file touches only the item lists (and reads
// OPEN_FILE of section INI).
//
// Item paths are stored in one of three forms: relative to the project folder, "$:" followed by a path relative
// to the program folder, or absolute. Absolute is a leading separator here, or a drive ("X:"), which the path
// layer drops; both separators are read, and items are written with '/'.
//
// Every failure is a message box with the question icon; an open that fails leaves the project state as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "builder/build_globals.h"
#include "platform/command_ids.h"

// ---- project state ------------------------------------------------------------------------------------------------
// g_Project (the open project's folder and item lists) and g_TargetPath (the project file while one is open) live
// with the build's state in builder/build_globals.h, which the build reads.
extern std::string g_TitleSuffix;  // shown after the frame title: " {Proj : path}", " {path}" or nothing

// Section names of the item lists and of the project's own settings.
constexpr const char* kPrjSectionLink = "LINK";
constexpr const char* kPrjSectionHead = "HEAD";
constexpr const char* kPrjSectionDepend = "DEPEND";
constexpr const char* kPrjSectionIni = "INI";
constexpr const char* kPrjKeyOpenFile = "OPEN_FILE";
// Every value of the project file is at most this long; longer values are cut as the profile reader's buffer cuts.
constexpr std::size_t kPrjValueMax = 259;
// The longest project path the title shows unabbreviated.
constexpr std::size_t kPrjTitlePathMax = 50;
// The string resources of the file dialogs: assembly sources and project files.
constexpr int kPrjTemplateAssembly = 162;
constexpr int kPrjTemplateProject = 359;

// ---- item paths ---------------------------------------------------------------------------------------------------

// Whether an entry of a workspace item list is a user folder ("*" and its name) rather than the path of a file.
inline bool PrjIsUserFolderItem(std::string_view item) { return !item.empty() && item.front() == '*'; }

// The full path of a stored item: "$:" and a path relative to the program folder; an absolute path (a leading
// separator, or a drive) as it stands; anything else relative to `projectFolder`. Either separator is read.
std::string PrjResolveItemPath(std::string_view stored, std::string_view projectFolder);
// The stored form of a full path: without the project folder when it lies in it (compared without regard to case,
// at a folder boundary), else "$:" and the rest when it lies in the program folder, else the path itself.
std::string PrjEncodeItemPath(std::string_view path, std::string_view projectFolder);
// What a save into the project file stores for a full path: the name that the file's folder's project stored it
// under when it was read (kept as it was, separators and all), else its PrjEncodeItemPath form.
std::string PrjStoredItemName(const std::string& path, const std::string& projectFile);
// Whether that stored name fits a value of the project file; when not, says so: "The path %s is too long for the
// project file", or that it holds a line break.
bool PrjItemNameFits(const std::string& path, const std::string& projectFile);

// ---- item lists ---------------------------------------------------------------------------------------------------

// Reads "ITEM_1", "ITEM_2", ... of the section from the project file g_TargetPath into the list (emptied first)
// until the first empty value, as full paths. An item whose file does not exist stays in the list and is
// reported: "Can not find the file %s from project : [%s] %s" (path, section, key).
void PrjReadItemList(std::vector<std::string>& list, const char* section);
// Writes the list as "ITEM_1", "ITEM_2", ... of the section in list order, in stored form. Every "ITEM_n" key the
// section held before is removed; other keys of the section stay. false when the file could not be written
// (reported).
bool PrjWriteItemList(const std::vector<std::string>& list, const char* section);
// Read (flag 1) or write (flag 0), for the debugger's own lists in the project file.
bool PrjTransferItemList(int read, std::vector<std::string>& list, const char* section);
// The same on a named project file (the two above use g_TargetPath).
void PrjReadItemListFrom(const std::string& projectFile, std::vector<std::string>& list, const char* section);
bool PrjWriteItemListTo(const std::string& projectFile, const std::vector<std::string>& list, const char* section);

// Called when the debug settings are loaded (load 1) or saved (load 0). Load: with a project open reads LINK,
// HEAD and DEPEND into the three lists; without one empties g_TargetPath; then resets the workspace views. Save:
// with a project open collects the lists back from the workspace tree and writes the three sections. false when
// a write failed (reported).
bool PrjLoadOrSaveItemLists(int load, const std::string& projectPath);

// ---- opening, creating and closing --------------------------------------------------------------------------------

// Opens an existing project. 1 when it is open (or when the user cancelled closing the documents of the other
// project: nothing changes then), 0 after a message: the project state is then as it was.
int PrjOpenProjectFile(const std::string& path);
// Saves the current debug settings; with a path opens that project, else asks with the project file dialog
// until a chosen project opens or the user cancels (0).
int PrjOpenProject(const std::string* path);
// Makes the project current (isNew 1: a project just created).
void PrjActivate(int isNew);
// With the flag: the title suffix " {Proj : %s}" while a project is open, else " {%s}", with g_TargetPath
// abbreviated to at most 50 characters; without it, no suffix. Then the title is refreshed.
void PrjUpdateTitle(int flag);
// g_TargetPath = path, g_Project.folder its folder, the three lists empty, the last build no longer good.
void PrjSetProjectPath(const std::string& path);
// Asks every open document to save its changes and closes them all: 0 when the user cancelled (nothing more is
// closed), else 1.
int PrjCloseProjectDocuments();
// The state at start-up: no project, no target, no title suffix, no build.
void PrjClearState();
// New Project: asks for an existing source and makes NAME.PRJ beside it with the source as its only LINK item.
// 1 when the project was made and activated.
int PrjNewProject();
// Close Project.
void PrjCloseProject();
// The update of Close Project and Rebuild All: enabled while a project is open and the target is idle.
bool PrjProjectCommandsEnabled();
// Runs a project command of the main frame; false when the id is not one.
bool PrjRunCommand(int id);

// The path shortened to at most maxLength characters by replacing folders after the first one with "...", the
// file name always kept whole (a name longer than maxLength is the whole result).
std::string PrjAbbreviatePath(std::string_view path, std::size_t maxLength);
