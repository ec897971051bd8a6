// The register breakpoint: the condition of two masked comparisons, the check at a candidate stop on every
// opcode class (the values each class tests), the indirect pointer pairs, the flags the check leaves for the run,
// the mode sent to the emulator, and the Ram_Break section read and written with good and bad words.
#include <gtest/gtest.h>

#include <string>

#include "chip/program_image.h"
#include "debugger/breakpoints.h"
#include "debugger/register_break.h"
#include "ice/breaks/ice_break_policy.h"  // g_IceBreakPolicy.swBreakResume: what the link is told
#include "platform/profile.h"
#include "platform/run_state.h"
#include "sim/sim_state.h"
#include "support/ice_dispatch_fake.h"
#include "support/test_files.h"

namespace {

// The check works on global state: the settings, the simulated CPU, the run's flags and the
// program image. SetUp() saves or resets what the tests change and TearDown() puts it back, so
// that no test depends on the one before.
class RegisterBreakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The image outlives a test, so it is allocated only when no earlier test has done so.
        // Target() needs it for the word at the PC.
        ASSERT_TRUE(ImgImageReady() || ImgAllocateImage());
        saved_ = g_RegisterBreak;
        savedCpu_ = g_SimCpu;
        g_RegisterBreak = RegisterBreakSettings{};
        // Read before the fake is attached, so that TearDown() can select the kind that was in use
        // before the test.
        savedType_ = g_Ice.Type();
        ice.Attach();
        g_SimRunControl.stopReason = 0;
        g_IceBreakPolicy.swBreakResume = 0;
    }
    // Besides the saved values, the word at kPc goes back to 0, because Target() wrote it into the
    // image that later tests share.
    void TearDown() override
    {
        g_RegisterBreak = saved_;
        g_SimCpu = savedCpu_;
        g_IceAttached = 0;
        IceUseKind(savedType_);
        g_SimRunControl.stopReason = 0;
        g_IceBreakPolicy.swBreakResume = 0;
        *ImgGetCodeWordPtr(kPc) = 0;
    }

    // The instruction word at the PC, the watched byte, the accumulator and the bank the target selected.
    void Target(int word, int address, int value, int a, int bankOffset)
    {
        // The check finds the instruction through the PC, so the PC and the word stored there have
        // to agree.
        g_SimCpu.pc = kPc;
        *ImgGetCodeWordPtr(kPc) = static_cast<uint16_t>(word);
        // The byte goes into the fake emulator's memory, not into the simulator's state, since
        // that is where the check reads it from.
        ice.ram[address] = value;
        g_SimCpu.a = static_cast<uint32_t>(a);
        g_SimCpu.bankOffset = static_cast<uint32_t>(bankOffset);
    }

    // Breaks when the tested value equals `value` (THEN: only the first comparison counts).
    static void BreakOn(int address, int access, int value)
    {
        // mask1, combine and space are not touched here. They keep the defaults set by SetUp():
        // the full mask 0xFF, THEN and RAM.
        g_RegisterBreak.enabled = 1;
        g_RegisterBreak.address = address;
        g_RegisterBreak.access = access;
        g_RegisterBreak.compare1 = kCompareEqual;
        g_RegisterBreak.value1 = value;
    }

    // Any address in the image would do; TearDown() clears the word at this one.
    static constexpr uint32_t kPc = 0x0240;
    FakeIceDispatch ice;
    int savedType_ = -1;

private:
    RegisterBreakSettings saved_;
    SimCpuState savedCpu_;
};

