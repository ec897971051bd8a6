// The state that the application object and the main frame own: the command-line flags that only the shell
// reads, the settings-file paths, the frame's title and its font's metrics. (The flags and texts that the tool
// chain reads as well, g_CmdLineBatch, g_CmdLineNoUi, g_VersionText and g_MainCaption, live in the platform layer;
// the metrics that the editor and the text windows draw with in platform/ui/text_metrics.h.)
#pragma once

#include <string>

#include "platform/settings_files.h"  // g_IdeIniPath, g_IdeIn2Path

extern int g_CmdLineForceReport;   // set by /a: the settings loader forces the report setting on
extern int g_CmdLineAssembleOnly;  // set by /a: no project, no bar layout, no Project key written at exit
extern int g_ChdirOnNextOpen;      // the next opened document first makes its folder the current folder
extern int g_AsmViewActive;        // an assembly view has the focus

extern std::string g_FrameTitle;   // the frame's base title; g_TitleSuffix (the project's) follows it

// The text metrics of the frame's font, read at creation; the error list uses the height and the average width.
struct FrameTextMetric {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};
extern FrameTextMetric g_FrameTextMetric;
