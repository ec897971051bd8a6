// The native instruction rows of the built-in table: every mnemonic and form against its word, the chip's rule
// words that switch instructions off or add the checks of silicon limits, the jump-table and RETI rules, and the
// register access checks with the values a MOV A,#I hands to a register with fixed bits.
//
// The expected words follow the native layouts: the operand byte in bits 0-7 and the opcode in bits 8-15; bit
// instructions opcode | bit << 8 | address low byte; JMP/CALL opcode | 14-bit target; SJMP/SCALL opcode + 9-bit
// target; B0MOV M,#I 0x3000 | register << 8 | immediate.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "asm/base/messages.h"
#include "asm/encode/register_access.h"
#include "asm/base/report.h"
#include "chip/register_model.h"
#include "encoder_fixture.h"

namespace {

// Chip rule words and core variants a case turns on.
enum Rule : uint32_t {
    // Zero clears all the flags in SetRules, so a case with kNone runs with no optional
    // instruction and no silicon limit switched on.
    kNone = 0,
    // Each value takes a bit of its own, so rules can be combined with | in one argument. A new
    // bit also needs its line in SetRules, or it has no effect.
    kMul = 1u << 0,
    kSjmp = 1u << 1,
    kRetlw = 1u << 2,
    kPush = 1u << 3,
    kWide = 1u << 4,
    kAf = 1u << 5,
    kNoB0Xch = 1u << 6,
    kB0XchLimit = 1u << 7,
    kNoB0MovMi = 1u << 8,
    kB0MovMiLimit = 1u << 9,
    kNoDaa = 1u << 10,
    kNoBts = 1u << 11,
    kSwapBts = 1u << 12,
    kPclLimit = 1u << 13,
    kPclLimit7384 = 1u << 14,
    kPclReadLimit = 1u << 15,
};

// Encoder behaviour here depends on global state, so the fixture puts that state into a known form
// before each test and clears or restores it afterwards. Tests then add only the rules or
// registers they need.
class NativeEncoderTest : public EncoderFixture {
protected:
    // The instruction table is the same for all tests here; differences between chips come from
    // the flags that SetRules writes.
    NativeEncoderTest() : EncoderFixture(kTableQl33Base) {}

    void SetUp() override
    {
        EncoderFixture::SetUp();
        // Both saves must come before the assignments below, because TearDown puts these values
        // back for whatever test runs next.
        savedPost_ = g_PostAssemblyRoutine;
        savedIceModel_ = g_ChipAttributes.iceChipModel;
        // A null routine keeps the RETI check silent, so RETI can be assembled in the form tests
        // with an empty pane. The RETI test installs a routine itself.
        g_PostAssemblyRoutine = nullptr;
        ChipAttributes::LcdSize = 0;
        SetRules(kNone);
        ChipClearRegisterMasks();
        g_ChipAttributes.iceChipModel = 1;  // the register checks judge nothing unless a test declares registers
    }
    void TearDown() override
    {
        // The rule flags are globals and outlive the test object. They are set to off here, not to
        // the values they had before SetUp.
        SetRules(kNone);
        ChipClearRegisterMasks();
        g_PostAssemblyRoutine = savedPost_;
        g_ChipAttributes.iceChipModel = savedIceModel_;
        EncoderFixture::TearDown();
    }

    // Assigns every flag on each call, so a call replaces the earlier rule set and does not add to
    // it. SetRules(kMul) after SetRules(kWide) leaves only MUL on.
    static void SetRules(uint32_t rules)
    {
        using namespace ChipAttributes;
        MUL = (rules & kMul) != 0;
        SJMP = (rules & kSjmp) != 0;
        RETLW = (rules & kRetlw) != 0;
        PUSH = (rules & kPush) != 0;
        // This flag sits in the register model and not among the chip attributes, but it is
        // switched with the others so that one rule word describes the whole core.
        g_ChipRegisterModel.wideCore = (rules & kWide) != 0;
        AfImmediateCheck = (rules & kAf) != 0;
        NO_B0XCH = (rules & kNoB0Xch) != 0;
        B0XCH_LIMIT = (rules & kB0XchLimit) != 0;
        NO_B0MOV_MI = (rules & kNoB0MovMi) != 0;
        B0MOV_MI_LIMIT = (rules & kB0MovMiLimit) != 0;
        NO_DAA = (rules & kNoDaa) != 0;
        NO_BTS = (rules & kNoBts) != 0;
        SWAP_B0BTS_BTS = (rules & kSwapBts) != 0;
        PCL_LIMIT = (rules & kPclLimit) != 0;
        PCL_LIMIT_7384 = (rules & kPclLimit7384) != 0;
        PCL_READ_LIMIT = (rules & kPclReadLimit) != 0;
        // Forgets a jump table that an earlier source may have left open; otherwise a JMP at the
        // start of the next source could be taken for one of its entries.
        JumpTableNext = -1;
    }

