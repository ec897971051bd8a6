/*
 * Turns the operands of the text directives into string copies through one item reader, then
 * stores the built text in the string pool under the label or gives the label a number. Items
 * start at the reader's current character, while positions and lengths go through the expression
 * evaluator, which leaves the token after the expression current; this decides whether a handler
 * still has to fetch the next token. A handler that cannot read an item fetches the next token and
 * defines nothing. The tokenizer and the chip selection reach the texts through hooks installed at
 * the end.
 */
#include "asm/directives/text_macros.h"

#include <cstring>

#include "asm/base/asm_globals.h"
#include "asm/front/chip_select_hooks.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/keyword_tables.h"
#include "asm/front/macro_text.h"
#include "asm/base/messages.h"
#include "asm/front/percent_format.h"
#include "asm/front/reader.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "platform/ascii.h"
#include "platform/message_format.h"

namespace {

// Reads the next token as at the start of a statement, where a text symbol is the token itself and not its text.
void NextTokenUnsubstituted()
{
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
    AsmNextToken();
}

// A text that names a text symbol stands for that symbol's text.
std::string Resolved(const std::string& text)
{
    if (text.empty())
        return text;
    // One level only: if the text is B and B is a text symbol holding C, the result is C, even
    // when C names a text symbol too.
    const SymbolRecord* s = AsmFindSymbolOfKind(text.c_str(), kSymTextEqu);
    const char* t = AsmTextOf(s);
    return t != nullptr ? std::string(t) : text;
}

bool IsTextLabel(const SymbolRecord* label)
{
    // A deleted name may be taken again and a text symbol may be given a new text; a label of
    // another kind, such as a constant, is refused.
    return label != nullptr &&
           (label->kind == kSymUndefined || label->kind == kSymTextEqu || label->kind == kSymDeleted);
}

// The label of a measure (SIZESTR, INSTR) becomes a constant.
void DefineConstant(SymbolRecord* label, uint32_t value)
{
    if (label == nullptr)
        return;
    label->StampPosition();
    AsmDefineValueKind(label, kSymEquAssign, static_cast<int32_t>(value));
}

}  // namespace

const char* AsmTextOf(const SymbolRecord* symbol)
{
    if (symbol == nullptr || symbol->kind != kSymTextEqu)
        return nullptr;
    return reinterpret_cast<const char*>(AsmPoolPtr(static_cast<uint32_t>(symbol->value)));
}

void AsmSetTextMacro(SymbolRecord* symbol, const char* text)
{
    if (symbol == nullptr || text == nullptr)
        return;
    const size_t length = std::strlen(text);
    // The extra byte holds the NUL. Kind and value change only after the copy, so a failed
    // allocation leaves the symbol as it was.
    uint8_t* stored = AsmPoolAlloc(length + 1);
    if (stored == nullptr)
        return;
    std::memcpy(stored, text, length + 1);
    symbol->kind = kSymTextEqu;
    symbol->value = static_cast<int32_t>(AsmPoolOffset(stored));
}

bool AsmDefineTextMacro(SymbolRecord* symbol, const std::string& text)
{
    if (symbol == nullptr)
        return false;
    // Uses already made of an undefined name treated it as an ordinary symbol, and a text given
    // now could not be substituted there. A name that is already a text symbol passes, so it can
    // be redefined.
    if (symbol->kind == kSymUndefined && (symbol->ChainHead() != 0 || (symbol->flags & kSymFlagReferenced))) {
        AsmError(msg::TextEqu_BeUsed);
        return false;
    }
    // A name standing for itself would be substituted by itself again and again.
    if (AsciiEqualNoCase(text, symbol->GetName())) {
        AsmErrorAbort(msg::TextEqu_Repeat);
        return false;
    }
    AsmSetTextMacro(symbol, text.c_str());
    symbol->StampPosition();
    return true;
}

bool AsmReadTextItem(std::string* text)
{
    AsmMacroSkipBlanks();
    // The opening character decides the form of the item, so it is looked at before any token is
    // read.
    if (g_Reader.curChar == kMacroOpen) {
        *text = Resolved(AsmCollectMacroArg(kMacroOpen, kMacroClose, msg::TextEqu_Error, kMacroArgIdentifier));
        return true;
    }
    if (g_Reader.curChar == '%') {
        AsmReadChar();
        std::string format;
        if (!AsmParsePercentFormat(&format)) {
            AsmError(msg::TextEqu_Error);
            return false;
        }
        AsmMacroSkipBlanks();
        // In the bracketed form exactly one token is formatted, and the closing bracket must
        // follow it after optional blanks.
        if (g_Reader.curChar == '<') {
            AsmReadChar();
            *text = AsmFormatValueToken(format);
            AsmMacroSkipBlanks();
            if (g_Reader.curChar != '>') {
                AsmError(msg::TextEqu_Error);
                return false;
            }
            AsmReadChar();
            return true;
        }
        // The last character of the format picks the argument type: with d the value stays signed
        // and -1 prints as -1; otherwise it is passed as unsigned, so %x prints ffffffff.
        const int value = AsmEvalParenExpr();
        *text = format.back() == 'd' ? FormatPrintf(format.c_str(), value)
                                     : FormatPrintf(format.c_str(), static_cast<unsigned>(value));
        return true;
    }
    // Ordinary reading would deliver the first token of the symbol's text, and the symbol itself
    // would be lost.
    NextTokenUnsubstituted();
    const char* t = g_Tok.token.Kind() == kSymTextEqu ? AsmTextOf(g_Tok.curSymbol) : nullptr;
    if (t == nullptr) {
        AsmError(msg::Need_TextStr);
        return false;
    }
    *text = t;
    return true;
}

