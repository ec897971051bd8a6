// Shared helpers of the editor's tests: a private temporary folder, the code page's lead bytes for a test, and
// line lists made from texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/line_record.h"

// Gives bytes 0x81-0x9F the lead-byte flag of a double-byte code page while it lives, and restores the character
// classes after.
class LeadBytesForTest {
public:
    LeadBytesForTest();
    ~LeadBytesForTest();

private:
    int m_saved[256];
};

// A fresh temporary folder for the test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

CLineList MakeLines(const std::vector<std::string>& texts);
std::vector<std::string> TextsOf(const CLineList& lines);
