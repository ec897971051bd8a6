// The encoders of the native instruction rows: each reads the operands of its mnemonic, evaluates them under the
// fixup kinds of their fields, emits the native word and checks the access to system registers against the chip's
// register model. The chip's rule words (.ASSEMBLY COMMAND) switch some instructions off or add the checks of known
// silicon limits. The PIC-style rows reuse a few of them (MOVWF, CLRF, MOVFW, GOTO, CALL).
//
// Every encoder is called with the mnemonic as the current token; the row's opcode (or its per-form opcodes
// {A,M; M,A; A,#I}) comes from the row behind that token. It leaves the token after its operands current.
//
// The access checks run while the location counter still holds the instruction's own address, as the operand
// routines of the chip syntax run them, so that the PCL rules judge the same address on both routes.
#pragma once

#include <cstdint>

void AsmEncodeAluOp();        // MOV, ADD, SUB, AND, OR, XOR
void AsmEncodeCmprs();        // CMPRS
void AsmEncodeCarryOp();      // ADC, SBC
void AsmEncodeB0Mov();        // B0MOV
void AsmEncodeExchange();     // XCH, B0XCH
void AsmEncodeBankZeroAdd();  // B0ADD, SMOV
void AsmEncodeAccResultOp();  // SWAP, RRC, RLC, INCS, DECS; MOVFW
void AsmEncodeMemResultOp();  // SWAPM, RRCM, RLCM, INCMS, DECMS
void AsmEncodeClear();        // CLR; MOVWF, CLRF
void AsmEncodeBitOp();        // BCLR, BSET, BTS0, BTS1 and their bank-0 forms
void AsmEncodeJump();         // JMP, CALL; GOTO
void AsmEncodeReti();         // RETI
void AsmEncodeMovcVariant();  // MOVC1, MOVCM, MOVCS
void AsmEncodePushPop();      // PUSH, POP
void AsmEncodeDaa();          // DAA
void AsmEncodeMul();          // MUL
void AsmEncodeShortJump();    // SJMP
void AsmEncodeShortCall();    // SCALL
void AsmEncodeRetlw();        // RETLW

// The accumulator load of the A operand forms (the current token is the operand's first token): #I (8-bit
// immediate, the #0AFh rule) or an immediate symbol with `immediateOpcode`, else a RAM operand with `ramOpcode`.
// The emission state becomes 2.
void AsmEncodeLoadAccumulator(uint32_t immediateOpcode, uint32_t ramOpcode);

// Puts the encoders above into their slots of the built-in instruction rows.
void AsmInstallNativeEncoders();
