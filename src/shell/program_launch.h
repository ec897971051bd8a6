// Starts a program of the program folder without waiting for it (the writer and the form generator of the Tools
// menu). The result is not examined: a program that is missing or does not start does nothing.
#pragma once

#include <string>

void AppStartProgramInFolder(const std::string& name, const char* ext);
// The Swift Writer command with the window's answers: a debug session is stopped through Stop Debugging, and the
// end of the writer is handled on the window's thread.
void AppRunSwiftWriter();
