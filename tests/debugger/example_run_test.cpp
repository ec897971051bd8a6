// The bundled examples debugged on the simulator with the settings a fresh program folder has. DEMO7688.ASM, the
// example that scripts/run.sh opens: F11 loads the LCD model beside it and turns the Run window into the LCD display,
// and Go runs the timer interrupt, the key on P0.0, the light on P2 and the clock, which show on the display's
// picture as the model's glass draws them. DEMO7077.ASM: Go runs it to a breakpoint without a message box (its MOVC
// reads only data words), and the timer interrupt, the key and the outputs on P1, P2 and P5 do their work. The
// project examples/PROJECT: its first build leaves its sources as they are, and Go stops on a breakpoint in each of
// its modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <mutex>
#include <string>

#include "builder/build_commands.h"
#include "builder/project.h"
#include "debugger/breakpoints.h"
#include "debugger/built_program_fixture.h"
#include "debugger/run_control.h"
#include "debugger/run_window.h"
#include "ice/breaks/ice_break_slots.h"
#include "platform/command_ids.h"
#include "platform/ide_settings.h"
#include "sim/lcd_model.h"
#include "sim/sim_lcd.h"
#include "sim/sim_pins.h"
#include "sim/sim_state.h"
#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

// The 1-based number of the first line of `source` that starts with `text` (a failure when none does).
int LineStartingIn(const std::string& source, const std::string& text)
{
    const int line = LineStarting(TextLines(source), text);
    if (line == 0)
        ADD_FAILURE() << "no line " << text;
    return line;
}

class ExampleRunTest : public BuiltProgramFixture {
protected:
    void SetUp() override
    {
        savedMovc_ = g_Cfg.warnMovc;
        g_Cfg.warnMovc = 0;  // "Enable", as the settings are first written: a MOVC of an instruction word stops
    }
    void TearDown() override
    {
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        g_Cfg.warnMovc = savedMovc_;
        // The next test finds no LCD model and the plain Run window.
        LcdResetModel();
        SimShowRunWindowWithoutLcd();
        BuiltProgramFixture::TearDown();
    }

    // Builds examples/NAME.ASM in the work folder, with the files of the example that lie beside it (the include
    // file, the pin rules that tie P0.0 to the PC's key A, the LCD model).
    void BuildExample(const std::string& name, std::initializer_list<const char*> companions)
    {
        SetUpProgram(name + ".ASM");
        DbgInstallBreakpointHooks();
        DbgClearAllBreakpoints();
        IceResetBreakHardware(1);
        for (const char* companion : companions)
            WriteFileBytes(program_->workFolder() + "/" + companion, Example(companion));
        source_ = Example(name + ".ASM");
        BuildSource(source_);
        // Its code-option block is complete: the first build leaves every line where it stands.
        EXPECT_EQ(ReadFileBytes(path_), source_);
    }
    static std::string Example(const std::string& name)
    {
        return ReadFileBytes(std::string(K7_SOURCE_DIR) + "/examples/" + name);
    }

    int LineOf(const std::string& text) const { return LineStartingIn(source_, text); }
    // A breakpoint on the first line that starts with `text`, then F11: the reset opens the session.
    void OpenSessionWithBreakpointOn(const std::string& text)
    {
        int entry = 0;
        ASSERT_EQ(DbgToggleBreakpoint(path_, LineOf(text), &entry, 0), kToggleSet);
        DbgStartRunCommand(kRowStepInto);
        ASSERT_EQ(g_DebugSessionOpen, 1);
    }
    uint32_t Ram(uint32_t address) const { return g_SimRam[address] & 0xFF; }

    std::string source_;
    int savedMovc_ = 0;
};

