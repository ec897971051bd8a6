// The board probes against the software board: the strap word, the JTAG identification over both wirings, the
// emulator FPGA's configuration from its file, the pin tests and the EPP switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/t0/ice_t0_identify.h"
#include "ice_board_fixture.h"

namespace {

TEST_F(IceProbeTest, StrapWordFromTheThreeStatusLines)
{
    struct Case {
        uint32_t strap;
        uint32_t pattern;
        uint32_t result;
        bool stuckMessage;
    };
    const Case cases[] = {
        {0x04200800, 0x04200800, 0x08, false},
        {0x10402000, 0x10402000, 0x20, false},
        // Nothing wired: every line floats high.
        {0x00000000, 0x7F7F7F2A, 0x7F7F7F2A, false},
        // The first line stuck high: it reads 1 for every data line, and with data all ones.
        {0x04200000, 0x04207F02, 0x7F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strap);
        boxes.clear();
        board.strap = c.strap;
        EXPECT_EQ(IceReadHwPattern(), c.result);
        EXPECT_EQ(g_IceProbe.hwPattern, c.pattern);
        if (c.stuckMessage)
            EXPECT_EQ(boxes, (std::vector<ShownBox>{{"HW0 fix high at U4.3 !!!", kMbIconQuestion}}));
        else
            EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(IceProbeTest, JtagIdentifiesTheKindOverBothWirings)
{
    struct Case {
        uint32_t strap;
        int wiring;
        int row;
    };
    // Row 0 lists 0x04200800 on the data-port wiring; row 9 lists 0x04081000 on the control-port wiring.
    for (const Case& c : {Case{0x04200800, 0x300, 0}, Case{0x04081000, 0x200, 9}}) {
        SCOPED_TRACE(c.strap);
        board.strap = c.strap;
        board.wiring = c.wiring;
        IceReadHwPattern();
        recorder.accesses.clear();
        EXPECT_EQ(IceJtagIdentify(k_IceEvKinds), c.row);
        EXPECT_EQ(g_IceProbe.wiring, c.wiring);
        EXPECT_TRUE(boxes.empty());
        const std::vector<std::string> trace = Trace();
        ASSERT_GE(trace.size(), 4u);
        // The first TMS 1 step of the test-logic reset.
        if (c.wiring & 0x100)
            EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 4), Words("D6A D6E D6A S"));
        else
            EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 4), Words("DFE C4 C0 S"));
    }
}

TEST_F(IceProbeTest, JtagWrongIdcodeEndsTheSearch)
{
    board.idcode = 0x10610095;
    IceReadHwPattern();
    EXPECT_EQ(IceJtagIdentify(k_IceEvKinds), -1);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Error JTAG value !!!", kMbIconQuestion}}));

    // The model check of the About dialog stays quiet; the upper nibble of the IDCODE (its version) is ignored.
    boxes.clear();
    g_Ice.link.versionQuery = 1;
    EXPECT_EQ(IceJtagIdentify(k_IceEvKinds), -1);
    EXPECT_TRUE(boxes.empty());
    board.idcode = 0xF0610093;
    EXPECT_EQ(IceJtagIdentify(k_IceEvKinds), 0);

    // A strap that no row lists reaches no scan.
    board.strap = 0x01020400;
    IceReadHwPattern();
    recorder.accesses.clear();
    EXPECT_EQ(IceJtagIdentify(k_IceEvKinds), -1);
    EXPECT_TRUE(recorder.accesses.empty());
}

TEST_F(IceProbeTest, BitstreamOrderByExtension)
{
    // A .BIT file sends from its first 0xFF (after a 40-byte header), most significant bit first.
    std::string header(40, '\x11');
    header[7] = '\x00';
    const std::string stream = "\xFF\xFF\x55\x99\xAA\x66\x01\x80";
    PutBitFile("Q3KE_V5.bit", header + stream);
    board.expectedStream = Bytes(stream);
    EXPECT_EQ(IceFpgaConfigure(Row("Q3KE_V5.bit")), 1);
    EXPECT_EQ(board.ConfigBytesMsbFirst(), Bytes(stream));
    EXPECT_TRUE(board.configured);
    EXPECT_TRUE(boxes.empty());

    // Another file goes from its first byte, least significant bit first: 0x01 arrives as 0x80.
    PutBitFile("raw.rbf", std::string("\x01\x03\xF0", 3));
    board.expectedStream = Bytes(std::string("\x80\xC0\x0F", 3));
    EXPECT_EQ(IceFpgaConfigure(Row("raw.rbf")), 1);
    EXPECT_EQ(board.ConfigBytesMsbFirst(), board.expectedStream);
}

TEST_F(IceProbeTest, BitstreamCutAfterTheLimit)
{
    std::string stream(kIceFpgaMaxBytes + 100, '\x5A');
    stream[0] = '\xFF';
    PutBitFile("big.bit", stream);
    board.expectedStream = Bytes(stream.substr(0, kIceFpgaMaxBytes));
    EXPECT_EQ(IceFpgaConfigure(Row("big.bit")), 1);
    EXPECT_EQ(board.configBits.size(), static_cast<size_t>(kIceFpgaMaxBytes) * 8);
}

