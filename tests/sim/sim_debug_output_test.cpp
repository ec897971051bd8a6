// The debug output of the debug pseudo-instructions: RAM dumps into NAME.LOG, the plot with its log and its stop
// after 2,048 lines, closing the log into the next free LOGnn.DAT, and argument blocks that are empty, short or
// name addresses outside the data memory. Also the transfer library's loader with its handshake.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/platform_test_util.h"
#include "platform/run_state.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_dll_transfer.h"
#include "sim/sim_lcd.h"
#include "sim/sim_register_fixture.h"
#include "support/sim_test_host.h"
#include "support/test_files.h"

namespace {

class SimDebugOutputTest : public SimRegisterFixture {
protected:
    void SetUp() override
    {
        SimRegisterFixture::SetUp();
        hostBefore_ = SimSetHost(&host_);
        dir_ = MakeTempDir();
        host_.targetPath = dir_ + "/PROG.ASM";
        host_.logDirectives = 0;
        SimResetDebugOutput();
        g_SimDebugOutput.fileCounter = 0;
        g_SimRam[0x40] = 0xAB;
        g_SimRam[0x41] = 0xCD;
        g_SimRam[0x42] = 0xEF;
    }

    void TearDown() override
    {
        SimCloseDebugOutput();
        SimShowRunWindowWithoutLcd();
        for (uint32_t a = 0; a < 8; ++a)
            *ImgGetCodeWordPtr(kBlock + a) = 0;
        SimSetHost(hostBefore_);
        SimRegisterFixture::TearDown();
    }

    // Puts the argument block's data addresses at kBlock and runs one debug output over them; the
    // pseudo-instruction's own word sits two words before the block.
    void Output(int mode, std::initializer_list<uint32_t> addresses, uint32_t ipOffset = 0)
    {
        uint32_t a = kBlock + ipOffset;
        for (uint32_t address : addresses)
            *ImgGetCodeWordPtr(a++) = static_cast<uint16_t>(address);
        SimDebugOutput(mode, kBlock + ipOffset, a);
    }

    // NAME.LOG after its time header ("\n\n\n\t" and the time text up to its line end).
    std::string LogBody()
    {
        SimCloseDebugOutput();
        const std::string log = ReadFileBytes(dir_ + "/PROG.LOG");
        EXPECT_EQ(log.rfind("\n\n\n\t", 0), 0u);
        const size_t end = log.find('\n', 4);
        return end == std::string::npos ? std::string() : log.substr(end + 1);
    }

    static constexpr uint32_t kBlock = 0x102;
    SimTestHost host_;
    SimHost* hostBefore_ = nullptr;
    std::string dir_;
};

TEST_F(SimDebugOutputTest, DumpsFromOneIpFillLinesOfSixteenValues)
{
    for (int i = 0; i < 17; ++i)
        Output(3, {0x40});
    Output(3, {0x41}, 4);  // another IP
    std::string expected = "\n\nIP:00100   AB";
    for (int i = 0; i < 15; ++i)
        expected += ", AB";
    expected += "\n           AB\n\nIP:00104   CD";
    EXPECT_EQ(LogBody(), expected);
}

TEST_F(SimDebugOutputTest, DumpsOfSeveralValues)
{
    Output(3, {0x40, 0x41, 0x42});
    Output(3, {0x42, 0x40});  // same IP
    EXPECT_EQ(LogBody(), "\n\nIP:00100   AB, CD, EF\n           EF, AB");

    // With exactly one .LOG directive in the program the lines carry no IP.
    std::filesystem::remove(dir_ + "/PROG.LOG");
    SimResetDebugOutput();
    host_.logDirectives = 1;
    Output(3, {0x40, 0x41});
    Output(3, {0x42});
    Output(3, {0x42});
    EXPECT_EQ(LogBody(), "\nAB, CD\nEF, EF");
}

TEST_F(SimDebugOutputTest, PlotMarksPointsLogsThemAndStopsAfter2048Lines)
{
    g_SimRam[0x40] = 0x12;
    g_SimRam[0x41] = 0x34;
    for (int i = 0; i < kSimPlotLineLimit; ++i) {
        EXPECT_EQ(g_StopRequest.load(), 0) << i;
        Output(1, {0x40, 0x41});
    }
    EXPECT_EQ(g_StopRequest.load(), 1);
    std::string lines;
    for (int i = 0; i < kSimPlotLineLimit; ++i)
        lines += "124\n";  // (0x12 << 4) + (0x34 & 0x0F)
    EXPECT_EQ(LogBody(), lines);

    g_SimRam[0x40] = 0x13;
    Output(1, {0x40, 0x41});
    EXPECT_EQ(g_SimLcd.window.caption, "Run (13, 34)");
    EXPECT_EQ(g_SimLcd.window.zoom, 0);
    EXPECT_TRUE(g_SimLcd.window.plotButtonHidden);
    const SimPicture& p = g_SimLcd.picture;
    ASSERT_EQ(p.width, kSimPlotSize);
    ASSERT_EQ(p.height, kSimPlotSize);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint32_t expected = kSimColourWhite;
            if (x / 2 == 0x12 && y / 2 == 0x34)
                expected = kSimColourPlotTrail;
            if (x / 2 == 0x13 && y / 2 == 0x34)
                expected = kSimColourPlotPoint;
            ASSERT_EQ(p.At(x, y), expected) << x << ", " << y;
        }
    // The log was reopened with a header of its own for the new point.
    SimCloseDebugOutput();
    const std::string log = ReadFileBytes(dir_ + "/PROG.LOG");
    EXPECT_EQ(log.substr(log.size() - 4), "134\n");
}