// The condition is called directly with a value, so no instruction or target memory takes part.
// Each comparison masks the value for itself: with mask2 0xF0, 0x3C becomes 0x30 and equals value2
// 0x30, while the first comparison sees the full 0x3C. The rows for AND, OR and XOR pair holding
// and failing comparisons this way.
TEST_F(RegisterBreakTest, TheConditionCombinesTwoMaskedComparisons)
{
    struct Case {
        int compare1, value1, mask1, combine, compare2, value2, mask2, value, expected;
    };
    const Case cases[] = {
        // Each comparison on its own (THEN).
        {kCompareGreater, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x11, 1},
        {kCompareGreater, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x10, 0},
        {kCompareGreaterEqual, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x10, 1},
        {kCompareLess, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x0F, 1},
        {kCompareLess, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x10, 0},
        {kCompareLessEqual, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x10, 1},
        {kCompareEqual, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x10, 1},
        {kCompareNotEqual, 0x10, 0xFF, kCombineThen, kCompareEqual, 0, 0xFF, 0x10, 0},
        // The mask applies before the comparison: 0x3C AND 0x0F is 0x0C.
        {kCompareEqual, 0x0C, 0x0F, kCombineThen, kCompareEqual, 0, 0xFF, 0x3C, 1},
        // THEN ignores a second comparison that fails; AND needs both, OR either, XOR exactly one.
        {kCompareEqual, 0x3C, 0xFF, kCombineThen, kCompareEqual, 0x99, 0xFF, 0x3C, 1},
        {kCompareEqual, 0x3C, 0xFF, kCombineAnd, kCompareEqual, 0x99, 0xFF, 0x3C, 0},
        {kCompareEqual, 0x3C, 0xFF, kCombineAnd, kCompareEqual, 0x30, 0xF0, 0x3C, 1},
        {kCompareEqual, 0x99, 0xFF, kCombineOr, kCompareEqual, 0x30, 0xF0, 0x3C, 1},
        {kCompareEqual, 0x99, 0xFF, kCombineOr, kCompareEqual, 0x99, 0xF0, 0x3C, 0},
        {kCompareEqual, 0x3C, 0xFF, kCombineXor, kCompareEqual, 0x30, 0xF0, 0x3C, 0},
        {kCompareEqual, 0x3C, 0xFF, kCombineXor, kCompareEqual, 0x99, 0xFF, 0x3C, 1},
        {kCompareEqual, 0x99, 0xFF, kCombineXor, kCompareEqual, 0x30, 0xF0, 0x3C, 1},
        {kCompareEqual, 0x99, 0xFF, kCombineXor, kCompareEqual, 0x99, 0xFF, 0x3C, 0},
    };
    // All seven fields of the condition are set for each row, so nothing carries over from the row
    // before.
    for (const Case& c : cases) {
        g_RegisterBreak.compare1 = c.compare1;
        g_RegisterBreak.value1 = c.value1;
        g_RegisterBreak.mask1 = c.mask1;
        g_RegisterBreak.combine = c.combine;
        g_RegisterBreak.compare2 = c.compare2;
        g_RegisterBreak.value2 = c.value2;
        g_RegisterBreak.mask2 = c.mask2;
        EXPECT_EQ(DbgRegisterBreakCondition(c.value), c.expected)
            << "compare " << c.compare1 << " " << c.value1 << " combine " << c.combine << " on " << c.value;
    }
}

