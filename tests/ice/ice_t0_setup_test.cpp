// The E.V. set-up against the software board: power and clock, the reset handshake, the stop analysis, the
// family-17 E.V. FPGA and its .BIT folder, and whole set-ups from a board that does not answer yet to attached.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_rom_writes.h"
#include "ice/t0/ice_t0_identify.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/t0/ice_t0_state.h"
#include "ice_board_fixture.h"
#include "platform/ide_settings.h"
#include "platform/run_state.h"

namespace {

using Command = IceEvBoardModel::Command;

// Drives the E.V. set-up against a software board, from single steps such as power, reset, stop
// analysis and the FPGA load up to whole IceT0Connect calls. A test puts the board model and the
// settings into a state, calls an entry point, and then compares its result, the message boxes and
// the commands the board received. The settings, the chip's name and file path, and g_IceT0 are
// globals that outlive a call, so the fixture saves and restores them. Several tests use that
// carry-over on purpose to see what a second call does, and clear the boxes or commands in between
// so that just the new ones count.
class IceSetupTest : public IceProbeTest {
protected:
    void SetUp() override
    {
        IceProbeTest::SetUp();
        // TearDown restores these by index, 0 to 5, so a setting added here needs the same
        // position there.
        saved_ = {g_Cfg.evPower, g_Cfg.evClockSel, g_Cfg.evClock, g_Cfg.swBreakMode, g_Cfg.iceLoad,
                  ChipAttributes::LcdBits};
        savedChip_ = g_CurrentChip.name;
        savedBit_ = g_ChipLastingAttributes.bitFilePath;
        g_Cfg.evPower = 1;
        // Selection 2 is why the power commands of the whole set-ups end in 0x40, and evPower 1 is
        // why they start with 0x80.
        g_Cfg.evClockSel = 2;
        g_Cfg.evClock = 0x1F4;  // 500
        g_Cfg.swBreakMode = 1;
        g_Cfg.iceLoad = 0;
        // Supply 4 maps to class 2, which the whole set-ups expect as the command {22, 0, 1, 2}.
        ChipAttributes::LcdBits = 4;
        // No FPGA file loaded yet and no configuration file that skips the FPGA (a connect finds out; the loads here
        // come without one).
        savedT0_ = g_IceT0;
        g_IceT0 = IceT0State{};
        g_Ice.link.quickReset = 0;
        g_IceAttached = 0;
        g_CurrentChip.name = "QL3P7501";
        // This path names the plain folder; a family-17 connect replaces it with the folder that
        // belongs to the board's strap.
        g_ChipLastingAttributes.bitFilePath = AppProgramFilePath("BIT_FILE", "Q3KE", ".BIT");
        // No stop yields -1, so a PC found later must have been set by the code under test.
        g_TestHost.pc = -1;
    }
    void TearDown() override
    {
        g_Cfg.evPower = saved_[0];
        g_Cfg.evClockSel = saved_[1];
        g_Cfg.evClock = saved_[2];
        g_Cfg.swBreakMode = saved_[3];
        g_Cfg.iceLoad = saved_[4];
        ChipAttributes::LcdBits = saved_[5];
        g_CurrentChip.name = savedChip_;
        g_ChipLastingAttributes.bitFilePath = savedBit_;
        g_IceAttached = 0;
        g_IceT0 = savedT0_;
        IceProbeTest::TearDown();
    }
    // Looks for one command with all its operands among those recorded since the last clear. It
    // says nothing about order or about how often the command was sent.
    bool Sent(const Command& c) const
    {
        return std::find(board.commands.begin(), board.commands.end(), c) != board.commands.end();
    }
    // A family-17 board that answers already, as after an earlier connection.
    void ConfiguredFamily17(uint32_t strap)
    {
        board.configured = true;
        board.idWord = 0x8822;
        board.strap = strap;
        board.stopLines = 0;
        // The host's copy of the strap is set by hand to match the board, because the folder
        // choice reads this copy.
        g_IceProbe.hwPattern = strap;
        g_Ice.link.quickReset = 1;
    }
    // The boxes shown and the last commands, for a failure's report.
    std::string Shown() const
    {
        std::string out;
        for (const ShownBox& b : boxes)
            out += "box: " + b.text + "\n";
        // Starts at most six commands from the end. The size is unsigned, so without the test a
        // list of four would make 4 - 6 wrap round to a huge index.
        for (size_t i = board.commands.size() > 6 ? board.commands.size() - 6 : 0; i < board.commands.size(); ++i)
            out += "command " + std::to_string(board.commands[i].command) + " " + std::to_string(board.commands[i].op1) +
                   " " + std::to_string(board.commands[i].op2) + " " + std::to_string(board.commands[i].op3) + "\n";
        return out;
    }

private:
    std::vector<int> saved_;
    std::string savedChip_;
    std::string savedBit_;
    IceT0State savedT0_;
};

TEST_F(IceSetupTest, PowerAndClockBytesBySelection)
{
    board.configured = true;
    struct Case {
        int power, clockSel;
        int powerCode, range;
    };
    // The power code follows evPower alone (1 gives 0x80, 2 gives 0xC0). The range byte follows
    // the clock selection: 0 gives 0, and 1 to 4 give 0x100 shifted right by the selection, so 3
    // gives 0x20.
    const Case cases[] = {{1, 0, 0x80, 0x00}, {1, 1, 0x80, 0x80}, {2, 2, 0xC0, 0x40}, {2, 3, 0xC0, 0x20}, {1, 4, 0x80, 0x10}};
    for (const Case& c : cases) {
        board.commands.clear();
        g_Cfg.evPower = c.power;
        g_Cfg.evClockSel = c.clockSel;
        EXPECT_EQ(IceT0CheckPower(0), 1);
        // The clock goes out as the low byte of the setting (500 -> 0xF4).
        EXPECT_EQ(board.commands, (std::vector<Command>{{26, c.powerCode, 0xF4, c.range}}));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceSetupTest, PowerFailures)
{
    board.configured = true;
    // No power asked for and none from outside.
    g_Cfg.evPower = 0;
    EXPECT_EQ(IceT0CheckPower(0), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{
                         {"Please send power to E.V. board,\nor from MENU to select ICE power.", kMbIconQuestion}}));
    boxes.clear();
    // With argument 1 the same lack of power is accepted when none was asked for: the result is 1
    // and no box appears.
    EXPECT_EQ(IceT0CheckPower(1), 1);
    // Power from outside is enough although evPower is still 0.
    board.externalPower = true;
    EXPECT_EQ(IceT0CheckPower(0), 1);
    EXPECT_TRUE(boxes.empty());

    // Power asked for that never comes is switched off again.
    board.externalPower = false;
    board.overCurrent = true;
    g_Cfg.evPower = 1;
    board.commands.clear();
    EXPECT_EQ(IceT0CheckPower(0), 0);
    // The second command repeats the clock and range bytes and changes the power code alone, from
    // 0x80 to 0.
    EXPECT_EQ(board.commands, (std::vector<Command>{{26, 0x80, 0xF4, 0x40}, {26, 0, 0xF4, 0x40}}));
    EXPECT_TRUE(boxes.empty());
    // With argument 1 the failure is the same but now brings up a message; the call with 0 above
    // stayed quiet.
    EXPECT_EQ(IceT0CheckPower(1), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{
                         {"The E.V. board waste too much current,\n      so force close power.", kMbIconQuestion}}));
}

