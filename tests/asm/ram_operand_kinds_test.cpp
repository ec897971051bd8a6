// The RAM-attribute operand kinds: the routines that evaluate a RAM or bit operand into its field, the word tag
// they leave for the emitter, the access check each kind runs, their installation from a symbol file's stored
// first kind number, and the restriction rules applied to assembled words.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asm/encode/ram_operand_kinds.h"
#include "asm/syntax_fixture.h"
#include "chip/ram_attribute_kinds.h"
#include "chip/register_model.h"
#include "support/param_names.h"

namespace {

using syntest::SyntaxFixture;

// What one routine left behind.
struct FieldRun {
    uint32_t field = 0;
    int abandoned = 0;
    std::vector<std::string> texts;
};

// The fixup kinds the routines evaluated under, in order (a test check registered for the kinds of interest).
std::vector<int>& KindsSeen()
{
    static std::vector<int> kinds;
    return kinds;
}
template <int Kind>
void RecordKind(ExprValue&)
{
    KindsSeen().push_back(Kind);
}

// The access checks that ran, with what they read.
struct CheckCall {
    std::string which;
    uint32_t operand;
    uint16_t field;
    bool operator==(const CheckCall&) const = default;
};
std::vector<CheckCall>& Checks()
{
    static std::vector<CheckCall> calls;
    return calls;
}
template <const char* Name>
void RecordCheck()
{
    Checks().push_back(CheckCall{Name, g_Expr.lastOperandValue, g_Emit.operandFieldValue});
}
constexpr char kRead[] = "read";
constexpr char kWrite[] = "write";
constexpr char kModify[] = "modify";
constexpr char kBitTest[] = "bit test";
constexpr char kBitWrite[] = "bit write";

class RamKindTest : public SyntaxFixture {
protected:
    void SetUp() override
    {
        SyntaxFixture::SetUp();
        savedChecks_ = g_RegisterAccessChecks;
        g_RegisterAccessChecks = ChipAccessChecks{};
        g_RegisterAccessChecks.registerRead = RecordCheck<kRead>;
        g_RegisterAccessChecks.registerWrite = RecordCheck<kWrite>;
        g_RegisterAccessChecks.registerModify = RecordCheck<kModify>;
        g_RegisterAccessChecks.bitTest = RecordCheck<kBitTest>;
        g_RegisterAccessChecks.bitWrite = RecordCheck<kBitWrite>;
        Checks().clear();
        KindsSeen().clear();
        savedLcdSize_ = ChipAttributes::LcdSize;
        ChipAttributes::RamSize = 0x180;  // 256 bytes as given: bank 0, the registers, bank 1
        ChipAttributes::LcdSize = 0;
        ChipInstallRamAttributeRoutines(kBaseOperandKindCount);
    }

    void TearDown() override
    {
        g_RegisterAccessChecks = savedChecks_;
        ChipAttributes::LcdSize = savedLcdSize_;
        SyntaxFixture::TearDown();
    }

    // Makes `source` the input as the operand part of a statement, reads its first token as the syntax assembler
    // does, and runs the routine of RAM-attribute kind `index` (0 = BITX_RD ... 11 = B0_RW_No80FF).
    FieldRun Field(const std::string& source, int index, uint32_t width)
    {
        AsmResetInputState();
        const std::string name = NextSourceName("op");
        FILE* f = OpenSourceFile(name, source);
        FieldRun r;
        if (!f)
            return r;
        g_AsmSourceFiles = {tempDir + "/" + name};
        EXPECT_TRUE(PushSourceFrame(f));
        ui.buildPane.clear();
        g_Emit.operandFieldValue = 0;
        r.abandoned = AsmWithRecovery([&] {
            AsmNextToken();
            r.field = k_OperandFieldRoutines[kBaseOperandKindCount + index](width);
        });
        r.texts = PaneTexts();
        return r;
    }

