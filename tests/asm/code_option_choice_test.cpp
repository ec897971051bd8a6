// The Code Option dialog's logic: slots, templates, entries, selection, enabling, the collected choice and tips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/chipbound/code_option_choice.h"
#include "asm/chipbound/code_options.h"
#include "chip/chip_record.h"

namespace {

// Every test starts with empty option tables, an option value of 0 and no rule program, because
// the choice under test reads and writes these globals. A test fills the tables, sets the value or
// installs rules first, and only then builds the CodeOptionChoice whose slots it checks.
class CodeOptionChoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CodeOptions.tables = ChipOptionTables{};
        g_CodeOptions.value = 0;
        g_OptionRuleProgram = nullptr;
    }
    void TearDown() override
    {
        // The pointer may refer to program_, a member that dies with the fixture, so it must be
        // cleared before the next test.
        g_OptionRuleProgram = nullptr;
        g_CodeOptions.tables = ChipOptionTables{};
        g_CodeOptions.value = 0;
    }
    // Real options with two values at rows 0 .. n-1.
    static void TwoValueRows(int n)
    {
        // The first string is the option's label and the others are its values by number, so On is
        // 0 and Off is 1.
        for (int row = 0; row < n; ++row)
            g_CodeOptions.tables.names[row] = {"Opt" + std::to_string(row), "On", "Off"};
    }
    // A rule program of the given words.
    void Rules(std::vector<uint16_t> words)
    {
        for (size_t i = 0; i < words.size(); ++i)
            program_.code[i] = words[i];
        g_OptionRuleProgram = &program_;
    }
    static int Field(int row) { return ChipGetCodeOptionField(static_cast<unsigned>(row), 3); }

private:
    OptionRuleProgram program_;
};

TEST_F(CodeOptionChoiceTest, TheTemplateFollowsTheVisibleOptions)
{
    struct Case {
        int visible, templateId, slots;
    };
    // The counts sit on both sides of each limit: 8 to 9 and 16 to 17 change the template. Slots
    // round up to a multiple of 8, so 30 options need 32 slots although the template stays 1507.
    for (const Case c : {Case{1, 1500, 8}, Case{8, 1500, 8}, Case{9, 1502, 16}, Case{16, 1502, 16},
                         Case{17, 1507, 24}, Case{24, 1507, 24}, Case{30, 1507, 32}}) {
        EXPECT_EQ(CodeOptionChoice::TemplateFor(c.visible), c.templateId) << c.visible;
        EXPECT_EQ(CodeOptionChoice::SlotCountFor(c.visible), c.slots) << c.visible;
    }
}

TEST_F(CodeOptionChoiceTest, FiveOptionsUseTheSmallTemplateWithThreeSlotsHidden)
{
    TwoValueRows(5);
    CodeOptionChoice choice(1);
    EXPECT_EQ(choice.templateId(), kCodeOptionTemplateSmall);
    ASSERT_EQ(choice.Slots().size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(choice.Slots()[k].shown, k < 5) << k;
        EXPECT_EQ(choice.Slots()[k].option, k < 5 ? k : -1) << k;
    }
    EXPECT_EQ(choice.Slots()[3].label, "Opt3");
}

TEST_F(CodeOptionChoiceTest, SeventeenOptionsUseTheLargeTemplate)
{
    // 17 is the first count that no longer fits the 16 slots of the middle template.
    TwoValueRows(17);
    EXPECT_EQ(CodeOptionChoice(0).templateId(), kCodeOptionTemplateLarge);
}

TEST_F(CodeOptionChoiceTest, VirtualOptionsComeFirstAndHideRowsGetNoSlot)
{
    TwoValueRows(3);
    g_CodeOptions.tables.hiddenRows[0] = 1u << 1;  // row 1 defined with the _HIDE form
    g_CodeOptions.tables.virtualNames[0] = {"Package", "DIP", "SOP"};
    g_CodeOptions.tables.virtualCount = 1;
    g_CodeOptions.tables.virtualValue[0] = 1;
    CodeOptionChoice choice(1);
    // One virtual option plus rows 0 and 2 make three; the virtual one takes slot 0 and moves the
    // real rows to slots 1 and 2.
    EXPECT_EQ(choice.visible(), 3);
    EXPECT_EQ(choice.Slots()[0].label, "Package");
    EXPECT_EQ(choice.Slots()[0].selected, 1);
    EXPECT_EQ(choice.Slots()[1].option, 0);
    EXPECT_EQ(choice.Slots()[2].option, 2);

    // The collected choice leaves the field of the _HIDE row at 0.
    g_CodeOptions.value = 0x7;
    // Refresh brings the value set directly above into the slots before Collect writes it back.
    // Bits 0 and 2 of 0x7 return and bit 1 is dropped, which gives 0x5.
    choice.Refresh();
    choice.Collect();
    EXPECT_EQ(g_CodeOptions.value, 0x5u);
    EXPECT_EQ(g_CodeOptions.tables.virtualValue[0], 1);
}