TEST_F(IceSetupTest, SupplyClassFromTheChip)
{
    board.configured = true;
    // Supplies 3, 4 and 5 give classes 1, 2 and 3; the 6 shows a value outside that run falling to
    // class 0.
    for (auto [supply, cls] : {std::pair{3, 1}, {4, 2}, {5, 3}, {6, 0}}) {
        board.commands.clear();
        ChipAttributes::LcdBits = supply;
        EXPECT_EQ(IceEvSendSupplyClass(), 1);
        // Stops the test before the index below could reach into an empty list.
        ASSERT_FALSE(board.commands.empty());
        EXPECT_EQ(board.commands[0], (Command{22, 0, 1, cls}));
    }
}

TEST_F(IceSetupTest, ResetHandshakeAndItsFailures)
{
    board.configured = true;
    EXPECT_EQ(IceT0Reset(), 1);
    EXPECT_FALSE(board.resetHeld);
    EXPECT_TRUE(boxes.empty());

    // A reset that cannot be driven also ends the debug session, which the host counts in ended.
    board.resetStuck = true;
    EXPECT_EQ(IceT0Reset(), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"RESET can't be drived !!!", kMbIconQuestion}}));
    EXPECT_EQ(g_TestHost.ended, 1);

    boxes.clear();
    board.resetStuck = false;
    // The reset itself works again here, but the chip does not halt after it, so the failure gets
    // a different message.
    board.halted = false;
    EXPECT_EQ(IceT0Reset(), 0);
    EXPECT_EQ(boxes,
              (std::vector<ShownBox>{{"CPU can't work after reset (Please check Crystal/RC) !!!", kMbIconQuestion}}));
}

