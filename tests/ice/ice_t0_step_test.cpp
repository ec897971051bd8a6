// The halted target's resume state, the single step and the source-line step on the E.V. board, the stop
// analysis's caches and stacked return address, and the instruction tests on the program image.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/base/ice_run_state.h"
#include "ice/base/ice_kind.h"
#include "ice/base/ice_report.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_paced_sleep.h"
#include "ice/base/ice_code_classify.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/t0/ice_t0_kind.h"
#include "ice/t0/ice_t0_setup.h"
#include "ice/board/ice_t0_spool.h"
#include "ice/t0/ice_t0_step.h"
#include "ice_t0_fixture.h"

namespace {

using Command = IceEvBoardModel::Command;
using Words = std::vector<uint16_t>;

// The callback in the source-line test has no captures, so it reaches the board through this
// pointer. SetUp sets it and TearDown clears it, so it does not outlive the test.
IceEvBoardModel* g_Board = nullptr;

// Lays its own start values over those of the base fixture and puts the saved globals back
// afterwards, so that a changed context, sleep function or mask does not leak into the next test.
class IceT0StepTest : public IceT0Test {
protected:
    void SetUp() override
    {
        IceT0Test::SetUp();
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        savedContext_ = g_IceT0Board.context;
        savedCachedPc_ = g_IceT0Board.cachedPc;
        savedSleep_ = g_IcePacedClock.sleepMs;
        savedBankMask_ = g_ChipRegisterModel.ramBankMask;
        // Paced waits return at once, so the tests do not depend on real time. The handshake test
        // puts a recorder here instead.
        g_IcePacedClock.sleepMs = [](int) {};
        g_ChipRegisterModel.ramBankMask = 0x0F;
        savedRomMask_ = g_ChipRegisterModel.romAddrHighMask;
        g_ChipRegisterModel.romAddrHighMask = 0x3F;  // a 16K-word ROM
        g_IceT0Board.context = {};
        // No real PC equals -1, so the first resume or step on a family-17 board has to load the
        // PC. Tests that want the PC to count as already loaded set this field themselves.
        g_IceT0Board.cachedPc = -1;
        g_IceRun.runTarget = -1;
        g_TestHost.pc = 0;
        g_TestHost.a = 0;
        g_TestHost.pcs.clear();
        g_Board = &board;
        board.configured = true;
    }
    void TearDown() override
    {
        g_IceT0Board.context = savedContext_;
        g_IceT0Board.cachedPc = savedCachedPc_;
        g_IcePacedClock.sleepMs = savedSleep_;
        g_ChipRegisterModel.ramBankMask = savedBankMask_;
        g_ChipRegisterModel.romAddrHighMask = savedRomMask_;
        g_IceRun.runTarget = -1;
        g_Board = nullptr;
        IceT0Test::TearDown();
    }
    // Counts exact matches: the command number and its operands must all be equal, so a command
    // with one different operand is not counted.
    long CountOf(const Command& c) const { return std::count(board.commands.begin(), board.commands.end(), c); }
    // A family-17 board stopped after a reset, its stop record saying PC `pc`.
    void StoppedFamily17(int pc)
    {
        g_IceRun.family17 = 1;
        board.idWord = 0x8822;
        board.stopLines = 0;
        board.afterReset = true;
        // The PC is split over two registers, low byte first: 0x0345 gives 0x45 in 0x8002 and 0x03
        // in 0x8003. The high part is not masked here, which the last check of the stop-flag test
        // relies on.
        board.boardWords[0x8002] = static_cast<uint16_t>(pc & 0xFF);
        board.boardWords[0x8003] = static_cast<uint16_t>(pc >> 8);
    }

private:
    IceT0Context savedContext_;
    int savedCachedPc_ = -1;
    void (*savedSleep_)(int) = nullptr;
    uint32_t savedBankMask_ = 0;
    uint32_t savedRomMask_ = 0;
};

// Both PC bytes travel through A: 0x2D03 loads the high byte and 0x2FCF passes it on, then 0x2D45
// and 0x2FCE do the same for the low byte. The target's own A therefore has to come last, as
// 0x2D5A, or the PC bytes would overwrite it.
TEST_F(IceT0StepTest, ResumeStateSpoolsPflagRbankPcAndA)
{
    g_IceT0Board.context = {0x21, 0x02, 0x200, 1};
    g_TestHost.pc = 0x0345;
    g_TestHost.a = 0x5A;
    ASSERT_EQ(IceT0LoadResumeState(), 1);
    EXPECT_EQ(board.spooled, (Words{0x3621, 0x3702, 0x2D03, 0x2FCF, 0x2D45, 0x2FCE, 0x2D5A}));
    EXPECT_EQ(board.a, 0x5A);
    // The resume state selected a bank of its own: the next bank-relative read selects bank 1 again.
    board.spooled.clear();
    // Address 0x110 is offset 0x10 in bank 1. The resume left bank 2 selected, so without the
    // leading 0x3701 the read would take its byte from the wrong bank.
    IceT0ReadRamByte(0x110);
    EXPECT_EQ(board.spooled, (Words{0x3701, 0x1E10, 0x2FCE}));
}

// An operand of 0xAF arises here when the low PC byte or A is 0xAF, as in 0x2DAF for PC 0x03AF. An
// old board must then reach the same chip state through other words, so the state is compared in
// all cases but the exact word list just in the plain ones.
TEST_F(IceT0StepTest, OldBoardsResumeWithoutSpoolingAnAfOperand)
{
    struct Case {
        int oldBoard;
        int pc;
        int a;
        bool plain;  // the plain sequence is spooled
    } const cases[] = {
        {1, 0x0345, 0x5A, true},  {1, 0x03AF, 0x5A, false}, {1, 0x0345, 0xAF, false},
        {1, 0x01AF, 0xAF, false}, {1, 0x0AAF, 0x00, false}, {1, 0x00AE, 0xAF, false},
        {0, 0x03AF, 0xAF, true},  // the newer evaluation chips take 0xAF
    };
    const int savedOld = g_IceEv.oldBoardBuild;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "old " << c.oldBoard << " pc " << c.pc << " a " << c.a);
        g_IceEv.oldBoardBuild = c.oldBoard;
        g_IceT0Board.context = {0x21, 0x02, 0x200, 1};
        g_TestHost.pc = c.pc;
        g_TestHost.a = c.a;
        board.spooled.clear();
        // Neither value is expected by a case, so an A left over from before the call cannot pass
        // for a loaded one.
        board.a = 0x11;
        board.result = 0x22;
        ASSERT_EQ(IceT0LoadResumeState(), 1);
        // What the chip holds after the words is the same either way.
        EXPECT_EQ(board.a, c.a);
        EXPECT_EQ(board.ResumePc(), c.pc);
        EXPECT_EQ(board.ram[0x86], 0x21);
        EXPECT_EQ(board.ram[0x87], 0x02);
        // The shift binds tighter than the OR, so PC 0x0345 gives 0x2D00 | 0x03 = 0x2D03 for the
        // high byte and 0x2D45 for the low byte.
        const Words plain{0x3621, 0x3702, static_cast<uint16_t>(0x2D00 | c.pc >> 8), 0x2FCF,
                          static_cast<uint16_t>(0x2D00 | (c.pc & 0xFF)), 0x2FCE, static_cast<uint16_t>(0x2D00 | c.a)};
        if (c.plain) {
            EXPECT_EQ(board.spooled, plain);
            continue;
        }
        // The replacement sequence is held to rules, not to a fixed list: no low byte may be 0xAF,
        // the high byte must be one of six values, and the bank selection must close the sequence.
        for (uint16_t w : board.spooled) {
            EXPECT_NE(w & 0xFF, 0xAF) << std::hex << w;
            const int op = w >> 8;
            EXPECT_TRUE(op == 0x36 || op == 0x37 || op == 0x2D || op == 0x2F || op == 0x16 || op == 0x02)
                << std::hex << w;
        }
        EXPECT_EQ(board.spooled.back(), 0x3702) << "the target's bank is selected last";
    }
    g_IceEv.oldBoardBuild = savedOld;
}