TEST_F(IceProbeTest, ConfigurationFailuresNameTheLines)
{
    PutBitFile("Q3KE.bit", "\xFF\x01\x02");
    const std::vector<uint8_t> right = Bytes("\xFF\x01\x02");

    // The stream is clocked but DONE never rises: the data and clock lines.
    board.expectedStream = Bytes("\xFF\x01\x03");
    EXPECT_EQ(IceFpgaConfigure(Row("Q3KE.bit")), 0);
    EXPECT_EQ(board.progPulses, 3);  // two attempts and the final check
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Config FPGA not success (at D0 & CLK) !!!", kMbIconQuestion}}));

    // INIT never answers PROG: the PROG and INIT lines, and nothing clocked.
    boxes.clear();
    board.expectedStream = right;
    board.initStuck = true;
    board.configBits.clear();
    EXPECT_EQ(IceFpgaConfigure(Row("Q3KE.bit")), 0);
    EXPECT_TRUE(board.configBits.empty());
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"Config FPGA not success (at PROG & INIT)!!!", kMbIconQuestion}}));

    // A missing file.
    boxes.clear();
    board.initStuck = false;
    EXPECT_EQ(IceFpgaConfigure(Row("none.bit")), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, "Loss system file " + g_ProgramFolder + "BIT/none.bit !!!");
}

TEST_F(IceProbeTest, ConfigurationOnTheDataPortLinesAndFromText)
{
    // Wiring bit 10: each bit is two data writes, 0xCB 0x8B for a one, 0xEB 0xAB for a zero.
    board.wiring = 0x400;
    PutBitFile("d.bit", "\xFF\x0F");
    board.expectedStream = Bytes("\xFF\x0F");
    g_IceProbe.wiring = 0x400;
    IceFpgaProgramPulse();
    recorder.accesses.clear();
    IceFpgaClockBit(1);
    IceFpgaClockBit(0);
    EXPECT_EQ(Trace(), Words("DCB D8B DEB DAB"));
    EXPECT_EQ(IceFpgaConfigure(Row("d.bit", 0x400)), 1);

    // A text stream of "%d," values, LSB first, on the control-port wiring.
    board.wiring = 0x200;
    PutBitFile("t.txt", "1,128,\n255,");
    board.expectedStream = Bytes(std::string("\x80\x01\xFF", 3));
    EXPECT_EQ(IceFpgaConfigure(Row("t.txt", 0x200, 1)), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceProbeTest, ConfiguredBoardAnswersTheIdentification)
{
    PutBitFile("Q3KE_V5.bit", "hdr\xFF\x12\x34");
    board.expectedStream = Bytes("\xFF\x12\x34");
    EXPECT_EQ(IceT0IdentifyBoard(0), 0);
    EXPECT_EQ(IceFpgaConfigure(Row("Q3KE_V5.bit")), 1);
    EXPECT_EQ(IceT0IdentifyBoard(0), 1);
}

TEST_F(IceProbeTest, PinTestsAskInTurnAndStopAtNo)
{
    std::vector<std::string> asked;
    int answerNoAt = -1;
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned type) {
        EXPECT_EQ(caption, "Debug ICE");
        EXPECT_EQ(type, kMbYesNo | kMbIconQuestion);
        asked.push_back(text);
        return static_cast<int>(asked.size()) - 1 == answerNoAt ? kIdNo : kIdYes;
    });
    g_IceProbe.wiring = 0x500;
    recorder.accesses.clear();
    IceTestHc373();
    EXPECT_EQ(Trace(), Words("DF6 C0 F DEE F C4"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "Please check 74HC373 pin 2, 3, 12, 13 if stay on low level in the ICE!!");

    for (auto test : {IceTestHc157, IceTestU4, IceTestU5}) {
        asked.clear();
        answerNoAt = 0;
        test();
        EXPECT_EQ(asked.size(), 1u);
    }
    EXPECT_EQ(asked[0], "Please check 74HC14(U5) pin 6, 8 if stay on low level in the ICE!!");
    answerNoAt = -1;
    asked.clear();
    IceTestU4();
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "Please check 74HC14(U4) pin 2,4,6, and 74HC373 pin 6 if stay on low level in the ICE!!",
                         "Please check 74HC14(U4) pin 2,4,6, and 74HC373 pin 6 if stay on high level in the ICE!!"}));
}

TEST_F(IceProbeTest, EppSwitchSequences)
{
    board.configured = true;
    IceEppSwitchOn();
    EXPECT_EQ(Trace(), Words("CD CC D40 C6 C7 C4"));
    recorder.accesses.clear();
    IceEppSwitchOff();
    const std::vector<std::string> trace = Trace();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 3), Words("DEE C0 C4"));
    // Then the address 0: command 2 and command 3 with zero operands.
    ASSERT_GE(board.commands.size(), 2u);
    const auto& last = board.commands;
    EXPECT_EQ(last[last.size() - 2].command, 2);
    EXPECT_EQ(last.back().command, 3);
    for (size_t i = last.size() - 2; i < last.size(); ++i)
        EXPECT_EQ(last[i].op2 | last[i].op3, 0);
}

}  // namespace
