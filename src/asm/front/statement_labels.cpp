#include "asm/front/statement_labels.h"

#include <cstdint>

#include "asm/base/asm_globals.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/front/pass_hooks.h"
#include "asm/base/report.h"
#include "asm/base/segment_kinds.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"

namespace {

// The tokenizer's operator id of '='.
constexpr int kOperatorAssign = 23;

// Defines a label at the location counter: in a relocatable project build its value stays open (the placement
// gives it its address), otherwise its pending references are patched now.
void DefineAtLocation(SymbolRecord* symbol, int relocatableKind, int absoluteKind)
{
    if (g_AsmRequest.linkPlacementPending) {
        symbol->DefineHere(relocatableKind);
        symbol->StampPosition();
        return;
    }
    symbol->StampDefine(absoluteKind, static_cast<int32_t>(g_Emit.locationCounter));
    if (g_Emit.locationCounter < kLabelByAddressCount && g_LabelByAddress[g_Emit.locationCounter] == nullptr)
        g_LabelByAddress[g_Emit.locationCounter] = symbol;
}

}  // namespace

void NotSupported(const std::string& what)
{
    const std::string text = what + " is not supported yet";
    AsmErrorTextAbort(text.c_str());
}

// The keyword row behind the current token, or null when the token is not a keyword. The tokenizer keeps the row
// of the last keyword it met; it stands for the current token only while no symbol was found since and the kinds
// agree.
KeywordEntry* AsmTokenKeyword()
{
    if (g_Tok.curKeyword == nullptr || g_Tok.curSymbol != nullptr)
        return nullptr;
    const int kind = g_Tok.token.Kind();
    if (kind == kTokNumber || kind == kTokOperator || kind == kTokChar)
        return nullptr;
    return g_Tok.curKeyword->kind == kind ? g_Tok.curKeyword : nullptr;
}

bool AsmTokenIsAssign()
{
    return g_Tok.token.Kind() == kTokOperator && AsmOperatorId(g_Tok.token) == kOperatorAssign;
}

void AsmLinkIntoLabelList(SymbolRecord* symbol)
{
    symbol->link = g_Pass.labelSymbols;
    g_Pass.labelSymbols = AsmSymbolOffset(symbol);
}

// ---- labels ----------------------------------------------------------------------------------------------------

void AsmNoteLabelHere()
{
    g_Pass.lastLabelAddress = g_Emit.locationCounter;
    g_Emit.lastEmitState = 1;
}

void AsmDefineLabel(SymbolRecord* symbol)
{
    if (symbol == nullptr)
        return;
    if (!AsmInCodeSegment(g_Emit.segmentKind)) {
        DefineAtLocation(symbol, kSymRelocDataLabel, kSymTypedDataLabel);
        AsmLinkIntoLabelList(symbol);
        return;
    }
    AsmNoteLabelHere();
    if (g_PassHooks.isNewMacroLocal != nullptr && g_PassHooks.isNewMacroLocal(symbol)) {
        DefineAtLocation(symbol, kSymRelocCodeLabel, kSymCodeLabel);
        return;
    }
    if (g_Tok.curProcScope != 0) {
        if (g_PassHooks.defineProcLocalLabel == nullptr) {
            NotSupported("A label inside a PROC");
            return;
        }
        // The label takes the procedure's scope (on a record of its own when the name has uses outside).
        g_PassHooks.defineProcLocalLabel(symbol);
        return;
    }
    DefineAtLocation(symbol, kSymRelocCodeLabel, kSymCodeLabel);
    AsmLinkIntoLabelList(symbol);
}

void AsmRedefineDeclaredLabel(SymbolRecord* symbol)
{
    if (symbol == nullptr)
        return;
    const bool code = AsmInCodeSegment(g_Emit.segmentKind);  // the code segments take code labels
    if (code)
        AsmNoteLabelHere();
    if (symbol->kind != (code ? kSymCodeLabel : kSymTypedDataLabel)) {
        AsmErrorWithText(msg::SymName_BadType, symbol->GetName());
        return;
    }
    if (g_AsmRequest.linkPlacementPending) {
        // The value stays open for the placement; the label is no longer only declared.
        symbol->DefineHere(code ? kSymRelocCodeLabel : kSymRelocDataLabel);
        symbol->StampPosition();
        symbol->flags &= static_cast<uint8_t>(~kSymFlagDeclaredOnly);
        return;
    }
    DefineAtLocation(symbol, 0, code ? kSymCodeLabel : kSymTypedDataLabel);
    symbol->flags &= static_cast<uint8_t>(~(kSymFlagDeclaredOnly | kSymFlagValueInChain));
}