TEST_F(CodeOptionChoiceTest, UnnamedValuesAreNoEntriesAndPositionsCountThem)
{
    g_CodeOptions.tables.names[0] = {"Reset", "Enable", "", "Disable", ""};
    CodeOptionChoice choice(1);
    const CodeOptionChoice::Slot& slot = choice.Slots()[0];
    ASSERT_EQ(slot.entries.size(), 2u);
    EXPECT_EQ(slot.entries[1].text, "Disable");
    // Entry 1 is Disable, the value numbered 2, since the unnamed value 1 has no entry; the field
    // must receive 2 and not the list position.
    choice.Pick(0, 1);
    EXPECT_EQ(Field(0), 2);
    EXPECT_EQ(choice.Slots()[0].selected, 1);

    // An unnamed current value selects the named entry before it.
    g_CodeOptions.value = 3;
    choice.Refresh();
    EXPECT_EQ(choice.Slots()[0].selected, 1);
    g_CodeOptions.value = 1;
    choice.Refresh();
    EXPECT_EQ(choice.Slots()[0].selected, 0);
}

TEST_F(CodeOptionChoiceTest, AForcedOptionIsDisabledAndAReadOnlyDialogOpensOnUpdate)
{
    TwoValueRows(2);
    Rules({kRuleForce, 1, 1, kRuleEnd});  // Opt1 forced to Off
    // The rules run before the choice is built, so its slots show the forced state from the start.
    ChipRunOptionRules();
    CodeOptionChoice choice(1);
    EXPECT_TRUE(choice.Slots()[0].enabled);
    EXPECT_FALSE(choice.Slots()[1].enabled);
    EXPECT_EQ(choice.Slots()[1].selected, 1);

    CodeOptionChoice readOnly(0);
    EXPECT_FALSE(readOnly.Slots()[0].enabled);
    readOnly.Pick(0, 1);  // a disabled list takes no pick
    // Bit 1 belongs to Opt1, which the rule sets to Off, so only bit 0 tells whether the pick
    // reached Opt0.
    EXPECT_EQ(Field(0) & 1, 0);
    // Only the call that really changes the mode returns true. Opt1 stays disabled afterwards
    // because the rule still forces it.
    EXPECT_TRUE(readOnly.MakeEditable());
    EXPECT_FALSE(readOnly.MakeEditable());
    EXPECT_TRUE(readOnly.Slots()[0].enabled);
    EXPECT_FALSE(readOnly.Slots()[1].enabled);
}

TEST_F(CodeOptionChoiceTest, APickRunsTheRulesAgain)
{
    // IF (Opt0 == On) { Opt1 = On } ELSE { Option_Hide Opt1 Off }: 1 0 0 8, 2 1 0, 11, 3 1 1, 6.
    TwoValueRows(2);
    // Counted from 0, the hide branch 3 1 1 starts at word 8 and the closing 6 is word 11, the
    // numbers held in words 3 and 7. Inserting a word means adjusting both.
    Rules({1, 0, 0, 8, 2, 1, 0, 11, 3, 1, 1, 6});
    ChipRunOptionRules();
    CodeOptionChoice choice(1);
    EXPECT_TRUE(choice.Slots()[1].shown);
    EXPECT_FALSE(choice.Slots()[1].enabled);
    choice.Pick(0, 1);  // Opt0 Off: Opt1 hidden at Off
    EXPECT_FALSE(choice.Slots()[1].shown);
    // Opt0 at Off sets bit 0 and the hidden Opt1 at Off sets bit 1: 1 + 2 = 3. A hidden option of
    // this kind keeps its value, unlike a _HIDE row.
    EXPECT_EQ(g_CodeOptions.value, 0x3u);
    choice.Pick(0, 0);
    EXPECT_TRUE(choice.Slots()[1].shown);
    EXPECT_EQ(g_CodeOptions.value, 0x0u);
}

TEST_F(CodeOptionChoiceTest, TheDisplayListReplacesTheNamesAndTipsComeFromTheHelpList)
{
    g_CodeOptions.tables.names[0] = {"Clk", "Slow", "Fast", "Medium", ""};
    g_CodeOptions.tables.auxLists[0] = {"Speed", "Low", "High", "Mid", ""};
    g_CodeOptions.tables.auxLists[1] = {"Clk", "1 MHz", "", "2 MHz", ""};
    g_CodeOptions.tables.auxCount = 2;
    // Both indexes point into auxLists: list 0 replaces the shown names and list 1 supplies the
    // tips. The strings match by position, so value 2 is Medium, shown as Mid, with the tip 2 MHz.
    g_CodeOptions.tables.displayIndex[0] = 0;
    g_CodeOptions.tables.helpIndex[0] = 1;
    g_CodeOptions.value = 2;
    CodeOptionChoice choice(1);
    const CodeOptionChoice::Slot& slot = choice.Slots()[0];
    EXPECT_EQ(slot.label, "Speed");
    ASSERT_EQ(slot.entries.size(), 3u);
    EXPECT_EQ(slot.entries[2].text, "Mid");
    EXPECT_EQ(choice.ListTip(0), "2 MHz");
    EXPECT_EQ(choice.ListTip(0, 1), "");  // no text: no tip
    EXPECT_EQ(choice.LabelTip(0), "Clk");
    // One option still gives eight slots, so slot 5 exists but is empty, while 99 lies past the
    // end; both must give an empty tip.
    EXPECT_EQ(choice.ListTip(5), "");  // an empty slot
    EXPECT_EQ(choice.ListTip(99), "");
}

}  // namespace
