// The older printer-port emulator's port steps against the type-1 board model: the handshake that detects it, the
// code-word write with its counter pulses and mapped bytes, the spool with its time-outs, result reads, target
// memory with the flag and bank caches, and the image download with its verification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/connect/ice_connect.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/port/ice_port_io.h"
#include "ice/base/ice_report.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t1/ice_t1_download.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_kind.h"
#include "ice/t1/ice_t1_ram.h"
#include "platform/error_list.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "support/ice_recording_port_io.h"
#include "support/ice_test_host.h"
#include "support/ice_t1_board_model.h"

namespace {

class T1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPort = g_IcePort.base;
        savedCore = g_IceEv.core;
        savedRam = g_SimRam;
        g_SimRam = ram.data();
        IceSetPort(0x378);
        g_IceT1 = IceT1State{};
        g_IceEv.core = 1;
        g_TestHost.pc = 0x1234;
        savedBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            boxes.push_back(text);
            return kIdOk;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(savedBox);
        g_SimRam = savedRam;
        g_IceEv.core = savedCore;
        IceSetPort(savedPort);
    }
    // The control codes written, in order.
    std::vector<int> Controls() const
    {
        std::vector<int> codes;
        for (const IcePortAccess& a : port.accesses)
            if (a.slot == 1 && a.port == 0x37A)
                codes.push_back(static_cast<int>(a.value));
        return codes;
    }

    IceT1BoardModel board;
    IceRecordingPortIo port{&board};
    std::vector<uint32_t> ram = std::vector<uint32_t>(kSimRamCells, 0);
    std::vector<std::string> boxes;
    int savedPort = 0, savedCore = 0;
    uint32_t* savedRam = nullptr;
    IceTestHostScope hostScope;
    MessageBoxHandler savedBox;
};

TEST_F(T1Test, HandshakeDetectsTheBoard)
{
    EXPECT_EQ(IceT1OpenPort(0x378), 1);
    // The data values 11, 10, 9, 8, each followed by one status read through the older emulator's slots.
    std::vector<IcePortAccess> expected;
    for (const auto& [data, status] : {std::pair{11, 0xA0}, {10, 0x50}, {9, 0x00}, {8, 0x10}}) {
        expected.push_back({1, 0x378, static_cast<uint32_t>(data)});
        expected.push_back({0, 0x379, static_cast<uint32_t>(status)});
    }
    EXPECT_EQ(port.accesses, expected);
    // Nothing on another base answers.
    EXPECT_EQ(IceT1OpenPort(0x278), 0);
    EXPECT_EQ(g_IcePort.data, 0x278);

    // The connect's search finds it through the type-1 detection that the kind's installation fills.
    int (*before)(int) = g_IceDetectType1;
    IceKind* savedKind = g_IceDispatch.t1;
    IceInstallType1Kind();
    EXPECT_EQ(g_IceDetectType1(0x378), 1);
    EXPECT_EQ(g_IceDispatch.t1, &IceType1Kind());
    g_IceDetectType1 = before;
    g_IceDispatch.t1 = savedKind;
}

TEST_F(T1Test, CodeWordWritePulsesTheCountersAndLatchesTheBytes)
{
    IceT1WriteCodeWord(0x1FFF, 0xC3A5);
    EXPECT_EQ(board.lowPulsesAtStrobe, 4095);
    EXPECT_EQ(board.highPulsesAtStrobe, 1);
    EXPECT_EQ(g_IceT1.addressCounter, 0x1FFF);
    EXPECT_EQ(board.codeRam[0x1FFF], 0xC3A5);
    // Every bit of both bytes crosses the mapping.
    for (const auto& [address, word] : {std::pair{0u, 0x8001}, {0x2005u, 0x7F40}, {0xABCDEFu, 0x5AA5}}) {
        IceT1WriteCodeWord(address, static_cast<uint16_t>(word));
        EXPECT_EQ(board.codeRam[address], word) << std::hex << address;
    }
    // The closing codes end the sequence.
    const std::vector<int> codes = Controls();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], 11);
    EXPECT_EQ(codes.back(), 10);
}

