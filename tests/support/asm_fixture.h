// A fixture for tests of the assembler's reporting: a fresh reporting state, a headless Build pane that records
// every line, and a message file in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ide_services.h"
#include "support/test_files.h"

class AsmReportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens NAME.ERR in the temporary folder as the message file.
    void OpenErrFile();
    // Closes the message file and returns its whole content.
    std::string CloseErrFile();
    // The Build pane's lines, as the pane shows them; its texts without their positions.
    std::vector<std::string> PaneLines() const;
    std::vector<std::string> PaneTexts() const;

    // Writes `text` under `name` in the temporary folder and opens it for reading. The file stays open until
    // TearDown, since the reader's frames read from files they do not own. Null (and a test failure) when it
    // cannot be opened.
    FILE* OpenSourceFile(const std::string& name, const std::string& text);
    // A fresh name for the test's next source file: `stem`, a running number and `ext`.
    std::string NextSourceName(const std::string& stem, const std::string& ext = ".asm") const;
    // Keeps a file that the test opened itself open until TearDown, and returns it (null: a test failure).
    FILE* KeepOpen(FILE* f);

    HeadlessIdeUi ui;
    std::string tempDir;
    std::string errPath;

private:
    std::vector<FILE*> keptFiles_;
};

// Pushes an open file as the reader's next file frame, its lines counted from 1 in file `index`, as a source pass
// starts one. False when the reader refuses it or there is no file.
bool PushSourceFrame(FILE* f, uint32_t index = 0, bool enciphered = false);