// The byte holds 0x3C and A holds 0x06; each opcode class stops on exactly the value it tests. Direct operands of
// bank 1 name 0x145 (bank offset 0x100); operands of the b = 0 classes name 0x045.
TEST_F(RegisterBreakTest, EachOpcodeClassTestsItsValues)
{
    // The word's high byte is the opcode and its low byte the operand: 0x5345 is opcode 0x53 on
    // 0x45, which with bank offset 0x100 names 0x145.
    struct Case {
        const char* what;
        int word, address, access, bankOffset, breakValue, expected;
    };
    constexpr int v = 0x3C;
    // What each operation makes of the byte 0x3C and A = 0x06: the sum is 0x42, and the difference
    // is A minus the byte, 0x06 - 0x3C, which wraps to 0xCA in 8 bits. All the results differ from
    // each other, from A and from the byte, so a stop on one of them shows which value was tested.
    constexpr int kSwap = 0xC3, kInc = 0x3D, kDec = 0x3B, kAdd = 0x42, kSub = 0xCA, kAnd = 0x04, kOr = 0x3E,
                  kXor = 0x3A, kA = 0x06;
    const Case cases[] = {
        {"read, bank class 0x5n", 0x5345, 0x145, kRegBreakReadWrite, 0x100, v, 1},
        {"read 0x07", 0x0745, 0x145, kRegBreakRead, 0x100, v, 1},
        {"read 0x38", 0x3845, 0x145, kRegBreakRead, 0x100, v, 1},
        {"read 0x2E, b = 0", 0x2E45, 0x045, kRegBreakRead, 0x100, v, 1},
        {"read 0x7n, b = 0", 0x7A45, 0x045, kRegBreakRead, 0x100, v, 1},
        {"read 0x7n needs b = 0", 0x7A45, 0x145, kRegBreakRead, 0x100, v, 0},
        {"read 0x5n needs the bank", 0x5345, 0x045, kRegBreakRead, 0x100, v, 0},
        {"read with another value", 0x5345, 0x145, kRegBreakRead, 0x100, kA, 0},
        {"access R ignores a write", 0x4045, 0x145, kRegBreakRead, 0x100, v, 0},
        {"access W ignores a read", 0x5345, 0x145, kRegBreakWrite, 0x100, v, 0},
        {"write 0x6n, b = 0", 0x6045, 0x045, kRegBreakWrite, 0x100, v, 1},
        {"write 0x2F tests A", 0x2F45, 0x045, kRegBreakWrite, 0x100, kA, 1},
        {"write 0x2F not the byte", 0x2F45, 0x045, kRegBreakWrite, 0x100, v, 0},
        {"write 0x02 the byte", 0x0245, 0x045, kRegBreakWrite, 0x100, v, 1},
        {"write 0x02 then A", 0x0245, 0x045, kRegBreakWrite, 0x100, kA, 1},
        {"write 0x03 the sum", 0x0345, 0x045, kRegBreakWrite, 0x100, kAdd, 1},
        {"write 0x4n at the bank", 0x4F45, 0x145, kRegBreakWrite, 0x100, v, 1},
        {"write 0x09", 0x0945, 0x145, kRegBreakWrite, 0x100, v, 1},
        {"write 0x0B", 0x0B45, 0x145, kRegBreakWrite, 0x100, v, 1},
        {"write 0x2B", 0x2B45, 0x145, kRegBreakWrite, 0x100, v, 1},
        {"write 0x11 the sum", 0x1145, 0x145, kRegBreakWrite, 0x100, kAdd, 1},
        {"write 0x13 the sum", 0x1345, 0x145, kRegBreakWrite, 0x100, kAdd, 1},
        {"write 0x16 plus one", 0x1645, 0x145, kRegBreakWrite, 0x100, kInc, 1},
        {"write 0x19 OR", 0x1945, 0x145, kRegBreakWrite, 0x100, kOr, 1},
        {"write 0x1C XOR", 0x1C45, 0x145, kRegBreakWrite, 0x100, kXor, 1},
        {"write 0x1F tests A", 0x1F45, 0x145, kRegBreakWrite, 0x100, kA, 1},
        {"write 0x21 A minus", 0x2145, 0x145, kRegBreakWrite, 0x100, kSub, 1},
        {"write 0x23 A minus", 0x2345, 0x145, kRegBreakWrite, 0x100, kSub, 1},
        {"write 0x26 minus one", 0x2645, 0x145, kRegBreakWrite, 0x100, kDec, 1},
        {"write 0x27 swapped", 0x2745, 0x145, kRegBreakWrite, 0x100, kSwap, 1},
        {"write 0x27 the byte", 0x2745, 0x145, kRegBreakWrite, 0x100, v, 1},
        {"write 0x29 AND", 0x2945, 0x145, kRegBreakWrite, 0x100, kAnd, 1},
        {"write 0x2C then A", 0x2C45, 0x145, kRegBreakWrite, 0x100, kA, 1},
        {"write 0x16 not the sum", 0x1645, 0x145, kRegBreakWrite, 0x100, kAdd, 0},
        {"write at another bank", 0x4F45, 0x145, kRegBreakWrite, 0x200, v, 0},
        {"an opcode of no class", 0x3045, 0x145, kRegBreakReadWrite, 0x100, v, 0},
        {"another operand", 0x5346, 0x145, kRegBreakReadWrite, 0x100, v, 0},
    };
    // Some classes test more than one value and so have several rows: 0x02 stops on the byte and
    // on A, 0x27 on the swapped byte and on the byte itself.
    for (const Case& c : cases) {
        BreakOn(c.address, c.access, c.breakValue);
        // The byte is stored at the watched address even where the instruction names another one.
        // A row that expects 0 because of its address therefore fails on the address alone, not
        // for want of the right value.
        Target(c.word, c.address, v, kA, c.bankOffset);
        EXPECT_EQ(DbgCheckRegisterBreak(0), c.expected) << c.what;
    }
}

