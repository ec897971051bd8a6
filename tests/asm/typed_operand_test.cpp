// Element and member references in instruction operands: rec.field, arr[n], rec.inner.b, base members and their
// "::" form, bit-field members. A typed global has no address until the RAM allocation gives it one, so its operand
// is a pending reference whose code word carries the offset of the part named; the reference adds the address.
//
// The types below, laid out by hand (no alignment, members in order):
//   pt   { BYTE x; BYTE y }                                   x 0, y 1; size 2
//   rec  { BYTE a; WORD b; pt p; BYTE arr[4]; DWORD d;
//          STRUCT inner { BYTE i0; BYTE i1 } in2 }            a 0, b 1, p 3 (x 3, y 4), arr 5-8, d 9,
//                                                             in2 13 (i0 13, i1 14); size 15
//   base1 { BYTE u; BYTE v }, base2 { BYTE v; BYTE w }
//   der : base1, base2 { BYTE z }                             base1 at 0 (u 0, v 1), base2 at 2 (v 2, w 3), z 4
//   bits { BYTE lo : 3; BYTE hi : 4 }                         lo byte 0 bit 0, hi byte 0 bit 3
// Words: MOV A,M 0x1E00 | M; BSET M.b 0x4800 | b << 8 | M.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/declaration_fixture.h"
#include "asm/encode/ram_operand_kinds.h"
#include "asm/base/ref_chains.h"
#include "asm/syntax_fixture.h"
#include "asm/decl/typed_decl.h"
#include "asm/expr/user_types.h"
#include "chip/register_model.h"
#include "support/param_names.h"

namespace {

using syntest::SyntaxFixture;

const char* const kSyntax =
    "[SYNTAX]\n"
    "MOV    A , BX_RD    #: DW 1E00 $1:0\n"
    "BSET   BITX_RW      #: DW 4800 $1:0\n"
    "NOP                 #: DW 0000\n";

const char* const kTypes =
    "STRUCT pt { BYTE x\n BYTE y }\n"
    "STRUCT rec { BYTE a\n WORD b\n pt p\n BYTE arr[4]\n DWORD d\n STRUCT inner { BYTE i0\n BYTE i1 } in2\n }\n"
    "STRUCT base1 { BYTE u\n BYTE v }\n"
    "STRUCT base2 { BYTE v\n BYTE w }\n"
    "STRUCT der : base1, base2 { BYTE z }\n"
    "STRUCT bits { BYTE lo : 3\n BYTE hi : 4 }\n"
    "rec r\n"
    "rec rs[3]\n"
    "der d\n"
    "bits f\n"
    "WORD w\n"
    "BYTE tab[8]\n"
    "IDX EQU 6\n";

class TypedOperands : public SyntaxFixture {
protected:
    void SetUp() override
    {
        SyntaxFixture::SetUp();
        InstallDeclarationDirectives();
        savedChecks_ = g_RegisterAccessChecks;
        g_RegisterAccessChecks = ChipAccessChecks{};
        savedLcdSize_ = ChipAttributes::LcdSize;
        ChipAttributes::RamSize = 0x180;
        ChipAttributes::LcdSize = 0;
        ChipInstallRamAttributeRoutines(kBaseOperandKindCount);
        LoadSyntax(kSyntax);
    }

    void TearDown() override
    {
        g_TypeTable = TypeTable{};
        g_TypedDataList = 0;
        g_RegisterAccessChecks = savedChecks_;
        ChipAttributes::LcdSize = savedLcdSize_;
        SyntaxFixture::TearDown();
    }

    // The variable of that name (a typed global).
    SymbolRecord* Variable(const char* name)
    {
        return AsmFindSymbolIf(name, [](const SymbolRecord& s) { return s.kind == kSymTypedVariable; });
    }

    // Gives a typed global its address as the RAM allocation does: its pending references are patched.
    void Allocate(const char* name, int32_t address)
    {
        SymbolRecord* s = Variable(name);
        ASSERT_NE(s, nullptr) << name;
        AsmDefineSymbolValue(s, kSymDataLabel, address);
    }

