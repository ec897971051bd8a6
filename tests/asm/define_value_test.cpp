// Definitions from a definition value: `name = expression` statements and the kinds that a value gives a name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/directives/define_value.h"
#include "asm/front/listing.h"
#include "asm/base/messages.h"
#include "source_pass_fixture.h"

namespace {

// Tests either assemble a whole source text or hand a prepared ExprValue to AsmDefineFromValue,
// which isolates the definition from the expression parser. Assemble returns the path of the file
// it wrote, so that a test can build the expected file and line prefix of a message.
class DefineValueTest : public SourcePassFixture {
protected:
    std::string Assemble(const std::string& text)
    {
        const std::string path = Write("MAIN.ASM", text);
        AsmAssembleFile(path.c_str(), kPassSource);
        return path;
    }
};

// One statement that defines X, with the kind and value X must have afterwards; the name becomes
// the suffix of the test's name.
struct AssignmentCase {
    const char* name;
    const char* source;
    int kind;
    int32_t value;
};

class Assignments : public DefineValueTest, public ::testing::WithParamInterface<AssignmentCase> {};

// '=' gives each kind of value its partner kind, the one that a later '=' may assign again.
TEST_P(Assignments, GiveTheNameThePartnerKindOfItsValue)
{
    const AssignmentCase& c = GetParam();
    // The last two cases need these names to exist before the source is read. The bit number
    // stands above the low 16 bits, so 0x20086 is bit 2 of register 0x86.
    Define("FLAGS", kSymSysRegister, 0x86);
    Define("ZF", kSymSysRegBits, 0x20086);
    const uint32_t ram = ChipAttributes::RamSize;
    ChipAttributes::RamSize = 128;
    Assemble(c.source);
    // Restored before the checks, because a failing ASSERT_NE leaves the test at once and would
    // carry the changed RAM size into later tests.
    ChipAttributes::RamSize = ram;
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const SymbolRecord* x = Linked("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->kind, c.kind);
    EXPECT_EQ(x->value, c.value);
    EXPECT_EQ(AsmPositionLine(x->position), 1u);
}

// For the bit, immediate and system register cases the partner kind is the number after the plain
// kind. In RamBit, 0x20.3 gives 3 * 0x10000 + 0x20 = 0x30020.
INSTANTIATE_TEST_SUITE_P(
    Values, Assignments,
    ::testing::Values(AssignmentCase{"Number", "X = 5\n", kSymEquAssign, 5},
                      AssignmentCase{"Expression", "X = (2 + 3) * 4\n", kSymEquAssign, 20},
                      AssignmentCase{"RamBit", "X = 0x20.3\n", kSymBit + 1, 0x30020},
                      AssignmentCase{"Immediate", "X = #30\n", kSymImmediate + 1, 30},
                      AssignmentCase{"SystemRegister", "X = FLAGS\n", kSymSysRegister + 1, 0x86},
                      AssignmentCase{"SystemRegisterBit", "X = ZF\n", kSymSysRegBits + 1, 0x20086}),
    [](const ::testing::TestParamInfo<AssignmentCase>& info) { return std::string(info.param.name); });

TEST_F(DefineValueTest, AnAssignedNameMayBeAssignedAgain)
{
    // The second line reads X as 5 before it stores 5 + 1 = 6, and the recorded position moves on
    // to that line.
    Assemble("X = 5\nX = X + 1\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    const SymbolRecord* x = Linked("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->kind, kSymEquAssign);
    EXPECT_EQ(x->value, 6);
    EXPECT_EQ(AsmPositionLine(x->position), 2u);
}

TEST_F(DefineValueTest, AnUndefinedValueDefinesNothing)
{
    Assemble("X = LATER\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Undefined("LATER")});
    // The name is entered in the symbol table even though its value failed, so the test looks at
    // its kind and not for its absence.
    const SymbolRecord* x = Linked("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->kind, kSymUndefined);
}

TEST_F(DefineValueTest, ANameUsedBeforeItsAssignmentIsReportedAtItsFirstUse)
{
    SymbolRecord* x = AsmDefineSymbol("X");
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->AddReference(symtest::RefAt{0, symtest::kTestKind, 3, 0}));
    const std::string path = Assemble("\n\n\nX = 5\n");
    ASSERT_FALSE(PaneLines().empty());
    EXPECT_EQ(PaneLines()[0], path + "(3): " + Text(msg::Symbol_Predef));
    EXPECT_EQ(x->kind, kSymEquAssign);
    EXPECT_EQ(x->value, 5);
    EXPECT_EQ(x->ChainHead(), 0u);
    EXPECT_TRUE(symtest::AppliedAddresses().empty());  // the use is not patched
}

TEST_F(DefineValueTest, AnEquOfAValuePatchesTheEarlierUsesAsARegister)
{
    SymbolRecord* x = AsmDefineSymbol("X");
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->AddReference(symtest::RefAt{0x12, symtest::kTestKind, 3, 0}));
    ExprValue value;
    value.SetKind(kSymEqu);
    value.value = 0x45;
    // Unlike '=', this kind resolves the uses made before the definition: the one reference, at
    // 0x12, is applied and nothing is reported.
    AsmDefineFromValue(x, value, 0);
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(x->kind, kSymEqu);
    EXPECT_EQ(x->value, 0x45);
    EXPECT_EQ(symtest::AppliedAddresses(), std::vector<int32_t>{0x12});
}

TEST_F(DefineValueTest, AnAliasTakesTheOtherSymbolsValueAndPosition)
{
    SymbolRecord* x = AsmDefineSymbol("X");
    ASSERT_NE(x, nullptr);
    ExprValue value;
    value.SetKind(kSymAlias);
    value.value = 0x1234;
    // The shift binds before the or, giving 0x70002A, and the alias must take this word over
    // unchanged as its position.
    value.third = 7u << 20 | 42u;
    AsmDefineFromValue(x, value, 0);
    EXPECT_EQ(x->kind, kSymAlias);
    EXPECT_EQ(x->value, 0x1234);
    EXPECT_EQ(x->position, value.third);

    // A name that is in use already cannot become an alias.
    SymbolRecord* used = AsmDefineSymbol("USED");
    ASSERT_TRUE(used->AddReference(symtest::RefAt{0, symtest::kTestKind, 3, 0}));
    // Here the early use abandons the statement, which AsmWithRecovery catches and returns as a
    // non-zero number. An assignment with '=' only reports such a use and still defines the name.
    const int abandoned = AsmWithRecovery([&] { AsmDefineFromValue(used, value, 0); });
    EXPECT_NE(abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Symbol_Predef)});
    EXPECT_EQ(used->kind, kSymUndefined);
}