// Operand 0xE6 takes its address from the pair 0x80/0x81 and 0xE7 from 0x83/0x84, low byte first:
// 0x45 and 0x01 name 0x145. The opcodes 0x60 and 0x7A belong to the b = 0 classes, whose direct
// operands could not reach 0x145; here the pair's high byte supplies the bank.
TEST_F(RegisterBreakTest, AnIndirectAccessStopsOnlyWhenItsPairHoldsTheAddress)
{
    struct Case {
        const char* what;
        int word, pairLow, low, high, expected;
    };
    const Case cases[] = {
        {"0xE6: pair 0x80/0x81", 0x60E6, 0x80, 0x45, 0x01, 1},
        {"0xE6: another address", 0x60E6, 0x80, 0x46, 0x01, 0},
        {"0xE6: another bank", 0x60E6, 0x80, 0x45, 0x02, 0},
        {"0xE7: pair 0x83/0x84", 0x7AE7, 0x83, 0x45, 0x01, 1},
        {"0xE7 does not read 0x80/0x81", 0x7AE7, 0x80, 0x45, 0x01, 0},
    };
    for (const Case& c : cases) {
        // Without this the last row would fail: the row before it leaves 0x45 and 0x01 in
        // 0x83/0x84, and 0xE7 would find the watched address there.
        ice.ram.clear();
        BreakOn(0x145, kRegBreakReadWrite, 0x3C);
        ice.ram[c.pairLow] = c.low;
        ice.ram[c.pairLow + 1] = c.high;
        Target(c.word, 0x145, 0x3C, 0, 0x100);
        // Set to 0 for each row, so that a 1 seen afterwards comes from this row's check and not
        // from an earlier miss.
        g_IceBreakPolicy.swBreakResume = 0;
        EXPECT_EQ(DbgCheckRegisterBreak(1), c.expected) << c.what;
        // A pair that names another byte lets the run go on.
        EXPECT_EQ(g_IceBreakPolicy.swBreakResume.load(), c.expected ? 0 : 1) << c.what;
    }
}

// One breakpoint goes through three states in turn: hit, missed and disabled. Each step builds on
// the settings and flags the step before has left, so their order matters.
TEST_F(RegisterBreakTest, TheCheckLeavesTheRunsFlags)
{
    // A hit: the run stops with stop flag 0x10.
    BreakOn(0x145, kRegBreakReadWrite, 0x3C);
    Target(0x5345, 0x145, 0x3C, 0, 0x100);
    // A bit that is not the breakpoint's own. It has to survive both the hit, which adds 0x10, and
    // the miss, which takes only 0x10 away.
    g_SimRunControl.stopReason = 0x10000;
    EXPECT_EQ(DbgCheckRegisterBreak(0), 1);
    EXPECT_EQ(g_IceBreakPolicy.swBreakResume.load(), 0);
    EXPECT_EQ(g_SimRunControl.stopReason, 0x10010);
    // The instruction accesses the byte but the condition fails: the run goes on, the flag is cleared.
    g_RegisterBreak.value1 = 0x3D;
    // The instruction and the byte 0x3C are still those of the hit; only the value compared with
    // it is now 0x3D.
    EXPECT_EQ(DbgCheckRegisterBreak(0), 0);
    EXPECT_EQ(g_IceBreakPolicy.swBreakResume.load(), 1);
    EXPECT_EQ(g_SimRunControl.stopReason, 0x10000);
    // Disabled: nothing is read and nothing changes.
    g_RegisterBreak.enabled = 0;
    // The matching value is put back, so the condition would hold again and only the cleared
    // enable keeps the check from stopping.
    g_RegisterBreak.value1 = 0x3C;
    g_IceBreakPolicy.swBreakResume = 0;
    // Empties the fake's list of calls, so that the Take() after the check shows only what the
    // check itself asked of the emulator.
    ice.Take();
    EXPECT_EQ(DbgCheckRegisterBreak(1), 0);
    EXPECT_EQ(g_IceBreakPolicy.swBreakResume.load(), 0);
    EXPECT_TRUE(ice.Take().empty());
}

