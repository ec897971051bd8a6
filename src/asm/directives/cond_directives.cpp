#include "asm/directives/cond_directives.h"

#include <string>

#include "asm/base/asm_globals.h"
#include "asm/front/statement_labels.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/front/statement_skip.h"
#include "asm/base/symbols.h"
#include "asm/front/skipped_line.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"

namespace {

constexpr uint32_t kEndOfInput = 0xFFFFFFFFu;

void MarkListLine()
{
    if (g_Listing.state == 2)
        g_Cond.listCondLine = 1;
}

void SetLineEndToken()
{
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
}

void SkipRestOfLine()
{
    if (!AsmTokenIsLineEnd())
        AsmSkipRestOfLine();
}

void SkipBlanks()
{
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
}

bool AtLineEnd()
{
    return g_Reader.curChar == 10 || g_Reader.curChar == -1;
}

// ---- the skipper -------------------------------------------------------------------------------------------------

// Ends the skip at a directive that opens the branch to assemble: the rest of the line is the statement loop's.
void EndSkip()
{
    AsmNextToken();
    g_Cond.skipActive = 0;
}

void SkipFatal(int id)
{
    g_Cond.skipActive = 0;
    AsmFatal(id);
}

// Runs an ELSEIF (or .CASE) handler for the skipper; a true condition ends the skip.
void CallHandler(const KeywordEntry* row)
{
    const KeywordRoutine routine = AsmKeywordRoutine(row);
    if (routine == nullptr) {
        SkipRestOfLine();
        return;
    }
    g_Cond.evalFromSkipper = 1;
    routine();
    g_Cond.evalFromSkipper = 0;
    g_Tok.refMode = 1;
    if (g_Cond.skipActive)
        SkipRestOfLine();
}

void PushInner(uint32_t state)
{
    AsmCondPushEntry(state);
    SkipRestOfLine();
}

void SetTop(uint32_t state)
{
    AsmCondSetTopEntry(state);
    SkipRestOfLine();
}

void PopEntries(int count, bool endSkip)
{
    for (int i = 0; i < count; ++i)
        AsmCondPopEntry();
    if (endSkip)
        EndSkip();
    else
        SkipRestOfLine();
}

// A directive met while skipping, by its conditional class and the innermost block's state.
void ReactToDirective(const KeywordEntry* row)
{
    const uint32_t top = AsmCondTopEntry();
    const bool inSwitch = top >= kCondSwitchLook && top <= kCondSwitchLast;
    switch (row->value) {
    case kCondClassOpen:
        PushInner(kCondInner);
        return;
    case kCondClassElseIf:
        if (top == kCondSkipFalse)
            CallHandler(row);
        else if (top == kCondSkipElseIf || top == kCondInnerElseIf)
            SkipRestOfLine();
        else if (top == kCondInner)
            SetTop(kCondInnerElseIf);
        else
            SkipFatal(msg::Detrop_ELSEIF);
        return;
    case kCondClassElse:
        if (top == kCondSkipFalse) {
            AsmCondSetTopEntry(kCondElse);
            EndSkip();
        } else if (top == kCondSkipElseIf) {
            SetTop(kCondSkipElse);
        } else if (top == kCondInner || top == kCondInnerElseIf) {
            SetTop(kCondInnerElse);
        } else {
            SkipFatal(msg::Detrop_ELSE);
        }
        return;
    case kCondClassEndIf:
        if (top >= kCondSkipFalse && top <= kCondSkipElse)
            PopEntries(1, true);
        else if (top >= kCondInner && top <= kCondInnerElseIf)
            PopEntries(1, false);
        else
            SkipFatal(msg::Detrop_ENDIF);
        return;
    case kCondClassSwitch:
        // The same shape as an open .SWITCH: a value entry, then the state.
        AsmCondPushEntry(0);
        PushInner(kCondSwitchInner);
        return;
    case kCondClassCase:
        if (top == kCondSwitchLook)
            CallHandler(row);
        else if (top == kCondSwitchLook + 1 || top == kCondSwitchInner)
            SkipRestOfLine();
        else
            SkipFatal(msg::Detrop_CASE);
        return;
    case kCondClassDefault:
        if (top == kCondSwitchLook) {
            AsmCondSetTopEntry(14);
            EndSkip();
        } else if (top == kCondSwitchLook + 1) {
            SetTop(11);
        } else if (top == kCondSwitchInner) {
            SkipRestOfLine();
        } else {
            SkipFatal(msg::Detrop_DEFAULT);
        }
        return;
    case kCondClassEnds:
        if (inSwitch && top <= 11)
            PopEntries(2, true);
        else if (top == kCondSwitchInner)
            PopEntries(2, false);
        else
            SkipFatal(msg::Detrop_ENDS);
        return;
    default:
        SkipRestOfLine();
        return;
    }
}

// A name at the start of a line: "name:" (a label, new or defined) is looked past, so that a directive after it
// is still seen; any other line that starts with a name is skipped.
void LookPastLabel()
{
    AsmScanToken();
    if (AsmTokenIsChar(':') || AsmTokenIsLineEnd())
        return;
    SkipRestOfLine();
}

bool TokenIsName()
{
    const int kind = g_Tok.token.Kind();
    if (kind == kTokNumber || kind == kTokOperator || kind == kTokChar)
        return false;
    if (kind == kTokUndefined)
        return true;
    const KeywordEntry* row = AsmTokenKeyword();
    if (row != nullptr)
        return AsmDirHandlerOf(row) == DirHandler::AsmDefineAnonymousLabel;
    return g_Tok.curSymbol != nullptr;
}

// At a line start: a new run of looks at the lines ahead begins, and true when the first of them may be passed
// over on the buffered bytes (AsmPassLines takes the rest of the run).
bool RunOfLinesStartsHere()
{
    AsmSkippedLinesBegin();
    return AsmSkippedLineIsInert();
}

void SkipLoop()
{
    // After a run of passed lines the line that ended it has been looked at already (and refused, or found
    // beyond the buffered bytes): its tokens are read without a second look.
    bool look = true;
    while (g_Cond.skipActive) {
        g_Tok.refMode = 1;
        if (look && AsmTokenIsLineEnd() && RunOfLinesStartsHere()) {
            // A run of such lines goes by on the buffered bytes; what the reader cannot take there is read.
            if (AsmPassLines(AsmSkippedLineBytesAreInert) == 0) {
                AsmSkipRestOfLine();
            } else {
                SetLineEndToken();
                look = false;
            }
            continue;
        }
        look = true;
        // A line that starts with a conditional directive (most often the one that ends a run of passed lines)
        // has had its first word looked up on the buffered bytes already: that row is the token.
        uint32_t blanks = 0;
        uint32_t length = 0;
        if (KeywordEntry* row = AsmTokenIsLineEnd() ? AsmSkippedLineDirective(&blanks, &length) : nullptr) {
            AsmTakeFoundKeyword(row, blanks, length);
            ReactToDirective(row);
            continue;
        }
        AsmScanToken();
        if (g_Tok.token.Kind() == kTokChar && g_Tok.token.value == kEndOfInput) {
            g_Cond.skipActive = 0;
            AsmCheckCondNesting();
            AsmAbortStatement();
            return;
        }
        if (AsmTokenIsLineEnd())
            continue;
        if (TokenIsName()) {
            LookPastLabel();
            continue;
        }
        const KeywordEntry* row = AsmTokenKeyword();
        if (row != nullptr && row->kind == kKwDirective) {
            ReactToDirective(row);
            continue;
        }
        SkipRestOfLine();
    }
}

// ---- evaluators -------------------------------------------------------------------------------------------------

// Reads a text in angle brackets (the '<' is current) up to its matching '>', with the macro processor's reader:
// inner brackets are counted and kept, '!' escapes the next character.
std::string ReadBracketText()
{
    return AsmCollectMacroArg(kMacroOpen, kMacroClose, msg::Condiction_Error, kMacroArgWord);
}

// A text that names a TEXTEQU symbol stands for the symbol's text.
std::string TextOf(const std::string& text)
{
    if (text.empty() || g_TokenizerHooks.textOf == nullptr)
        return text;
    const SymbolRecord* symbol = AsmFindSymbolOfKind(text.c_str(), kSymTextEqu);
    if (symbol == nullptr)
        return text;
    const char* replaced = g_TokenizerHooks.textOf(symbol);
    return replaced != nullptr ? std::string(replaced) : text;
}

// ---- handler bodies ---------------------------------------------------------------------------------------------

void ElseIf(int (*evaluate)(), bool negate)
{
    if (g_Cond.skipActive) {
        // Called by the skipper: the first true condition takes its branch.
        const int condition = evaluate();
        if ((condition != 0) != negate) {
            g_Cond.skipActive = 0;
            AsmCondSetTopEntry(kCondTrue);
        }
        return;
    }
    // The branch before it was assembled: the rest of the block is skipped without looking at the condition.
    if (AsmCondTopEntry() != kCondTrue) {
        AsmFatal(msg::Detrop_ELSEIF);
        return;
    }
    MarkListLine();
    AsmCondSetTopEntry(kCondSkipElseIf);
    CondSkipBlock();
}

int EvalIdn() { return CondEvalIdentical(true); }
int EvalIdni() { return CondEvalIdentical(false); }

}  // namespace