    ChipAccessChecks savedChecks_;
    uint32_t savedLcdSize_ = 0;
};

struct OperandCase {
    const char* name;
    const char* statement;  // one instruction naming a part of a variable
    const char* variable;   // the variable it names
    uint16_t pendingWord;   // the word while the variable has no address (the offset only)
    uint16_t placedWord;    // the word once the variable is at 0x20
};

inline std::ostream& operator<<(std::ostream& os, const OperandCase& c) { return os << c.name; }

class OperandForms : public TypedOperands, public ::testing::WithParamInterface<OperandCase> {};

TEST_P(OperandForms, CarryTheOffsetUntilTheAddressIsAdded)
{
    const OperandCase& c = GetParam();
    Assemble(std::string(kTypes) + "        " + c.statement + "\n        NOP\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(g_Emit.locationCounter, 2u);
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{c.pendingWord, 0x0000}));
    SymbolRecord* s = Variable(c.variable);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(AsmCountReferences(s->ChainHead()), 1u);
    Allocate(c.variable, 0x20);
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{c.placedWord, 0x0000}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OperandForms,
    ::testing::Values(
        OperandCase{"WholeScalar", "MOV A, w", "w", 0x1E00, 0x1E20},
        OperandCase{"FirstMember", "MOV A, r.a", "r", 0x1E00, 0x1E20},
        OperandCase{"WordMember", "MOV A, r.b", "r", 0x1E01, 0x1E21},
        OperandCase{"MemberOfAMemberStruct", "MOV A, r.p.y", "r", 0x1E04, 0x1E24},
        OperandCase{"ElementOfAMemberArray", "MOV A, r.arr[2]", "r", 0x1E07, 0x1E27},
        OperandCase{"DwordMember", "MOV A, r.d", "r", 0x1E09, 0x1E29},
        OperandCase{"MemberOfANamedNestedDefinition", "MOV A, r.in2.i1", "r", 0x1E0E, 0x1E2E},
        OperandCase{"MemberOfAnElement", "MOV A, rs[2].b", "rs", 0x1E1F, 0x1E3F},
        OperandCase{"MemberOfAMemberOfAnElement", "MOV A, rs[1].p.x", "rs", 0x1E12, 0x1E32},
        OperandCase{"ElementOfAnArray", "MOV A, tab[5]", "tab", 0x1E05, 0x1E25},
        OperandCase{"IndexByAnExpression", "MOV A, tab[IDX-1]", "tab", 0x1E05, 0x1E25},
        OperandCase{"MemberOfTheFirstBase", "MOV A, d.u", "d", 0x1E00, 0x1E20},
        OperandCase{"MemberOfTheSecondBase", "MOV A, d.w", "d", 0x1E03, 0x1E23},
        OperandCase{"OwnMemberAfterTheBases", "MOV A, d.z", "d", 0x1E04, 0x1E24},
        OperandCase{"BaseNamedWithColons", "MOV A, d.base2::v", "d", 0x1E02, 0x1E22},
        OperandCase{"MemberNamedWithColons", "MOV A, d::w", "d", 0x1E03, 0x1E23},
        OperandCase{"BaseNamedAsAMember", "MOV A, d.base1.v", "d", 0x1E01, 0x1E21},
        OperandCase{"OffsetPlusAConstant", "MOV A, r.b+1", "r", 0x1E02, 0x1E22},
        // A bit field is a bit operand: its bit in bits 8-10 of the field, its byte below.
        OperandCase{"BitFieldMember", "BSET f.hi", "f", 0x4B00, 0x4B20},
        // After a scalar member the '.' is the bit number of a RAM bit operand.
        OperandCase{"BitOfAByteMember", "BSET r.p.x.5", "r", 0x4D03, 0x4D23}),
    CaseNamed());

struct BadOperandCase {
    const char* name;
    const char* statement;
    std::vector<std::string> texts;
};

inline std::ostream& operator<<(std::ostream& os, const BadOperandCase& c) { return os << c.name; }

class BadOperands : public TypedOperands, public ::testing::WithParamInterface<BadOperandCase> {};

