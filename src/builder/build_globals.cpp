/*
 * Defines the build state once for all steps, starting with no project open.
 */
#include "builder/build_globals.h"

std::string g_TargetPath;
std::string g_LastImagePath;

ProjectState g_Project;
int g_BuildSourceSelector = 0;
int g_BuildFollowUp = 0;
int g_BuildWriteOutputs = 0;
int g_BuildInProgress = 0;
int g_LastBuildOk = 0;
int g_BuildLinkStep = 0;
int g_LinkMode = kLinkAbsolute;
int g_ProjectBuildActive = 0;
int g_BuildHadMessages = 0;

std::string g_SimRunLogName;
// The t, a Microsoft runtime extension, requests newline translation.
std::string g_SimRunLogMode = "at";
