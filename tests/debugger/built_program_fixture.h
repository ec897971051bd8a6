// A program built by the build driver in a program folder of the test suite's own, for the debugger's tests that
// run it: each test builds its source in the folder's work folder, and the program's RAM and image are cleared
// after it, as the next test program expects a fresh process's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "asm/base/report.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "debugger/dbg_core_fixture.h"
#include "debugger/run_services.h"
#include "platform/ide_services.h"
#include "platform/paths.h"
#include "sim/sim_state.h"
#include "support/program_runner.h"
#include "support/test_files.h"

class BuiltProgramFixture : public DbgCoreFixture {
protected:
    static void SetUpTestSuite() { program_ = std::make_unique<ProgramFolderCopy>(); }
    static void TearDownTestSuite() { program_.reset(); }

    // The services and the program folder; the source will be NAME in the work folder.
    void SetUpProgram(const std::string& name)
    {
        DbgCoreFixture::SetUp();
        SetIdeUiServices(&ui);
        AsmResetReporting();
        g_ReportCounts = {};
        AppSetProgramFolder(program_->folder());
        path_ = program_->workFolder() + "/" + name;
    }

    // Writes and builds the source; the build must succeed. What the windows were told is taken.
    void BuildSource(const std::string& source)
    {
        WriteFileBytes(path_, source);
        g_TargetPath = path_;
        BuildAssemble(1, 1, 0);
        ASSERT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(PaneTextsOf(ui));
        frame.Take();
    }

    // The snapshot of a run's start with every RAM byte, A and the PC at 0.
    static void ClearRunSnapshot()
    {
        std::memset(g_DbgRamSnapshot, 0, kSimRamCells * sizeof g_DbgRamSnapshot[0]);
        g_DbgSnapshotA = 0;
        g_DbgSnapshotPc = 0;
    }

    void TearDown() override
    {
        DbgCoreFixture::TearDown();
        std::memset(g_SimRam, 0, kSimRamCells * sizeof g_SimRam[0]);
        g_SimCpu.a = 0;
        std::memset(g_CodeWords, 0, kCodeAddressCount * sizeof g_CodeWords[0]);
        std::memset(static_cast<void*>(g_SourceRecords), 0, kCodeAddressCount * sizeof g_SourceRecords[0]);
        AppSetProgramFolder("");
        SetIdeUiServices(nullptr);
        g_TargetPath.clear();
    }

    HeadlessIdeUi ui;
    std::string path_;
    static inline std::unique_ptr<ProgramFolderCopy> program_;
};