    // A system register: its access masks and, for fixed bits, the bits every write must set and those it may set.
    static void DeclareRegister(uint32_t address, uint32_t read, uint32_t write, uint32_t mustSet = 0,
                                uint32_t maySet = 0xFF)
    {
        // One index serves all the parallel arrays below, so an address has to be converted once
        // and the entries written together.
        const int i = ChipRegisterIndex(address);
        // The fixed-bits kind is added only when a mask differs from its default. 0x86 with 0 and
        // 0xFF stays a plain register, while 0x90 with 0x80 and 0x8F gets the extra kind.
        RegisterKind[i] = kRegKindReadWrite | (mustSet != 0 || maySet != 0xFF ? uint32_t{kRegKindFixedBits} : 0u);
        RegisterReadMask[i] = read;
        RegisterWriteMask[i] = write;
        // The high mask holds the bits that must be 1 and the low mask those that may be 1. With
        // 0x80 and 0x8F, the value 0x01 lacks a required bit and 0xF0 has the forbidden bits 0x70.
        RegisterWriteHighMask[i] = mustSet;
        RegisterWriteLowMask[i] = maySet;
    }

    // Another source into an empty image: the words of the previous one are not overwritten.
    void AssembleAfresh(const std::string& text)
    {
        // PaneTexts must return only the messages of the coming source, so the earlier ones go
        // first.
        ui.buildPane.clear();
        // After an error the output is invalid and words are no longer stored, so without this
        // reset one failing source would leave the next with an empty image.
        g_Report.asmOutputValid = 1;
        // Starting at 0 lets a test read the location counter as the number of words emitted,
        // provided its source has no ORG.
        g_Emit.locationCounter = 0;
        // The range covers the highest address used by sources that come through here, 1FFH. A
        // test with an ORG at 400H or above would need a larger bound.
        for (uint32_t a = 0; a < 0x400; ++a) {
            g_CodeWords[a] = 0;
            // The source record belongs to the same word, so both are cleared together and no
            // address keeps a trace of the previous source.
            ImgGetSourceRecord(a)->Clear();
        }
        Assemble(text);
    }
    PostAssemblyRoutine savedPost_ = nullptr;
    int savedIceModel_ = 0;
};

// ---- every mnemonic and form --------------------------------------------------------------------------------------

struct NativeCase {
    const char* source;  // after "M EQU 20H" and "IMM EQU #5"
    // Expected words from address 0 on; their number is also the expected location counter.
    std::vector<uint16_t> words;
    uint32_t rules = kNone;
};
// GoogleTest prints a parameter through this operator, so a failing case shows its source line and
// not a dump of bytes.
std::ostream& operator<<(std::ostream& os, const NativeCase& c) { return os << c.source; }

class NativeForms : public NativeEncoderTest, public ::testing::WithParamInterface<NativeCase> {};

TEST_P(NativeForms, AssembleToTheirWords)
{
    const NativeCase& c = GetParam();
    SetRules(c.rules);
    // The two EQU lines emit no words, so the statement under test starts at address 0 and the
    // counter measures it alone.
    Assemble(std::string("M EQU 20H\nIMM EQU #5\n") + c.source + "\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    // Checked apart from the words, since the next line reads only as many words as expected and
    // would miss an extra one.
    EXPECT_EQ(g_Emit.locationCounter, c.words.size());
    EXPECT_EQ(Words(static_cast<uint32_t>(c.words.size())), c.words);
}

// Some words traced: BTS1 M.7 is 0x5800 | 7 << 8 | 0x20 = 0x5F20, and JMP 4005H keeps the low 14
// bits, 0x8000 | 5 = 0x8005. BSET 121H.1 encodes only the low byte 21H. Some opcodes are shared
// between chips: RETLW #5 gives 0x3F05, which is also the layout of B0MOV 8FH,#5, so the rule in
// each case matters.
INSTANTIATE_TEST_SUITE_P(
    EveryMnemonic, NativeForms,
    ::testing::Values(
        // the ALU family: A,#I / A,M / M,A; a comma may be left out, an immediate symbol is an immediate
        NativeCase{"MOV A, #12H", {0x2D12}}, NativeCase{"MOV A, M", {0x1E20}}, NativeCase{"MOV M, A", {0x1F20}},
        NativeCase{"MOV M A", {0x1F20}}, NativeCase{"MOV A IMM", {0x2D05}}, NativeCase{"MOV A, #-128", {0x2D80}},
        NativeCase{"ADD A, #1", {0x1401}}, NativeCase{"ADD A, M", {0x1220}}, NativeCase{"ADD M, A", {0x1320}},
        NativeCase{"SUB A, #2", {0x2402}}, NativeCase{"SUB A, M", {0x2220}}, NativeCase{"SUB M, A", {0x2320}},
        NativeCase{"AND A, #3", {0x2A03}}, NativeCase{"AND A, M", {0x2820}}, NativeCase{"AND M, A", {0x2920}},
        NativeCase{"OR A, #4", {0x1A04}}, NativeCase{"OR A, M", {0x1820}}, NativeCase{"OR M, A", {0x1920}},
        NativeCase{"XOR A, #0FFH", {0x1DFF}}, NativeCase{"XOR A, M", {0x1B20}}, NativeCase{"XOR M, A", {0x1C20}},
        NativeCase{"CMPRS A, #7", {0x0607}}, NativeCase{"CMPRS A, IMM", {0x0605}},
        NativeCase{"CMPRS A, M", {0x0720}},
        NativeCase{"ADC A, M", {0x1020}}, NativeCase{"ADC M, A", {0x1120}}, NativeCase{"SBC A, M", {0x2020}},
        NativeCase{"SBC M, A", {0x2120}},
        // bank 0 and exchanges
        NativeCase{"B0MOV A, M", {0x2E20}}, NativeCase{"B0MOV M, A", {0x2F20}},
        NativeCase{"B0MOV 83H, #5", {0x3305}}, NativeCase{"B0MOV 85H, IMM", {0x3505}},
        NativeCase{"B0MOV 8FH, #1", {0x3F01}, kWide}, NativeCase{"XCH A, M", {0x2C20}},
        NativeCase{"B0XCH A, M", {0x0220}}, NativeCase{"B0ADD M, A", {0x0320}}, NativeCase{"SMOV 21H, A", {0x0121}},
        // one RAM operand
        NativeCase{"SWAP M", {0x1720}}, NativeCase{"RRC M", {0x0820}}, NativeCase{"RLC M", {0x0A20}},
        NativeCase{"INCS M", {0x1520}}, NativeCase{"DECS M", {0x2520}}, NativeCase{"SWAPM M", {0x2720}},
        NativeCase{"RRCM M", {0x0920}}, NativeCase{"RLCM M", {0x0B20}}, NativeCase{"INCMS M", {0x1620}},
        NativeCase{"DECMS M", {0x2620}}, NativeCase{"CLR M", {0x2B20}},
        // bits
        NativeCase{"BCLR M.3", {0x4320}}, NativeCase{"BSET M.3", {0x4B20}}, NativeCase{"BTS0 M.0", {0x5020}},
        NativeCase{"BTS1 M.7", {0x5F20}}, NativeCase{"B0BCLR M.3", {0x6320}}, NativeCase{"B0BSET M.3", {0x6B20}},
        NativeCase{"B0BTS0 M.3", {0x7320}}, NativeCase{"B0BTS1 M.3", {0x7B20}}, NativeCase{"BSET 121H.1", {0x4921}},
        // transfers: JMP and CALL wrap at 16K words
        NativeCase{"JMP 123H", {0x8123}}, NativeCase{"CALL 123H", {0xC123}}, NativeCase{"JMP 4005H", {0x8005}},
        NativeCase{"RET", {0x0E00}}, NativeCase{"RETI", {0x0F00}}, NativeCase{"MOVC", {0x0D00}},
        NativeCase{"DAA", {0x0C66}}, NativeCase{"NOP", {0x0000}},
        // instructions of some chips only
        NativeCase{"MUL A, M", {0x3820}, kMul}, NativeCase{"PUSH", {0x0400}, kPush},
        NativeCase{"POP", {0x0500}, kWide}, NativeCase{"MOVC1", {0x0D01}, kWide},
        NativeCase{"MOVCM", {0x0D02}, kWide}, NativeCase{"MOVCS", {0x0D03}, kWide},
        NativeCase{"SJMP 12H", {0x3A12}, kSjmp}, NativeCase{"SCALL 1FFH", {0x3DFF}, kSjmp},
        NativeCase{"RETLW #5", {0x3F05}, kRetlw}, NativeCase{"RETLW 7", {0x3F07}, kRetlw}));

TEST_F(NativeEncoderTest, TargetsAndRamOperandsMayNameSymbolsFurtherDown)
{
    // None of the four operands is known when its statement is read. The constant, the label and
    // the RAM variable come later, the variable in another section.
    Assemble("JMP there\nCALL there\nMOV A, #value\nMOV A, var\nthere: NOP\nvalue EQU 33H\n"
             ".DATA\nORG 121H\nvar DS 1\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    // The label follows four one-word instructions, so it is address 4 and gives 0x8004 and
    // 0xC004. The variable at 121H leaves 21H in its word, and its declaration adds no word.
    EXPECT_EQ(Words(5), (std::vector<uint16_t>{0x8004, 0xC004, 0x2D33, 0x1E21, 0x0000}));
}

TEST_F(NativeEncoderTest, ABankedRamOperandLeavesItsBankAsTheWordTag)
{
    Assemble("MOV A, 123H\nB0MOV A, 23H\nNOP\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(Words(3), (std::vector<uint16_t>{0x1E23, 0x2E23, 0x0000}));
    // Address 123H splits into bank 1 and offset 23H: the offset goes into the word and the bank
    // can be found only in the tag.
    EXPECT_EQ(g_WordTags[0], 1u);
    // B0MOV records no bank, and its tag reads 0xFFFF, which differs from the bank number a plain
    // MOV leaves.
    EXPECT_EQ(g_WordTags[1], 0xFFFFu);
}

TEST_F(NativeEncoderTest, TheEmissionStateFollowsTheSkipWords)
{
    struct Case {
        const char* statement;
        // Expected state: 2 after an instruction that may skip the next word, 3 after one that
        // does not fall through, and 1 for the rest. CALL counts as 1 because execution comes back
        // to the word behind it.
        int state;
    };
    for (const Case& c : {Case{"CMPRS A, #1", 2}, Case{"INCS 20H", 2}, Case{"DECMS 20H", 2}, Case{"BTS1 20H.1", 2},
                          Case{"B0BTS0 20H.1", 2}, Case{"MOV A, #1", 1}, Case{"BSET 20H.1", 1}, Case{"CALL 5", 1},
                          Case{"JMP 5", 3}, Case{"RETI", 3}}) {
        // No case expects 0, so a statement that fails to set the state cannot pass on the value
        // left by the one before.
        g_Emit.lastEmitState = 0;
        Assemble(std::string(c.statement) + "\n");
        EXPECT_EQ(g_Emit.lastEmitState, c.state) << c.statement;
    }
}

// ---- chip rules and format errors ---------------------------------------------------------------------------------

struct RuleCase {
    const char* source;
    uint32_t rules;
    std::vector<uint16_t> words;  // the words the source emitted (none when the statement was abandoned)
    // Pane messages in the order they are reported; an empty list also makes the test compare the
    // stored words.
    std::vector<std::string> texts;
};
std::ostream& operator<<(std::ostream& os, const RuleCase& c) { return os << c.source; }

class NativeRules : public NativeEncoderTest, public ::testing::WithParamInterface<RuleCase> {};

// An error keeps the word count of a statement that goes on; the words themselves are not stored once the
// output is invalid, so the location counter tells what was emitted.
TEST_P(NativeRules, ReportAndKeepOrEndTheStatement)
{
    const RuleCase& c = GetParam();
    // Must come before Assemble, since the flags decide during assembly whether a mnemonic is
    // accepted and which word it gives.
    SetRules(c.rules);
    Assemble(std::string(c.source) + "\n");
    EXPECT_EQ(PaneTexts(), c.texts);
    EXPECT_EQ(g_Emit.locationCounter, c.words.size());
    if (c.texts.empty()) {
        EXPECT_EQ(Words(static_cast<uint32_t>(c.words.size())), c.words);
    }
}

const std::string kInvalid31 = "The '%s' is invalid instruction in this chip";
// Builds the expected message by replacing the two characters of the placeholder, so
// Invalid("DAA") gives "The 'DAA' is invalid instruction in this chip".
std::string Invalid(const char* what)
{
    std::string text = kInvalid31;
    text.replace(text.find("%s"), 2, what);
    return text;
}

// A rule can end in three ways: silence, a report with the word still counted (BTS0 under kNoBts),
// or a report with no word (B0XCH under kNoB0Xch). Limits are tested on both sides, such as 7FH
// and 80H for B0XCH. Under kSwapBts the bit tests trade opcodes, so BTS0 20H.1 changes from 0x5120
// to 0x7120, while BCLR keeps 0x4120. kPush does not enable MOVC1, which assembles under kWide.
INSTANTIATE_TEST_SUITE_P(
    RuleWords, NativeRules,
    ::testing::Values(
        RuleCase{"MOV A, #0AFH", kAf, {0x2DAF}, {"Instant addressing mode can not use #0AFh, please call QUELT FAE"}},
        RuleCase{"CMPRS A, #0AFH", kAf, {0x06AF}, {"Instant addressing mode can not use #0AFh, please call QUELT FAE"}},
        RuleCase{"MOV A, #0FFH", kAf, {0x2DFF}, {}},
        RuleCase{"IAF EQU #0AFH\nAND A, IAF", kAf, {0x2AAF},
                 {"Instant addressing mode can not use #0AFh, please call QUELT FAE"}},
        RuleCase{"B0MOV 85H, #0AFH", kAf, {0x35AF}, {}},
        RuleCase{"B0XCH A, 20H", kNoB0Xch, {}, {Invalid("B0XCH")}},
        RuleCase{"B0XCH A, 80H", kB0XchLimit, {0x0280},
                 {"In B0XCH A, M, the address of M can't be 0x80 ~ 0xFF (system register)"}},
        RuleCase{"B0XCH A, 7FH", kB0XchLimit, {0x027F}, {}},
        RuleCase{"B0MOV 85H, #1", kNoB0MovMi, {}, {Invalid("B0MOV M, #I")}},
        RuleCase{"B0MOV 88H, #1", kNone, {}, {"The value must limit 0x80 - 0x87 !!!"}},
        RuleCase{"B0MOV 88H, #1", kWide, {0x3801}, {}},
        RuleCase{"B0MOV 90H, #1", kWide, {}, {"The value must limit 0x80 - 0x8F !!!"}},
        RuleCase{"B0MOV 85H, #0E7H", kB0MovMiLimit, {0x35E7}, {"In B0MOV M, #I, the #I can't be #0E6h, #0E7h"}},
        RuleCase{"B0MOV 85H, #0E5H", kB0MovMiLimit, {0x35E5}, {}},
        RuleCase{"B0MOV A, #1", kNone, {}, {"Here need parament : ALU or #xx !!!"}},
        RuleCase{"B0MOV 20H, 21H", kNone, {}, {"Here need parament : ALU or #xx !!!"}},
        RuleCase{"DAA", kNoDaa, {}, {Invalid("DAA")}},
        RuleCase{"BTS0 20H.1", kNoBts, {0x5120}, {"BTS0 can't be used in this chip"}},
        RuleCase{"BTS1 20H.1", kNoBts, {0x5920}, {"BTS1 can't be used in this chip"}},
        RuleCase{"BTS0 20H.1", kSwapBts, {0x7120}, {}},
        RuleCase{"B0BTS1 20H.1", kSwapBts, {0x5920}, {}},
        RuleCase{"BCLR 20H.1", kSwapBts, {0x4120}, {}},
        RuleCase{"B0BSET 120H.3", kNone, {}, {"The B0xxx command only access memory < 0x100 !!!"}},
        RuleCase{"MUL A, 20H", kNone, {}, {"The command not be supported at the serial uC !!!"}},
        RuleCase{"PUSH", kNone, {}, {"The command not be supported at the serial uC !!!"}},
        RuleCase{"MOVC1", kPush, {}, {"The command not be supported at the serial uC !!!"}},
        RuleCase{"SCALL 1", kNone, {}, {"The command not be supported at the serial uC !!!"}},
        RuleCase{"RETLW 1", kNone, {}, {"The command not be supported at the serial uC !!!"}},
        RuleCase{"MOV 20H, 21H", kNone, {}, {"Need A but not found !!!"}},
        RuleCase{"CMPRS 20H, #1", kNone, {}, {"Need A but not found !!!"}},
        RuleCase{"XCH 20H, A", kNone, {}, {"Need A but not found !!!"}},
        RuleCase{"ADC 20H, 21H", kNone, {}, {"Need A but not found !!!"}},
        RuleCase{"SMOV 100H, A", kNone, {}, {"The value must limit 0 - 0xFF !!!"}}));

// ---- jump tables and RETI -----------------------------------------------------------------------------------------

TEST_F(NativeEncoderTest, AJumpTableEntryAcrossA256WordBoundaryIsReportedUnlessItIsTheFirst)
{
    // The ADD to PCL at 0FDH opens the table, and its entries land at 0FEH, 0FFH and 100H. Only
    // the third crosses into a new 256-word page, hence a single message.
    Assemble("ORG 0FDH\nADD 0CEH, A\nJMP 0\nJMP 0\nJMP 0\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"The JMP command over 256 boundary"});
    // Assemble does not clear the pane, so the message from the first source would otherwise spoil
    // the next check.
    ui.buildPane.clear();
    // Here the table opens on the last word of a page, so its first entry is already at 200H.
    // Neither that entry nor the one at 201H is reported.
    Assemble("ORG 1FFH\nB0ADD 0CEH, A\nJMP 0\nJMP 0\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    // Any other instruction ends the table.
    Assemble("ORG 2FDH\nADD 0CEH, A\nJMP 0\nNOP\nJMP 0\n");
    // The last JMP sits at 300H, across the boundary, but the NOP at 2FFH has closed the table, so
    // it counts as an ordinary jump.
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
}

TEST_F(NativeEncoderTest, RetiWarnsWhenTheWordBeforeItDoesNotRestoreTheFlags)
{
    // The check asks only whether a routine is installed, so an empty one is enough to switch it
    // on.
    g_PostAssemblyRoutine = [] {};
    const std::string warning = "Before RETI, please use <POP> <B0XCH A, m> to protect FZ";
    struct Case {
        const char* source;
        bool warns;
    };
    // B0XCH, XCH and CALL directly ahead of RETI are accepted, a NOP is not. A RETI at address 8
    // itself is not reported. At address 9 it passes after CLR 0C8H at 8, but warns when NOPs fill
    // 7 and 8.
    for (const Case& c : {Case{"ORG 20H\nNOP\nRETI", true}, Case{"ORG 20H\nB0XCH A, 21H\nRETI", false},
                          Case{"ORG 20H\nXCH A, 21H\nRETI", false}, Case{"ORG 20H\nCALL 0\nRETI", false},
                          Case{"ORG 8\nRETI", false}, Case{"ORG 8\nCLR 0C8H\nRETI", false},
                          Case{"ORG 7\nNOP\nNOP\nRETI", true}}) {
        // The verdict depends on the word ahead of RETI, so a word left by the previous case could
        // change it; each case needs an emptied image.
        AssembleAfresh(std::string(c.source) + "\n");
        EXPECT_EQ(PaneTexts(), c.warns ? std::vector<std::string>{warning} : std::vector<std::string>{})
            << c.source;
    }
    // Without a post-assembly routine nothing is judged.
    g_PostAssemblyRoutine = nullptr;
    AssembleAfresh("ORG 20H\nNOP\nRETI\n");
    EXPECT_TRUE(PaneTexts().empty());
}

// ---- register access ----------------------------------------------------------------------------------------------

class NativeRegisterChecks : public NativeEncoderTest {
protected:
    void SetUp() override
    {
        // Has to run first: the base SetUp clears the register masks and sets the model to 1,
        // which would undo the lines below.
        NativeEncoderTest::SetUp();
        // Zero means no emulator model, and that is the state in which register accesses are
        // judged.
        g_ChipAttributes.iceChipModel = 0;
        // A plain register with full access, the control case. Addresses left undeclared, such as
        // 0A0H, are reported as not used.
        DeclareRegister(0x86, 0xFF, 0xFF);
        DeclareRegister(0xCE, 0xFF, 0xFF);           // PCL
        DeclareRegister(0xD0, 0xFF, 0x00);           // read only
        DeclareRegister(0xC8, 0x00, 0xFF);           // write only
        DeclareRegister(0xCA, 0x0F, 0xF3);           // bits 0-1 read-write, 2-3 read only, 4-7 write only
        DeclareRegister(0x90, 0xFF, 0xFF, 0x80, 0x8F);  // bit 7 written as 1, bits 4-6 as 0
    }
    // Assembles one source from a clean state and returns its messages alone. The rules fall back
    // to kNone on each call, so a rule never carries over to the next Run.
    std::vector<std::string> Run(const std::string& source, uint32_t rules = kNone)
    {
        SetRules(rules);
        AssembleAfresh(source + "\n");
        return PaneTexts();
    }
};

TEST_F(NativeRegisterChecks, EachFormChecksTheAccessItMakes)
{
    const std::string readOnly = "The register is read only !!!";
    const std::string writeOnly = "The register is write only !!!";
    const std::string noRegister = "The register not be used in this chip !!!";
    using V = std::vector<std::string>;
    EXPECT_EQ(Run("MOV A, 0D0H"), V{});
    EXPECT_EQ(Run("MOV 0D0H, A"), V{readOnly});
    // ADD M,A reads and writes its operand; 0D0H may be read, so only the write is reported.
    EXPECT_EQ(Run("ADD 0D0H, A"), V{readOnly});
    EXPECT_EQ(Run("MOV A, 0C8H"), V{writeOnly});
    // CLR stores without reading, so a write-only register accepts it. SWAPM below has to read the
    // old value first and is refused.
    EXPECT_EQ(Run("CLR 0C8H"), V{});
    EXPECT_EQ(Run("SWAPM 0C8H"), V{writeOnly});
    EXPECT_EQ(Run("MOV A, 0A0H"), V{noRegister});
    EXPECT_EQ(Run("B0MOV 0D0H, A"), V{readOnly});
    // An exchange also writes A into the register, so it fails on a read-only one although the
    // operand stands where a source would.
    EXPECT_EQ(Run("XCH A, 0D0H"), V{readOnly});
    // MUL both modifies and reads its operand: each check reports.
    EXPECT_EQ(Run("MUL A, 0C8H", kMul), (V{writeOnly, writeOnly}));
    EXPECT_EQ(Run("INCS 86H\nMOV A, 86H"), V{});
    // The statement goes on: the word is emitted.
    Run("MOV 0D0H, A\nNOP");
    // Two words counted means that the refused MOV still took its place ahead of the NOP, so later
    // addresses do not shift.
    EXPECT_EQ(g_Emit.locationCounter, 2u);
}

TEST_F(NativeRegisterChecks, BitInstructionsCheckTheBit)
{
    using V = std::vector<std::string>;
    // A bit test only reads, and bit 2 (0x04) lies in the read mask 0x0F.
    EXPECT_EQ(Run("BTS0 0CAH.2"), V{});
    // Bit 0 is in both masks, 0x0F and 0xF3, and is still refused, because other bits of this
    // register are not read-write. BSET on 86H, whose masks are full, passes below.
    EXPECT_EQ(Run("BSET 0CAH.0"), V{"The bit only can be accessed by move command !!!"});
    // Bit 2 is missing from the write mask 0xF3, which gives the more specific read-only message.
    EXPECT_EQ(Run("B0BSET 0CAH.2"), V{"The bit is read only !!!"});
    // Bit 4 (0x10) is missing from the read mask 0x0F, so testing it is reported as a read of a
    // write-only bit.
    EXPECT_EQ(Run("B0BTS1 0CAH.4"), V{"The bit is write only !!!"});
    EXPECT_EQ(Run("BSET 86H.5"), V{});
}

TEST_F(NativeRegisterChecks, AMovAImmediateBeforeAWriteToFixedBitsIsChecked)
{
    using V = std::vector<std::string>;
    const std::string orWith80 = "This value of A must or with 0x80";
    const std::string andWith8F = "This value of A must and with 0x8F";
    EXPECT_EQ(Run("MOV A, #80H\nMOV 90H, A"), V{});
    // MOV hands A over unchanged, so 01H would write bit 7 as 0. The next case, 0F0H, has bit 7
    // set but also bits 4-6 (0x70), which lie outside 0x8F.
    EXPECT_EQ(Run("MOV A, #01H\nMOV 90H, A"), V{orWith80});
    EXPECT_EQ(Run("MOV A, #0F0H\nMOV 90H, A"), V{andWith8F});
    EXPECT_EQ(Run("MOV A, #0F0H\nB0MOV 90H, A"), V{andWith8F});
    // AND can only clear bits, so what matters is that A keeps bit 7: 01H would clear it. 0F0H
    // passes in the next line because AND cannot set bits 4-6.
    EXPECT_EQ(Run("MOV A, #01H\nAND 90H, A"), V{orWith80});
    EXPECT_EQ(Run("MOV A, #0F0H\nAND 90H, A"), V{});
    // OR can only set bits, so the forbidden ones count: 10H would set bit 4. 01H passes below, as
    // OR cannot clear bit 7.
    EXPECT_EQ(Run("MOV A, #10H\nOR 90H, A"), V{andWith8F});
    EXPECT_EQ(Run("MOV A, #01H\nOR 90H, A"), V{});
    EXPECT_EQ(Run("MOV A, #80H\nXOR 90H, A"), V{andWith8F});
    // The value 0F0H that MOV is reported for passes here, since an addition's result also depends
    // on what the register holds.
    EXPECT_EQ(Run("MOV A, #0F0H\nADD 90H, A"), V{});
    // Only a MOV A,#I right before the write is judged.
    EXPECT_EQ(Run("MOV A, #01H\nNOP\nMOV 90H, A"), V{});
    // The reports keep the output valid.
    Run("MOV A, #01H\nMOV 90H, A");
    // Unlike the errors in the rule cases, these messages leave the flag at 1, so words are still
    // stored after them.
    EXPECT_EQ(g_Report.asmOutputValid, 1);
}

TEST_F(NativeRegisterChecks, ThePclRulesJudgeTheInstructionsOwnAddress)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Run("ORG 0FEH\nMOV 0CEH, A", kPclLimit), V{"Write PCL can't be placed at address xxFEh, xxFFh"});
    // Only the low byte of the address counts: 1FFH ends in FFH and is reported just as 0FFH would
    // be.
    EXPECT_EQ(Run("ORG 1FFH\nADD 0CEH, A", kPclLimit), V{"Write PCL can't be placed at address xxFEh, xxFFh"});
    EXPECT_EQ(Run("ORG 0FDH\nMOV 0CEH, A", kPclLimit), V{});
    // This variant covers FDH and FEH in place of FEH and FFH, so the address that passed one line
    // above is now reported.
    EXPECT_EQ(Run("ORG 0FDH\nMOV 0CEH, A", kPclLimit7384), V{"Write PCL can't be placed at address xxFDh, xxFEh"});
    // Reads have a flag of their own. The source must read PCL, since the write limits are off in
    // this run.
    EXPECT_EQ(Run("ORG 0FFH\nMOV A, 0CEH", kPclReadLimit), V{"Read PCL can't be placed at address xxFEh, xxFFh"});
    EXPECT_EQ(Run("ORG 0FDH\nMOV A, 0CEH", kPclReadLimit), V{});
}

TEST_F(NativeRegisterChecks, AConnectedEmulatorsModelTurnsTheChecksOff)
{
    // Set after SetUp, which had chosen 0, and it stays in force because Run changes only the rule
    // flags and the image.
    g_ChipAttributes.iceChipModel = 3;
    // With model 0 the two MOV lines are reported in the access test above, so an empty pane shows
    // that the model silences the checks.
    EXPECT_TRUE(Run("MOV 0D0H, A\nMOV A, 0C8H\nBSET 0CAH.2").empty());
}

}  // namespace