// The first byte sent is the mode. Its high digit is the space, 1 for RAM, 2 for I/O and 4 for
// ROM; its low digit is the access, 1 for R, 2 for W and 3 for both. A disabled breakpoint sends 0
// as the low digit but keeps space and address. The address follows as high byte and low byte:
// 0x0280 goes out as 02 80.
TEST_F(RegisterBreakTest, TheModeSentToTheEmulatorFollowsEnableAccessAndSpace)
{
    struct Case {
        int enabled, access, space, address;
        const char* sent;
    };
    const Case cases[] = {
        {1, kRegBreakRead, kRegBreakRam, 0x145, "regBreak 11 01 45"},
        {1, kRegBreakWrite, kRegBreakRam, 0x0280, "regBreak 12 02 80"},
        {1, kRegBreakReadWrite, kRegBreakRam, 0x0010, "regBreak 13 00 10"},
        {0, kRegBreakReadWrite, kRegBreakRam, 0x0010, "regBreak 10 00 10"},
        {1, kRegBreakWrite, kRegBreakIo, 0x00C8, "regBreak 22 00 C8"},
        {1, kRegBreakReadWrite, kRegBreakRom, 0x1234, "regBreak 43 12 34"},
    };
    for (const Case& c : cases) {
        g_RegisterBreak.enabled = c.enabled;
        g_RegisterBreak.access = c.access;
        g_RegisterBreak.space = c.space;
        g_RegisterBreak.address = c.address;
        // Drops the calls recorded so far; the comparison below expects exactly one line.
        ice.Take();
        DbgSendRegisterBreakToIce();
        EXPECT_EQ(ice.Take(), std::vector<std::string>{c.sent});
    }
}

// The two keys fail differently. A bad word in the breakpoint text resets everything, the
// condition included, while a condition with too few fields falls back to its defaults and leaves
// the breakpoint as read. An unknown compare or combine word replaces just that one field.
TEST(RegisterBreakSettingsFile, KeysLoadWithTheirWordsAndFallBackOnBadOnes)
{
    struct Case {
        const char* break1;
        const char* condition1;
        RegisterBreakSettings expected;  // only the stored fields are compared
    };
    RegisterBreakSettings defaults;
    // The breakpoint of the first key with the default condition, which is what both a written-out
    // default and a condition text with missing fields must give.
    RegisterBreakSettings words = defaults;
    words.enabled = 1;
    words.address = 0x145;
    words.access = kRegBreakRead;
    // For the row in small letters: the words of the breakpoint key match in any case, and an
    // empty condition text gives the default condition.
    RegisterBreakSettings lower = words;
    lower.access = kRegBreakReadWrite;
    RegisterBreakSettings condition = words;
    condition.mask1 = 0x0F;
    condition.mask2 = 0xF0;
    condition.compare1 = kCompareLess;
    condition.value1 = 0x03;
    condition.combine = kCombineOr;
    condition.compare2 = kCompareNotEqual;
    // The text says 0x1ff; only the low 8 bits are kept.
    condition.value2 = 0xFF;
    // "=>" is no compare word and becomes >=, "NOR" is no combine word and becomes THEN. The
    // masks, the values and the second comparison are still taken from the text.
    RegisterBreakSettings unknownCompare = condition;
    unknownCompare.compare1 = kCompareGreaterEqual;
    unknownCompare.combine = kCombineThen;
    const Case cases[] = {
        {"RAM 0x145 R Enable", "0xff 0xff >= 0x0 THEN >= 0x0", words},
        {"ram 0x145 rw enable", "", lower},
        {"RAM 0x145 R Enable", "0xf 0xf0 < 0x3 or != 0x1ff", condition},
        // A compare text outside the table (and compare texts are matched as written), a combine word outside
        // its list.
        {"RAM 0x145 R Enable", "0xf 0xf0 => 0x3 NOR != 0x1ff", unknownCompare},
        {"RAM 0x145 R Enable", "0xf 0xf0 < 0x3 or !=", words},  // six fields: the default condition
        {"I/O 0x80 W Disable", "0x1 0x2 == 0x3 AND == 0x4", [] {
             // enabled is not set here: the default is what the word Disable has to produce.
             RegisterBreakSettings s;
             s.space = kRegBreakIo;
             s.address = 0x80;
             s.access = kRegBreakWrite;
             s.mask1 = 1, s.mask2 = 2, s.compare1 = s.compare2 = kCompareEqual, s.value1 = 3;
             s.combine = kCombineAnd, s.value2 = 4;
             return s;
         }()},
        // A word outside its list resets the breakpoint and its condition, however good the condition is.
        {"DISK 0x145 R Enable", "0xf 0xf0 < 0x3 or != 0x1ff", defaults},
        {"RAM 0x145 X Enable", "0xf 0xf0 < 0x3 or != 0x1ff", defaults},
        {"RAM 0x145 R On", "0xf 0xf0 < 0x3 or != 0x1ff", defaults},
        {"RAM zz R Enable", "0xf 0xf0 < 0x3 or != 0x1ff", defaults},
        {"", "", defaults},
    };
    for (const Case& c : cases) {
        // Starting from values that differ from the defaults shows a field the parser failed to
        // reset, which a fresh struct would hide.
        RegisterBreakSettings s = condition;  // whatever an earlier load left
        DbgParseRegisterBreakKeys(c.break1, c.condition1, &s);
        const RegisterBreakSettings& e = c.expected;
        // Names both texts in each failure of this round, since the comparisons below print only
        // the field's values.
        SCOPED_TRACE(std::string(c.break1) + " / " + c.condition1);
        EXPECT_EQ(s.enabled, e.enabled);
        EXPECT_EQ(s.access, e.access);
        EXPECT_EQ(s.space, e.space);
        EXPECT_EQ(s.address, e.address);
        EXPECT_EQ(s.mask1, e.mask1);
        EXPECT_EQ(s.mask2, e.mask2);
        EXPECT_EQ(s.compare1, e.compare1);
        EXPECT_EQ(s.compare2, e.compare2);
        EXPECT_EQ(s.value1, e.value1);
        EXPECT_EQ(s.value2, e.value2);
        EXPECT_EQ(s.combine, e.combine);
    }
}