// ---- evaluators ---------------------------------------------------------------------------------------------------

int CondEvalExpr()
{
    const ExprValue value = AsmEvalExpr();
    if (!AsmTokenIsLineEnd())
        AsmFatal(msg::Detrop_Char);
    return value.value != 0 ? 1 : 0;
}

int CondEvalBlank()
{
    if (!AsmMatchChar('<')) {
        AsmErrorSkipLine(msg::Condiction_Error);
        return 0;
    }
    SkipBlanks();
    int blank = 1;
    while (g_Reader.curChar != '>') {
        if (AtLineEnd()) {
            AsmError(msg::Condiction_Error);
            AsmNextToken();
            return 0;
        }
        blank = 0;
        AsmReadChar();
    }
    AsmReadChar();
    AsmNextToken();
    if (!AsmTokenIsLineEnd())
        AsmErrorSkipLine(msg::Detrop_Char);
    return blank;
}

int CondEvalDefined()
{
    SetLineEndToken();
    g_Tok.refMode = 1;
    AsmScanToken();
    if (AsmTokenIsLineEnd())
        return 0;
    const int defined = g_Tok.token.Kind() == kTokUndefined ? 0 : 1;
    AsmNextToken();
    if (!AsmTokenIsLineEnd())
        AsmErrorSkipLine(msg::Detrop_Char);
    return defined;
}