TEST_F(IceSetupTest, StopAnalysisOfTheOlderBoards)
{
    board.configured = true;
    board.stopWords[2] = 0x0123;
    board.a = 0x5A;
    IceT0Reset();
    // Status bits 5-6 = 1 and the chip halted: an ordinary stop; the PC read back is one past the stop.
    EXPECT_EQ(IceT0CheckStop(), 1);
    EXPECT_EQ(g_TestHost.pc, 0x0122);
    EXPECT_TRUE(boxes.empty());

    // A chip that does not halt is woken up, and fails when it stays asleep.
    board.halted = false;
    // This word goes into the wake-up message as it stands, in hex as ABC, without the one that is
    // taken off the PC of an ordinary stop.
    board.stopWords[0x12] = 0x0ABC;
    EXPECT_EQ(IceT0CheckStop(), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"The ICE will wake up the chip !!", kMbIconInformation},
                                            {"Chip can't wakeup at ABC !!!", kMbIconQuestion}}));
}

TEST_F(IceSetupTest, StrapListsChooseTheBitFolder)
{
    struct Case {
        uint32_t strap;
        const char* folder;
    };
    // Different straps can share a folder, as the two 055_Plus rows show. The last row is a strap
    // with no folder of its own, which leaves plain BIT_FILE.
    for (const Case& c : {Case{0x10204000, "BIT_FILE/955"}, Case{0x40102000, "BIT_FILE/055_Plus"},
                          Case{0x20104000, "BIT_FILE/055_Plus"}, Case{0x04200800, "BIT_FILE/055_Plus7"},
                          Case{0x40201000, "BIT_FILE"}}) {
        g_IceProbe.hwPattern = c.strap;
        EXPECT_STREQ(IceEvBitFolder(), c.folder);
    }
    // The list ends with a zero entry, so it needs no length.
    const uint32_t list[] = {0x10402000, 0x04082000, 0};
    g_IceProbe.hwPattern = 0x04082000;
    // The match is the second entry, so the search has to go on past the first. A null list counts
    // as an empty one.
    EXPECT_EQ(IceBoardStrapInList(list), 1);
    EXPECT_EQ(IceBoardStrapInList(nullptr), 0);
    g_IceProbe.hwPattern = 0;
    EXPECT_EQ(IceBoardStrapInList(list), 0);  // the end mark is no entry
}