// The maps are compared whole, so an extra register write fails the test too. The second call
// finds the PC still at 0x0345 and writes just the new A to 0x8000.
TEST_F(IceT0StepTest, Family17ResumeStateGivesThePcOnlyWhenItChanged)
{
    g_IceRun.family17 = 1;
    g_TestHost.pc = 0x0345;
    g_TestHost.a = 0x5A;
    ASSERT_EQ(IceT0LoadResumeState(), 1);
    EXPECT_EQ(board.boardBytes, (std::map<uint32_t, uint8_t>{{0x8000, 0x5A}, {0x8001, 0xFF}, {0x8002, 0x45},
                                                             {0x8003, 0x03}}));
    board.boardBytes.clear();
    g_TestHost.a = 0x11;
    ASSERT_EQ(IceT0LoadResumeState(), 1);
    EXPECT_EQ(board.boardBytes, (std::map<uint32_t, uint8_t>{{0x8000, 0x11}}));
}

// The stop word is one ahead of the PC, so 0x0124 is reported as 0x0123. The stop analysis that
// follows reads A first and then PFLAG and RBANK, and derives the bank offset from RBANK: bank 1
// gives 0x100.
TEST_F(IceT0StepTest, OlderBoardStepsWithCommand7And10ThenAnalysesTheStop)
{
    board.stopWords[2] = 0x0124;  // one past the stop
    board.afterReset = true;      // status bits 5-6 = 1: an ordinary stop
    g_TestHost.pc = 0x0122;
    ASSERT_EQ(IceT0StepOnce(), 1);
    EXPECT_EQ(CountOf({7, 10, 10, 10}), 1);  // operands not sent keep the data register
    EXPECT_EQ(g_TestHost.pc, 0x0123);
    EXPECT_TRUE(boxes.empty());

    // The target changed PFLAG and RBANK while it ran: the stop analysis reads them into the caches, and A.
    board.ram[0x86] = 0x30;
    board.ram[0x87] = 0x01;
    board.a = 0x77;
    ASSERT_EQ(IceT0CheckStop(), 1);
    EXPECT_EQ(g_TestHost.a, 0x77);
    EXPECT_EQ(g_IceT0Board.context.pflag, 0x30);
    EXPECT_EQ(g_IceT0Board.context.rbank, 0x01);
    EXPECT_EQ(g_IceT0Board.context.bankOffset, 0x100);
    EXPECT_EQ(g_SimRam[0x86], 0x30u) << "kept in the RAM image too";
    EXPECT_EQ(g_SimRam[0x87], 0x01u);
    EXPECT_TRUE(boxes.empty());

    // A spool that fails while PFLAG is read is reported; the caches and the image keep what they had.
    board.ram[0x86] = 0x44;
    // One spool may finish, which the read of A uses up. The read of PFLAG then fails, and the new
    // 0x44 must reach neither the cache nor the RAM image, which both keep 0x30.
    board.spoolsToFinish = 1;  // A is read, PFLAG is not
    EXPECT_EQ(IceT0CheckStop(), 0);
    EXPECT_EQ(board.spooled.back(), 0x2FCE);
    EXPECT_EQ(g_IceT0Board.context.pflag, 0x30);
    EXPECT_EQ(g_SimRam[0x86], 0x30u);
}

