// The Download command from its file prompt to a board that runs the program: the prompt's title, filter and first
// path, the refusal of other files, the program in the board's code RAM and the start command, and the failures'
// messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builder/build_globals.h"
#include "chip/program_image.h"
#include "debugger/dbg_core_fixture.h"
#include "debugger/download_command.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/t0/ice_t0_kind.h"
#include "support/ice_attached_board.h"
#include "support/test_files.h"

namespace {

struct Prompt {
    std::string title, filter, path;
};
Prompt g_prompt;
std::string g_answer;  // empty: Cancel

class DownloadCommandTest : public DbgCoreFixture {
protected:
    void SetUp() override
    {
        DbgCoreFixture::SetUp();
        IceSetDispatchTable(nullptr);
        IceInstallType0Kind();
        savedAsk_ = g_DbgAskDownloadFile;
        g_DbgAskDownloadFile = [](const char* title, const char* filter, std::string& path) {
            g_prompt = {title, filter, path};
            if (g_answer.empty())
                return false;
            path = g_answer;
            return true;
        };
        savedImage_ = g_LastImagePath;
        dir_ = MakeTempDir();
        g_prompt = {};
        g_answer.clear();
    }
    void TearDown() override
    {
        g_DbgAskDownloadFile = savedAsk_;
        g_LastImagePath = savedImage_;
        DbgCoreFixture::TearDown();
    }
    std::string Program(const std::string& name, int words)
    {
        const std::string path = dir_ + "/" + name;
        WriteFileBytes(path, IceQl3File("QL3P7077", words));
        return path;
    }
    bool Sent(const IceEvBoardModel::Command& c) const
    {
        const auto& all = attached.board.commands;
        return std::find(all.begin(), all.end(), c) != all.end();
    }

    IceAttachedBoard attached;
    std::string dir_;

private:
    bool (*savedAsk_)(const char*, const char*, std::string&) = nullptr;
    std::string savedImage_;
};

TEST_F(DownloadCommandTest, AskesForTheProgramFileFromTheLastImage)
{
    g_LastImagePath = "/prj/MAIN.QL3";
    DbgDownloadCommand();
    EXPECT_EQ(g_prompt.title, "Open .QL3 file");
    EXPECT_EQ(g_prompt.filter, "QL3 File (*.ql3)");
    EXPECT_EQ(g_prompt.path, "/prj/MAIN.QL3");
    // Cancel ends the command without a word and without touching the port.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(attached.board.accesses, 0);
    EXPECT_EQ(g_Ice.link.downloadCommand, 0);
}

TEST_F(DownloadCommandTest, AProgramFileRunsFreelyOnTheBoard)
{
    g_answer = Program("prog.ql3", 0x40);  // the extension's letter case does not matter
    g_DebugSessionOpen = 1;
    DbgDownloadCommand();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Download OK, MCU free running!!"}));
    EXPECT_EQ(g_Ice.Type(), kIcePrinterPort0);
    EXPECT_EQ(g_Ice.link.activePort, 0x378);
    for (uint32_t a : {0u, 0x1Fu, 0x3Fu})
        EXPECT_EQ(attached.board.CodeWord(a), 0x1000 + a) << a;
    // The target was started last: command 7 with 0.
    ASSERT_FALSE(attached.board.commands.empty());
    EXPECT_EQ(attached.board.commands.back().command, 7);
    EXPECT_EQ(attached.board.commands.back().op1, 0);
    // No debug session goes on, and the build must be made again before the next one.
    EXPECT_EQ(g_DebugSessionOpen, 0);
    EXPECT_EQ(g_LastBuildOk, 0);
    EXPECT_EQ(g_Ice.link.downloadCommand, 0);
}

TEST_F(DownloadCommandTest, FailuresTellWhy)
{
    struct Case {
        const char* name;
        bool silentBoard;
        std::string file;
        std::vector<std::string> boxes;
    };
    const std::string missing = dir_ + "/missing.QL3";
    for (const Case& c : {Case{"OnlyQl3", false, Program("prog.bin", 4), {"Only .QL3 file support download !!"}},
                          Case{"Unreadable", false, missing, {"Can't open the .QL3 file !!"}},
                          // The port loops back, but no emulator answers on it.
                          Case{"NoBoard", true, Program("PROG.QL3", 4), {"Can't connect to ICE !!"}}}) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        IceSetActivePort(0);
        g_Ice.search.portMask = 0xFF;
        attached.board.silent = c.silentBoard;
        g_answer = c.file;
        DbgDownloadCommand();
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(g_Ice.link.downloadCommand, 0);
    }
}

TEST_F(DownloadCommandTest, NotWhileTheEmulatorRunsTheTarget)
{
    struct Case {
        int attached, busy;
        bool enabled;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 1, true}, Case{1, 0, true}, Case{1, 1, false}}) {
        g_IceAttached = c.attached;
        g_TargetBusy = c.busy;
        EXPECT_EQ(DbgDownloadEnabled(), c.enabled) << c.attached << c.busy;
    }
    g_IceAttached = 0;
    g_TargetBusy = 0;
}

}  // namespace
