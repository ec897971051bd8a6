// The variable and watch grids as pages of the Watch, Variable and Register bars: each page's grid by its page
// kind, its state in the layouts, and what the grids and the debugger's lists ask of the bars and panes.
#pragma once

#include "platform/ui/bar_host.h"

// The grid of a page kind (debugger/ui/auto_view.h).
QWidget* UiGridPage(int kind);
// The grid's layout state (name width, page format) in the debugging layout.
PageStateFn UiGridState();
// The grids' and the lists' services: refreshing and appending through the bars' page hooks, the call-stack box,
// the bar menu's docking and hiding, the Debug pane's text and the "Register" prompt.
void UiInstallGridPageHooks();