TEST_F(IceSetupTest, OlderFamiliesFromAnUnconfiguredBoardToAttached)
{
    struct Case {
        uint32_t strap;
        int wiring;
        uint16_t id;
        const char* file;
        int family;
    };
    // Both rows go through the same globals, so the body puts the board, the attached flag,
    // eppState and the chip name back to a fresh state before it connects.
    for (const Case& c : {Case{0x04081000, 0x200, 0x8802, "Q3KC6.bit", 0}, Case{0x08020400, 0x300, 0x8811, "Q3KC7.bit", 1}}) {
        SCOPED_TRACE(c.family);
        board.configured = false;
        board.strap = c.strap;
        board.wiring = c.wiring;
        board.idWord = c.id;
        board.commands.clear();
        board.afterReset = false;
        // The stop record holds the PC plus one: 0x0040 here is why the host's PC must be 0x003F
        // after the connect.
        board.stopWords[2] = 0x0040;
        // The text in front of the first 0xFF is the file's header. The board must receive the
        // bytes from 0xFF on and nothing of "head".
        PutBitFile(c.file, "head\xFF\x81\x42");
        board.expectedStream = Bytes("\xFF\x81\x42");
        g_IceAttached = 0;
        g_IceT0.eppState = 0;
        g_CurrentChip.name.clear();  // no chip: the E.V. board's generation is enough
        ASSERT_EQ(IceT0Connect(), 1) << Shown();
        EXPECT_EQ(g_IceAttached.load(), 1);
        EXPECT_EQ(g_Ice.family, c.family);
        EXPECT_TRUE(board.configured);
        EXPECT_EQ(g_IceRun.family17, 0);
        EXPECT_EQ(g_IceRun.controlFlags & 4, 4);  // detect mode
        EXPECT_EQ(g_IceRun.regBreakSupported, 4);
        EXPECT_EQ(g_TestHost.pc, 0x003F);
        EXPECT_TRUE(Sent({26, 0x80, 0xF4, 0x40}));
        EXPECT_TRUE(Sent({22, 0, 1, 2}));
        EXPECT_TRUE(Sent({22, 0, 0x30, 0}));
        EXPECT_TRUE(Sent({22, 0, 0x40, 0x10}));
        // The last two commands are checked by position, because Sent would accept them anywhere.
        // The third operand of the first one is left open.
        ASSERT_GE(board.commands.size(), 2u);
        EXPECT_EQ(board.commands[board.commands.size() - 2].command, 22);
        EXPECT_EQ(board.commands[board.commands.size() - 2].op2, 0x10);
        EXPECT_EQ(board.commands.back(), (Command{17, 0, 0, 0}));
        // Bit 0x100 of the wiring decides this: 0x200 gives 0 and 0x300 gives 1.
        EXPECT_EQ(g_IceT0.eppState, c.wiring & 0x100 ? 1 : 0);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
        boxes.clear();
    }
}

TEST_F(IceSetupTest, Family17LoadsTheEvFpgaFromTheStrapFolder)
{
    ConfiguredFamily17(0x04200800);
    // The file exists in the strap's folder and not in plain BIT_FILE, so the load succeeds only
    // if the connect changes folders.
    PutFile("BIT_FILE/055_Plus7/Q3KE.BIT", "header\xFF\x10\x20\x30");

    board.evExpected = Bytes("\xFF\x10\x20\x30");
    board.boardWords[0x8002] = 0x34;
    board.boardWords[0x8003] = 0x12;
    board.boardWords[0x8000] = 0x77;
    ASSERT_EQ(IceT0Connect(), 1) << Shown();
    EXPECT_EQ(g_IceAttached.load(), 1);
    EXPECT_EQ(g_IceRun.family17, 1);
    EXPECT_EQ(g_IceT0.eppState, -1);
    EXPECT_EQ(board.evBytes, board.evExpected);
    EXPECT_EQ(g_IceT0.bitFilePath, g_ProgramFolder + "BIT_FILE/055_Plus7/Q3KE.BIT");
    // The chip's own path is rewritten too, so whatever reads it after the connect sees the file
    // that was really loaded.
    EXPECT_EQ(g_ChipLastingAttributes.bitFilePath, g_IceT0.bitFilePath);
    EXPECT_TRUE(Sent({22, 0, 0x20, 2}));
    EXPECT_TRUE(Sent({22, 0, 0x20, 0}));
    // The session downloads everything; the user's setting stays.
    EXPECT_EQ(g_IceRun.sessionLoad, 2);
    EXPECT_EQ(g_Cfg.iceLoad, 0);
    EXPECT_EQ(board.commands.back(), (Command{17, 0, 0, 0}));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);

    // A second connection with the same chip does not load the E.V. FPGA again.
    board.commands.clear();
    ASSERT_EQ(IceT0Connect(), 1) << Shown();
    // {22, 0, 0x20, 2} is sent when the E.V. FPGA is loaded, so its absence since the clear shows
    // that the load was left out.
    EXPECT_FALSE(Sent({22, 0, 0x20, 2}));
}

