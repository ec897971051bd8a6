/*
 * Emits the few instruction words the assembler makes by itself, reading an operand from the token
 * stream where one is needed. The generators other than AsmEmitRetWord also record in
 * g_AsmLastEmitState how the code now ends. AsmNopOutReferences works on words already emitted and
 * overwrites them along a symbol's reference chain.
 */
#include "asm/code_generators.h"

#include "asm/asm_globals.h"
#include "asm/emit.h"
#include "asm/encoder_support.h"
#include "asm/expr_eval.h"
#include "asm/fixup_records.h"
#include "asm/messages.h"
#include "asm/ref_chains.h"
#include "asm/report.h"
#include "asm/symbols.h"
#include "asm/tokenizer.h"

namespace {

constexpr uint32_t kOpIncms = 0x1600;
constexpr uint32_t kOpDecms = 0x2600;

}  // namespace

void AsmEmitRetWord()
{
    AsmEmitCodeWord(kOpRet);
}

void AsmEmitJumpOperand()
{
    const ExprValue target = AsmEvalOperand(kEncKindJumpTarget);
    AsmEmitCodeWord(kOpJmp + target.value);
    g_AsmLastEmitState = kEmitJump;
}

void AsmEmitCountLoop(uint32_t target, bool down)
{
    AsmNextToken();
    uint32_t m = 0;
    switch (g_Token.Kind()) {
    case kTokNumber:
    case kSymEqu:
        m = g_Token.value;
        if (m >= 0x100)
            AsmErrorRecover(msg::Over_0x100);
        break;
    case kSymSysRegister:
    case kSymDataLabel:
        m = g_Token.value & 0xFF;
        break;
    default:
        AsmErrorRecover(msg::Need_Value);
        return;
    }
    AsmNextToken();
    // Counting M = 0x20 down gives 0x2620, and up gives 0x1620.
    AsmEmitCodeWord((down ? kOpDecms : kOpIncms) + m);
    AsmEmitCodeWord(kOpJmp | (target & 0x3FFF));
    // The state is ordinary although the last word is a jump: the skip leads past it, so the code
    // after the loop is reached.
    g_AsmLastEmitState = kEmitOrdinaryWord;
}

void AsmEmitLoadAccumulator()
{
    AsmNextToken();
    g_AsmLastEmitState = kEmitOrdinaryWord;
    if (EncoderTokenIsAccumulator()) {
        AsmNextToken();
        return;
    }
    AsmEmitCodeWord(kOpMovAM + AsmEncoderReadRamOperand(kEncKindBankedRam));
}

void AsmNopOutReferences(SymbolRecord* symbol)
{
    const uint32_t head = symbol ? symbol->ChainHead() : 0;
    if (!head)
        return;
    g_PatchValue = 0;
    AsmWalkRefChain(head, [](FixupRecord& record) { AsmStoreValueWord(record); }, false);
}
