// Every group of fixup kinds, one table of cases each: the same operand written after its symbol's definition and
// before it gives the same words, or the same message. Written after it, the operand is checked and placed at once;
// written before it, the words keep the operand's constant part until the definition applies the symbol's value.
// The cases and their hand-derived words are in support/fixup_field_cases.h; the linker's side is in
// tests/builder/fixup_link_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/expr_fixture.h"
#include "asm/expr/fixup_kinds.h"
#include "asm/base/ref_chains.h"
#include "asm/base/string_pool.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "support/fixup_field_cases.h"
#include "support/param_names.h"

namespace {

using namespace fieldcases;

class FixupDirections : public FieldCaseFixture<exprtest::ExprFixture>,
                        public ::testing::WithParamInterface<FieldCase> {
protected:
    void SetUp() override
    {
        FieldCaseFixture<exprtest::ExprFixture>::SetUp();
        // The symbol-table fixture put test routines over two kinds; the assembler's own come back.
        AsmInitFixupKinds();
        g_FixupKindState = FixupKindState{};
        saved_ = {g_CurrentChip.name, ChipAttributes::RamSize, ChipAttributes::LcdSize, ChipAttributes::LcdStart,
                  ChipAttributes::LcdStartGiven};
        const FieldCase& c = GetParam();
        g_CurrentChip.name = c.chip;
        ChipAttributes::RamSize = c.ram;
        ChipAttributes::LcdSize = 0x20;
        ChipAttributes::LcdStart = 0;
        ChipAttributes::LcdStartGiven = 0;
        g_AsmSourceFiles = {"MAIN.ASM"};
    }

    void TearDown() override
    {
        g_CurrentChip.name = saved_.chip;
        ChipAttributes::RamSize = saved_.ram;
        ChipAttributes::LcdSize = saved_.lcd;
        ChipAttributes::LcdStart = saved_.lcdStart;
        ChipAttributes::LcdStartGiven = saved_.lcdGiven;
        g_FixupKindState = FixupKindState{};
        g_Patch.kind = 0;
        FieldCaseFixture<exprtest::ExprFixture>::TearDown();
    }

    void FreshTable()
    {
        AsmResetSymbolTable();
        InstallKeywords();
        g_Report = ReportState{};
    }

    // The words at the case's location, and the first one's tag.
    std::vector<uint16_t> ImageWords(const FieldCase& c) const
    {
        std::vector<uint16_t> words;
        for (std::size_t i = 0; i < c.base.size(); ++i)
            words.push_back(g_CodeWords[c.lc + i]);
        return words;
    }

    struct Saved {
        std::string chip;
        uint32_t ram, lcd, lcdStart;
        int32_t lcdGiven;
    } saved_;
};

// The symbol defined first: the check decides, and the encoder places the field.
TEST_P(FixupDirections, Backward)
{
    const FieldCase& c = GetParam();
    FreshTable();
    Define("S", SymbolKindOf(c.sym), static_cast<int32_t>(c.value));
    const Encoded e = Encode(c);
    if (c.backward) {
        EXPECT_EQ(e.texts, std::vector<std::string>{Text(c.backward)});
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        return;
    }
    ASSERT_TRUE(e.texts.empty()) << e.texts[0];
    EXPECT_EQ(e.words, c.words);
    if (c.tag >= 0) {
        EXPECT_EQ(e.tag, c.tag);
    }
}

// The symbol defined after the use: the words hold the constant part, and the definition patches them.
TEST_P(FixupDirections, Forward)
{
    const FieldCase& c = GetParam();
    FreshTable();
    const Encoded e = Encode(c);
    if (!e.texts.empty()) {
        // Only an operand that could not be patched later is refused at its use.
        EXPECT_EQ(e.texts, std::vector<std::string>{Text(c.forward)});
        return;
    }
    for (std::size_t i = 0; i < e.words.size(); ++i)
        g_CodeWords[c.lc + i] = e.words[i];
    g_WordTags[c.lc] = e.tag;
    SymbolRecord* s = Linked("S");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->kind, kSymUndefined);
    ASSERT_NE(s->ChainHead(), 0u) << "the use recorded no reference";

    ui.buildPane.clear();
    g_Reader.curLine = 30;  // the definition's line
    AsmDefineSymbolValue(s, SymbolKindOf(c.sym), static_cast<int32_t>(c.value));
    if (c.forward) {
        EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(c.forward)});
        ASSERT_FALSE(ui.buildPane.empty());
        EXPECT_EQ(ui.buildPane[0].line, 1);  // reported at the use
        EXPECT_EQ(g_Report.asmOutputValid, 0);
        EXPECT_EQ(ImageWords(c), e.words) << "a refused value leaves the words as they were";
        return;
    }
    EXPECT_TRUE(PaneTexts().empty()) << PaneTexts()[0];
    EXPECT_EQ(ImageWords(c), c.words);
    if (c.tag >= 0) {
        EXPECT_EQ(g_WordTags[c.lc], c.tag);
    }
}

INSTANTIATE_TEST_SUITE_P(MultiWordFields, FixupDirections, ::testing::ValuesIn(MultiWordFieldCases()), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(ByteAndWordSelects, FixupDirections, ::testing::ValuesIn(SelectCases()), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(DataWords, FixupDirections, ::testing::ValuesIn(DataWordCases()), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(Immediates, FixupDirections, ::testing::ValuesIn(ImmediateCases()), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(JumpAndCallTargets, FixupDirections, ::testing::ValuesIn(JumpCases()), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(BitOperands, FixupDirections, ::testing::ValuesIn(BitOperandCases()), CaseNamed{});
INSTANTIATE_TEST_SUITE_P(RamOperands, FixupDirections, ::testing::ValuesIn(RamOperandCases()), CaseNamed{});

}  // namespace
