// The command line: `k7asm [switches] file`. The file is the first argument that is not a switch; only when there
// is one are the switches looked at, and the first switch that is "a" or "r" (after '-' or '/', either case)
// decides; other switches, and switches with more letters, are skipped.
#pragma once

#include <string>
#include <vector>

struct CommandLine {
    std::string file;  // empty when none was given
    char mode = 0;     // 'a' (build without a window), 'r' (build, then the scripted run) or 0
};

// A switch begins with '-' or '/'. Paths on this system begin with '/' too, so an argument that begins with '/' is
// a switch only when it has no further '/' and names no existing file ("/a", "/R", "/x").
bool AppArgIsSwitch(const std::string& arg);

// The arguments after the program's name.
CommandLine AppParseCommandLine(const std::vector<std::string>& args);
