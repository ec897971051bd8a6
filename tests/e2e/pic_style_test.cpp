// `k7asm /a` on PIC-style sources (`CHIP name, PIC`): a program that uses every PIC-style mnemonic and form
// builds to the same image as the same program written with the native instructions that the PIC-style words
// stand for; a RETLW table is chained in place (the overwrite setting is "Disable", under which emitting over a
// word would fail the build) and the listing shows the words as they end up; a plain PIC-style operand that names a
// symbol further down fails the build with a message that names it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_files.h"

namespace {

class PicStyleBuild : public ProgramFolderTest {
protected:
    // These tests are about the words the statements assemble to from address 0, not the chip's reserved words.
    PicStyleBuild() { program.FreeReservedWords("QL3P7077"); }

    ProgramRun Build(const std::string& name, const std::string& source)
    {
        WriteFileBytes(Work(name + ".ASM"), source);
        return program.Run({"/a", name + ".ASM"});
    }
};

// The PIC-style program. f is VAR (20h); W and F destinations both ways; the operand-less words; a RETLW table
// after an ADD to PCL.
const char kPicProgram[] =
    "        CHIP    QL3P7077, PIC\n"
    "VAR     EQU     20H\n"
    "        SUBLW   5\n"
    "        ADDLW   5\n"
    "        ANDLW   0F0H\n"
    "        IORLW   3\n"
    "        XORLW   0FFH\n"
    "        MOVLW   12H\n"
    "        ADDWF   VAR\n"
    "        ADDWF   VAR, F\n"
    "        IORWF   VAR, W\n"
    "        IORWF   VAR, 1\n"
    "        XORWF   VAR, 0\n"
    "        XORWF   VAR, f\n"
    "        ANDWF   VAR\n"
    "        ANDWF   VAR, F\n"
    "        INCFSZ  VAR\n"
    "        INCFSZ  VAR, F\n"
    "        DECFSZ  VAR\n"
    "        DECFSZ  VAR, F\n"
    "        RLF     VAR\n"
    "        RLF     VAR, F\n"
    "        RRF     VAR\n"
    "        RRF     VAR, F\n"
    "        SWAPF   VAR\n"
    "        SWAPF   VAR, F\n"
    "        MOVWF   VAR\n"
    "        MOVFW   VAR\n"
    "        MOVF    VAR\n"
    "        MOVF    VAR, F\n"
    "        CLRF    VAR\n"
    "        CLRW\n"
    "        COMF    VAR\n"
    "        COMF    VAR, F\n"
    "        SUBWF   VAR\n"
    "        SUBWF   VAR, F\n"
    "        INCF    VAR\n"
    "        INCF    VAR, F\n"
    "        DECF    VAR\n"
    "        DECF    VAR, F\n"
    "        BCF     VAR, 3\n"
    "        BSF     VAR, 7\n"
    "        BTFSC   VAR, 0\n"
    "        BTFSS   VAR, 1\n"
    "        TRIS    5\n"
    "        TRIS    6\n"
    "        OPTION\n"
    "        CLRWDT\n"
    "        SLEEP\n"
    "        CLRZ\n"
    "        SETZ\n"
    "        CLRDC\n"
    "        SETDC\n"
    "        CLRC\n"
    "        SETC\n"
    "        SKPZ\n"
    "        SKPNZ\n"
    "        SKPDC\n"
    "        SKPNDC\n"
    "        SKPC\n"
    "        SKPNC\n"
    "        NOP\n"
    "        CALL    table\n"
    "        GOTO    done\n"
    "table:  ADDWF   PCL, F\n"
    "        RETLW   1\n"
    "        RETLW   2\n"
    "        RETLW   3\n"
    "done:   RETFIE\n"
        "        RETURN\n";

// The same program in native instructions: each PIC-style line becomes the native instructions of its words.
const char kNativeProgram[] =
    "        CHIP    QL3P7077\n"
    "VAR     EQU     20H\n"
    "        SUB     A, #5\n"
    "        ADD     A, #5\n"
    "        AND     A, #0F0H\n"
    "        OR      A, #3\n"
    "        XOR     A, #0FFH\n"
    "        MOV     A, #12H\n"
    "        ADD     A, VAR\n"
    "        ADD     VAR, A\n"
    "        OR      A, VAR\n"
    "        OR      VAR, A\n"
    "        XOR     A, VAR\n"
    "        XOR     VAR, A\n"
    "        AND     A, VAR\n"
    "        AND     VAR, A\n"
    "        INCS    VAR\n"
    "        INCMS   VAR\n"
    "        DECS    VAR\n"
    "        DECMS   VAR\n"
    "        RLC     VAR\n"
    "        RLCM    VAR\n"
    "        RRC     VAR\n"
    "        RRCM    VAR\n"
    "        SWAP    VAR\n"
    "        SWAPM   VAR\n"
    "        MOV     VAR, A\n"
    "        MOV     A, VAR\n"
    "        MOV     A, VAR\n"
    "        B0MOV   R, A\n"
    "        MOV     A, VAR\n"
    "        MOV     VAR, A\n"
    "        B0XCH   A, L\n"
    "        CLR     VAR\n"
    "        MOV     A, #0\n"
    "        MOV     A, #0FFH\n"
    "        XOR     A, VAR\n"
    "        XCH     A, VAR\n"
    "        XOR     A, #0FFH\n"
    "        XCH     A, VAR\n"
    "        XCH     A, VAR\n"
    "        SUB     VAR, A\n"
    "        XCH     A, VAR\n"
    "        XCH     A, VAR\n"
    "        SUB     A, VAR\n"
    "        XCH     A, VAR\n"
    "        INCS    VAR\n"
    "        NOP\n"
    "        INCMS   VAR\n"
    "        NOP\n"
    "        DECS    VAR\n"
    "        NOP\n"
    "        DECMS   VAR\n"
    "        NOP\n"
    "        BCLR    VAR.3\n"
    "        BSET    VAR.7\n"
    "        BTS0    VAR.0\n"
    "        BTS1    VAR.1\n"
    "        XOR     A, #0FFH\n"
    "        B0MOV   P1M, A\n"
    "        XOR     A, #0FFH\n"
    "        XOR     A, #0FFH\n"
    "        B0MOV   P2M, A\n"
    "        XOR     A, #0FFH\n"
    "        B0MOV   R, A\n"
    "        SWAP    R\n"
    "        XOR     A, #0F0H\n"
    "        AND     A, #0F0H\n"
    "        BTS0    R.5\n"
    "        OR      A, #08H\n"
    "        B0MOV   A, R\n"
    "        B0BSET  FWDRST\n"
    "        B0BSET  FCPUM0\n"
    "        B0BCLR  FZ\n"
    "        B0BSET  FZ\n"
    "        B0BCLR  FDC\n"
    "        B0BSET  FDC\n"
    "        B0BCLR  FC\n"
    "        B0BSET  FC\n"
    "        B0BTS1  FZ\n"
    "        B0BTS0  FZ\n"
    "        B0BTS1  FDC\n"
    "        B0BTS0  FDC\n"
    "        B0BTS1  FC\n"
    "        B0BTS0  FC\n"
    "        NOP\n"
    "        CALL    table\n"
    "        JMP     done\n"
    "table:  ADD     PCL, A\n"
    "        XOR     A, #2\n"
    "        XOR     A, #2\n"
    "        XOR     A, #1\n"
    "        RET\n"
    "done:   RETI\n"
        "        RET\n";

TEST_F(PicStyleBuild, ThePicStyleProgramBuildsToTheImageOfItsNativeTwin)
{
    const ProgramRun pic = Build("PIC", kPicProgram);
    ASSERT_FALSE(pic.timedOut);
    ASSERT_EQ(pic.exitCode, 0) << pic.out << pic.err << ReadFileBytes(Work("PIC.ERR"));
    const ProgramRun native = Build("NATIVE", kNativeProgram);
    ASSERT_FALSE(native.timedOut);
    ASSERT_EQ(native.exitCode, 0) << native.out << native.err << ReadFileBytes(Work("NATIVE.ERR"));

    const std::string picImage = ReadFileBytes(Work("PIC.QL3"));
    const std::string nativeImage = ReadFileBytes(Work("NATIVE.QL3"));
    EXPECT_EQ(ProgramFileCodeWords(picImage, 0x1000), ProgramFileCodeWords(nativeImage, 0x1000));

    // Words of the first lines and of the table, by hand: SUB A,#5; ADD A,#5 ... and the XOR chain whose entry i
    // leaves i + 1 in A.
    const std::vector<uint16_t> words = ProgramFileCodeWords(picImage, 0x5D);
    ASSERT_EQ(words.size(), 0x5Du);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + 8),
              (std::vector<uint16_t>{0x2405, 0x1405, 0x2AF0, 0x1A03, 0x1DFF, 0x2D12, 0x1220, 0x1320}));
    EXPECT_EQ(std::vector<uint16_t>(words.begin() + 0x54, words.end()),
              (std::vector<uint16_t>{0xC056, 0x805B, 0x13CE, 0x1D02, 0x1D02, 0x1D01, 0x0E00, 0x0F00, 0x0E00}));
}

