#include "asm/plain_encoders.h"

#include "asm/asm_globals.h"
#include "asm/emit.h"
#include "asm/fixup_registry.h"
#include "asm/tokenizer.h"
#include "chip/instruction_set.h"

uint32_t g_LastJumpListRecord = kNoListIndex;

namespace {

// The states of g_AsmLastEmitState.
constexpr int kEmitOrdinary = 1;
constexpr int kEmitSkip = 2;
constexpr int kEmitJump = 3;

// The row's word (the keyword value of the current token) goes out; the next token is read.
void EmitRowWord()
{
    AsmEmitCodeWord(g_Token.value & 0xFFFFu);
    AsmNextToken();
}

}  // namespace

void AsmEmitOpcode()
{
    g_AsmLastEmitState = kEmitOrdinary;
    EmitRowWord();
}

void AsmEmitReturn()
{
    // The return itself is the transfer: what stands after it is not reached from it.
    AsmNoteJumpEmitted();
    EmitRowWord();
}

void AsmNoteJumpEmitted()
{
    if (g_AsmLastEmitState == kEmitSkip) {
        g_AsmLastEmitState = kEmitOrdinary;
        return;
    }
    g_AsmLastEmitState = kEmitJump;
    g_LastJumpListRecord = g_ListState == 2 ? g_ListRecordCount : kNoListIndex;
}

void AsmInstallPlainEncoders()
{
    ChipEncoderSlot(ChipEncoder::AsmEmitOpcode) = AsmEmitOpcode;
    ChipEncoderSlot(ChipEncoder::AsmEmitReturn) = AsmEmitReturn;
}
