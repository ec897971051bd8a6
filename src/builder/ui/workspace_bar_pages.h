// The Workspace bar's pages: the file, label and call-tree views of the project, added to the bar with their layout
// state and connected to the editor's jumps, the build and the bar's own commands.
#pragma once

#include "builder/ui/workspace_info_view.h"

class QWidget;
class TabbedPages;

// The pages made (null when absent), and the call tree's page position (-1 when absent).
extern QWidget* g_FileViewWnd;
extern QWidget* g_InfoViewWnd;
extern QWidget* g_CallTreeWnd;
extern int g_CallTreePageIndex;

// Adds FileView, InfoView (its label folders filled by the two fillers) and, with the call-tree option, CallTree to
// the bar; sets g_FileViewWnd, g_InfoViewWnd, g_CallTreeWnd and g_CallTreePageIndex, and registers the pages for
// the shell's workspace services.
void UiAddWorkspacePages(TabbedPages& workspace, int options, WorkspaceLabelFiller codeLabels,
                         WorkspaceLabelFiller dataLabels);
