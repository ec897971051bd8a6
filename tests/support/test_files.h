// Files and panes that tests of every layer use: private temporary folders, whole-file reads and writes, and the
// texts a headless Build pane received.
#pragma once

#include <string>
#include <vector>

#include "platform/ide_services.h"

// The texts of a headless Build pane's lines, without their positions.
std::vector<std::string> PaneTextsOf(const HeadlessIdeUi& ui);

// A fresh temporary folder under /tmp, private to the calling test.
std::string MakeTempDir();
// Writes bytes into a file; fails the test when it cannot.
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
