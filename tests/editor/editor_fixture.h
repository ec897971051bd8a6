// Shared helpers of the editor's tests: a private temporary folder, the code page's lead bytes for a test, and
// line lists made from texts.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "editor/line_record.h"
#include "support/test_files.h"

// Gives bytes 0x81-0x9F the lead-byte flag of a double-byte code page while it lives, and restores the character
// classes after.
class LeadBytesForTest {
public:
    LeadBytesForTest();
    ~LeadBytesForTest();

private:
    int m_saved[256];
};

// A fresh temporary folder for the test (MakeTempDir), removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};


CLineList MakeLines(const std::vector<std::string>& texts);
class CMEditDoc;
class EditViewModel;
// A new document holding the lines (measured), the view attached to it with a 40 x 10 page.
void LoadIntoView(CMEditDoc& doc, EditViewModel& view, const std::vector<std::string>& texts);
std::vector<std::string> TextsOf(const CLineList& lines);

#include <map>
#include <memory>

#include "editor/document_host.h"
#include "editor/line_markers.h"
#include "platform/message_box.h"

// Answers the document's dialogs from scripted replies and records what was asked.
class ScriptedHost : public DocumentHost {
public:
    bool AskString(const std::string& prompt, std::string* answer) override;
    bool AskSaveFileName(std::string* path) override;
    void DocumentSaved(const std::string& path) override { savedNames.push_back(path); }
    int ProjectIndexOfPath(const std::string& path) override;

    std::vector<std::string> replies;  // "\x1b" stands for Cancel
    std::vector<std::string> prompts;
    std::vector<std::string> saveNames;  // names chosen in the Save As dialog; Cancel when none is left
    std::vector<std::string> savedNames;  // every name a save wrote, in order
    std::map<std::string, int> projectIndexes;
};

// Records every message box and answers with scripted buttons (the default button when none is left); `during`
// runs inside the box, as a user would act while it is open.
class RecordedBoxes {
public:
    RecordedBoxes();
    ~RecordedBoxes();
    std::vector<std::string> texts;
    std::vector<unsigned> types;
    std::vector<int> answers;
    std::function<void(const std::string&)> during;

private:
    MessageBoxHandler m_before;
};

// Location lists and a breakpoint table for the markers: entries of (file, line) per kind.
class FakeMarkerClients : public LineMarkerClients {
public:
    struct Entry {
        std::string file;
        int line = 0;          // 0: erased
        int originalLine = 0;  // breakpoints
        int sharedWith = -1;   // the entry whose marker this one shares
    };
    std::unique_ptr<MarkerLocationSource> Locations(int kind, const std::string& path) override;
    void ClearFileLines(int kind, const std::string& path) override;
    void SetItemLine(int kind, int entry, int line, int mode) override;
    void RemapSourceLines(int projectIndex, const std::vector<int>& oldToNew) override;

    std::vector<Entry> entries[4];
    std::vector<int> lastMap;
    int lastMapProject = -2;
};

// Installs the fakes and clean editor globals for each test, and removes them after.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TempFolder dir;
    ScriptedHost host;
    FakeMarkerClients clients;
    RecordedBoxes boxes;

private:
    DocumentHost* m_hostBefore = nullptr;
    LineMarkerClients* m_clientsBefore = nullptr;
};
