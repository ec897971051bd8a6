// The three Workspace pages as one set: the bar registers the pages it hosts, and the shell's services reach them
// through these calls when the project's views are reset, when its lists are saved and after a build.
#pragma once

#include <string>
#include <vector>

class File_View;
class Info_View;
class Call_View;

// The pages the bar hosts (any may be null: that page is not there). A page that is destroyed drops out by itself.
void WorkspaceRegisterPages(File_View* files, Info_View* info, Call_View* calls);
// Every page built again from the current project.
void WorkspaceResetViews();
// The project's LINK (and, with headers, HEAD) list from the file page's order.
void WorkspaceCollectProjectFiles(bool withHeaders);
// After a build: with the file page, its include files from the build's file list; the labels and the call tree.
void WorkspaceRefreshViews(bool withFilePage, const std::vector<std::string>& files);
