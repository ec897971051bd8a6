// The encoders of the built-in instruction rows that take no operand: the word of the row is the instruction.
// They serve every mnemonic of the built-in tables whose word is fixed (NOP, MOVC, RET, the operand-less PIC-style
// words), and the emission state that the structured-flow compiler reads to drop a redundant jump.
#pragma once

#include <cstdint>

// An instruction without operands: the row's word (the keyword value of the current token) is emitted as an
// ordinary word and the next token is read.
void AsmEmitOpcode();
// The same for a return instruction, which first notes an unconditional transfer.
void AsmEmitReturn();

// The emitters of unconditional transfers call it: after a conditional skip (state 2) the transfer is an ordinary
// word again (state 1); otherwise the last emission becomes a jump (state 3) and the listing record it starts is
// remembered (kNoListIndex while the listing is off).
void AsmNoteJumpEmitted();
// The listing record index that AsmNoteJumpEmitted remembered last.
extern uint32_t g_LastJumpListRecord;

// Puts the encoders above into their slots of the built-in instruction rows.
void AsmInstallPlainEncoders();
