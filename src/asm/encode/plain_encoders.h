// The encoders of the built-in instruction rows that take no operand: the word of the row is the instruction.
// They serve every mnemonic of the built-in tables whose word is fixed (NOP, MOVC, RET, the operand-less PIC-style
// words) and keep the emission state that the structured-flow compiler reads to drop a redundant jump
// (AsmNoteJumpEmitted, asm/flow/flow_compiler.h).
#pragma once

// An instruction without operands: the row's word (the keyword value of the current token) is emitted as an
// ordinary word and the next token is read.
void AsmEmitOpcode();
// The same for a return instruction, which first notes an unconditional transfer.
void AsmEmitReturn();

// Puts the encoders above into their slots of the built-in instruction rows.
void AsmInstallPlainEncoders();
