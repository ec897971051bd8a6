// The chip's instruction sets as keyword tables: their heads in k_KeywordTables, and the rows a family puts into
// the keyword hash with their encoders and live values.
#include <gtest/gtest.h>

#include "asm/pass/chip_select.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/symbol_table_fixture.h"
#include "asm/base/symbols.h"
#include "chip/chip_record.h"
#include "chip/instruction_set.h"

namespace {

// The tables are read as plain arrays here, without installing anything, so the row contents are
// checked apart from the keyword hash.
TEST(InstructionKeywordTablesTest, HeadsAreRegisteredWithTheirRows)
{
    KeywordEntry* base = k_KeywordTables[kTableQl33Base];
    KeywordEntry* variant = k_KeywordTables[kTableQl337x];
    KeywordEntry* pic = k_KeywordTables[kTablePic2Ql3];
    ASSERT_NE(base, nullptr);
    ASSERT_NE(variant, nullptr);
    ASSERT_NE(pic, nullptr);
    EXPECT_STREQ(base->name, "QL33BASE");
    EXPECT_STREQ(variant->name, "QL337X");
    EXPECT_STREQ(pic->name, "PIC2QL3");
    // The two heads are neighbours in memory. A walk that starts behind the QL337X head meets the
    // PIC2QL3 head at once and stops, which is how a set without rows reads as empty.
    EXPECT_EQ(variant + 1, pic);  // the variant set has no rows of its own
    for (KeywordEntry* head : {base, variant, pic}) {
        // A head has the same kind as the row that ends a table, so a walk has to begin at head +
        // 1 or it would stop before the first row.
        EXPECT_EQ(head->kind, kSymTableEnd);
        EXPECT_EQ(head->handler.parentIndex, -1);
    }
    // The loop has no bound other than the next row of the end kind; a null result means that the
    // name is not among the rows of this one table.
    auto find = [](KeywordEntry* head, const char* name) -> const KeywordEntry* {
        for (KeywordEntry* row = head + 1; row->kind != kSymTableEnd; ++row)
            if (AsmNameEquals(row->name, name))
                return row;
        return nullptr;
    };
    const KeywordEntry* mov = find(base, "MOV");
    ASSERT_NE(mov, nullptr);
    EXPECT_EQ(mov->installType, 2);
    const KeywordEntry* daa = find(base, "DAA");
    ASSERT_NE(daa, nullptr);
    EXPECT_EQ(daa->value, 0x0C66);
    const KeywordEntry* movcs = find(base, "MOVCS");
    ASSERT_NE(movcs, nullptr);
    EXPECT_EQ(movcs->installType, 0);
    EXPECT_EQ(movcs->value, 0x0D03);
    const KeywordEntry* clrwdt = find(pic, "CLRWDT");
    ASSERT_NE(clrwdt, nullptr);
    EXPECT_EQ(clrwdt->value, 0x6ECA);
    EXPECT_EQ(clrwdt->installType, 0);
    EXPECT_EQ(find(pic, "MOV"), nullptr);
    EXPECT_EQ(find(pic, "-1"), nullptr);  // the closing row ends the PIC-style rows
}

// Installing a family writes to the global chip record, and the tests change encoder slots, so
// both are kept as copies and put back after each test.
class ChipKeywordsTest : public symtest::SymbolTableFixture {
protected:
    void SetUp() override
    {
        SymbolTableFixture::SetUp();
        savedRecord_ = g_ChipRecord;
        savedEncoders_ = g_ChipEncoders;
    }
    void TearDown() override
    {
        g_ChipRecord = savedRecord_;
        // The slots as the start-up wiring left them, for the tests that follow.
        g_ChipEncoders = savedEncoders_;
        SymbolTableFixture::TearDown();
    }
    ChipRecord savedRecord_;
    std::array<KeywordRoutine, kChipEncoderCount> savedEncoders_{};
};

// Its address is what matters: it lets a test recognise the routine that ended up in a row.
void FakeEncoder() {}

TEST_F(ChipKeywordsTest, PicStyleSetDefinesItsWords)
{
    // Both slots are set before the install, because that is when the rows receive their encoders.
    // One filled and one empty slot cover both outcomes.
    ChipEncoderSlot(ChipEncoder::AsmEmitOpcode) = FakeEncoder;
    ChipEncoderSlot(ChipEncoder::AsmEncodePicLiteralOp) = nullptr;
    AsmInstallChipKeywords(kTablePic2Ql3);
    const KeywordEntry* clrwdt = AsmFindKeyword("clrwdt");
    ASSERT_NE(clrwdt, nullptr);
    EXPECT_EQ(clrwdt->kind, 5);
    EXPECT_EQ(clrwdt->value, 0x6ECA);
    EXPECT_EQ(clrwdt->handler.routine, &FakeEncoder);
    const KeywordEntry* high = AsmFindKeyword("HIGH");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->kind, 18);
    EXPECT_EQ(high->value, 11);
    const KeywordEntry* low = AsmFindKeyword("LOW");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->value, 12);
    const KeywordEntry* a = AsmFindKeyword("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, kSymAccumulator);
    // An encoder whose slot is empty leaves the row without one.
    const KeywordEntry* movlw = AsmFindKeyword("MOVLW");
    ASSERT_NE(movlw, nullptr);
    EXPECT_EQ(movlw->handler.routine, nullptr);
    // The row still names the encoder it belongs to, although it has no routine to call.
    EXPECT_EQ(ChipEncoderOf(movlw), ChipEncoder::AsmEncodePicLiteralOp);
    // The install also records the family in the chip record.
    EXPECT_EQ(g_ChipRecord.rootFamilyIndex, kTablePic2Ql3);
    EXPECT_EQ(AsmFindKeyword("DAA"), nullptr);  // native rows are not part of it
}

