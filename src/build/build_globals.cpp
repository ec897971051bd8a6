/*
 * Gives the shared build state its storage, initially empty or zero.
 */
#include "build/build_globals.h"

std::string g_TargetPath;
uint32_t g_BuildRunFlags = 0;
int g_BuildCancelled = 0;
std::string g_LastImagePath;