    ChipAccessChecks savedChecks_;
    uint32_t savedLcdSize_ = 0;
};

enum : int {
    kBitxRd = 0, kBitxRw, kBit0Rd, kBit0Rw, kBxRd, kBxWr, kBxRw, kB0Rd, kB0Wr, kB0Rw, kConstNoE6E7, kB0RwNo80FF
};

// ---- installation -----------------------------------------------------------------------------------------------

TEST(RamKindInstall, TheTwelveRoutinesFollowTheBaseKinds)
{
    const OperandFieldRoutine base[kBaseOperandKindCount] = {
        k_OperandFieldRoutines[0], k_OperandFieldRoutines[1], k_OperandFieldRoutines[2], k_OperandFieldRoutines[3],
        k_OperandFieldRoutines[4], k_OperandFieldRoutines[5], k_OperandFieldRoutines[6], k_OperandFieldRoutines[7],
        k_OperandFieldRoutines[8], k_OperandFieldRoutines[9]};
    ChipInstallRamAttributeRoutines(kBaseOperandKindCount);
    EXPECT_EQ(g_RamAttributeFirstKind, kBaseOperandKindCount);
    const OperandFieldRoutine expected[kRamAttributeKindCount] = {
        ChipFieldBitxRead,   ChipFieldBitxWrite,   ChipFieldBit0Read,     ChipFieldBit0Write,
        ChipFieldBankedRead, ChipFieldBankedWrite, ChipFieldBankedModify, ChipFieldBank0Read,
        ChipFieldBank0Write, ChipFieldBank0Modify, ChipFieldConstNoE6E7,  ChipFieldBank0No80FF};
    for (int i = 0; i < kRamAttributeKindCount; ++i)
        EXPECT_EQ(k_OperandFieldRoutines[kBaseOperandKindCount + i], expected[i]) << k_RamAttributeKindNames[i];

    // A stored number that would put the routines over the base kinds or past the table binds nothing.
    for (int bad : {-1, 0, 5, 9, 11, kOperandKindCount, 0x7FFFFFFF}) {
        ChipInstallRamAttributeRoutines(bad);
        EXPECT_EQ(g_RamAttributeFirstKind, -1) << bad;
        for (int i = 0; i < kBaseOperandKindCount; ++i)
            EXPECT_EQ(k_OperandFieldRoutines[i], base[i]) << bad;
        for (int i = kBaseOperandKindCount; i < kOperandKindCount; ++i)
            EXPECT_EQ(k_OperandFieldRoutines[i], nullptr) << bad;
    }
    ChipInstallRamAttributeRoutines(kBaseOperandKindCount);
}

// ---- operand routines ---------------------------------------------------------------------------------------------

struct FieldCase {
    const char* name;
    int index;
    uint32_t width;
    const char* source;
    uint32_t field;
    uint16_t tag;         // g_Emit.operandHighPart afterwards
    CheckCall check;      // the access check that ran ("" none)
};

class RamFields : public RamKindTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(RamFields, PackTheOperandTagTheWordAndCheckTheAccess)
{
    const FieldCase& c = GetParam();
    g_Emit.operandHighPart = 0xFFFF;
    const FieldRun r = Field(c.source, c.index, c.width);
    EXPECT_TRUE(r.texts.empty()) << r.texts[0];
    EXPECT_EQ(r.abandoned, 0);
    EXPECT_EQ(r.field, c.field);
    EXPECT_EQ(g_Emit.operandHighPart, c.tag);
    if (c.check.which.empty())
        EXPECT_TRUE(Checks().empty());
    else
        EXPECT_EQ(Checks(), std::vector<CheckCall>{c.check});
    EXPECT_EQ(g_Expr.trackRegister, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RamFields,
    ::testing::Values(
        // Bit operands: (bit << 8) + the address's low byte, which the bit checks find in g_Emit.operandFieldValue.
        FieldCase{"Bit0Read", kBit0Rd, 11, "0x95.3", 0x395, 0, {kBitTest, 0x95, 0x395}},
        FieldCase{"Bit0Write", kBit0Rw, 11, "0x20.0", 0x020, 0, {kBitWrite, 0x20, 0x020}},
        FieldCase{"BitxRead", kBitxRd, 11, "0x45.6", 0x645, 0, {kBitTest, 0x45, 0x645}},
        // The banked field keeps the bank-1 address's low byte.
        FieldCase{"BitxWriteBankOne", kBitxRw, 11, "0x121.7", 0x721, 0, {kBitWrite, 0x21, 0x721}},
        // Whole-byte operands of bank 0 and of a bank: the bits above the field become the word tag.
        FieldCase{"BankedRead", kBxRd, 8, "0x123", 0x23, 1, {kRead, 0x123, 0}},
        FieldCase{"BankedWrite", kBxWr, 8, "0x21", 0x21, 0, {kWrite, 0x21, 0}},
        FieldCase{"BankedModify", kBxRw, 8, "0x86", 0x86, 0, {kModify, 0x86, 0}},
        FieldCase{"Bank0Read", kB0Rd, 8, "0x7F", 0x7F, 0, {kRead, 0x7F, 0}},
        FieldCase{"Bank0Write", kB0Wr, 8, "0xCE", 0xCE, 0, {kWrite, 0xCE, 0}},
        FieldCase{"Bank0Modify", kB0Rw, 8, "3+4", 7, 0, {kModify, 7, 0}},
        FieldCase{"ConstNoE6E7", kConstNoE6E7, 8, "0xE5", 0xE5, 0, {"", 0, 0}},
        FieldCase{"Bank0No80FF", kB0RwNo80FF, 8, "0x7F", 0x7F, 0, {kModify, 0x7F, 0}}),
    CaseNamed{});

TEST_F(RamKindTest, EachKindEvaluatesUnderItsOwnFixupKind)
{
    FixupKindReg(113, RecordKind<113>, nullptr, nullptr);
    FixupKindReg(120, RecordKind<120>, nullptr, nullptr);
    FixupKindReg(122, RecordKind<122>, nullptr, nullptr);
    FixupKindReg(131, RecordKind<131>, nullptr, nullptr);
    FixupKindReg(132, RecordKind<132>, nullptr, nullptr);
    Field("0x20.1", kBitxRd, 11);
    Field("0x20.1", kBit0Rw, 11);
    Field("0x20", kBxRw, 8);
    Field("0x20", kB0Wr, 8);
    Field("0x20", kConstNoE6E7, 8);
    Field("0x20", kB0RwNo80FF, 8);
    EXPECT_EQ(KindsSeen(), (std::vector<int>{122, 113, 122, 113, 131, 132}));

    // On the small core the bit operand takes the 6-bit banked kind, and the banked byte its width + 114.
    KindsSeen().clear();
    ChipAttributes::SmallCore = 1;
    Field("0x20.1", kBitxRw, 11);
    Field("0x20", kBxRd, 6);
    EXPECT_EQ(KindsSeen(), (std::vector<int>{120, 120}));
}

TEST_F(RamKindTest, TheSmallCoreKeepsTheAddressAboveSixBitsAsTheTag)
{
    ChipAttributes::SmallCore = 1;
    ChipAttributes::RamSize = 0x100;
    const FieldRun r = Field("0x85", kBxRd, 6);
    EXPECT_TRUE(r.texts.empty());
    EXPECT_EQ(r.field, 0x05u);
    EXPECT_EQ(g_Emit.operandHighPart, 0x85 >> 6);
}

TEST_F(RamKindTest, AFieldNeverReachesIntoTheOpcode)
{
    // A check that converts nothing leaves the whole value; the routine still hands back only the field's bits.
    FixupKindReg(122, RecordKind<122>, nullptr, nullptr);
    FixupKindReg(113, RecordKind<113>, nullptr, nullptr);
    EXPECT_EQ(Field("0x1A3", kBxRd, 8).field, 0xA3u);
    EXPECT_EQ(Field("0x1A3", kB0Rd, 8).field, 0xA3u);
    // A bit symbol whose bit number passes 7 (a symbol from elsewhere) stays inside the 11-bit field.
    Define("WIDE", kSymBit, 0xF0031);
    EXPECT_EQ(Field("WIDE", kBitxRw, 11).field, 0x731u);
}

TEST_F(RamKindTest, ABitSymbolGivesItsBitAndAddress)
{
    Define("FLAG", kSymBit, 0x50031);
    const FieldRun r = Field("FLAG", kBitxRd, 11);
    EXPECT_TRUE(r.texts.empty());
    EXPECT_EQ(r.field, 0x531u);
    EXPECT_EQ(g_Emit.operandFieldValue, 0x531u);
}

TEST_F(RamKindTest, ARegisterUsedAsARamOperandBecomesADataLabel)
{
    SymbolRecord* buf = Define("BUF", kSymEqu, 0x30);
    SymbolRecord* cnt = Define("CNT", kSymEqu, 0x31);
    SymbolRecord* imm = Define("IMM", kSymEqu, 0x32);
    Field("BUF", kBxRd, 8);
    EXPECT_EQ(buf->kind, kSymDataLabel);
    EXPECT_EQ(buf->value, 0x10030);
    Field("CNT.2", kBitxRw, 11);
    EXPECT_EQ(cnt->kind, kSymDataLabel);
    Field("IMM", kB0Rd, 8);
    EXPECT_EQ(imm->kind, kSymDataLabel);
}

TEST_F(RamKindTest, AnAbandonedBitOperandLeavesNoTrackingBehind)
{
    struct Bad {
        const char* source;
        int message;
    };
    for (const Bad& b :
         {Bad{"0x20.8", msg::Over_Bit2_Range}, Bad{"0x20", msg::Need_Bit}, Bad{"0x20 .1", msg::Detrop_Space}}) {
        Checks().clear();
        const FieldRun r = Field(b.source, kBitxRw, 11);
        EXPECT_NE(r.abandoned, 0) << b.source;
        EXPECT_EQ(r.texts, std::vector<std::string>{Text(b.message)}) << b.source;
        EXPECT_EQ(g_Expr.trackRegister, 0) << b.source;
        EXPECT_TRUE(Checks().empty()) << b.source;
    }
}

TEST_F(RamKindTest, AnAbsentAccessCheckIsSkipped)
{
    g_RegisterAccessChecks = ChipAccessChecks{};
    const FieldRun r = Field("0x21.3", kBitxRd, 11);
    EXPECT_TRUE(r.texts.empty());
    EXPECT_EQ(r.field, 0x321u);
}

// ---- whole statements ---------------------------------------------------------------------------------------------

const char* const kRamSyntax =
    "[SYNTAX]\n"
    "MOV    A , BX_RD    #: DW 1E00 $1:0\n"
    "MOV    BX_WR , A    #: DW 1F00 $1:0\n"
    "B0MOV  A , B0_RD    #: DW 2E00 $1:0\n"
    "BSET   BITX_RW      #: DW 4800 $1:0\n"
    "B0BTS1 BIT0_RD      #: DW 7800 $1:0\n"
    "B0XCH  A , B0_RW_No80FF #: DW 0200 $1:0 => B0XCH_A_80\n"
    "LDI    CONST_NoE6E7 #: DW 3000 $1:0 => B0MOV_MI_E6E7\n"
    "ADD    BX_RW , A    #: DW 1300 $1:0 => JMP_TABLE_ADD\n"
    "JMP    ADR_ABS      #: DW 8000 $1:0 => JMP_TABLE_JMP\n"
    "NOP                 #: DW 0000\n";

class RamStatements : public RamKindTest {
protected:
    void SetUp() override
    {
        RamKindTest::SetUp();
        LoadSyntax(kRamSyntax);
        g_SyntaxHooks.applyRule = ChipApplySyntaxRule;
        g_RegisterAccessChecks = ChipAccessChecks{};
        for (uint32_t a = 0; a < 0x10; ++a)
            g_WordTags[a] = 0xFFFF;
    }
};

TEST_F(RamStatements, WordsAndWordTagsOfEveryForm)
{
    Assemble("        MOV    A, 0x123\n"
             "        MOV    0x21, A\n"
             "        B0MOV  A, 0x22\n"
             "        BSET   0x121.7\n"
             "        B0BTS1 0x95.3\n"
             "        NOP\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(6), (std::vector<uint16_t>{0x1E23, 0x1F21, 0x2E22, 0x4F21, 0x7B95, 0x0000}));
    // The bank of a banked operand is the word's tag; bank-0 operands tag 0; a word without an operand none.
    EXPECT_EQ(std::vector<uint16_t>(g_WordTags, g_WordTags + 6),
              (std::vector<uint16_t>{1, 0, 0, 0, 0, 0xFFFF}));
}

TEST_F(RamStatements, RestrictionRulesReportButKeepTheWord)
{
    // Checks that let every value through, so that the rules alone judge the words.
    FixupKindReg(131, RecordKind<131>, nullptr, nullptr);
    FixupKindReg(132, RecordKind<132>, nullptr, nullptr);
    Assemble("        LDI    0xE7\n"
             "        B0XCH  A, 0x80\n"
             "        LDI    0xE5\n"
             "        B0XCH  A, 0x7F\n");
    EXPECT_EQ(PaneTexts(), (std::vector<std::string>{Text(msg::Bug_B0MOV_86), Text(msg::Bug_B0XCH_80FF)}));
    // Every statement kept its word (an error only stops words from being stored) and the assembly went on.
    EXPECT_EQ(g_Emit.locationCounter, 4u);
    EXPECT_EQ(g_Report.asmStopped, 0);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
}

// ---- restriction rules ------------------------------------------------------------------------------------------

struct RuleCase {
    const char* name;
    uint32_t rule;
    uint32_t word;
    int message;  // 0: none
};

class Rules : public RamKindTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(Rules, ReportOnlyTheirWords)
{
    const RuleCase& c = GetParam();
    ui.buildPane.clear();
    g_Report.asmOutputValid = 1;
    ChipApplySyntaxRule(c.word, c.rule);
    if (c.message) {
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(c.message)});
        EXPECT_EQ(g_Report.asmOutputValid, 0);
    } else {
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
        EXPECT_EQ(g_Report.asmOutputValid, 1);
    }
    // The assembly goes on.
    EXPECT_EQ(g_Report.asmStopped, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Rules,
    ::testing::Values(RuleCase{"B0MovE6", kRuleB0MovMiE6E7, 0x30E6, msg::Bug_B0MOV_86},
                      RuleCase{"B0MovE7", kRuleB0MovMiE6E7, 0x35E7, msg::Bug_B0MOV_86},
                      RuleCase{"B0MovE5", kRuleB0MovMiE6E7, 0x30E5, 0},
                      RuleCase{"B0MovE8", kRuleB0MovMiE6E7, 0x30E8, 0},
                      RuleCase{"B0MovF6", kRuleB0MovMiE6E7, 0x30F6, 0},
                      RuleCase{"B0Xch80", kRuleB0XchA80, 0x0280, msg::Bug_B0XCH_80FF},
                      RuleCase{"B0XchFF", kRuleB0XchA80, 0x02FF, msg::Bug_B0XCH_80FF},
                      RuleCase{"B0Xch7F", kRuleB0XchA80, 0x027F, 0},
                      RuleCase{"NoBts0", kRuleNoBts0, 0x5012, msg::Bug_BitTest0},
                      RuleCase{"NoBts1", kRuleNoBts1, 0x5812, msg::Bug_BitTest1},
                      RuleCase{"PclLimit", kRulePclLimit, 0x1FCE, 0},
                      RuleCase{"PclLimit7384", kRulePclLimit7384, 0x1FCE, 0},
                      RuleCase{"PclReadLimit", kRulePclReadLimit, 0x1ECE, 0},
                      RuleCase{"BeyondTheList", 9, 0x30E6, 0},
                      RuleCase{"FarBeyondTheList", 0x7FFFFFFF, 0x30E6, 0}),
    CaseNamed{});

class JumpTable : public RamKindTest {
protected:
    void SetUp() override
    {
        RamKindTest::SetUp();
        savedNext_ = ChipAttributes::JumpTableNext;
        g_Tok.pclAddress = 0xCE;
        g_JumpTableArmed = 0;
        g_JumpTableStart = -1;
        ChipAttributes::JumpTableNext = -1;
    }
    void TearDown() override
    {
        ChipAttributes::JumpTableNext = savedNext_;
        g_JumpTableArmed = 0;
        g_Tok.pclAddress = 0;
        RamKindTest::TearDown();
    }
    // Applies a rule at a location and returns the Build-pane texts it produced.
    std::vector<std::string> At(uint32_t location, uint32_t word, uint32_t rule)
    {
        ui.buildPane.clear();
        g_Emit.locationCounter = location;
        ChipApplySyntaxRule(word, rule);
        return PaneTexts();
    }
    int32_t savedNext_ = -1;
};

TEST_F(JumpTable, TheSecondEntryOnA256WordBoundaryIsReported)
{
    // ADD PCL,A at 0x1FE: the entries start at 0x1FF; the one at 0x200 crosses the boundary.
    EXPECT_TRUE(At(0x1FE, 0x13CE, kRuleJmpTableAdd).empty());
    EXPECT_EQ(g_JumpTableArmed, 1);
    EXPECT_EQ(g_JumpTableStart, 0x1FF);
    EXPECT_EQ(ChipAttributes::JumpTableNext, 0x1FF);
    EXPECT_TRUE(At(0x1FF, 0x8010, kRuleJmpTableJmp).empty());
    EXPECT_EQ(At(0x200, 0x8010, kRuleJmpTableJmp), std::vector<std::string>{Text(msg::Msg_AddPCL)});
    EXPECT_TRUE(At(0x201, 0x8010, kRuleJmpTableJmp).empty());
    EXPECT_EQ(ChipAttributes::JumpTableNext, 0x202);
    EXPECT_EQ(g_Report.asmStopped, 0);

    // A JMP anywhere else ends the table; the JMPs after it are no entries.
    EXPECT_TRUE(At(0x300, 0x8010, kRuleJmpTableJmp).empty());
    EXPECT_EQ(g_JumpTableArmed, 0);
    EXPECT_EQ(ChipAttributes::JumpTableNext, -1);
    EXPECT_TRUE(At(0x400, 0x8010, kRuleJmpTableJmp).empty());
}

TEST_F(JumpTable, TheFirstEntryNeverCrossesABoundary)
{
    At(0x2FF, 0x13CE, kRuleJmpTableAdd);
    EXPECT_TRUE(At(0x300, 0x8010, kRuleJmpTableJmp).empty());
    EXPECT_EQ(ChipAttributes::JumpTableNext, 0x301);
}

TEST_F(JumpTable, OnlyAnAddToTheDeclaredPclStartsATable)
{
    At(0x1FE, 0x13CD, kRuleJmpTableAdd);
    EXPECT_EQ(g_JumpTableArmed, 0);
    At(0x200, 0x8010, kRuleJmpTableJmp);
    EXPECT_EQ(ChipAttributes::JumpTableNext, -1);

    // Without a declared PCL an ADD to address 0 is plain RAM arithmetic.
    g_Tok.pclAddress = 0;
    At(0x1FE, 0x1300, kRuleJmpTableAdd);
    EXPECT_EQ(g_JumpTableArmed, 0);
    EXPECT_TRUE(At(0x200, 0x8010, kRuleJmpTableJmp).empty());
}

TEST_F(JumpTable, StatementsOfTheChipSyntaxRunTheRules)
{
    LoadSyntax(kRamSyntax);
    g_SyntaxHooks.applyRule = ChipApplySyntaxRule;
    g_RegisterAccessChecks = ChipAccessChecks{};
    g_Emit.locationCounter = 0xFE;
    Assemble("        ADD    0xCE, A\n"
             "        JMP    0x10\n"
             "        JMP    0x11\n"
             "        JMP    0x12\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Msg_AddPCL)});
    // The words before the report are stored; the statements after it still take their addresses.
    EXPECT_EQ(Words(0x100)[0xFE], 0x13CE);
    EXPECT_EQ(Words(0x100)[0xFF], 0x8010);
    EXPECT_EQ(g_Emit.locationCounter, 0x102u);
}

}  // namespace
