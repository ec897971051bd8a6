/*
 * Defines the shell's shared state, zero or empty until set.
 */
#include "shell/shell_globals.h"

int g_CmdLineForceReport = 0;
int g_CmdLineAssembleOnly = 0;
int g_ChdirOnNextOpen = 0;
int g_AsmViewActive = 0;

std::string g_FrameTitle;

FrameTextMetric g_FrameTextMetric;
