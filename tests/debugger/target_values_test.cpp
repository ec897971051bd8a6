// The target layer's parts that need no RAM model: the RAM operand of an instruction word, the stack helpers, the
// ROM words edited during a session with their revert, and the source records moved when a source is saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/asm_globals.h"
#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "debugger/run_control.h"
#include "debugger/target_values.h"
#include "platform/message_box.h"
#include "platform/run_state.h"
#include "sim/sim_exec.h"
#include "sim/sim_state.h"

namespace {

// Each case pokes one instruction word into address 0x40 of the program image and decodes it
// there, so the decoder is tested on the same image the debugger reads. The image and the CPU
// state are globals shared with other tests, hence the save and restore around the cases.
TEST(TargetOperandTest, TheRamOperandOfEachInstructionGroup)
{
    const uint32_t savedBank = g_SimCpu.bankOffset;
    const uint16_t savedWord = *ImgGetCodeWordPtr(0x40);
    // A nonzero bank shows which groups add it: 0x0734 gives 0x134, while 0x0234 gives plain 0x34.
    g_SimCpu.bankOffset = 0x100;
    struct Case {
        uint16_t word;
        int operand;
    };
    // -1 means the word has no RAM operand. For 0x32xx and 0x3Fxx the address comes from the low
    // digit of the high byte, not from the low byte: 0x3F34 gives 0x80 + 0xF = 0x8F. Bit
    // instructions return a bit field address with the bit number from bit 16 up: 0x5734 is bit 7
    // of banked 0x134, 0x6534 is bit 5 of unbanked 0x34.
    const Case cases[] = {
        {0x0234, 0x34},          {0x0334, 0x34},          {0x0734, 0x134},        {0x0B34, 0x134},
        {0x0134, -1},            {0x0C34, -1},            {0x1034, 0x134},        {0x1434, -1},
        {0x1A34, -1},            {0x1D34, -1},            {0x1F34, 0x134},        {0x2034, 0x134},
        {0x2434, -1},            {0x2E34, 0x34},          {0x2F34, 0x34},         {0x3834, 0x134},
        {0x3234, 0x82},          {0x3F34, 0x8F},          {0x4334, 0x40030134},   {0x5734, 0x40070134},
        {0x6534, 0x40050034},    {0x7034, 0x40000034},    {0x8034, -1},           {0xC034, -1},
        {0xF0FF, -1},
    };
    for (const Case& c : cases) {
        *ImgGetCodeWordPtr(0x40) = c.word;
        EXPECT_EQ(DbgDecodeOperandAddress(0x40), c.operand) << std::hex << c.word;
    }
    // Addresses on either side of the 0x0000-0xFFFF range give -1.
    EXPECT_EQ(DbgDecodeOperandAddress(-1), -1);
    EXPECT_EQ(DbgDecodeOperandAddress(0x10000), -1);
    *ImgGetCodeWordPtr(0x40) = savedWord;
    g_SimCpu.bankOffset = savedBank;
}

// The expected tops fit 0xE2 + 2 * the low four bits of STKP: 0x07 gives 0xF0 and 0x0F gives
// 0x100. 0x8F behaves like 0x0F, so bit 7 must not count.
TEST(TargetStackTest, StepOutAndTheStackTopFollowStkp)
{
    const uint32_t saved = g_SimRam[kRegStkp];
    const bool savedWide = g_ChipRegisterModel.wideCore;
    g_ChipRegisterModel.wideCore = false;
    struct Case {
        uint32_t stkp;
        int canStepOut, top;
    };
    // On the narrow core 0x0F and 0x06 both refuse a step out, while 0x07 and 0x0E, the values
    // just inside them, allow it.
    for (const Case& c : {Case{0x07, 1, 0xF0}, Case{0x0F, 0, 0x100}, Case{0x0E, 1, 0xFE}, Case{0x06, 0, 0xEE},
                          Case{0x8F, 0, 0x100}}) {
        g_SimRam[kRegStkp] = c.stkp;
        EXPECT_EQ(DbgCanStepOut(), c.canStepOut) << c.stkp;
        EXPECT_EQ(DbgStackTopAddress(), c.top) << c.stkp;
    }
    // The wide core accepts the same 0x0F that the narrow core refuses.
    g_ChipRegisterModel.wideCore = true;
    g_SimRam[kRegStkp] = 0x0F;
    EXPECT_EQ(DbgCanStepOut(), 1);
    g_ChipRegisterModel.wideCore = savedWide;
    g_SimRam[kRegStkp] = saved;
}

// Gives each test a ROM of 0x400 words whose first 0x200 hold 0x1000 + address, so an original
// word can be told from its address, plus an empty patch list and counters for the stale hook and
// the message boxes.
class RomPatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedRomSize = g_ChipRecord.romSize;
        g_ChipRecord.romSize = 0x400;
        for (uint32_t a = 0; a < 0x200; ++a)
            *ImgGetCodeWordPtr(a) = static_cast<uint16_t>(0x1000 + a);
        g_RomPatches.clear();
        g_DebugSessionOpen = 1;
        g_DbgRomImageStaleHook = [] { ++staleCalls; };
        staleCalls = 0;
        savedBox = SetMessageBoxHandler([this](const std::string& text, const std::string&, unsigned) {
            messages.push_back(text);
            return kIdOk;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        SetMessageBoxHandler(savedBox);
        g_RomPatches.clear();
        g_DebugSessionOpen = 0;
        g_TargetBusy = 0;
        g_DbgRomImageStaleHook = nullptr;
        g_ChipRecord.romSize = savedRomSize;
    }
    static uint16_t Word(uint32_t a) { return *ImgGetCodeWordPtr(a); }

    // Static, so that the hook's lambda can count without capturing anything.
    static inline int staleCalls = 0;
    uint32_t savedRomSize = 0;
    MessageBoxHandler savedBox;
    std::vector<std::string> messages;
};

TEST_F(RomPatchTest, AWordEditedBackToItsFirstValueDropsItsPatch)
{
    ASSERT_TRUE(DbgWriteRomWord(5, 0xAAAA));
    ASSERT_TRUE(DbgWriteRomWord(9, 0xBBBB));
    ASSERT_TRUE(DbgWriteRomWord(5, 0xCCCC));  // the same pair keeps the first word
    ASSERT_EQ(g_RomPatches.size(), 2u);
    // The original stays 0x1005 and not 0xAAAA, the word the second write replaced; a revert
    // depends on that.
    EXPECT_EQ(g_RomPatches[0].original, 0x1005);
    // State 2 is a patched word, 1 an unpatched word and 0 an address outside the ROM, here the
    // first one past its end.
    EXPECT_EQ(DbgRomWordState(5), 2);
    EXPECT_EQ(DbgRomWordState(6), 1);
    EXPECT_EQ(DbgRomWordState(0x400), 0);
    ASSERT_TRUE(DbgWriteRomWord(5, 0x1005));
    ASSERT_EQ(g_RomPatches.size(), 1u);
    EXPECT_EQ(g_RomPatches[0].address, 9u);  // the last pair moved into the freed place
    EXPECT_EQ(Word(5), 0x1005);
    EXPECT_EQ(DbgRomWordState(5), 1);
}

TEST_F(RomPatchTest, TheHundredTwentyNinthWordIsRefused)
{
    // No word in this range starts as 0xFFFF, so each write takes a pair of its own and the loop
    // fills the table exactly.
    for (uint32_t a = 0; a < kRomPatchPairs; ++a)
        ASSERT_TRUE(DbgWriteRomWord(a, 0xFFFF)) << a;
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(DbgWriteRomWord(kRomPatchPairs, 0xFFFF));
    EXPECT_EQ(messages, std::vector<std::string>{"Too much ROM Code be changed"});
    // A refused write must leave the image untouched, since no pair would remember the word to put
    // back.
    EXPECT_EQ(Word(kRomPatchPairs), 0x1000 + kRomPatchPairs);
    // A word already patched can still change.
    EXPECT_TRUE(DbgWriteRomWord(3, 0x1234));
    EXPECT_EQ(Word(3), 0x1234);
}

TEST_F(RomPatchTest, WritesRefusedWhileBusyAndBeyondTheRom)
{
    g_TargetBusy = 1;
    EXPECT_FALSE(DbgWriteRomWord(5, 0xAAAA));
    // Cleared first, so that the next refusal can only come from the address.
    g_TargetBusy = 0;
    EXPECT_FALSE(DbgWriteRomWord(0x400, 0xAAAA));
    EXPECT_TRUE(g_RomPatches.empty());
    EXPECT_EQ(Word(5), 0x1005);
}

TEST_F(RomPatchTest, RevertPutsTheFirstWordsBackAndMarksTheImageStale)
{
    ASSERT_TRUE(DbgWriteRomWord(5, 0xAAAA));
    ASSERT_TRUE(DbgWriteRomWord(7, 0xBBBB));
    DbgRevertRomPatches();
    EXPECT_EQ(Word(5), 0x1005);
    EXPECT_EQ(Word(7), 0x1007);
    EXPECT_TRUE(g_RomPatches.empty());
    // One call covers the whole revert, not one per word.
    EXPECT_EQ(staleCalls, 1);
    DbgRevertRomPatches();  // nothing patched: the image stays current
    EXPECT_EQ(staleCalls, 1);
}

TEST(SourceRemapTest, DeletedLinesBecomeMinusTwoAndOthersMove)
{
    const uint32_t savedHighest = g_Emit.highestEmitted;
    const int savedOk = g_LastBuildOk;
    g_Emit.highestEmitted = 6;
    g_LastBuildOk = 1;
    // Addresses 0-4 on lines 1-5 of file 2; address 5 on line 2 of file 1.
    for (uint32_t a = 0; a < 5; ++a)
        g_SourceRecords[a].Set(2, a + 1);
    g_SourceRecords[5].Set(1, 2);
    // Line 2 deleted, a line inserted before line 4; line 5 lies beyond the map and stays.
    DbgRemapSourceLines(2, {0, 1, 0, 2, 4});
    const uint32_t want[] = {1, 0xFFFFFFFEu, 2, 4, 5, 2};
    for (uint32_t a = 0; a < 6; ++a)
        EXPECT_EQ(g_SourceRecords[a].line, want[a]) << a;

    // Without a good build the records stay as they are.
    g_LastBuildOk = 0;
    DbgRemapSourceLines(2, {0, 7, 7, 7, 7});
    EXPECT_EQ(g_SourceRecords[0].line, 1u);
    for (uint32_t a = 0; a < 6; ++a)
        g_SourceRecords[a].Clear();
    g_Emit.highestEmitted = savedHighest;
    g_LastBuildOk = savedOk;
}

}  // namespace
