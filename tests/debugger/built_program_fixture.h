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

// A code-option block that sets every option of QL3P7077, for the end of a test program, where it moves no line:
// without one, the first build writes one below the CHIP line and every line below it moves down. (The program's
// last line must end with its line end.)
inline constexpr char kQl3p7077OptionBlock[] =
    "//{{QUELT_CODE_OPTION\n"
    "        .Code_Option    Noise_Filter    Enable\n"
    "        .Code_Option    LVD             LVD_L\n"
    "        .Code_Option    Reset_Pin       Reset\n"
    "        .Code_Option    Fcpu            Fhosc_4\n"
    "        .Code_Option    High_Clk        IHRC_16M\n"
    "        .Code_Option    Watch_Dog       Always_On\n"
    "        .Code_Option    Security        Enable\n"
    "//}}QUELT_CODE_OPTION\n";

// A QL3P7077 source with the block at its end when it has none.
inline std::string WithOptionBlockAtTheEnd(const std::string& source)
{
    const bool needsBlock =
        source.find("QL3P7077") != std::string::npos && source.find("QUELT_CODE_OPTION") == std::string::npos;
    return needsBlock ? source + kQl3p7077OptionBlock : source;
}

class BuiltProgramFixture : public DbgCoreFixture {
protected:
    static void SetUpTestSuite() { program_ = std::make_unique<ProgramFolderCopy>(); }
    static void TearDownTestSuite() { program_.reset(); }

    // The services and the program folder; the source will be NAME in the work folder.
    void SetUpProgram(const std::string& name)
    {
        DbgCoreFixture::SetUp();
        SetIdeUiServices(&ui);
        g_Report = ReportState{};
        g_ReportCounts = {};
        AppSetProgramFolder(program_->folder());
        path_ = program_->workFolder() + "/" + name;
    }

    // Writes and builds the source; the build must succeed. What the windows were told is taken.
    // A QL3P7077 source without a code-option block gets the block at its end, where it moves no line: the tests
    // name lines of the source as written.
    void BuildSource(const std::string& source)
    {
        WriteFileBytes(path_, WithOptionBlockAtTheEnd(source));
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