// Here the stop word 8 is reported as PC 8, without the usual step back by one. The stacked return
// address is lowered instead, across both bytes: 0x0200 becomes 0x01FF, so the low byte borrows
// from the high one.
TEST_F(IceT0StepTest, AStopAtTheInterruptVectorStepsBackTheStackedReturnAddress)
{
    board.stopWords[2] = 8;
    board.afterReset = true;
    board.ram[223] = 0x07;  // the pair at 224 + 2 x 8 = 240
    board.ram[240] = 0x00;
    board.ram[241] = 0x02;
    ASSERT_EQ(IceT0StepOnce(), 1);
    EXPECT_EQ(g_TestHost.pc, 8);
    EXPECT_EQ(board.ram[240], 0xFF);
    EXPECT_EQ(board.ram[241], 0x01);

    // A stack level whose pair lies below 240 is left alone.
    board.ram[223] = 0x02;
    board.ram[230] = 0x10;
    ASSERT_EQ(IceT0StepOnce(), 1);
    EXPECT_EQ(board.ram[230], 0x10);
}

// SetUp left the cached PC at -1, so the first step has to load 0x0200 and the pulse, made of the
// operands 8, 12 and 0, is sent twice. The second step starts from 0x0201, the PC the board itself
// reported, and needs one pulse.
TEST_F(IceT0StepTest, Family17StepPulsesTwiceWhenThePcWasReloaded)
{
    StoppedFamily17(0x0201);
    board.boardWords[0x87] = 0x03;
    g_TestHost.pc = 0x0200;
    // If the step fails, the text of the first message box, when there is one, is printed with the
    // failure.
    ASSERT_EQ(IceT0StepOnce(), 1) << (boxes.empty() ? "" : boxes[0].text);
    EXPECT_EQ(CountOf({22, 0, 32, 8}), 2);
    EXPECT_EQ(CountOf({22, 0, 32, 12}), 2);
    EXPECT_EQ(CountOf({22, 0, 32, 0}), 2);
    EXPECT_EQ(g_TestHost.pc, 0x0201);
    EXPECT_EQ(g_IceT0Board.context.rbank, 0x03);
    EXPECT_EQ(g_IceT0Board.context.bankOffset, 0x300);
    EXPECT_EQ(g_SimRam[0x87], 0x03u) << "kept in the RAM image too";

    // The emulator has the PC now: one pulse.
    board.commands.clear();
    ASSERT_EQ(IceT0StepOnce(), 1);
    EXPECT_EQ(CountOf({22, 0, 32, 8}), 1);
    EXPECT_EQ(CountOf({7, 10, 10, 10}), 0);
}

