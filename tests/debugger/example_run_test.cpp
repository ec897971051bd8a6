// The bundled example, examples/DEMO7077.ASM, debugged on the simulator with the settings a fresh program folder
// has: F11 opens the session, Go runs it to a breakpoint without a message box (its MOVC reads only data words),
// and the timer interrupt, the key on P0.0 and the outputs on P1, P2 and P5 do their work.
#include <gtest/gtest.h>

#include <string>

#include "debugger/breakpoints.h"
#include "debugger/built_program_fixture.h"
#include "debugger/run_control.h"
#include "ice/ice_break_slots.h"
#include "platform/ide_settings.h"
#include "sim/sim_pins.h"
#include "sim/sim_state.h"
#include "support/test_files.h"

namespace {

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
        WriteFileBytes(program_->workFolder() + "/DEMODEFS.INC",
                       ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/DEMODEFS.INC"));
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

    // The 1-based number of the source line that starts with `text`.
    int LineOf(const std::string& text) const
    {
        int line = 1;
        for (size_t at = 0; at < source_.size(); ++line) {
            if (source_.compare(at, text.size(), text) == 0)
                return line;
            const size_t end = source_.find('\n', at);
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        ADD_FAILURE() << "no line " << text;
        return 0;
    }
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

}  // namespace
