// A debug session on the watch list program: built under a file name of the test's choosing, the lists as a
// program start finds them, and the lists cleared again when the test ends.
#pragma once

#include "debugger/built_program_fixture.h"
#include "debugger/watch_list_program.h"
#include "platform/run_state.h"

class WatchListFixture : public BuiltProgramFixture {
protected:
    void StartSession(const std::string& fileName)
    {
        SetUpProgram(fileName);
        BuildSource(kWatchListProgram);
        g_DebuggerMode = 1;
        g_DebugSessionOpen = 1;
        ClearWatchListsForTest();
    }
    void TearDown() override
    {
        ClearWatchListsForTest();
        BuiltProgramFixture::TearDown();
    }
};