uint32_t AsmEvalStartPosition()
{
    const ExprValue v = AsmEvalExpr();
    // Positions count from 1 and callers subtract 1 to index the text, so a 0 passed on would wrap
    // around.
    if (v.value == 0) {
        AsmError(msg::Instr_Format);
        return 1;
    }
    return v.value;
}

void AsmDirTextEqu(SymbolRecord* label)
{
    std::string text;
    // The label is tested first, so with an unsuitable label the item is not read at all.
    if (!IsTextLabel(label) || !AsmReadTextItem(&text)) {
        AsmNextToken();
        return;
    }
    AsmDefineTextMacro(label, text);
    AsmNextToken();
}

void AsmDirCatStr(SymbolRecord* label)
{
    std::string first, second;
    if (!IsTextLabel(label) || !AsmReadTextItem(&first)) {
        AsmNextToken();
        return;
    }
    AsmMacroSkipBlanks();
    if (g_Reader.curChar == ',')
        AsmReadChar();
    if (!AsmReadTextItem(&second)) {
        AsmNextToken();
        return;
    }
    // Both items are copies by now, so the label may be one of its own operands: with S holding a,
    // S CATSTR S, <b> gives ab.
    AsmDefineTextMacro(label, first + second);
    AsmNextToken();
}

void AsmDirSubStr(SymbolRecord* label)
{
    std::string text;
    if (!IsTextLabel(label) || !AsmReadTextItem(&text)) {
        AsmNextToken();
        return;
    }
    AsmMacroSkipBlanks();
    if (g_Reader.curChar == ',')
        AsmReadChar();
    uint32_t start = AsmEvalStartPosition();
    // Without a length the rest of the text is taken: for ABCDE and start 2 this is 6 - 2 = 4,
    // giving BCDE. Start 6 is still accepted and gives an empty text.
    uint64_t length = text.size() + 1 >= start ? text.size() + 1 - start : 0;
    if (AsmTokenIsChar(',')) {
        const uint32_t wanted = AsmEvalExpr().value;
        // The sum is made in 64 bits so that a huge length cannot wrap past the test. For ABCDE
        // and start 2, length 4 fits (6) and 5 does not (7); after the message the rest of the
        // text is used.
        if (static_cast<uint64_t>(start) + wanted > text.size() + 1) {
            // Past the end of the text: nothing is read beyond it.
            AsmError(msg::Instr_Format);
        } else {
            length = wanted;
        }
    }
    if (start > text.size() + 1) {
        AsmError(msg::Instr_Format);
        // std::string::substr throws when its start lies beyond the size, so the start is pulled
        // back to one past the end.
        start = static_cast<uint32_t>(text.size() + 1);
        length = 0;
    }
    // No token is fetched here, unlike in TEXTEQU and CATSTR: evaluating the start or the length
    // has already left the following token current.
    AsmDefineTextMacro(label, text.substr(start - 1, static_cast<size_t>(length)));
}

void AsmDirSizeStr(SymbolRecord* label)
{
    std::string text;
    if (!AsmReadTextItem(&text)) {
        AsmNextToken();
        return;
    }
    AsmNextToken();
    // The size is the length of the text after any replacement by a text symbol, without the NUL;
    // an empty text gives 0.
    DefineConstant(label, static_cast<uint32_t>(text.size()));
}

void AsmDirInStr(SymbolRecord* label)
{
    const uint32_t start = AsmEvalStartPosition();
    // The start comes first and ends as an expression, so its comma is the current token; the
    // comma between the two texts is optional and tested as a character.
    if (!AsmTokenIsChar(',')) {
        AsmErrorRecover(msg::Miss_Dot);
        return;
    }
    std::string text, search;
    if (!AsmReadTextItem(&text)) {
        AsmNextToken();
        return;
    }
    AsmMacroSkipBlanks();
    if (g_Reader.curChar == ',')
        AsmReadChar();
    if (!AsmReadTextItem(&search)) {
        AsmNextToken();
        return;
    }
    AsmNextToken();
    // 0 means not found. A hit is counted from the beginning of the text and not from the start:
    // searching abcab for ab from 2 finds index 3 and gives 4.
    uint32_t position = 0;
    // The part searched starts at `start`; one past the last character is an empty part, further is no part.
    if (start > text.size() + 1)
        AsmError(msg::Instr_Format);
    if (start <= text.size()) {
        const size_t found = text.find(search, start - 1);
        if (found != std::string::npos)
            position = static_cast<uint32_t>(found + 1);
    }
    DefineConstant(label, position);
}

void AsmInstallTextMacros()
{
    g_TokenizerHooks.textOf = AsmTextOf;
    // The setter without checks is installed here, so a name already in use is not refused on this
    // path.
    g_ChipSelectHooks.defineTextMacro = AsmSetTextMacro;
    AsmDirHandlerSlot(DirHandler::AsmDirTextEqu).labelRoutine = AsmDirTextEqu;
    AsmDirHandlerSlot(DirHandler::AsmDirCatStr).labelRoutine = AsmDirCatStr;
    AsmDirHandlerSlot(DirHandler::AsmDirSubStr).labelRoutine = AsmDirSubStr;
    AsmDirHandlerSlot(DirHandler::AsmDirSizeStr).labelRoutine = AsmDirSizeStr;
    AsmDirHandlerSlot(DirHandler::AsmDirInStr).labelRoutine = AsmDirInStr;
}
