// The generated native words: RET, a jump to an operand, the counting loop, the accumulator load, and the uses
// of a symbol overwritten with NOPs. Words: RET 0x0E00, JMP 0x8000 + 14-bit target, INCMS 0x1600 + M,
// DECMS 0x2600 + M, MOV A,M 0x1E00 + M.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "asm/encode/code_generators.h"
#include "asm/encode/emit.h"
#include "asm/base/ref_chains.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "encoder_fixture.h"

namespace {

class CodeGeneratorTest : public EncoderFixture {
protected:
    CodeGeneratorTest() : EncoderFixture(kTableQl33Base) {}

    // Makes `operands` the rest of a statement and runs `generate` with nothing of it read yet, as a statement
    // routine would; returns the message texts.
    std::vector<std::string> Generate(const std::string& operands, const std::function<void()>& generate)
    {
        AsmResetInputState();
        const std::string name = NextSourceName("gen");
        FILE* f = OpenSourceFile(name, operands + "\n");
        if (!f)
            return {};
        g_AsmSourceFiles = {tempDir + "/" + name};
        EXPECT_TRUE(PushSourceFrame(f));
        ui.buildPane.clear();
        AsmWithRecovery(generate);
        return PaneTexts();
    }
    std::vector<uint16_t> Words() const { return EncoderFixture::Words(g_Emit.locationCounter); }
};

TEST_F(CodeGeneratorTest, RetAndJumpWords)
{
    AsmEmitRetWord();
    g_Emit.lastEmitState = 1;
    EXPECT_TRUE(Generate("123H", AsmEmitJumpOperand).empty());
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x0E00, 0x8123}));
    EXPECT_EQ(g_Emit.lastEmitState, 3);
}

TEST_F(CodeGeneratorTest, ACountLoopCountsItsRegisterAndJumpsBack)
{
    EXPECT_TRUE(Generate("20H", [] { AsmEmitCountLoop(0x4005, true); }).empty());
    EXPECT_TRUE(Generate("0FFH", [] { AsmEmitCountLoop(7, false); }).empty());
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x2620, 0x8005, 0x16FF, 0x8007}));
    EXPECT_EQ(g_Emit.lastEmitState, 1);
}

TEST_F(CodeGeneratorTest, ACountLoopRefusesACounterThatIsNoByteOfRam)
{
    EXPECT_EQ(Generate("100H", [] { AsmEmitCountLoop(0, true); }),
              std::vector<std::string>{"The value must limit 0 - 0xFF !!!"});
    EXPECT_EQ(Generate("#1", [] { AsmEmitCountLoop(0, true); }),
              std::vector<std::string>{"Need value but not find !!!"});
    EXPECT_EQ(g_Emit.locationCounter, 0u);
}

TEST_F(CodeGeneratorTest, TheAccumulatorLoadLoadsNothingForA)
{
    EXPECT_TRUE(Generate("A", AsmEmitLoadAccumulator).empty());
    EXPECT_EQ(g_Emit.locationCounter, 0u);
    EXPECT_TRUE(Generate("121H", AsmEmitLoadAccumulator).empty());
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x1E21}));
    EXPECT_EQ(g_WordTags[0], 1u);  // the bank of the operand
    EXPECT_EQ(g_Emit.lastEmitState, 1);
}

TEST_F(CodeGeneratorTest, TheUsesOfASymbolBecomeNops)
{
    AsmAssembleFile(Write("MAIN.ASM", "JMP later\nNOP\nCALL later+1\n").c_str(), kPassSource);
    ASSERT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    ASSERT_EQ(Words(), (std::vector<uint16_t>{0x8000, 0x0000, 0xC001}));
    SymbolHead* later = AsmLookupSymbol("later", 0);
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(AsmIsSymbolRecord(later));
    AsmNopOutReferences(static_cast<SymbolRecord*>(later));
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x0000, 0x0000, 0x0000}));
    AsmNopOutReferences(nullptr);  // nothing to do
}