TEST_F(DefineValueTest, AValueOfAnotherKindIsABadType)
{
    SymbolRecord* x = AsmDefineSymbol("X");
    ExprValue value;
    value.SetKind(kSymCodeLabel);
    value.value = 3;
    // A code label is not a kind this definition accepts; it is refused before X is changed, so X
    // remains undefined.
    const int abandoned = AsmWithRecovery([&] { AsmDefineFromValue(x, value, 1); });
    EXPECT_NE(abandoned, 0);
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(msg::Symbol_BadType)});
    EXPECT_EQ(x->kind, kSymUndefined);
}

TEST_F(DefineValueTest, TheListingShowsTheDefinedValue)
{
    SymbolRecord* x = AsmDefineSymbol("X");
    ExprValue value;
    value.SetKind(kSymEqu);
    value.value = 0x12345678;
    // State 2 turns listing records on, and a count of 0 makes the new record land at index 0,
    // where the checks look for it.
    g_Listing.state = 2;
    g_Listing.recordCount = 0;
    AsmDefineFromValue(x, value, 1);
    // Switched off before the first ASSERT, so that a failure cannot leave the listing on for
    // later tests.
    g_Listing.state = 0;
    ASSERT_EQ(g_Listing.recordCount, 1u);
    EXPECT_EQ(g_ListRecords[0].kind, 7);
    EXPECT_EQ(static_cast<uint32_t>(g_ListRecords[0].value), 0x12345678u);
    g_Listing.recordCount = 0;
}

}  // namespace
