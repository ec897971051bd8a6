// Files and panes that tests of every layer use: private temporary folders, whole-file reads and writes, and the
// texts a headless Build pane received.
#pragma once

#include <string>
#include <vector>

#include "platform/ide_services.h"

// The texts of a headless Build pane's lines, without their positions.
std::vector<std::string> PaneTextsOf(const HeadlessIdeUi& ui);
// The headless Build pane's lines as the window shows them (with their positions), each ended by a line end.
std::string PaneTextOf(const HeadlessIdeUi& ui);

// The number (from 1) of the first line that starts with `start`; 0 when none does.
int LineStarting(const std::vector<std::string>& lines, const std::string& start);

// A fresh temporary folder under /tmp, private to the calling test.
std::string MakeTempDir();
// Writes bytes into a file; fails the test when it cannot.
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
