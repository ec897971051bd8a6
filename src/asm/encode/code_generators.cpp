/*
 * Generates instruction words for constructs such as counting loops, argument passing and
 * procedure calls, all through AsmEmitCodeWord. Where an address is still pending, a reference is
 * added to the symbol before the word is emitted, since emitting moves the location counter on.
 * For a call, AsmEmitArgumentMove runs once per argument and fills the copy-back records, which
 * AsmEmitCallWithCopyBack then uses after the CALL word.
 */
#include "asm/encode/code_generators.h"

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/encode/encoder_support.h"
#include "asm/expr/expr_eval.h"
#include "asm/base/fixup_records.h"
#include "asm/base/messages.h"
#include "asm/encode/native_encoders.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"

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
    g_Emit.lastEmitState = kEmitJump;
}

// Emits two words: the count, which skips the next word when it is done, and the jump back.
// Counting down M = 0x20 gives 0x2620 followed by the JMP, whose target is cut to 14 bits.
void AsmEmitCountLoop(uint32_t target, bool down)
{
    AsmNextToken();
    uint32_t m = 0;
    switch (g_Tok.token.Kind()) {
    case kTokNumber:
    case kSymEqu:
        m = g_Tok.token.value;
        if (m >= 0x100)
            AsmErrorRecover(msg::Over_0x100);
        break;
    case kSymSysRegister:
    case kSymDataLabel:
        m = g_Tok.token.value & 0xFF;
        break;
    default:
        AsmErrorRecover(msg::Need_Value);
        return;
    }
    AsmNextToken();
    AsmEmitCodeWord((down ? kOpDecms : kOpIncms) + m);
    AsmEmitCodeWord(kOpJmp | (target & 0x3FFF));
    g_Emit.lastEmitState = kEmitOrdinaryWord;
}

void AsmEmitLoadAccumulator()
{
    AsmNextToken();
    // Set before the test for A, so the state changes even when no word is needed.
    g_Emit.lastEmitState = kEmitOrdinaryWord;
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
    // The callback gets only the record, so the 0 to be stored is handed over in the shared
    // g_Patch and has to be set before the walk.
    g_Patch.value = 0;
    AsmWalkRefChain(head, [](FixupRecord& record) { AsmStoreValueWord(record); }, false);
}

// ---- procedure calls --------------------------------------------------------------------------------------------

namespace {

// A word whose low byte is a symbol's RAM address: the address while it is known, else 0 and a reference of kind
// 122 that the allocation patches.
void EmitRamWord(uint32_t opcode, SymbolRecord* symbol)
{
    // A null symbol still gives a word, with low byte 0 and no reference, so no later step can
    // fill in its address.
    if (symbol == nullptr || (symbol->flags & kSymFlagValueInChain) || symbol->kind == kSymUndefined) {
        if (symbol != nullptr)
            symbol->AddReference([](FixupRecord& r) { r.SetHereKind(kEncKindBankedRam); });
        AsmEmitCodeWord(opcode);
        return;
    }
    AsmEmitCodeWord(opcode | (static_cast<uint32_t>(symbol->value) & 0xFF));
}

// A value OR-ed into the low byte of a load word.
bool ByteInRange(uint32_t value)
{
    // A larger value would change the opcode itself: 0x1E00 | 0x120 is 0x1F20, a store instead of
    // a load. Callers emit nothing after false.
    if (value <= 0xFF)
        return true;
    AsmErrorAbort(msg::Over_0x100);
    return false;
}

}  // namespace

void AsmEmitArgumentMove(const ArgumentSource& source, SymbolRecord* param, CallCopyBack* copy)
{
    // Taken before the load is emitted, because that moves the counter past the word.
    const uint32_t loadAt = g_Emit.locationCounter;
    switch (source.form) {
    case ArgumentForm::DefaultRam:
        if (!ByteInRange(source.value))
            return;
        AsmEmitCodeWord(kOpMovAM | source.value);
        break;
    case ArgumentForm::DefaultImmediate:
        if (!ByteInRange(source.value))
            return;
        AsmEmitCodeWord(kOpMovAI | source.value);
        break;
    case ArgumentForm::Operand:
        if (source.ramOnly && (AsmTokenIsChar('#') || EncoderTokenIsImmediateSymbol())) {
            AsmErrorAbort(msg::Param_Match);
            return;
        }
        // Cleared so that a label left by an earlier operand is not taken for this argument's
        // symbol.
        g_PendingLabel = nullptr;
        AsmEncodeLoadAccumulator(kOpMovAI, kOpMovAM);
        if (copy != nullptr) {
            // The argument's symbol reference, when the load left one, is given again to the copy-back word.
            SymbolRecord* argument = g_PendingLabel;
            FixupRecord* last = argument ? AsmLastReferenceSlot(argument) : nullptr;
            // The symbol's last reference counts only if it belongs to the load word just emitted.
            // The copy's argument is not reset otherwise, so the caller has to pass a fresh
            // record.
            if (last != nullptr && last->address == static_cast<int32_t>(loadAt)) {
                copy->argument = argument;
                copy->argumentRef = *last;
            }
        }
        break;
    }
    if (copy != nullptr) {
        copy->param = param;
        copy->loadAt = loadAt;
    }
    EmitRamWord(kOpMovMA, param);
    g_Emit.lastEmitState = kEmitOrdinaryWord;
}

// The symbol proc must not be null, and the argument moves must have been emitted already, because
// the cells are read back from their load words.
void AsmEmitCallWithCopyBack(SymbolRecord* proc, const std::vector<CallCopyBack>& copies)
{
    if ((proc->flags & kSymFlagValueInChain) || proc->kind == kSymUndefined) {
        proc->AddReference([](FixupRecord& r) { r.SetHereKind(kEncKindJumpTarget); });
        AsmEmitCodeWord(kOpCall);
    } else {
        AsmEmitCodeWord(kOpCall | (static_cast<uint32_t>(proc->value) & 0x3FFF));
    }
    for (const CallCopyBack& copy : copies) {
        EmitRamWord(kOpMovAM, copy.param);
        // The target cell is the low byte of the stored load word: 0x1E42 leads to 0x1F42. Without
        // a code image, or with an address outside it, the cell is 0.
        const uint32_t cell = g_CodeWords && copy.loadAt < kCodeAddressCount ? g_CodeWords[copy.loadAt] & 0xFF : 0;
        if (copy.argument != nullptr) {
            FixupRecord again = copy.argumentRef;
            // The reference is the argument's own, moved to the word emitted next, so that both
            // words get the address once it is known.
            again.address = static_cast<int32_t>(g_Emit.locationCounter);
            copy.argument->AddReferenceRecord(again);
        }
        AsmEmitCodeWord(kOpMovMA | cell);
    }
    g_Emit.lastEmitState = kEmitOrdinaryWord;
}