TEST_F(PicStyleBuild, TheListingShowsTheChainedTableWordsWhereTheyWereListed)
{
    const ProgramRun run = Build("T", "        CHIP    QL3P7077, PIC\n"
                                      "        ADDWF   PCL, F\n"
                                      "        RETLW   1\n"
                                      "        RETLW   2\n"
                                      "        RETLW   3\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err << ReadFileBytes(Work("T.ERR"));
    EXPECT_EQ(ProgramFileCodeWords(ReadFileBytes(Work("T.QL3")), 5),
              (std::vector<uint16_t>{0x13CE, 0x1D02, 0x1D02, 0x1D01, 0x0E00}));
    // The first RETLW listed two words, each later one its RET; the chained words are shown as they end up.
    const std::string listing = ReadFileBytes(Work("T.LST"));
    for (const char* line : {"000001   1D02(1)          RETLW   1", "000002   1D02(1)  ",
                             "000003   1D01(1)          RETLW   2", "000004   0E00(2)          RETLW   3"})
        EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
}

TEST_F(PicStyleBuild, APlainOperandNamingASymbolFurtherDownFailsTheBuild)
{
    const ProgramRun run = Build("F", "        CHIP    QL3P7077, PIC\n"
                                      "        MOVLW   LATER\n"
                                      "        GOTO    AHEAD\n"
                                      "LATER   EQU     5\n"
                                      "AHEAD:  NOP\n");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find("F.ASM(2): \"LATER\" is Undefine !!!"), std::string::npos) << run.out;
    // GOTO takes its target through a fixup like JMP: only the plain operand is reported.
    EXPECT_EQ(run.out.find("F.ASM(3)"), std::string::npos) << run.out;
}

}  // namespace