TEST_F(SimDebugOutputTest, ClosingTheLogKeepsItAsTheNextFreeNumberedFile)
{
    namespace fs = std::filesystem;
    WriteFileBytes(dir_ + "/LOG01.DAT", "older");
    const std::pair<const char*, const char*> kept[] = {{"LOG00.DAT", "\n\nIP:00100   AB"}, {"LOG02.DAT", ", AB"}};
    for (const auto& [name, body] : kept) {
        Output(3, {0x40});
        Output(5, {});
        const std::string copy = ReadFileBytes(dir_ + "/" + name);
        EXPECT_EQ(copy.rfind("\n\n\n\t", 0), 0u) << name;
        EXPECT_EQ(copy.substr(copy.find('\n', 4) + 1), body) << name;
        EXPECT_FALSE(fs::exists(dir_ + "/PROG.LOG"));
    }
    EXPECT_EQ(ReadFileBytes(dir_ + "/LOG01.DAT"), "older");
    EXPECT_EQ(g_SimDebugOutput.fileCounter, 3);

    // After 99 the numbers start at 00 again; with every number taken the log stays where it is.
    g_SimDebugOutput.fileCounter = 99;
    Output(3, {0x40});
    Output(5, {});
    EXPECT_TRUE(fs::exists(dir_ + "/LOG99.DAT"));
    EXPECT_EQ(g_SimDebugOutput.fileCounter, 0);
    for (int n = 3; n < 99; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "/LOG%02d.DAT", n);
        WriteFileBytes(dir_ + name, "taken");
    }
    Output(3, {0x40});
    Output(5, {});
    EXPECT_TRUE(fs::exists(dir_ + "/PROG.LOG"));
    EXPECT_EQ(ReadFileBytes(dir_ + "/LOG00.DAT").substr(0, 4), "\n\n\n\t");
    EXPECT_EQ(g_SimDebugOutput.fileCounter, 0);

    // Nothing open: nothing to close.
    Output(5, {});
    EXPECT_TRUE(fs::exists(dir_ + "/PROG.LOG"));
}

TEST_F(SimDebugOutputTest, BadArgumentBlocksWriteNothingOrReadTheScratchCell)
{
    namespace fs = std::filesystem;
    Output(3, {});        // an empty block
    Output(1, {0x40});    // a plot needs two values
    SimDebugOutput(3, kBlock + 4, kBlock);  // a block that ends before it starts
    EXPECT_FALSE(fs::exists(dir_ + "/PROG.LOG"));
    EXPECT_FALSE(g_SimDebugOutput.plotStarted);

    Output(3, {0xFFFF, 0x4000, 0x40});  // addresses outside the data memory read as 0
    EXPECT_EQ(LogBody(), "\n\nIP:00100   00, 00, AB");

    host_.targetPath.clear();  // no target: nothing is written, nothing fails
    Output(3, {0x40});
    Output(1, {0x40, 0x41});
    Output(5, {});
}

TEST(SimDllTransferTest, LoadsTheLibraryWhoseExportAcceptsTheBlock)
{
    k7test::ProgramFolderGuard folder;
    AppSetProgramFolder(K7_TEST_PROGRAM_DIR);
    struct Case {
        const char* what;
        const char* name;
        const char* exportName;
        int version;
        const char* message;  // nullptr: loaded
    };
    const Case cases[] = {
        {"accepted", "K7XFER", "TransferHandshake", 3, nullptr},
        {"no library", "NOXFER", "TransferHandshake", 3, "Can't find NOXFER.DLL"},
        {"no export", "K7XFER", "Missing", 3, "Can't get proc address"},
        {"other version", "K7XFER", "TransferHandshake", 2, "The version is different from K7XFER.DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        k7test::MessageBoxCapture capture;
        int block[2] = {c.version, 0};
        DynLibrary library = SimCallDllTransfer(c.name, c.exportName, [&]() -> void* { return block; });
        EXPECT_EQ(library.IsLoaded(), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(capture.boxes.size(), 1u);
            EXPECT_EQ(capture.boxes[0].text, c.message);
            EXPECT_EQ(capture.boxes[0].type, static_cast<unsigned>(kMbIconQuestion));
        } else {
            EXPECT_TRUE(capture.boxes.empty());
            EXPECT_EQ(block[1], 0x5A);
        }
    }
}

}  // namespace
