#include "shell/shell_globals.h"

int g_CmdLineForceReport = 0;
int g_CmdLineAssembleOnly = 0;
int g_ChdirOnNextOpen = 0;
int g_AsmViewActive = 0;

std::string g_FrameTitle;

FrameTextMetric g_FrameTextMetric;

int g_EditLineHeight = 0;
int g_EditCharWidth = 0;
int g_EditMarginWidth = 0;
int g_EditCellWidth = 0;
int g_EditCellHeight = 0;
int g_EditCellOffset = 0;