TEST_P(BadOperands, AreReportedAndTheNextStatementFollows)
{
    const BadOperandCase& c = GetParam();
    Assemble(std::string(kTypes) + "        " + c.statement + "\n        NOP\n");
    EXPECT_EQ(PaneTexts(), c.texts);
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    // The bad statement emits nothing; the NOP follows.
    EXPECT_EQ(g_Emit.locationCounter, 1u);
    EXPECT_EQ(g_CodeWords[0], 0x0000);
}

const std::string kSyntaxError = k_Messages[msg::Syntax_Error].text;

INSTANTIATE_TEST_SUITE_P(
    Table, BadOperands,
    ::testing::Values(
        BadOperandCase{"UnknownMember", "MOV A, r.nothing", {kSyntaxError}},
        BadOperandCase{"MemberOfAnArrayWithoutAnIndex", "MOV A, rs.a", {kSyntaxError}},
        BadOperandCase{"IndexOfANonArray", "MOV A, r[1]", {kSyntaxError}},
        BadOperandCase{"IndexBeyondTheArray", "MOV A, tab[8]", {k_Messages[msg::Over_Range].text}},
        BadOperandCase{"IndexBeyondAnElementArray", "MOV A, rs[3].a", {k_Messages[msg::Over_Range].text}},
        BadOperandCase{"IndexWithoutItsBracket", "MOV A, tab[2", {kSyntaxError}},
        BadOperandCase{"DotWithoutAName", "MOV A, r.", {kSyntaxError}},
        BadOperandCase{"SingleColon", "MOV A, r:a", {kSyntaxError}},
        BadOperandCase{"WholeStructHasNoWidth", "MOV A, r", {kSyntaxError}},
        BadOperandCase{"MemberStructHasNoWidth", "MOV A, r.p", {kSyntaxError}},
        BadOperandCase{"NestedDefinitionIsNoStorage", "MOV A, r.inner", {kSyntaxError}},
        BadOperandCase{"PartOfABitField", "MOV A, f.hi.x", {kSyntaxError}},
        BadOperandCase{"AmbiguousBaseMember",
                       "MOV A, d.v",
                       {"'der::v' is ambiguous", "could be the 'v' in base 'base2' of class 'der'",
                        "or the 'v' in base 'base1' of class 'der'"}}),
    CaseNamed());

TEST_F(TypedOperands, ABitFieldWhereAByteIsReadIsRefusedAsABitSymbolIs)
{
    Assemble(std::string(kTypes) + "        MOV A, f.lo\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{k_Messages[msg::No_Bit].text});
    EXPECT_EQ(g_Report.asmOutputValid, 0);
}

TEST_F(TypedOperands, AnExpressionOutsideAnInstructionReadsTheStepsItself)
{
    // DW evaluates its operand without the instruction matcher: the steps are read by the evaluation.
    Assemble(std::string(kTypes) + "        DW rs[1].p.y+2\n        DW 5\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{15 + 4 + 2, 5}));
    Allocate("rs", 0x40);
    EXPECT_EQ(Words(2), (std::vector<uint16_t>{0x40 + 15 + 4 + 2, 5}));
}

TEST_F(TypedOperands, AnElementOfADataLabelReachesTheEvaluatedOperand)
{
    // A data label of four bytes at 0x40: the element is part of the operand that the RAM kind evaluates.
    Define("TABLE", kSymDataLabel, 0x40040);
    Assemble("        MOV A, TABLE[3]\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(1), (std::vector<uint16_t>{0x1E43}));
}

TEST_F(TypedOperands, EveryUseOfAVariableGetsItsOwnReference)
{
    Assemble(std::string(kTypes) + "        MOV A, r.b\n        MOV A, r.d\n        MOV A, r.p.x\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{});
    EXPECT_EQ(Words(3), (std::vector<uint16_t>{0x1E01, 0x1E09, 0x1E03}));
    EXPECT_EQ(AsmCountReferences(Variable("r")->ChainHead()), 3u);
    Allocate("r", 0x30);
    EXPECT_EQ(Words(3), (std::vector<uint16_t>{0x1E31, 0x1E39, 0x1E33}));
}

}  // namespace