TEST_F(IceT0StepTest, Family17SourceLineStepsUntilTheLineChanges)
{
    for (int pc = 0x300; pc < 0x304; ++pc)
        g_SourceRecords[pc].Set(1, pc < 0x303 ? 10 : 11);
    StoppedFamily17(0x301);
    g_IceT0Board.cachedPc = 0x300;
    g_TestHost.pc = 0x300;
    // Each stop moves the board's PC on by one word.
    g_TestHost.onSetPc = [](int pc) { g_Board->boardWords[0x8002] = static_cast<uint16_t>((pc + 1) & 0xFF); };
    ASSERT_EQ(IceT0StepSourceLine(), 1);
    EXPECT_EQ(g_TestHost.pc, 0x303);
    EXPECT_EQ(g_TestHost.pcs.size(), 3u);
}

// The sleep hook is a plain function pointer and cannot carry captures, so the recorded waits are
// kept in a global that is emptied before each case.
std::vector<int> g_Sleeps;

// A sleeping chip is sent the wake command once and given 1 ms before the 10 ms wait. If it does
// not wake, the check gives up before that second wait, so the list of sleeps shows how far the
// handshake got.
TEST_F(IceT0StepTest, Family17StopHandshakeWakesASleepingChip)
{
    struct Case {
        bool sleeping;
        bool deep;
        bool halted;
        int result;
        std::vector<int> sleeps;
        std::vector<ShownBox> boxes;
    } const cases[] = {
        {false, false, true, 1, {10}, {}},
        {true, false, true, 1, {1, 10}, {{"The ICE will wake up the chip !!", kMbIconInformation}}},
        {true, true, true, 0, {1}, {{"The ICE will wake up the chip !!", kMbIconInformation},
                                    {"CPU can't wakeup !!!", kMbIconQuestion}}},
        {false, false, false, 0, {10}, {{"The uC has sleep, User must wakeup it.", kMbIconQuestion}}},
    };
    g_IcePacedClock.sleepMs = [](int ms) { g_Sleeps.push_back(ms); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sleeping " << c.sleeping << " deep " << c.deep << " halted " << c.halted);
        StoppedFamily17(0x0123);
        board.sleeping = c.sleeping;
        board.sleepsDeep = c.deep;
        board.halted = c.halted;
        board.commands.clear();
        boxes.clear();
        g_Sleeps.clear();
        g_StopRequest = 0;
        EXPECT_EQ(IceT0CheckStop(), c.result);
        EXPECT_EQ(g_Sleeps, c.sleeps);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(CountOf({7, 18, 18, 18}), c.sleeping ? 1 : 0);
        // A failed check promises no PC, so it is compared just for the cases that succeed.
        if (c.result) {
            EXPECT_EQ(g_TestHost.pc, 0x0123);
        }
    }
}

