// The Workspace bar's pages: the file, label and call-tree views of the project, made by their own layer, added to
// the bar with their layout state and connected to the editor's jumps, the build and the bar's own commands.
#pragma once

class CTabbedBar;

// Adds FileView, InfoView and, with the call-tree option, CallTree to the bar; sets g_FileViewWnd, g_InfoViewWnd,
// g_CallTreeWnd and g_CallTreePageIndex, and registers the pages for the shell's workspace services.
void UiAddWorkspacePages(CTabbedBar& workspace, int options);
