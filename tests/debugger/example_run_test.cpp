// The bundled examples debugged on the simulator with the settings a fresh program folder has. DEMO7077.ASM: F11
// opens the session, Go runs it to a breakpoint without a message box (its MOVC reads only data words), and the
// timer interrupt, the key on P0.0 and the outputs on P1, P2 and P5 do their work. The project examples/PROJECT:
// its first build leaves its sources as they are, and Go stops on a breakpoint in each of its modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "builder/build_commands.h"
#include "builder/project.h"
#include "debugger/breakpoints.h"
#include "debugger/built_program_fixture.h"
#include "debugger/run_control.h"
#include "ice/ice_break_slots.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "sim/sim_pins.h"
#include "sim/sim_state.h"
#include "support/test_files.h"

namespace {

// The 1-based number of the first line of `source` that starts with `text`.
int LineStarting(const std::string& source, const std::string& text)
{
    int line = 1;
    for (size_t at = 0; at < source.size(); ++line) {
        if (source.compare(at, text.size(), text) == 0)
            return line;
        const size_t end = source.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    ADD_FAILURE() << "no line " << text;
    return 0;
}

class ExampleRunTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        savedMovc_ = g_CfgWarnMovc;
        g_CfgWarnMovc = 0;  // "Enable", as the settings are first written: a MOVC of an instruction word stops
        SetUpProgram("DEMO7077.ASM");
        DbgInstallBreakpointHooks();
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        // The example's include file, and its pin rules, which tie P0.0 to the PC's key A.
        for (const char* name : {"DEMODEFS.INC", "DEMO7077.PIN"})
            WriteFileBytes(program_->workFolder() + "/" + name,
                           ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/" + name));
        source_ = ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/DEMO7077.ASM");
        BuildSource(source_);
    }
    void TearDown() override
    {
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        g_CfgWarnMovc = savedMovc_;
        BuiltProgramFixture::TearDown();
    }

    int LineOf(const std::string& text) const { return LineStarting(source_, text); }
    uint32_t Ram(uint32_t address) const { return g_SimRam[address] & 0xFF; }

    std::string source_;
    int savedMovc_ = 0;
};

TEST_F(ExampleRunTest, GoRunsTheTimerTheKeyAndTheOutputsWithoutAMessageBox)
{
    // A breakpoint on the main loop's last call: reached once per timer tick, after the outputs were written.
    int entry = 0;
    ASSERT_EQ(DbgToggleBreakpoint(path_, LineOf("        CALL    CheckAlarm"), &entry, 0), kToggleSet);
    DbgStartRunCommand(kRowStepInto);
    ASSERT_EQ(g_DebugSessionOpen, 1);
    SimSetPinLevel(0, 1);  // the key up: its pin pulled high
    const uint32_t stop = g_TargetPc;
    DbgStartRunCommand(kRowGo);
    ASSERT_NE(g_TargetPc, stop);
    const uint32_t checkAlarm = g_TargetPc;

    // The start-up summed the data table (1000 + 0x25 = 0x040D) and the first tick came through the interrupt.
    EXPECT_EQ(Ram(0x14) | Ram(0x15) << 8, 0x040Du);
    EXPECT_EQ(Ram(0x100), 1u);  // TotalLow: the ticks so far
    EXPECT_EQ(Ram(0xD1), 0x3Fu);  // P1: the units digit 0
    EXPECT_EQ(Ram(0xD2), 0x3Fu);  // P2: the tens digit 0
    // The light moves at every fourth tick: P5 = 0x02 after the fourth.
    for (int tick = 2; tick <= 4; ++tick) {
        DbgStartRunCommand(kRowGo);
        ASSERT_EQ(g_TargetPc, checkAlarm);
    }
    EXPECT_EQ(Ram(0x100), 4u);
    EXPECT_EQ(Ram(0xD5), 0x02u);

    // The key on P0.0 pressed (driven low): the next tick counts it and shows 1.
    SimSetPinLevel(0, 5);
    DbgStartRunCommand(kRowGo);
    ASSERT_EQ(g_TargetPc, checkAlarm);
    EXPECT_EQ(Ram(0x10), 1u);     // Count
    EXPECT_EQ(Ram(0xD1), 0x06u);  // P1: the digit 1
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The example project, examples/PROJECT: built once from its sources as shipped, a debug session stops on a
// breakpoint in each of its two modules, and the build left the sources as they were.
class ExampleProjectRunTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        SetUpProgram("MAIN.ASM");
        DbgInstallBreakpointHooks();
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        char cwd[PATH_MAX];
        savedCwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        folder_ = program_->workFolder() + "/PROJECT/";
        std::filesystem::remove_all(folder_);
        std::filesystem::copy(std::string(K7_SOURCE_DIR) + "/examples/PROJECT", folder_,
                              std::filesystem::copy_options::recursive);
        PrjClearState();
    }
    void TearDown() override
    {
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        PrjClearState();
        BuiltProgramFixture::TearDown();
        if (::chdir(savedCwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << savedCwd_;
    }
    static int LineOf(const std::string& file, const std::string& text)
    {
        return LineStarting(ReadFileBytes(file), text);
    }

    std::string folder_;
    std::string savedCwd_;
};

TEST_F(ExampleProjectRunTest, StopsOnABreakpointInEachModuleFromTheFirstBuild)
{
    const std::string main = folder_ + "MAIN.ASM";
    const std::string delay = folder_ + "LIB/DELAY.ASM";
    const std::string mainSource = ReadFileBytes(main);
    const std::string delaySource = ReadFileBytes(delay);
    ASSERT_EQ(PrjOpenProjectFile(folder_ + "DEMO.PRJ"), 1);
    ASSERT_TRUE(BuildRunCommand(kCmdBuildProject));
    ASSERT_EQ(g_LastBuildOk, 1) << ::testing::PrintToString(PaneTextsOf(ui));
    EXPECT_EQ(ReadFileBytes(main), mainSource);
    EXPECT_EQ(ReadFileBytes(delay), delaySource);

    int delayEntry = 0, tickEntry = 0;  // the lines hold no marker yet
    ASSERT_EQ(DbgToggleBreakpoint(delay, LineOf(delay, "delay:"), &delayEntry, 0), kToggleSet);
    ASSERT_EQ(DbgToggleBreakpoint(main, LineOf(main, "tick:"), &tickEntry, 0), kToggleSet);
    DbgStartRunCommand(kRowStepInto);
    ASSERT_EQ(g_DebugSessionOpen, 1);
    // MAIN.ASM calls delay (address 24), which calls back tick (address 19).
    DbgStartRunCommand(kRowGo);
    EXPECT_EQ(g_TargetPc, 24u);
    DbgStartRunCommand(kRowGo);
    EXPECT_EQ(g_TargetPc, 19u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