// ---- procedure calls ----------------------------------------------------------------------------------------------
// Words: MOV A,#I 0x2D00 + I, MOV M,A 0x1F00 + M, CALL 0xC000 + address.

// A parameter or procedure whose address waits for the RAM allocation (or the link): flag bit 2, no value.
SymbolRecord* PendingSymbol(const char* name, int kind)
{
    SymbolRecord* s = AsmDefineSymbol(name);
    s->kind = static_cast<uint8_t>(kind);
    s->flags = kSymFlagValueInChain;
    return s;
}

TEST_F(CodeGeneratorTest, AnArgumentIsLoadedAndStoredIntoItsPendingParameter)
{
    SymbolRecord* param = PendingSymbol("p", kSymProcParam);
    CallCopyBack copy;
    // The call has read the argument's first token when it moves the argument.
    EXPECT_TRUE(Generate("45H", [&] {
                    AsmNextToken();
                    AsmEmitArgumentMove(ArgumentSource{}, param, &copy);
                }).empty());
    ArgumentSource immediate{ArgumentForm::DefaultImmediate, 7, false};
    AsmEmitArgumentMove(immediate, param, nullptr);
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x1E45, 0x1F00, 0x2D07, 0x1F00}));
    EXPECT_EQ(AsmCountReferences(param->ChainHead()), 2u);  // the two stores wait for the parameter's address
    EXPECT_EQ(copy.param, param);
    EXPECT_EQ(copy.loadAt, 0u);
    EXPECT_EQ(copy.argument, nullptr);  // a number: nothing waits on the argument
}

TEST_F(CodeGeneratorTest, ADefaultThatIsNoByteIsRefusedWithoutAWord)
{
    SymbolRecord* param = PendingSymbol("p", kSymProcParam);
    const ArgumentSource ram{ArgumentForm::DefaultRam, 0x120, false};
    EXPECT_EQ(Generate("", [&] { AsmEmitArgumentMove(ram, param, nullptr); }),
              std::vector<std::string>{"The value must limit 0 - 0xFF !!!"});
    EXPECT_EQ(g_Emit.locationCounter, 0u);
}

TEST_F(CodeGeneratorTest, AReferenceArgumentIsRefusedAsAnImmediate)
{
    SymbolRecord* param = PendingSymbol("p", kSymProcParam);
    const ArgumentSource reference{ArgumentForm::Operand, 0, true};
    // As in a call f(#3): the argument follows the opening parenthesis.
    EXPECT_EQ(Generate("(#3",
                       [&] {
                           AsmNextToken();
                           AsmNextToken();
                           AsmEmitArgumentMove(reference, param, nullptr);
                       }),
              std::vector<std::string>{"The parameter is not match to the PROC"});
    EXPECT_EQ(g_Emit.locationCounter, 0u);
}

TEST_F(CodeGeneratorTest, TheCallCopiesReferenceParametersBackIntoTheArgumentsCells)
{
    SymbolRecord* proc = AsmDefineSymbol("f");
    proc->kind = 47;
    proc->value = 0x123;
    SymbolRecord* param = PendingSymbol("q", kSymProcParam);
    AsmEmitCodeWord(0x1E45);  // the argument's load: MOV A,45H
    AsmEmitCallWithCopyBack(proc, {CallCopyBack{param, 0, nullptr, {}}});
    SymbolRecord* later = PendingSymbol("g", 47);
    AsmEmitCallWithCopyBack(later, {});
    EXPECT_EQ(Words(), (std::vector<uint16_t>{0x1E45, 0xC123, 0x1E00, 0x1F45, 0xC000}));
    EXPECT_EQ(AsmCountReferences(param->ChainHead()), 1u);
    EXPECT_EQ(AsmCountReferences(later->ChainHead()), 1u);  // the CALL waits for g's address
}

}  // namespace