TEST_F(IceSetupTest, CvsaFileSkipsTheEvFpga)
{
    ConfiguredFamily17(0x04200800);
    g_IceProbe.hwPattern = 0;  // the board answers at once although no strap word was read
    // The file is empty, so its presence alone makes the difference. No .BIT file is put down
    // either, and still no message about one appears.
    PutFile("ql3_cvsa_ice.INI", "");
    ASSERT_EQ(IceT0Connect(), 1) << Shown();
    EXPECT_EQ(g_IceT0.cvsaIniPresent, 1);
    EXPECT_EQ(g_IceAttached.load(), 1);
    EXPECT_FALSE(Sent({22, 0, 0x20, 2}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceSetupTest, UseAnotherEmulatorTexts)
{
    struct Case {
        const char* chip;
        std::vector<const char*> folders;
        const char* text;
    };
    // The texts depend on which folders hold the file. With none, the chip counts as unsupported;
    // with plain BIT_FILE alone, the chip's name picks the emulator; and when 055_Plus holds it as
    // well as BIT_FILE or 955, 055_Plus decides the text.
    const Case cases[] = {
        {"QL3P7501", {}, "ICE does not support QL3P7501 chip function!!"},
        {"QL3P7501", {"BIT_FILE"}, "Please use QL3ICE7K to emulate QL3P7501 function!!"},
        {"QL3P7757", {"BIT_FILE"}, "Please use QL3ICE7K-LS-USB to emulate QL3P7757 function!!"},
        {"Q3KE_TEST", {"BIT_FILE"}, "Please use QL3ICE7K to Execute Swift Writer function!!"},
        {"QL3P7501", {"BIT_FILE/955"}, "Please use QL3ICE7K-FS-USB-V1 to emulate QL3P7501 function!!"},
        {"QL3P7501", {"BIT_FILE", "BIT_FILE/055_Plus"}, "Please use QL3ICE7K Plus to emulate QL3P7501 function!!"},
        {"QL3P7501", {"BIT_FILE/955", "BIT_FILE/055_Plus"}, "Please use QL3ICE7K Plus to emulate QL3P7501 function!!"},
    };
    // The board's own folder (BIT_FILE/055_Plus7 by its strap) never holds the file here.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A program folder of its own for each case keeps the files of earlier cases out of the
        // search.
        AppSetProgramFolder(dir_ + "/case" + std::to_string(++n));
        ConfiguredFamily17(0x04200800);
        g_CurrentChip.name = c.chip;
        // Built again after the folder change, because the path contains the program folder and
        // the old one would point into the previous case.
        g_ChipLastingAttributes.bitFilePath = AppProgramFilePath("BIT_FILE", "Q3KE", ".BIT");
        for (const char* folder : c.folders)
            PutFile("case" + std::to_string(n) + "/" + folder + "/Q3KE.BIT", "\xFF");
        boxes.clear();
        EXPECT_EQ(IceT0Connect(), 0);
        EXPECT_EQ(boxes, (std::vector<ShownBox>{{c.text, kMbIconQuestion}}));
        EXPECT_EQ(g_IceAttached.load(), 0);
    }
    // On a board of the 955 straps the Plus II folder is another emulator's.
    AppSetProgramFolder(dir_ + "/last");
    // This strap's own folder is BIT_FILE/955, which stays empty here, so the file in 055_Plus7
    // can only lead to a hint.
    ConfiguredFamily17(0x10204000);
    g_ChipLastingAttributes.bitFilePath = AppProgramFilePath("BIT_FILE", "Q3KE", ".BIT");
    PutFile("last/BIT_FILE/055_Plus7/Q3KE.BIT", "\xFF");
    boxes.clear();
    EXPECT_EQ(IceT0Connect(), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Please use QL3ICE7K Plus II to emulate QL3P7501 function!!", kMbIconQuestion}}));
}

TEST_F(IceSetupTest, LsUsbChipAsksForTheEmulatorType)
{
    ConfiguredFamily17(0x04200800);
    g_CurrentChip.name = "QL3P7758";
    PutFile("BIT_FILE/055_Plus7/Q3KE.BIT", "\xFF\x01");
    board.evExpected = Bytes("\xFF\x01");
    std::vector<std::string> captions;
    int answer = kIdNo;
    // Takes the place of the handler in use so far, because this test needs the caption and a
    // chosen answer. It reads answer by reference, so changing the variable later changes the
    // reply without installing a new handler.
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned type) {
        boxes.push_back({text, type});
        captions.push_back(caption);
        return answer;
    });
    EXPECT_EQ(IceT0Connect(), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Please Confirm the ICE Type is QL3ICE7K-LS-USB!!", kMbYesNo | kMbIconQuestion}}));
    EXPECT_EQ(captions, (std::vector<std::string>{"Warming Message"}));
    // Answering No ends the connect before the FPGA load starts.
    EXPECT_FALSE(Sent({22, 0, 0x20, 2}));

    answer = kIdYes;
    boxes.clear();
    EXPECT_EQ(IceT0Connect(), 1);
    EXPECT_EQ(g_IceT0.lsUsbConfirmed, 1);
    // The question comes once more, so the earlier No was not remembered; the Yes is kept in
    // lsUsbConfirmed.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(IceSetupTest, MissingBitFileIsTriedAgainOnceItExists)
{
    board.configured = true;
    board.evExpected = Bytes("\xFF\x05");
    g_ChipLastingAttributes.bitFilePath = AppProgramFilePath("BIT_FILE", "GONE", ".BIT");
    EXPECT_EQ(IceT0LoadEvFpga(), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Can't find " + g_ChipLastingAttributes.bitFilePath, kMbIconQuestion}}));
    // A failed load leaves no path behind, so the file does not pass for one that is loaded.
    EXPECT_TRUE(g_IceT0.bitFilePath.empty());

    // While it is still missing: no new attempt and no new message.
    boxes.clear();
    board.commands.clear();
    // The path is the same and the file is still missing, so the call fails without a box and
    // without touching the board.
    EXPECT_EQ(IceT0LoadEvFpga(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(board.commands.empty());

    // Creating the file is all that changes between the two calls, so the loader must look for it
    // again and not rely on the earlier failure.
    PutFile("BIT_FILE/GONE.BIT", "\xFF\x05");
    EXPECT_EQ(IceT0LoadEvFpga(), 1);
    EXPECT_EQ(board.evBytes, board.evExpected);
}

TEST_F(IceSetupTest, OpenPortFallsBackToStrapsAndJtag)
{
    board.configured = false;
    EXPECT_EQ(IceT0OpenPort(0x378), 1);
    EXPECT_EQ(g_IceProbe.hwPattern, 0x04200800u);
    // The board is still unconfigured and the port is the same; with an idcode to report, the open
    // now returns 0.
    board.idcode = 0x12345678;
    EXPECT_EQ(IceT0OpenPort(0x378), 0);
}

}  // namespace

// Connects twice on the same board, first with the ROM-write attributes on and then off, and puts
// the same stop in front of both. The stop has to follow the chip of the latest connect, so a
// trait left over from the first round would make the second one fail.
TEST_F(IceSetupTest, ConnectedChipDecidesWhetherAStopAppliesTheTargetsRomWrites)
{
    ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
    // These globals are not covered by the fixture, so the test saves them here and puts them back
    // at its end.
    const int32_t savedIsp = ChipAttributes::ENABLE_ISP;
    const int32_t savedIspYz = ChipAttributes::ENABLE_ISP_YZ;
    const uint32_t savedRom = g_ChipRecord.romSize;
    const IceEvChipTraits savedTraits = g_IceEv.chip;
    g_CurrentChip.name = "QL3K7001";
    g_ChipRecord.romSize = 0x1000;
    // With this file present the connect skips the E.V. FPGA, so the test needs no .BIT file.
    PutFile("ql3_cvsa_ice.INI", "");
    // The ROM-write stop as the target leaves it: flag bit 4, a 'Z' mailbox with its address bytes at 131/129
    // asking for one word (RAM 0x40-0x41) at 0x010.
    auto stopWithRomWrite = [this] {
        board.boardWords[0x8005] = 0x10;
        board.boardWords[0x8004] = 0;
        board.boardWords[186] = 'Z';
        board.boardWords[131] = 0x10;
        board.boardWords[132] = 0x00;
        board.boardWords[129] = 0x00;
        board.boardWords[128] = 0x40;
        // The low byte comes first: 0x00 at 0x40 and 0x3C at 0x41 make the word 0x3C00.
        board.boardWords[0x40] = 0x00;
        board.boardWords[0x41] = 0x3C;
        // The image starts from a value other than 0x3C00, so it shows whether the stop wrote the
        // word.
        g_CodeWords[0x10] = 0xFFFF;
        // Done last and after the connect, so the counts below cover the commands of the stop
        // alone.
        board.commands.clear();
    };
    // The bytes the stop analysis writes to the board (command 1), in order.
    auto byteWrites = [this] {
        std::vector<int> written;
        for (const Command& c : board.commands)
            if (c.command == 1 && c.op1 == 0)
                written.push_back(c.op2);
        return written;
    };

    // One connection after another, each for the chip its description gives. A chip with "ENABLE_ISP_YZ": the stop
    // writes the word into the image and the emulator and hands the flag back before clearing it; the next chip
    // without it leaves both alone.
    struct Case {
        int isp;
        int ispYz;
        uint16_t imageWord;
        int emulatorWrites;  // code-RAM writes (command 6) during the stop
        int romWriteStop;
        std::vector<int> byteWrites;
    } const cases[] = {
        {1, 1, 0x3C00, 1, 1, {0x10, 0}},
        {0, 0, 0xFFFF, 0, 0, {0}},
    };
    g_IceEv.chip = {};
    ConfiguredFamily17(0x04200800);
    // The board model has its own family switch, apart from the identity and strap set just
    // before.
    board.family17 = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "isp " << c.isp << " yz " << c.ispYz);
        // Set before the connect, since that is where the attributes are taken over for the stops
        // that follow.
        ChipAttributes::ENABLE_ISP = c.isp;
        ChipAttributes::ENABLE_ISP_YZ = c.ispYz;
        ASSERT_EQ(IceT0Connect(), 1) << Shown();
        stopWithRomWrite();
        EXPECT_EQ(IceT0CheckStop(), 1);
        EXPECT_EQ(g_CodeWords[0x10], c.imageWord);
        EXPECT_EQ(std::count_if(board.commands.begin(), board.commands.end(),
                                [](const Command& w) { return w.command == 6; }),
                  c.emulatorWrites);
        // Holds in the second round as well: nothing is written then, and the word from the first
        // round is still in the board's code RAM.
        EXPECT_EQ(board.CodeWord(0x10), 0x3C00);
        EXPECT_EQ(g_IceEv.romWriteStop, c.romWriteStop);
        EXPECT_EQ(byteWrites(), c.byteWrites);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    }

    ChipAttributes::ENABLE_ISP = savedIsp;
    ChipAttributes::ENABLE_ISP_YZ = savedIspYz;
    g_ChipRecord.romSize = savedRom;
    g_IceEv.chip = savedTraits;
    g_IceEv.romWriteStop = 0;
}
