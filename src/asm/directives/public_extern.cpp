/*
 * Keeps the list of PUBLIC names and turns LABEL and EXTERN LABEL statements into label symbols.
 * PUBLIC only records names with their position and does not touch the symbols. Both label forms
 * end in DeclareLabel, which picks the symbol kind from the current segment and decides between
 * first declaration, repetition and definition. AsmDirExtern looks at the word after EXTERN and
 * passes typed data and procedures on to other modules. The token state is shared throughout: each
 * handler expects the current token at its own keyword and moves it forward itself.
 */
#include "asm/directives/public_extern.h"

#include <string_view>

#include "asm/base/asm_globals.h"
#include "asm/front/statement_labels.h"
#include "asm/base/messages.h"
#include "asm/decl/procedures.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/symbols.h"
#include "asm/decl/typed_decl.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"

std::vector<PublicEntry> g_PublicList;

namespace {

bool IsKeywordNamed(const KeywordEntry* row, std::string_view name)
{
    return row != nullptr && row->name != nullptr && AsciiEqualNoCase(row->name, name);
}

// One label of LABEL or EXTERN LABEL.
void DeclareLabel(SymbolRecord* s, int external)
{
    // The kind follows the segment that is current now, so a name declared by EXTERN LABEL in a
    // code segment and defined by LABEL in a data segment fails the kind test below.
    const bool code = AsmInCodeSegment(g_Emit.segmentKind);
    const int kind = code ? kSymCodeLabel : kSymTypedDataLabel;
    const int relocKind = code ? kSymRelocCodeLabel : kSymRelocDataLabel;
    const bool relocatable = g_AsmRequest.linkPlacementPending != 0;

    auto define = [&] {
        if (relocatable) {
            s->DefineHere(relocKind);
            s->StampPosition();
        } else {
            s->StampPosition();
            AsmDefineSymbolValue(s, kind, static_cast<int32_t>(g_Emit.locationCounter));
        }
    };

    if (s->kind == kSymUndefined) {
        AsmLinkIntoLabelList(s);
        if (external) {
            // Declared only: the value block collects the references until another module defines it.
            s->kind = static_cast<uint8_t>(kind);
            AsmSetSymbolChainValue(s, 0);
            s->flags |= kSymFlagDeclaredOnly | kSymFlagValueInChain;
            s->StampPosition();
        } else {
            define();
        }
        return;
    }
    // Both kinds are accepted because a label defined in a relocatable build carries the
    // relocatable kind, while one only declared carries the plain kind.
    if (s->kind != kind && s->kind != relocKind) {
        AsmReportf(kReportError | kReportHere | kReportInvalid, external ? msg::ExtName_Redef : msg::SymName_BadType,
                   s->GetName());
        return;
    }
    // Repeating EXTERN LABEL is allowed, also after the label was defined; its value and flags
    // stay as they are.
    if (external) {
        s->StampIfUnplaced();
        return;
    }
    // Past this point the symbol was only declared so far, and this statement supplies its one
    // definition. A second LABEL finds the flag cleared and is reported here.
    if (!(s->flags & kSymFlagDeclaredOnly)) {
        AsmReportf(kReportError | kReportHere | kReportInvalid, msg::SymName_Redef, s->GetName());
        return;
    }
    if (relocatable) {
        s->DefineHere(relocKind);
        s->StampPosition();
        s->flags &= static_cast<uint8_t>(~kSymFlagDeclaredOnly);
    } else {
        s->StampPosition();
        AsmDefineSymbolValue(s, kind, static_cast<int32_t>(g_Emit.locationCounter));
        // Cleared after the value is set, so AsmDefineSymbolValue still sees the symbol marked as
        // declared only, with its value in a chain.
        s->flags &= static_cast<uint8_t>(~(kSymFlagDeclaredOnly | kSymFlagValueInChain));
    }
}

// The symbol behind the current token when it is a name (new or known), else null.
SymbolRecord* TokenName()
{
    if (g_Tok.curKeyword != nullptr)
        return nullptr;
    const int kind = g_Tok.token.Kind();
    if (kind == kTokNumber || kind == kTokOperator || kind == kTokChar)
        return nullptr;
    return g_Tok.curSymbol;
}

}  // namespace

// The result points into g_PublicList, so the next push_back may invalidate it; use it at once and
// do not keep it.
const PublicEntry* AsmFindPublic(const std::string& name)
{
    for (const PublicEntry& e : g_PublicList)
        if (AsciiEqualNoCase(e.name, name))
            return &e;
    return nullptr;
}

void AsmDirPublic()
{
    if (!AsmScanName(kScanIdentifier) || g_NameStart == nullptr) {
        AsmErrorRecover(msg::Public_Syntax);
        return;
    }
    for (;;) {
        const std::string name = g_NameStart;
        // Names are added one by one, so in "PUBLIC a, b, A" the entries a and b stay in the list
        // when A is refused as a repetition.
        if (AsmFindPublic(name)) {
            AsmErrorSkipStatement(msg::Public_Redefined);
            return;
        }
        g_PublicList.push_back(PublicEntry{name, g_Reader.curLine, g_Reader.curFile});

        const int separator = AsmMatchSeparator(",");
        if (separator == 0) {
            AsmNextToken();  // the end of the line
            return;
        }
        if (!AsmScanName(kScanIdentifier) || g_NameStart == nullptr) {
            if (separator == 1)
                AsmErrorRecover(msg::Detrop_Char);
            else
                AsmErrorSkipStatement(msg::Detrop_Char);
            return;
        }
    }
}

void AsmDeclareLabelNames(int external, SymbolRecord* label)
{
    if (!external) {
        if (label != nullptr)
            DeclareLabel(label, 0);
        // The token moves on even without a label, so that the caller continues behind the LABEL
        // keyword.
        AsmNextToken();
        return;
    }
    for (;;) {
        AsmNextDeclToken();
        SymbolRecord* s = TokenName();
        if (s == nullptr) {
            AsmErrorAbort(msg::Detrop_Char);
            return;
        }
        DeclareLabel(s, 1);
        AsmNextToken();
        if (AsmTokenIsLineEnd())
            return;
        if (!AsmTokenIsChar(',')) {
            AsmErrorAbort(msg::Detrop_Char);
            return;
        }
    }
}

void AsmDirLabel(SymbolRecord* label)
{
    AsmDeclareLabelNames(0, label);
}

void AsmDirExtern()
{
    AsmNextToken();
    const KeywordEntry* row = AsmTokenKeyword();
    // The keyword is still the current token when a branch is taken; AsmDeclareLabelNames fetches
    // the first name itself.
    if (IsKeywordNamed(row, "LABEL")) {
        AsmDeclareLabelNames(1, nullptr);
        return;
    }
    if (row != nullptr && row->kind == kKwTypeWord) {
        AsmDeclareExternTyped();
        return;
    }
    if (IsKeywordNamed(row, "PROC")) {
        AsmDeclareExternProc();
        return;
    }
    AsmErrorAbort(msg::Extern_Format);
}