// The first argument picks the direction: 0 saves and 1 loads. A save writes the section only
// while the changed flag is set, so the first call leaves the file without sections.
TEST(RegisterBreakSettingsFile, ASaveWritesOnlyAfterTheDialogWasConfirmed)
{
    // This test runs without the fixture, so it keeps the global settings itself and puts them
    // back on its last line.
    const RegisterBreakSettings saved = g_RegisterBreak;
    const std::string file = MakeTempDir() + "/K7ASM.IN2";
    g_RegisterBreak = RegisterBreakSettings{};
    DbgLoadSaveRegisterBreak(0, file.c_str());
    EXPECT_TRUE(ProfileGetSectionNames(file).empty());

    // Stands for the confirmed dialog: with the flag set, the same call now writes.
    g_RegisterBreak.changed = 1;
    g_RegisterBreak.enabled = 1;
    g_RegisterBreak.address = 0x1A5;
    g_RegisterBreak.access = kRegBreakWrite;
    // mask2 is left at its default and still appears in the file, as 0xff: a save writes all seven
    // fields of the condition.
    g_RegisterBreak.mask1 = 0x0F;
    g_RegisterBreak.compare1 = kCompareNotEqual;
    g_RegisterBreak.value1 = 0x0A;
    g_RegisterBreak.combine = kCombineXor;
    g_RegisterBreak.compare2 = kCompareLessEqual;
    g_RegisterBreak.value2 = 0x80;
    DbgLoadSaveRegisterBreak(0, file.c_str());
    // Compared as a whole, so key names, order, spacing and number form are all fixed. Numbers are
    // written in small hexadecimal letters without leading zeros: 0x0A becomes 0xa.
    EXPECT_EQ(ReadFileBytes(file),
              "[Ram_Break]\nBreak1=RAM 0x1a5 W Enable\nCondiction1=0xf 0xff != 0xa XOR <= 0x80\n");

    // A load reads the keys back and clears the changed flag.
    g_RegisterBreak = RegisterBreakSettings{};
    // Set by hand on otherwise fresh settings: the 0 expected afterwards can then come only from
    // the load, and so can the values checked below.
    g_RegisterBreak.changed = 1;
    DbgLoadSaveRegisterBreak(1, file.c_str());
    EXPECT_EQ(g_RegisterBreak.changed, 0);
    EXPECT_EQ(g_RegisterBreak.address, 0x1A5);
    EXPECT_EQ(g_RegisterBreak.access, kRegBreakWrite);
    EXPECT_EQ(g_RegisterBreak.combine, kCombineXor);
    EXPECT_EQ(g_RegisterBreak.compare2, kCompareLessEqual);
    EXPECT_EQ(g_RegisterBreak.value2, 0x80);
    // Reached even after a failed comparison, since the EXPECT macros do not leave the function.
    g_RegisterBreak = saved;
}

}  // namespace
