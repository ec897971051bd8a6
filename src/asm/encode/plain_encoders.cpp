#include "asm/encode/plain_encoders.h"

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/flow/flow_compiler.h"
#include "asm/encode/instruction_keywords.h"
#include "asm/front/tokenizer.h"

namespace {

// The emission state of an ordinary word (g_Emit.lastEmitState).
constexpr int kEmitOrdinary = 1;

// The row's word (the keyword value of the current token) goes out; the next token is read.
void EmitRowWord()
{
    AsmEmitCodeWord(g_Tok.token.value & 0xFFFFu);
    AsmNextToken();
}

}  // namespace

void AsmEmitOpcode()
{
    g_Emit.lastEmitState = kEmitOrdinary;
    EmitRowWord();
}

void AsmEmitReturn()
{
    // The return itself is the transfer: what stands after it is not reached from it.
    AsmNoteJumpEmitted();
    EmitRowWord();
}

void AsmInstallPlainEncoders()
{
    ChipEncoderSlot(ChipEncoder::AsmEmitOpcode) = AsmEmitOpcode;
    ChipEncoderSlot(ChipEncoder::AsmEmitReturn) = AsmEmitReturn;
}
