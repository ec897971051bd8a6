// Board identification and the spool against the software board, over the port table directly and through the
// kernel driver's batched encoding.
#include <string>

#include "ice/board/ice_ev_identify.h"
#include "ice/port/ice_driver_port.h"
#include "ice/t0/ice_t0_identify.h"
#include "ice/board/ice_t0_spool.h"
#include "support/fake_parport_kernel.h"
#include "ice_t0_fixture.h"

namespace {

// An id word and the family and wiring flags that identification must derive from it. Family 0 is
// a real result, for id 0x8802, so a zero family can't be used to mean that no board was found.
struct IdCase {
    uint16_t id;
    int family;
    int flags;
};
// The families whose id words the E.V.-kind rows serve, with the first row's family and wiring word.
constexpr IdCase kIdCases[] = {{0x8822, 17, 0x300}, {0x8811, 1, 0x300}, {0x8802, 0, 0x200}};

}  // namespace

// The lookup returns a row index into the table of kinds. Row 0 is a valid hit, so a miss has to
// be -1. The expected indices depend on the table's order: a row inserted ahead of the others
// shifts them.
TEST_F(IceT0Test, KindLookupFindsTheFirstRowOfTheFamily)
{
    struct Case {
        uint32_t id;
        int row;
    };
    for (const Case& c : {Case{0x8822, 0}, Case{0x8811, 8}, Case{0x8802, 9}, Case{0x1502, -1}, Case{0x2000, -1},
                          Case{0xFFFFFFFF, -1}, Case{0, -1}})
        EXPECT_EQ(IceT0FindEvKind(c.id), c.row) << std::hex << c.id;
}

TEST_F(IceT0Test, IdentificationSetsFamilyAndFlagsForEachKnownBoard)
{
    for (const IdCase& c : kIdCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        board.idWord = c.id;
        // Both results are set to a value no case expects, so what the previous board left behind
        // can't pass for this one's.
        g_Ice.family = -1;
        g_IceEv.kindFlags = -1;
        recorder.accesses.clear();
        ASSERT_EQ(IceT0IdentifyBoard(1), 1);
        EXPECT_EQ(g_Ice.family, c.family);
        EXPECT_EQ(g_IceEv.kindFlags, c.flags);
        // The id nibbles are read at code 7, then the cycle is closed.
        const std::vector<std::string> trace = Trace();
        // Eleven accesses: code 7, four pairs of a nibble number and a status read, then codes 6
        // and 4. Four nibbles make the 16-bit id.
        const std::vector<std::string> tail(trace.end() - 11, trace.end());
        EXPECT_EQ(tail, Words("C7 D00 S D01 S D02 S D03 S C6 C4"));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceT0Test, IdentificationStartsWithResyncAndTheDataPathTest)
{
    ASSERT_EQ(IceT0IdentifyBoard(0), 1);
    // Index 0 is the opening control write, 1 to 198 are the resync, 199 and 200 prepare the test,
    // and value v then sits at 201 + 2v with its status read at 202 + 2v. The last index used is
    // 712 for v = 255, so the size check must come before the loop.
    const std::vector<std::string> trace = Trace();
    // control 4, the resync (198 writes), data 0, control 5, then 256 data values each followed by a status read.
    ASSERT_GT(trace.size(), 1u + 198 + 2 + 512);
    EXPECT_EQ(trace[0], "C4");
    EXPECT_EQ(trace[199], "D00");
    EXPECT_EQ(trace[200], "C5");
    for (int v = 0; v < 256; ++v) {
        char word[8];
        std::snprintf(word, sizeof word, "D%02X", v);
        ASSERT_EQ(trace[201 + 2 * v], word);
        ASSERT_EQ(trace[202 + 2 * v], "S");
    }
}

// The argument only decides whether a message box appears; the result is 0 either way. An unknown
// id does not end the session.
TEST_F(IceT0Test, AnUnknownIdFailsAndIsReportedOnlyWhenAsked)
{
    board.idWord = 0x1234;
    EXPECT_EQ(IceT0IdentifyBoard(0), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(IceT0IdentifyBoard(1), 0);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"The .BIT file must update !!!", 0x20}}));
    EXPECT_EQ(g_TestHost.ended, 0);
}

