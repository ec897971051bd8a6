// A fixture for tests of the assembler's reporting: a fresh reporting state, a headless Build pane that records
// every line, and a message file in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ide_services.h"

class AsmReportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens NAME.ERR in the temporary folder as the message file.
    void OpenErrFile();
    // Closes the message file and returns its whole content.
    std::string CloseErrFile();
    // The Build pane's lines, as the pane shows them.
    std::vector<std::string> PaneLines() const;

    HeadlessIdeUi ui;
    std::string tempDir;
    std::string errPath;
};

// A fresh temporary folder under /tmp, private to the calling test.
std::string MakeTempDir();
// Writes bytes into a file; fails the test when it cannot.
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
