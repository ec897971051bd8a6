// The encoders of the built-in instruction rows without operands, and the emission state of an unconditional
// transfer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/base/fixup_registry.h"
#include "asm/flow/flow_compiler.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/front/keyword_tables.h"
#include "asm/encode/plain_encoders.h"
#include "chip/instruction_set.h"
#include "source_pass_fixture.h"

namespace {

class PlainEncoderTest : public SourcePassFixture {
protected:
    // The keyword tables of a build, then the built-in instruction table of the family.
    void Install(int family)
    {
        AsmInstallPlainEncoders();
        AsmInstallDirectiveTables();
        AsmInstallChipKeywords(family);
    }
    void Assemble(const std::string& text) { AsmAssembleFile(Write("MAIN.ASM", text).c_str(), kPassSource); }
    std::vector<uint16_t> Words(uint32_t count) const
    {
        return std::vector<uint16_t>(g_CodeWords, g_CodeWords + count);
    }
};

// Each operand-less PIC-style row is the native word its table gives: MOV A,#0, the bank-0 bit instructions on
// OSCM (0xCA) and PFLAG (0x86), and the return words.
TEST_F(PlainEncoderTest, ThePicStyleRowsWithoutOperandsAssembleToTheirWords)
{
    Install(kTablePic2Ql3);
    Assemble("NOP\nCLRW\nCLRWDT\nSLEEP\nCLRZ\nSETZ\nCLRDC\nSETDC\nCLRC\nSETC\n"
             "SKPZ\nSKPNZ\nSKPDC\nSKPNDC\nSKPC\nSKPNC\nRETFIE\nRETURN\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(Words(18), (std::vector<uint16_t>{0x0000, 0x2D00, 0x6ECA, 0x6BCA, 0x6086, 0x6886, 0x6186, 0x6986,
                                                0x6286, 0x6A86, 0x7886, 0x7086, 0x7986, 0x7186, 0x7A86, 0x7286,
                                                0x0F00, 0x0E00}));
    EXPECT_EQ(g_Emit.locationCounter, 18u);
    // Each word is the first word of an instruction of its line.
    EXPECT_EQ(ImgGetSourceRecord(2)->line, 3u);
    EXPECT_EQ(ImgGetSourceRecord(2)->state, 3);
}

TEST_F(PlainEncoderTest, AnOperandAfterAWordWithoutOperandsEndsTheStatementWithAnError)
{
    Install(kTablePic2Ql3);
    Assemble("NOP 5\nNOP\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{"Not need char here !!!"});
    EXPECT_EQ(g_Emit.locationCounter, 2u);
}

TEST_F(PlainEncoderTest, ReturnIsAnUnconditionalTransferAndAnOrdinaryWordIsNot)
{
    Install(kTableQl33Base);
    Assemble("MOVC\n");
    EXPECT_EQ(g_Emit.lastEmitState, 1);
    Assemble("RET\n");
    EXPECT_EQ(g_Emit.lastEmitState, 3);
    Assemble("NOP\n");
    EXPECT_EQ(g_Emit.lastEmitState, 1);
    EXPECT_EQ(Words(3), (std::vector<uint16_t>{0x0D00, 0x0E00, 0x0000}));
}

TEST_F(PlainEncoderTest, ATransferAfterASkipStaysAnOrdinaryWord)
{
    struct Case {
        int before;
        int listState;
        int after;
        uint32_t record;
    };
    for (const Case& c : {Case{2, 2, 1, 7u}, Case{1, 2, 3, 7u}, Case{3, 2, 3, 7u}, Case{1, 0, 3, kNoListIndex}}) {
        SCOPED_TRACE(c.before);
        g_Emit.lastEmitState = c.before;
        g_Listing.state = c.listState;
        g_Listing.recordCount = 7;
        g_Flow.lastJumpListIndex = 0xABCD;
        AsmNoteJumpEmitted();
        EXPECT_EQ(g_Emit.lastEmitState, c.after);
        EXPECT_EQ(g_Flow.lastJumpListIndex, c.record);
    }
    g_Listing.state = 0;
    g_Listing.recordCount = 0;
}

}  // namespace
