// The bar layout of each bar mode: leaving a mode keeps its layout in TEMP (the dock state in <mode name>.LC1,
// the bars' sizes and pages in <mode name>.LC2), entering one brings its layout back or, without one, shows the
// mode's default set; TEMP/ALL.LC3 carries the sizes from one run to the next.
#pragma once

#include <string>

class QMainWindow;

// The folder of the layout files: TEMP in the program folder, or in the per-user settings folder when the
// program folder cannot be written. Made when missing.
std::string UiBarLayoutFolder();
// "Null_BarState", "Edit_BarState", "Simu_BarState" for modes 2, 3, 4; empty for any other.
std::string UiBarModeName(int mode);
// Switches the bar mode (1: store the sizes in ALL.LC3 and go back to 0).
void UiSwitchBarMode(int mode);
int UiIsInBarMode(int mode);
// 1 when TEMP/<name>.LC1 was read, names only bars of the frame, and was applied.
int UiLoadDockStateChecked(const std::string& name, QMainWindow& frame);
int UiSaveDockState(const std::string& name, QMainWindow& frame);
// At the frame's end: the layouts stored.
void UiShutdownBars();
