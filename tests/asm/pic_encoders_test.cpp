// The PIC-style instruction rows: every mnemonic and operand form against the native words it becomes, the
// destination words and their default, the format errors, operands that name symbols further down, and the RETLW
// tables that chain their entries.
//
// The expected words are the native words: MOV A,#I 0x2D00, XOR A,#I 0x1D00, MOV A,M 0x1E00, MOV M,A 0x1F00,
// XCH A,M 0x2C00, SUB A,M 0x2200, SUB M,A 0x2300, XOR A,M 0x1B00, RET 0x0E00, NOP 0; the file operand in the low
// byte and a bit number in bits 8-10.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "asm/base/messages.h"
#include "encoder_fixture.h"
#include "platform/ide_settings.h"

namespace {

class PicEncoderTest : public EncoderFixture {
protected:
    PicEncoderTest() : EncoderFixture(kTablePic2Ql3) {}
    static std::string Text(int id) { return k_Messages[id].text; }
};

// ---- every mnemonic and form --------------------------------------------------------------------------------------

struct PicCase {
    const char* statement;
    std::vector<uint16_t> words;
};
std::ostream& operator<<(std::ostream& os, const PicCase& c) { return os << c.statement; }

class PicForms : public PicEncoderTest, public ::testing::WithParamInterface<PicCase> {};

TEST_P(PicForms, AssembleToTheirNativeWords)
{
    const PicCase& c = GetParam();
    // The file register is a symbol defined above, the statement's operands plain values.
    Assemble(std::string("FILE EQU 25H\n") + c.statement + "\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_Emit.locationCounter, c.words.size());
    EXPECT_EQ(Words(static_cast<uint32_t>(c.words.size())), c.words);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMnemonic, PicForms,
    ::testing::Values(
        // literal operations: opcode + k
        PicCase{"SUBLW 5", {0x2405}}, PicCase{"ADDLW 5", {0x1405}}, PicCase{"ANDLW 0F0H", {0x2AF0}},
        PicCase{"IORLW 3", {0x1A03}}, PicCase{"XORLW 0FFH", {0x1DFF}}, PicCase{"MOVLW 12H", {0x2D12}},
        PicCase{"MOVLW FILE+1", {0x2D26}},
        // file operations: the W form without a destination and with W, w or 0; the F form with F, f or 1
        PicCase{"ADDWF 20H", {0x1220}}, PicCase{"ADDWF 20H, W", {0x1220}}, PicCase{"ADDWF 20H,w", {0x1220}},
        PicCase{"ADDWF 20H, 0", {0x1220}}, PicCase{"ADDWF 20H, F", {0x1320}}, PicCase{"ADDWF 20H,f", {0x1320}},
        PicCase{"ADDWF 20H, 1", {0x1320}}, PicCase{"ADDWF FILE, F", {0x1325}},
        PicCase{"IORWF 20H", {0x1820}}, PicCase{"IORWF 20H, F", {0x1920}},
        PicCase{"XORWF 20H", {0x1B20}}, PicCase{"XORWF 20H, F", {0x1C20}},
        PicCase{"ANDWF 20H", {0x2820}}, PicCase{"ANDWF 20H, F", {0x2920}},
        PicCase{"INCFSZ 20H", {0x1520}}, PicCase{"INCFSZ 20H, F", {0x1620}},
        PicCase{"DECFSZ 20H", {0x2520}}, PicCase{"DECFSZ 20H, F", {0x2620}},
        PicCase{"RLF 20H", {0x0A20}}, PicCase{"RLF 20H, F", {0x0B20}},
        PicCase{"RRF 20H", {0x0820}}, PicCase{"RRF 20H, F", {0x0920}},
        PicCase{"SWAPF 20H", {0x1720}}, PicCase{"SWAPF 20H, F", {0x2720}},
        // the native RAM encoders of the PIC rows
        PicCase{"MOVWF 20H", {0x1F20}}, PicCase{"MOVFW 20H", {0x1E20}}, PicCase{"CLRF 20H", {0x2B20}},
        PicCase{"MOVWF FILE", {0x1F25}},
        // bits: opcode + f + bit << 8
        PicCase{"BCF 20H, 3", {0x4320}}, PicCase{"BSF 20H, 7", {0x4F20}}, PicCase{"BTFSC 20H, 0", {0x5020}},
        PicCase{"BTFSS FILE, 1", {0x5925}},
        // COMF: W form MOV A,#0FFh; XOR A,f -- F form XCH A,f; XOR A,#0FFh; XCH A,f
        PicCase{"COMF 20H", {0x2DFF, 0x1B20}}, PicCase{"COMF 20H, F", {0x2C20, 0x1DFF, 0x2C20}},
        // MOVF: W form MOV A,f -- F form B0MOV 82h,A; MOV A,f; MOV f,A; B0XCH A,80h
        PicCase{"MOVF 20H", {0x1E20}}, PicCase{"MOVF 20H, 1", {0x2F82, 0x1E20, 0x1F20, 0x0280}},
        // SUBWF: XCH A,f; SUB f,A (W form) or SUB A,f (F form); XCH A,f
        PicCase{"SUBWF 20H", {0x2C20, 0x2320, 0x2C20}}, PicCase{"SUBWF 20H, 0", {0x2C20, 0x2320, 0x2C20}},
        PicCase{"SUBWF 20H, 1", {0x2C20, 0x2220, 0x2C20}}, PicCase{"SUBWF 20H, F", {0x2C20, 0x2220, 0x2C20}},
        // INCF, DECF: INCS/DECS (W form) or INCMS/DECMS (F form), then NOP
        PicCase{"INCF 20H", {0x1520, 0x0000}}, PicCase{"INCF 20H, F", {0x1620, 0x0000}},
        PicCase{"DECF 20H", {0x2520, 0x0000}}, PicCase{"DECF 20H, F", {0x2620, 0x0000}},
        // TRIS: XOR A,#0FFh; B0MOV (f - 0xD1 + 0xC1),A; XOR A,#0FFh -- 5 and 6 stand for 0xD1 and 0xD2
        PicCase{"TRIS 5", {0x1DFF, 0x2FC1, 0x1DFF}}, PicCase{"TRIS 6", {0x1DFF, 0x2FC2, 0x1DFF}},
        PicCase{"TRIS 0D1H", {0x1DFF, 0x2FC1, 0x1DFF}}, PicCase{"TRIS 0D7H", {0x1DFF, 0x2FC7, 0x1DFF}},
        PicCase{"OPTION", {0x2F82, 0x1782, 0x1DF0, 0x2AF0, 0x5582, 0x1A08, 0x2E82}},
        // RETLW outside a table: MOV A,#k; RET
        PicCase{"RETLW 7", {0x2D07, 0x0E00}},
        // GOTO and CALL: the 14-bit target
        PicCase{"GOTO 123H", {0x8123}}, PicCase{"CALL 3FFFH", {0xFFFF}}));

TEST_F(PicEncoderTest, GotoAndCallMayNameALabelFurtherDown)
{
    Assemble("GOTO there\nCALL there\nNOP\nthere: NOP\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(Words(4), (std::vector<uint16_t>{0x8003, 0xC003, 0x0000, 0x0000}));
}

TEST_F(PicEncoderTest, SkipWordsLeaveTheSkipStateAndTheOthersAnOrdinaryWord)
{
    for (const char* statement : {"INCFSZ 20H\n", "DECFSZ 20H, F\n", "BTFSC 20H, 1\n", "BTFSS 20H, 2\n"}) {
        g_Emit.lastEmitState = 3;
        Assemble(statement);
        EXPECT_EQ(g_Emit.lastEmitState, 2) << statement;
    }
    for (const char* statement : {"ADDWF 20H\n", "BCF 20H, 1\n", "INCF 20H\n", "MOVLW 1\n", "COMF 20H, F\n"}) {
        g_Emit.lastEmitState = 3;
        Assemble(statement);
        EXPECT_EQ(g_Emit.lastEmitState, 1) << statement;
    }
}

// ---- errors -------------------------------------------------------------------------------------------------------

struct PicErrorCase {
    const char* statement;
    int message;
};
std::ostream& operator<<(std::ostream& os, const PicErrorCase& c) { return os << c.statement; }

class PicErrors : public PicEncoderTest, public ::testing::WithParamInterface<PicErrorCase> {};

// Each error ends its statement without a word; the next statement is assembled.
TEST_P(PicErrors, EndTheStatement)
{
    const PicErrorCase& c = GetParam();
    Assemble(std::string(c.statement) + "\nNOP\n");
    EXPECT_EQ(PaneTexts(), std::vector<std::string>{Text(c.message)});
    EXPECT_EQ(g_Report.asmOutputValid, 0);
    EXPECT_EQ(g_Emit.locationCounter, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    FormatAndRange, PicErrors,
    ::testing::Values(PicErrorCase{"ADDWF 20H, X", msg::PicAsm1_Format},
                      PicErrorCase{"ADDWF 20H, WF", msg::PicAsm1_Format},
                      PicErrorCase{"ADDWF 20H,", msg::PicAsm1_Format},
                      PicErrorCase{"SUBWF 20H, 2", msg::PicAsm1_Format},
                      PicErrorCase{"BCF 20H, 8", msg::PicAsm2_Format},
                      PicErrorCase{"BSF 20H", msg::PicAsm2_Format},
                      PicErrorCase{"TRIS 7", msg::PicAsm3_Format},
                      PicErrorCase{"TRIS 0D8H", msg::PicAsm3_Format},
                      PicErrorCase{"ADDWF 100H", msg::Over_0x100},
                      PicErrorCase{"MOVLW 256", msg::Over_0x100},
                      PicErrorCase{"RETLW 300", msg::Over_0x100},
                      PicErrorCase{"BTFSC 1FFH, 0", msg::Over_0x100}));

// ---- RETLW tables -------------------------------------------------------------------------------------------------

// Right after ADD PCL,A (0x13CE) consecutive RETLW lines chain: entered at entry i with A = i, the XOR words leave
// the value of entry i in A when they reach the one RET.
TEST_F(PicEncoderTest, RetlwAfterAnAddToPclChainsItsEntries)
{
    const int savedOverwrite = g_Cfg.codeOverWrite;
    g_Cfg.codeOverWrite = 1;  // "Disable": emitting over a word would be an error
    Assemble("PCL EQU 0CEH\nADDWF PCL, F\nRETLW 1\nRETLW 2\nRETLW 3\nNOP\n");
    g_Cfg.codeOverWrite = savedOverwrite;
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(g_Report.asmOutputValid, 1);
    EXPECT_EQ(Words(6), (std::vector<uint16_t>{0x13CE, 0x1D02, 0x1D02, 0x1D01, 0x0E00, 0x0000}));
    // Each entry word leads back to the RETLW whose value it completes.
    EXPECT_EQ(ImgGetSourceRecord(1)->line, 3u);
    EXPECT_EQ(ImgGetSourceRecord(2)->line, 4u);
    EXPECT_EQ(ImgGetSourceRecord(3)->line, 5u);
    EXPECT_EQ(ImgGetSourceRecord(4)->line, 5u);
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t a = i;
        for (uint32_t at = 1 + i; at < 4; ++at)
            a ^= g_CodeWords[at] & 0xFF;
        EXPECT_EQ(a, i + 1) << "entry " << i;
    }
}

TEST_F(PicEncoderTest, RetlwWithoutAnInstructionOnPclBeforeItIsMovAndRet)
{
    Assemble("NOP\nRETLW 1\nRETLW 2\nADDWF 0CEH, F\nRETLW 3\nNOP\nRETLW 4\n");
    EXPECT_TRUE(PaneTexts().empty()) << ::testing::PrintToString(PaneTexts());
    EXPECT_EQ(Words(10), (std::vector<uint16_t>{0x0000, 0x2D01, 0x0E00, 0x2D02, 0x0E00, 0x13CE, 0x2D03, 0x0E00,
                                                0x0000, 0x2D04}));
}

// ---- forward references -------------------------------------------------------------------------------------------

TEST_F(PicEncoderTest, APlainOperandCannotNameASymbolDefinedFurtherDown)
{
    Assemble("MOVLW LATER1\nADDWF LATER2, F\nBCF LATER3, 1\nBSF 20H, LATER4\nNOP\n"
             "LATER1 EQU 1\nLATER2 EQU 2\nLATER3 EQU 3\nLATER4 EQU 4\n");
    const std::vector<std::string> texts = PaneTexts();
    ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(texts[static_cast<size_t>(i)].find("LATER" + std::to_string(i + 1)), std::string::npos) << texts[i];
    EXPECT_EQ(g_Report.asmOutputValid, 0);
}

}  // namespace
