// The encoders of the PIC-style instruction rows (after `CHIP name, PIC`): each PIC-style mnemonic becomes one or
// more native words. A file register f and a destination (",W"/",0" for the accumulator, ",F"/",1" for the
// register; W when left out) select between the native forms; the few PIC instructions without a native
// counterpart become short native sequences.
//
// The literal, file and bit operands are plain values, evaluated at once: they cannot name a symbol that is
// defined further down (a name that is not defined yet is reported as such).
//
// RETLW k builds computed-jump tables: right after an instruction on PCL a RETLW is MOV A,#k and RET, and every
// RETLW that follows directly turns the table into a chain of XOR A,#x words that ends in one RET. A chained RETLW
// rewrites the two words before it in place (and their listing records) rather than emitting over them.
#pragma once

#include <cstdint>

void AsmEncodePicLiteralOp();  // SUBLW, ADDLW, ANDLW, IORLW, XORLW, MOVLW
void AsmEncodePicFileOp();     // ADDWF, IORWF, XORWF, ANDWF, INCFSZ, DECFSZ, RLF, RRF, SWAPF
void AsmEncodePicBitOp();      // BCF, BSF, BTFSC, BTFSS
void AsmEncodePicComf();       // COMF
void AsmEncodePicMovf();       // MOVF
void AsmEncodePicSubwf();      // SUBWF
void AsmEncodePicIncDec();     // INCF, DECF
void AsmEncodePicTris();       // TRIS
void AsmEncodePicOption();     // OPTION
void AsmEncodePicRetlw();      // RETLW

// The RETLW table being built: where it ends (-1 none), how many entries were chained onto its first one, and the
// listing records of its last two words (its last entry and the RET), which a chained entry rewrites.
struct PicRetlwTable {
    int64_t end = -1;
    uint32_t chained = 0;
    uint32_t entryListIndex = 0;
    uint32_t returnListIndex = 0;
};
extern PicRetlwTable g_PicRetlwTable;

// Puts the encoders above into their slots of the built-in instruction rows.
void AsmInstallPicEncoders();