int CondEvalIdentical(bool caseSensitive)
{
    SkipBlanks();
    if (g_Reader.curChar != '<') {
        AsmFatal(msg::Condiction_Error);
        return 0;
    }
    const std::string first = TextOf(ReadBracketText());
    SkipBlanks();
    if (g_Reader.curChar != ',') {
        AsmFatal(msg::Condiction_Error);
        return 0;
    }
    AsmReadChar();
    SkipBlanks();
    if (g_Reader.curChar != '<') {
        AsmFatal(msg::Condiction_Error);
        return 0;
    }
    const std::string second = TextOf(ReadBracketText());
    AsmNextToken();
    if (!AsmTokenIsLineEnd())
        AsmFatal(msg::Detrop_Char);
    return (caseSensitive ? first == second : AsciiEqualNoCase(first, second)) ? 1 : 0;
}

// ---- the block machinery ------------------------------------------------------------------------------------------

void CondOpen(int condition)
{
    MarkListLine();
    if (condition) {
        AsmCondPushEntry(kCondTrue);
        return;
    }
    if (!AsmCondPushEntry(kCondSkipFalse))
        return;
    CondSkipBlock();
}

void CondSkipBlock()
{
    g_Cond.skipActive = 1;
    g_Tok.refMode = 1;
    if (!g_Report.asmPassDone) {
        for (;;) {
            const int abandoned = AsmWithRecovery([] {
                SkipRestOfLine();
                SkipLoop();
            });
            if (abandoned == 0 || g_Report.asmPassDone || !g_Cond.skipActive)
                break;
        }
    }
    g_Cond.skipActive = 0;
    g_Report.asmPassDone = g_Report.asmStopped;
    if (g_Report.asmStopped)
        AsmAbortStatement();
}