TEST_F(IceT0Test, ASilentPortFailsTheDataPathTest)
{
    board.silent = true;
    EXPECT_EQ(IceAdapterTestLink(), 0);
    // Even with reporting on there is no box: the message about the .BIT file belongs to a board
    // that answers with an unknown id, not to a port where nothing answers.
    EXPECT_EQ(IceT0IdentifyBoard(1), 0);
    EXPECT_EQ(IceT0Identify(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceT0Test, IdentifyAndOpenPortOnlyForTheTypeZeroEmulator)
{
    board.idWord = 0x8802;
    EXPECT_EQ(IceT0Identify(), 1);
    IceUseKind(kIcePrinterPort1);
    // Cleared so that the final check covers only the calls made for the other kind, which must
    // return before they touch the port.
    recorder.accesses.clear();
    EXPECT_EQ(IceT0Identify(), 0);
    EXPECT_EQ(IceT0OpenPort(0x378), 0);
    EXPECT_TRUE(recorder.accesses.empty());
}

TEST_F(IceT0Test, OpenPortSetsTheRegistersOfTheBase)
{
    IceEvBoardModel other(0x278);
    recorder.model = &other;
    EXPECT_EQ(IceT0OpenPort(0x278), 1);
    EXPECT_EQ(g_IcePort.data, 0x278);
    EXPECT_EQ(g_IcePort.status, 0x279);
    EXPECT_EQ(g_IcePort.control, 0x27A);
    EXPECT_EQ(IceT0OpenPort(0x3BC), 0);  // nothing answers there
    // The second board is destroyed when the test body ends, before TearDown runs, so the recorder
    // must not be left pointing at it.
    recorder.model = &board;
}

TEST_F(IceT0Test, OneSpooledWordWithItsResult)
{
    board.a = 0x3C;
    int result = -1;
    ASSERT_EQ(IceT0SpoolWords({0x2FCE}, &result), 1);
    EXPECT_EQ(result, 0x3C);
    // The word goes out low byte first: CE under code 7, then 2F under code 6. In the second
    // cycle, data 0 and 1 under code 6 select the two nibbles of the result, each followed by a
    // status read.
    EXPECT_EQ(Trace(), Words("D02 C5 C7 DCE C6 D2F C4 D07 C5 D03 C7 S C6 D00 S D01 S C4"));
}

TEST_F(IceT0Test, SpoolAccessToDataMemory)
{
    board.ram[0x12] = 0x99;
    board.ram[0x1A5] = 0x42;
    EXPECT_EQ(IceT0ReadRamBySpool(0x12), 0x99);
    EXPECT_EQ(IceT0ReadRamBySpool(0x1A5), 0x42);
    EXPECT_EQ(IceT0WriteRamBySpool(0x34, 0x77), 1);
    EXPECT_EQ(IceT0WriteRamBySpool(0x2B0, 0x11), 1);
    EXPECT_EQ(board.ram[0x34], 0x77);
    EXPECT_EQ(board.ram[0x2B0], 0x11);
    // Addresses 0x12 and 0x34 need two words each. 0x1A5 and 0x2B0 need three, because a 0x37 word
    // first carries the high part of the address: 0x1A5 gives 0x3701, then 0x1EA5 with the low
    // byte A5.
    EXPECT_EQ(board.spooled, (std::vector<uint16_t>{0x2E12, 0x2FCE, 0x3701, 0x1EA5, 0x2FCE, 0x2D77, 0x2F34, 0x3702,
                                                     0x2D11, 0x1FB0}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(IceT0Test, ASpoolThatNeverFinishesEndsTheSession)
{
    board.spoolHangs = true;
    const double start = board.ElapsedMs();
    // 90 is an ordinary byte value, so the return alone doesn't show the time-out; the box, the
    // ended session and the stop request do.
    EXPECT_EQ(IceT0ReadRamBySpool(0x12), 90);
    EXPECT_GT(board.ElapsedMs() - start, 2000);
    EXPECT_EQ(boxes, (std::vector<ShownBox>{{"CPU can't spool !!!", 0x20}}));
    EXPECT_EQ(g_TestHost.ended, 1);
    EXPECT_EQ(g_StopRequest.load(), 1);
    // The cycle was closed after the time-out.
    const std::vector<std::string> trace = Trace();
    EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()), Words("C6 C4"));
}

TEST_F(IceT0Test, ASpoolListTooLongForTheListIsRefused)
{
    // The 65 words are refused as a whole before the first port access, so no part of the list is
    // run.
    EXPECT_EQ(IceT0SpoolWords({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                               23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
                               43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,
                               63, 64, 65},
                              nullptr),
              0);
    EXPECT_TRUE(recorder.accesses.empty());
}

// The same identification through the kernel driver's batched encoding: the board model sits behind the fake
// kernel's parallel-port device, so every access reaches it through the command buffer.
TEST(IceT0DriverTest, IdentificationThroughTheDriverEncoding)
{
    // This test runs without the fixture, so it has to save and put back these settings itself.
    const IcePortIoTable savedTable = g_IcePort.io;
    const int savedDirect = g_IcePort.directIo;
    const int savedType = g_Ice.Type();
    const int savedFamily = g_Ice.family;
    g_IcePort.directIo = 0;
    IceUseKind(kIcePrinterPort0);
    IceSetPort(0x378);
    for (const IdCase& c : kIdCases) {
        // The board is declared before the kernel that holds a pointer to it, so it is destroyed
        // after the kernel. Both are new for each id.
        IceEvBoardModel board;
        board.idWord = c.id;
        FakeParportKernel kernel;
        kernel.AddPort(0, 0x378, &board);
        ASSERT_EQ(IceEnsurePortAccess(), 1);
        g_Ice.family = -1;
        EXPECT_EQ(IceT0IdentifyBoard(0), 1) << std::hex << c.id;
        EXPECT_EQ(g_Ice.family, c.family);
        board.ram[0x40] = 0x5A;
        EXPECT_EQ(IceT0ReadRamBySpool(0x40), 0x5A);
        // Close must go through the driver's table, so it comes before the saved table is put
        // back.
        g_IcePort.io.close();
        g_IcePort.io = savedTable;
    }
    g_IcePort.directIo = savedDirect;
    IceUseKind(savedType);
    g_Ice.family = savedFamily;
}

// A No ends the self-test at once, without the closing codes 7, 6 and 4 that follow three Yes
// answers.
TEST_F(IceT0Test, LatchSelfTestAsksThreeQuestionsUntilANo)
{
    struct Case {
        int noAt;  // the question answered No (0: none)
        std::string tail;
        size_t questions;
    };
    // Each value is flushed before its question, so it is on the pins while the user measures. The
    // 74HC14 inverts, which is why its outputs are asked to be low for FF and high for 00.
    const Case cases[] = {
        {0, "D00 C5 DFF F D00 F D5A F C7 C6 C4", 3},
        {1, "D00 C5 DFF F", 1},
        {2, "D00 C5 DFF F D00 F", 2},
        {3, "D00 C5 DFF F D00 F D5A F", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noAt);
        std::vector<std::string> texts;
        std::vector<std::string> captions;
        std::vector<unsigned> types;
        SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned type) {
            texts.push_back(text);
            captions.push_back(caption);
            types.push_back(type);
            // The caption was already stored, so the count is the number of the current question,
            // starting at 1. A noAt of 0 never matches and every answer is Yes.
            return static_cast<int>(captions.size()) == c.noAt ? kIdNo : kIdYes;
        });
        recorder.accesses.clear();
        IceT0LatchSelfTest();
        const std::vector<std::string> trace = Trace();
        const std::vector<std::string> tail = Words(c.tail);
        // The exact size, one control write, 198 resync writes and the tail, also rules out extra
        // accesses after a No.
        ASSERT_EQ(trace.size(), 1 + 198 + tail.size());
        EXPECT_EQ(trace.front(), "C4");
        EXPECT_EQ(std::vector<std::string>(trace.end() - static_cast<long>(tail.size()), trace.end()), tail);
        EXPECT_EQ(captions, std::vector<std::string>(c.questions, "Debug ICE"));
        // 0x24 is the question icon (0x20) with Yes and No buttons (4).
        EXPECT_EQ(types, std::vector<unsigned>(c.questions, 0x24u));
        const std::vector<std::string> questions = {
            "Please check 74HC14(U4) pin 2,4,6,8,10,12, 74HC14(U5) pin 2,4, and 74HC157 pin 4,7,9,12 if stay on low "
            "level in the ICE!!",
            "Please check 74HC14(U4) pin 2,4,6,8,10,12 and 74HC14(U5) pin 2,4, if stay on high level in the ICE!!",
            "Please check 74HC157 pin 4,7,9,12 if stay on high level in the ICE!!"};
        EXPECT_EQ(texts, std::vector<std::string>(questions.begin(), questions.begin() + static_cast<long>(c.questions)));
    }
}
