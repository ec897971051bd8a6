// A fixture for the project and the build commands: a private folder for the project and a private program
// folder, a headless shell and editor that record what they are asked, message boxes recorded and answered as the
// test says, and the project and build state cleared before and after each test (the current folder too, since
// opening a project enters its folder).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "builder/project.h"
#include "platform/editor_services.h"
#include "platform/ide_services.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "support/test_files.h"

class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        savedCwd = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        savedProgramFolder = g_ProgramFolder;
        root = MakeTempDir();
        folder = root + "/proj/";
        program = root + "/prog/";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(program);
        AppSetProgramFolder(program);
        SetIdeUiServices(&ui);
        SetIdeEditorServices(&editor);
        savedHandler = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back(text);
            boxTypes.push_back(type);
            if (answers.empty())
                return MessageBoxDefaultAnswer(type);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        ResetState();
    }

    void TearDown() override
    {
        ResetState();
        SetMessageBoxHandler(std::move(savedHandler));
        SetIdeEditorServices(nullptr);
        SetIdeUiServices(nullptr);
        AppSetProgramFolder(savedProgramFolder);
        if (::chdir(savedCwd.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << savedCwd;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    static void ResetState()
    {
        PrjClearState();
        g_DebugSessionOpen = 0;
        g_BreakpointsUnbound = 1;
        g_TargetBusy = 0;
        g_SavedEditCount = 0;
        g_SourcesEdited = 1;
        g_TrackLineEdits = 1;
    }

    // A file under the project folder (made with its folders).
    std::string Put(const std::string& relative, const std::string& bytes = "; source\n")
    {
        const std::string path = folder + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileBytes(path, bytes);
        return path;
    }

    // The project state that a failed open must leave alone.
    struct Snapshot {
        ProjectState project;
        std::string target, title;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Take() { return {g_Project, g_TargetPath, g_TitleSuffix}; }

    HeadlessIdeUi ui;
    HeadlessEditor editor;
    std::string root, folder, program;
    std::vector<std::string> boxes;
    std::vector<unsigned> boxTypes;
    std::deque<int> answers;  // the buttons the user presses, in order; the default button when none is left

private:
    std::string savedCwd;
    std::string savedProgramFolder;
    MessageBoxHandler savedHandler;
};