// ---- handlers -----------------------------------------------------------------------------------------------------

void AsmDirIf() { CondOpen(CondEvalExpr()); }
void AsmDirIfe() { CondOpen(!CondEvalExpr()); }
void AsmDirIfb() { CondOpen(CondEvalBlank()); }
void AsmDirIfnb() { CondOpen(!CondEvalBlank()); }
void AsmDirIfdef() { CondOpen(CondEvalDefined()); }
void AsmDirIfndef() { CondOpen(!CondEvalDefined()); }
void AsmDirIfidn() { CondOpen(CondEvalIdentical(true)); }
void AsmDirIfidni() { CondOpen(CondEvalIdentical(false)); }
void AsmDirIfdif() { CondOpen(!CondEvalIdentical(true)); }
void AsmDirIfdifi() { CondOpen(!CondEvalIdentical(false)); }

void AsmDirElseif() { ElseIf(CondEvalExpr, false); }
void AsmDirElseife() { ElseIf(CondEvalExpr, true); }
void AsmDirElseifb() { ElseIf(CondEvalBlank, false); }
void AsmDirElseifnb() { ElseIf(CondEvalBlank, true); }
void AsmDirElseifdef() { ElseIf(CondEvalDefined, false); }
void AsmDirElseifndef() { ElseIf(CondEvalDefined, true); }
void AsmDirElseifidn() { ElseIf(EvalIdn, false); }
void AsmDirElseifidni() { ElseIf(EvalIdni, false); }
void AsmDirElseifdif() { ElseIf(EvalIdn, true); }
void AsmDirElseifdifi() { ElseIf(EvalIdni, true); }

void AsmDirElse()
{
    if (AsmCondTopEntry() != kCondTrue) {
        AsmFatal(msg::Detrop_ELSE);
        return;
    }
    MarkListLine();
    AsmCondSetTopEntry(kCondSkipElse);
    CondSkipBlock();
}

void AsmDirEndif()
{
    const uint32_t top = AsmCondTopEntry();
    if (top != kCondTrue && top != kCondElse) {
        AsmFatal(msg::Detrop_ENDIF);
        return;
    }
    MarkListLine();
    AsmCondPopEntry();
    AsmNextToken();
}

void AsmDirDbs()
{
    g_DataBlockOpen = 1;
    g_Emit.dbPair.index = 0;
    g_Emit.dbPair.merge = 0;
    g_Emit.dbPair.count = 0;
    // A data block is listed: from this line when nothing follows DBS on it, else from the next one.
    if (g_Listing.state == 1)
        g_Listing.state = AtLineEnd() ? 2 : 3;
    AsmNextToken();
    AsmCondPushEntry(kCondDataBlock);
}

void AsmDirDbe()
{
    g_DataBlockOpen = 0;
    if (AsmCondTopEntry() != kCondDataBlock) {
        AsmFatal(msg::Detrop_DBE);
        return;
    }
    AsmCondPopEntry();
    AsmNextToken();
}