TEST_F(ExampleRunTest, GoRunsTheTimerTheKeyAndTheOutputsWithoutAMessageBox)
{
    BuildExample("DEMO7077", {"DEMODEFS.INC", "DEMO7077.PIN"});
    // A breakpoint on the main loop's last call: reached once per timer tick, after the outputs were written.
    ASSERT_NO_FATAL_FAILURE(OpenSessionWithBreakpointOn("        CALL    CheckAlarm"));
    SimSetPinLevel(0, 1);  // the key up: its pin pulled high
    const uint32_t stop = g_SimCpu.pc;
    DbgStartRunCommand(kRowGo);
    ASSERT_NE(g_SimCpu.pc, stop);
    const uint32_t checkAlarm = g_SimCpu.pc;

    // The start-up summed the data table (1000 + 0x25 = 0x040D) and the first tick came through the interrupt.
    EXPECT_EQ(Ram(0x14) | Ram(0x15) << 8, 0x040Du);
    EXPECT_EQ(Ram(0x100), 1u);  // TotalLow: the ticks so far
    EXPECT_EQ(Ram(0xD1), 0x3Fu);  // P1: the units digit 0
    EXPECT_EQ(Ram(0xD2), 0x3Fu);  // P2: the tens digit 0
    // The light moves at every fourth tick: P5 = 0x02 after the fourth.
    for (int tick = 2; tick <= 4; ++tick) {
        DbgStartRunCommand(kRowGo);
        ASSERT_EQ(g_SimCpu.pc, checkAlarm);
    }
    EXPECT_EQ(Ram(0x100), 4u);
    EXPECT_EQ(Ram(0xD5), 0x02u);

    // The key on P0.0 pressed (driven low): the next tick counts it and shows 1.
    SimSetPinLevel(0, 5);
    DbgStartRunCommand(kRowGo);
    ASSERT_EQ(g_SimCpu.pc, checkAlarm);
    EXPECT_EQ(Ram(0x10), 1u);     // Count
    EXPECT_EQ(Ram(0xD1), 0x06u);  // P1: the digit 1
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// A pixel of the LCD display's picture, in the model's pixels: black while its dot is on.
bool LcdPixelOn(int x, int y)
{
    std::lock_guard<std::mutex> lock(g_SimLcdMutex);
    const int zoom = g_SimLcd.window.zoom;
    return g_SimLcd.picture.At(x * zoom + zoom / 2, y * zoom + zoom / 2) == kSimColourBlack;
}

TEST_F(ExampleRunTest, TheLcdExampleShowsItsClockKeyAndLightOnTheLcd)
{
    BuildExample("DEMO7688", {"DEMO7688.PIN", "DEMO7688.LCD"});
    // A breakpoint at the start of a tick's work: the LCD then shows what the tick before left.
    ASSERT_NO_FATAL_FAILURE(OpenSessionWithBreakpointOn("        CALL    ReadKey"));
    // The session's reset loaded DEMO7688.LCD: the Run window is the LCD display, four screen pixels a pixel of
    // the 84 x 42 glass.
    EXPECT_EQ(g_LcdDisplayOn.load(), 1);
    {
        std::lock_guard<std::mutex> lock(g_SimLcdMutex);
        EXPECT_EQ(g_SimLcd.window.caption, "LCD Display");
        EXPECT_EQ(g_SimLcd.picture.width, 84 * 4);
        EXPECT_EQ(g_SimLcd.picture.height, 42 * 4);
    }
    SimSetPinLevel(0, 1);  // the key up: its pin pulled high
    DbgStartRunCommand(kRowGo);
    const uint32_t readKey = g_SimCpu.pc;
    // The start-up drove the LCD (LCDM bit 3) and showed 00 00 without the colon, the light on bar 0 and P2.0.
    EXPECT_EQ(Ram(0xCB) & 0x28, 0x08u);
    for (uint32_t cell = 0xF00; cell <= 0xF03; ++cell)
        EXPECT_EQ(Ram(cell), 0x3Fu) << std::hex << cell;
    EXPECT_EQ(Ram(0xF04), 0x01u);
    EXPECT_EQ(Ram(0xD2), 0x01u);
    DbgStartRunCommand(kRowGo);
    ASSERT_EQ(g_SimCpu.pc, readKey);
    EXPECT_EQ(Ram(0xF01), 0xBFu);  // the first tick: the colon on SEG 1 COM7

    // The last tick of a second, and the eighth tick of the light.
    g_SimRam[0x12] = 34;  // SubTicks
    g_SimRam[0x13] = 7;   // Beat
    DbgStartRunCommand(kRowGo);
    ASSERT_EQ(g_SimCpu.pc, readKey);
    EXPECT_EQ(Ram(0x11), 1u);      // Seconds
    EXPECT_EQ(Ram(0xF03), 0x06u);  // the digit 1
    EXPECT_EQ(Ram(0xF04), 0x02u);  // the light one bar to the left
    EXPECT_EQ(Ram(0xD2), 0x02u);   // and one pin of P2

    // The key on P0.0 pressed (driven low): the next tick counts it.
    SimSetPinLevel(0, 5);
    DbgStartRunCommand(kRowGo);
    ASSERT_EQ(g_SimCpu.pc, readKey);
    EXPECT_EQ(Ram(0x10), 1u);      // Presses
    EXPECT_EQ(Ram(0xF01), 0x86u);  // 1 and the colon
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The display shows it: 01:01 and bar 1. Digit n's segments a-g lie in a 12 x 24 box at x = 4, 22, 44, 62,
    // y = 4; the colon at x = 37, the bars at y = 33, bar n at x = 70 - 9n.
    SimRefreshAllLcd();
    struct Pixel {
        int x, y;
        bool on;
        const char* what;
    };
    for (const Pixel& p : std::initializer_list<Pixel>{
             {4 + 5, 4 + 0, true, "digit 0 a"},    {4 + 0, 4 + 5, true, "digit 0 f"},
             {4 + 5, 4 + 11, false, "digit 0 g"},   {22 + 10, 4 + 5, true, "digit 1 b"},
             {22 + 10, 4 + 15, true, "digit 1 c"},  {22 + 5, 4 + 22, false, "digit 1 d"},
             {37, 4 + 6, true, "the colon"},        {44 + 5, 4 + 22, true, "digit 2 d"},
             {62 + 10, 4 + 5, true, "digit 3 b"},   {62 + 0, 4 + 15, false, "digit 3 e"},
             {70 - 9, 33, true, "bar 1"},           {70, 33, false, "bar 0"},
         })
        EXPECT_EQ(LcdPixelOn(p.x, p.y), p.on) << p.what;
}

// The example's LCD model is a dot-list file as LCD Edit saves it: a dot for each SEG and COM of MAX COM 32, the
// lists in row order, and the glass's dots on SEG 0-4 only, no pixel lit by two dots.
TEST(ExampleLcdModel, IsTheLcdEditorsDotListOfTheGlass)
{
    LCD_INFO model;
    ASSERT_TRUE(AppLoadArchiveChecked(std::string(K7_SOURCE_DIR) + "/examples/DEMO7688.LCD", model));
    EXPECT_EQ(g_LcdComShift, 5);
    EXPECT_EQ(model.geometry.x, 84);
    EXPECT_EQ(model.geometry.y, 42);
    EXPECT_EQ(model.geometry.simSize, 4);
    ASSERT_EQ(model.dots.size(), 256u << 5);
    std::set<uint32_t> pixels;
    for (size_t i = 0; i < model.dots.size(); ++i) {
        const size_t seg = i >> 5, com = i & 31;
        const bool glass = seg <= 4 && com <= 7;
        ASSERT_EQ(model.dots[i].has_value(), glass) << "SEG " << seg << " COM " << com;
        if (!glass)
            continue;
        const std::vector<uint32_t>& list = *model.dots[i];
        EXPECT_FALSE(list.empty());
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "SEG " << seg << " COM " << com;
        for (uint32_t pixel : list) {
            EXPECT_LT(pixel & 0xFFFF, 84u);
            EXPECT_LT(pixel >> 16, 42u);
            EXPECT_TRUE(pixels.insert(pixel).second) << "SEG " << seg << " COM " << com;
        }
    }
    LcdResetMaxCom();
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
        return LineStartingIn(ReadFileBytes(file), text);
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
    EXPECT_EQ(g_SimCpu.pc, 24u);
    DbgStartRunCommand(kRowGo);
    EXPECT_EQ(g_SimCpu.pc, 19u);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