// The sizes are the chip's, whatever its instruction set: every family gets the value symbols.
TEST_F(ChipKeywordsTest, ValueSymbolsTakeTheirLiveValuesInEveryFamily)
{
    for (int family : {kTableQl33Base, kTableQl337x, kTablePic2Ql3}) {
        SCOPED_TRACE(family);
        // Without this, the rows of the first family would still be found in the later rounds, and
        // MOV would seem to belong to them too.
        AsmClearKeywordHash();
        // The six values differ from each other, so a symbol wired to the wrong source shows up,
        // for instance @CODE_SIZE giving 0x1000 instead of 0x0FF0.
        g_ChipRecord.codeSize = 0x0FF0;
        g_ChipRecord.romSize = 0x1000;
        ChipAttributes::RamSizeAsGiven = 256;
        ChipAttributes::LcdSize = 32;
        ChipAttributes::LcdBits = 8;
        g_ChipPostAssembly.usedSize = 0x123;
        AsmInstallChipKeywords(family);
        struct Value {
            const char* name;
            int32_t value;
        };
        for (const Value& v : {Value{"@CODE_SIZE", 0x0FF0}, Value{"@ROM_SIZE", 0x1000}, Value{"@RAM_SIZE", 256},
                               Value{"@USED_SIZE", 0x123}, Value{"@LCD_SIZE", 32}, Value{"@LCD_BITS", 8}}) {
            const KeywordEntry* row = AsmFindKeyword(v.name);
            ASSERT_NE(row, nullptr) << v.name;
            EXPECT_EQ(row->kind, kSymEqu) << v.name;
            EXPECT_EQ(row->value, v.value) << v.name;
        }
        // These native words come with the base set alone. The QL337X set has no rows, so
        // installing it does not bring them in.
        for (const char* name : {"MOV", "SMOV", "MOVC1"})
            EXPECT_EQ(AsmFindKeyword(name) != nullptr, family == kTableQl33Base) << name;
    }
    // The fixture restores the chip record and the encoders but not these values, so they are
    // cleared by hand for the tests that follow.
    ChipAttributes::RamSizeAsGiven = 0;
    ChipAttributes::LcdSize = 0;
    ChipAttributes::LcdBits = 0;
    g_ChipPostAssembly.usedSize = 0;
}

TEST_F(ChipKeywordsTest, ChipSelectionInstallsTheFamily)
{
    // Selecting a chip reaches the installer through this pointer. The check comes first because
    // calling a null pointer would end the whole test run.
    ASSERT_NE(g_ChipSelectHooks.installChipKeywords, nullptr);
    g_ChipSelectHooks.installChipKeywords(kTablePic2Ql3);
    EXPECT_NE(AsmFindKeyword("BTFSS"), nullptr);
}

}  // namespace