TEST_F(T1Test, ResultBytesFromTheStatusHalves)
{
    // Status 0x50 with data 0 and 0xA0 with data 1: 0xA5; one lower on core 0.
    board.ram[0x20] = 0xA5;
    ASSERT_TRUE(IceT1Spool(kT1LoadDirect + 0x20));
    ASSERT_TRUE(IceT1Spool(kT1StorePcl));
    port.accesses.clear();
    EXPECT_EQ(IceT1ReadByte(), 0xA5);
    EXPECT_EQ(port.accesses, (std::vector<IcePortAccess>{{1, 0x378, 0}, {0, 0x379, 0x57}, {1, 0x378, 1}, {0, 0x379, 0xA7}}));
    EXPECT_EQ(IceT1ReadResult(), 0xA5);
    board.core0 = true;  // the core whose results read one higher
    g_IceEv.core = 0;
    EXPECT_EQ(IceT1ReadResult(), 0xA5);
    g_IceEv.core = 1;
    EXPECT_EQ(IceT1ReadResult(), 0xA6);
}

TEST_F(T1Test, RamReadsDirectAndBankedWithTheBankSelectedOnce)
{
    board.ram[0x45] = 0x11;
    board.ram[0x345] = 0x22;
    board.ram[0x346] = 0x33;
    EXPECT_EQ(IceT1ReadRam(0x45), 0x11);
    EXPECT_EQ(g_SimRam[0x45], 0x11u);
    EXPECT_EQ(IceT1ReadRam(0x345), 0x22);
    EXPECT_EQ(IceT1ReadRam(0x346), 0x33);
    EXPECT_EQ(g_SimRam[0x346], 0x33u);
    EXPECT_EQ(g_IceT1.bankSelected, 3);
    EXPECT_EQ(board.executed, (std::vector<uint16_t>{0x2E45, 0x2FCE, 0x3703, 0x1E45, 0x2FCE, 0x1E46, 0x2FCE}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(T1Test, CachedRegistersAndThePcNeedNoPort)
{
    g_IceT1.bankCache = 0x02;
    g_IceT1.flagsCache = 0x81;
    EXPECT_EQ(IceT1ReadRam(0x87), 0x02);
    EXPECT_EQ(IceT1ReadRam(0x86), 0x81);
    EXPECT_EQ(IceT1ReadRam(0xCE), 0x34);
    EXPECT_EQ(IceT1ReadRam(0xCF), 0x12);
    EXPECT_EQ(IceT1WriteRam(0xCF, 0x56), 1);
    EXPECT_EQ(IceT1WriteRam(0xCE, 0x78), 1);
    EXPECT_EQ(g_TestHost.pc, 0x5678);
    EXPECT_TRUE(port.accesses.empty());
}

TEST_F(T1Test, RamWritesAndTheRegistersReadBackIntoTheirCaches)
{
    EXPECT_EQ(IceT1WriteRam(0x50, 0x99), 1);
    EXPECT_EQ(board.ram[0x50], 0x99);
    EXPECT_EQ(IceT1WriteRam(0x87, 0x05), 1);
    EXPECT_EQ(g_IceT1.bankCache, 0x05);
    EXPECT_EQ(IceT1WriteRam(0x86, 0x42), 1);
    EXPECT_EQ(g_IceT1.flagsCache, 0x42);
    // The bank written is the bank selected: a banked access of it selects nothing again.
    board.executed.clear();
    EXPECT_EQ(IceT1WriteRam(0x510, 0x77), 1);
    EXPECT_EQ(board.ram[0x510], 0x77);
    EXPECT_EQ(board.executed, (std::vector<uint16_t>{0x2D77, 0x1F10}));
    EXPECT_TRUE(boxes.empty());
}

// A read that fails is told to the caller as a failure, and the image keeps its cell.
TEST_F(T1Test, SpoolTimeOutsAreReportedAndAFailedReadKeepsTheCell)
{
    struct Case {
        bool stuck, neverFetches;
        std::vector<std::string> messages;
    };
    for (const Case& c : {Case{true, false, {"Spool stay at fetch_state!!!"}},
                          Case{false, true, {"Spool can't fetch !!!", "U7.2-5 = HHLL, U7.21 = H"}}}) {
        boxes.clear();
        board.stuckAtFetch = c.stuck;
        board.neverFetches = c.neverFetches;
        g_SimRam[0x30] = 0x66;
        EXPECT_EQ(IceT1ReadRam(0x30), kIceReadFailed);
        EXPECT_EQ(g_SimRam[0x30], 0x66u);
        EXPECT_EQ(boxes, c.messages);
        EXPECT_EQ(IceT1WriteRam(0x30, 1), 0);
    }
}

}  // namespace

// ---- the image download and its verification ----------------------------------------------------------------------

class T1DownloadTest : public T1Test {
protected:
    void SetUp() override
    {
        T1Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedRom = g_ChipRecord.romSize;
        savedAttached = g_IceAttached;
        g_ChipRecord.romSize = kWords;
        for (uint32_t i = 0; i < kWords; ++i) {
            savedRecords.push_back(g_SourceRecords[i]);
            savedWords.push_back(g_CodeWords[i]);
            g_SourceRecords[i].Clear();
            g_SourceRecords[i].line = 1;
            ImgMarkRecordAssembled(&g_SourceRecords[i]);
            g_CodeWords[i] = static_cast<uint16_t>(i * 0x0107 ^ 0xA55A);
        }
        savedHost = SetErrorNavigatorHost(&statusTexts);
    }
    void TearDown() override
    {
        SetErrorNavigatorHost(savedHost);
        for (uint32_t i = 0; i < kWords; ++i) {
            g_SourceRecords[i] = savedRecords[i];
            g_CodeWords[i] = savedWords[i];
        }
        g_ChipRecord.romSize = savedRom;
        g_IceAttached = savedAttached;
        T1Test::TearDown();
    }
    struct StatusTexts : ErrorNavigatorHost {
        void SetStatusText(const std::string& text) override { texts.push_back(text); }
        std::vector<std::string> texts;
    } statusTexts;

    // Two 4096-word pages and a little of a third.
    static constexpr uint32_t kWords = 0x2010;
    uint32_t savedRom = 0;
    int savedAttached = 0;
    std::vector<AddressSourceRecord> savedRecords;
    std::vector<uint16_t> savedWords;
    ErrorNavigatorHost* savedHost = nullptr;
};

TEST_F(T1DownloadTest, DownloadFillsTheRamAndTheVerificationPasses)
{
    g_SourceRecords[3].state = 4;  // a breakpoint mark: the break word goes down in its place
    EXPECT_EQ(IceT1DownloadImage(), 1);
    EXPECT_EQ(g_IceAttached.load(), 1);
    for (uint32_t i = 0; i < kWords; ++i)
        ASSERT_EQ(board.codeRam[i], i == 3 ? 0x0010 : g_CodeWords[i]) << std::hex << i;
    EXPECT_EQ(statusTexts.texts, (std::vector<std::string>{"ICE DownLoad Address 000FFF", "ICE Check Address 000FFF"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(T1DownloadTest, ClockFaultStopsTheDownload)
{
    board.clockFault = true;
    g_IceAttached = 1;
    EXPECT_EQ(IceT1DownloadImage(), 0);
    EXPECT_EQ(g_IceAttached.load(), 0);
    EXPECT_EQ(boxes, std::vector<std::string>{"Write RAM Low clock has some question !!!"});
    EXPECT_EQ(board.codeRam.size(), 16u);  // the first 16 words only
}

TEST_F(T1DownloadTest, MismatchesNameTheAddressAndBothBytes)
{
    ASSERT_EQ(IceT1DownloadImage(), 1);
    struct Case {
        uint32_t address;
        uint16_t onBoard;
        const char* message;
    };
    // The image holds 0x8359 at 0x25 (0x25 * 0x0107 = 0x2603, ^ 0xA55A) and 0x1636 at 0x1234 (0x12B36C, ^ 0xA55A).
    for (const Case& c : {Case{0x25, 0x8377, "Address 0025 write low fail, [59]->[77] !!!"},
                          Case{0x1234, 0x1136, "Address 1234 write high fail, [16]->[11] !!!"}}) {
        boxes.clear();
        IceT1Control(10);  // a failed verification leaves the board mid-sequence; the next connect ends it so
        const uint16_t kept = board.codeRam[c.address];
        board.codeRam[c.address] = c.onBoard;
        EXPECT_EQ(IceT1VerifyImage(), 0);
        EXPECT_EQ(boxes, std::vector<std::string>{c.message});
        board.codeRam[c.address] = kept;
    }
}

// The counter that runs one word ahead is set back, and the word it ran past is still compared.
TEST_F(T1DownloadTest, CounterThatRunsAheadIsSetBackAndNoWordIsSkipped)
{
    ASSERT_EQ(IceT1DownloadImage(), 1);
    board.doubleStepAt = 0x41;  // leaving word 0x41, the counter lands on 0x43
    EXPECT_EQ(IceT1VerifyImage(), 1);
    board.doubleStepAt = 0x41;
    board.codeRam[0x42] ^= 0x0001;  // the word passed over is wrong on the board
    EXPECT_EQ(IceT1VerifyImage(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Address 0042 write low fail", 0), 0u) << boxes[0];
}
