// Starts a program of the program folder without waiting for it (the writer and the form generator of the Tools
// menu). The result is not examined: a program that is missing or does not start does nothing.
#pragma once

#include <string>

void AppStartProgramInFolder(const std::string& name, const char* ext);