// A stack flag, or the STKP flag on a chip with that attribute, makes the check fail, leaves the
// PC at 0x0344 and clears the ready mark. The watchdog flag merely asks: Yes hands 2 back in
// 0x8004, and a 2 already found there suppresses the question.
TEST_F(IceT0StepTest, Family17StopFlagsAskForAResetOrAreHandedBack)
{
    constexpr const char* kStack = "Stack overflow/underflow, unmatch call/return pair.";
    constexpr const char* kWatchdog = "Watch_Dog Overflow, ICE will be reset. \nJust Warning at this time ?";
    constexpr const char* kStkp = "The STKP bit2 of this version can't be clear.";
    struct Case {
        int flags;      // register 0x8005
        int previous;   // register 0x8004
        int stkpAttribute;
        int answer;
        int result;
        std::vector<ShownBox> boxes;
        int handedBack;  // the last write of 0x8004
        int pc;
        int ready;       // the session's target still counts as reset (0: the next run resets it first)
    } const cases[] = {
        {0x00, 0, 0, kIdYes, 1, {}, 0, 0x0345, 1},
        {0x01, 0, 0, kIdYes, 0, {{kStack, kMbIconInformation}}, 0, 0x0344, 0},
        {0x02, 0, 0, kIdYes, 1, {{kWatchdog, kMbYesNo | kMbIconQuestion}}, 2, 0x0345, 1},
        {0x02, 0, 0, kIdNo, 1, {{kWatchdog, kMbYesNo | kMbIconQuestion}}, 0, 0x0345, 1},
        {0x02, 2, 0, kIdYes, 1, {}, 0, 0x0345, 1},
        {0x04, 0, 1, kIdYes, 0, {{kStkp, kMbIconInformation}}, 0, 0x0344, 0},
        {0x04, 0, 0, kIdYes, 1, {}, 0, 0x0345, 1},
        {0x05, 0, 1, kIdYes, 0, {{kStack, kMbIconInformation}, {kStkp, kMbIconInformation}}, 0, 0x0344, 0},
    };
    // The handler installed below reads this on every Yes/No box, so changing it per case is
    // enough and the handler need not be installed again.
    static int answer = kIdYes;
    const IceEvChipTraits savedChip = g_IceEv.chip;
    const MessageBoxHandler fixtureHandler =
        SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned type) {
            boxes.push_back({text, type});
            return (type & kMbYesNo) ? answer : MessageBoxDefaultAnswer(type);
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " previous " << c.previous);
        StoppedFamily17(0x0345);
        board.boardWords[0x8005] = static_cast<uint16_t>(c.flags);
        board.boardWords[0x8004] = static_cast<uint16_t>(c.previous);
        board.boardBytes.clear();
        g_IceEv.chip.stkpBit2Stuck = c.stkpAttribute;
        answer = c.answer;
        boxes.clear();
        g_TestHost.ready = 1;
        EXPECT_EQ(IceT0CheckStop(), c.result);
        EXPECT_EQ(boxes, c.boxes);
        // Indexing the map yields 0 for an address that was not written, so an expected 0 covers
        // both a written 0 and no write. The clear above keeps an earlier case's value out.
        EXPECT_EQ(board.boardBytes[0x8004], c.handedBack);
        EXPECT_EQ(g_TestHost.pc, c.pc);
        EXPECT_EQ(g_TestHost.ready, c.ready);
    }
    // Only the chip's PC-high bits count.
    g_ChipRegisterModel.romAddrHighMask = 0x0F;
    StoppedFamily17(0xF345);
    // The last case left 0x05 in the flag register, which would make this check fail before the
    // mask could be judged.
    board.boardWords[0x8005] = 0;
    EXPECT_EQ(IceT0CheckStop(), 1);
    EXPECT_EQ(g_TestHost.pc, 0x0345);
    SetMessageBoxHandler(fixtureHandler);
    g_IceEv.chip = savedChip;
}

// The words sit on the borders of the tests: calls start at 0xC000, with 0xBFFF just below, and
// 0x0E00, 0x0E01 and 0x0F00 count as returns while 0x0C00 and 0x1000 do not.
TEST_F(IceT0StepTest, InstructionTestsReadTheProgramImage)
{
    struct Case {
        uint16_t word;
        int call;
        int ret;
    } const cases[] = {
        {0xC000, 1, 0}, {0xFFFF, 1, 0}, {0xBFFF, 0, 0}, {0x0E00, 0, 1}, {0x0F00, 0, 1}, {0x0E01, 0, 1},
        {0x1000, 0, 0}, {0x0C00, 0, 0},
    };
    for (const Case& c : cases) {
        g_CodeWords[0x40] = c.word;
        EXPECT_EQ(IceIsCallAt(0x40), c.call) << std::hex << c.word;
        EXPECT_EQ(IceIsReturnAt(0x40), c.ret) << std::hex << c.word;
        // The kind answers the trace playback's questions with the same tests.
        EXPECT_EQ(IceType0Kind().CallLengthAt(0x40), c.call) << std::hex << c.word;
        EXPECT_EQ(IceType0Kind().IsReturnAt(0x40), c.ret) << std::hex << c.word;
    }
    // Addresses on either side of the 64K-word image answer 0, so a caller may ask about a PC that
    // is out of range.
    EXPECT_EQ(IceIsCallAt(-1), 0);
    EXPECT_EQ(IceIsCallAt(0x10000), 0);
}

// STKP 0x37 gives 0x37 & 0x0F = 7. A failed read gives -1, which cannot be confused with a level,
// as those run from 0 to 15.
TEST_F(IceT0StepTest, StackLevelIsTheLowNibbleOfStkp)
{
    board.ram[223] = 0x37;
    EXPECT_EQ(IceT0ReadStackLevel(), 7);
    board.spoolHangs = true;
    EXPECT_EQ(IceT0ReadStackLevel(), -1);
}

}  // namespace
