// The main frame as the bar host of the subsystems' windows (platform/ui/bar_host.h): its docking bars, Output
// panes, status bar, MDI area, menus and shared dialogs.
#pragma once

class BarHost;

// Installs the main frame's host (with the application's links) and returns the one before, or puts the host
// without a frame back.
BarHost* UiInstallBarHost();
void UiUninstallBarHost();
