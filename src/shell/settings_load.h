// The shell's side of the settings files: the start-up loader with the steps that reach the project, the recent
// lists and the services; the last project reopened; the Project key and the recent lists written at the end.
#pragma once

#include <string>

class RecentFileList;

// The loader of start-up: the settings files read with the steps of the shell in their places. Returns 1.
int AppLoadShellSettings();

// Creates the two recent lists (12 files "File%d", 4 projects "Proj%d", section "RECENT_FILE") and reads them
// from K7ASM.IN2.
void AppCreateRecentLists();
// Writes the project list (the section cleared first) and then the file list, and deletes both lists.
void AppSaveRecentLists();
// The lists while they exist (nullptr before AppCreateRecentLists and after AppSaveRecentLists).
RecentFileList* AppRecentFiles();
RecentFileList* AppRecentProjects();

// Reopens the last project: g_TargetPath = path; while the project does not open, asks for a project file (359);
// when the user cancels (or the path was empty) no project is open and the debug settings without a project are
// loaded.
void AppLoadLastProject(const std::string& path);
// At shutdown: the Project key (the project, or the empty text) and the debug settings.
void AppSaveProjectSetting();
