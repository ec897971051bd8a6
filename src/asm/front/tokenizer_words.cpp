/*
 * Reads names, words and string literals from the reader into the string pool, where the
 * NUL-terminated text starts at g_NameStart. AsmScanName skips blanks and comments, then makes a
 * token of a lone character, hands the word modes to ScanWord, or collects an identifier and
 * checks it against symbols and keywords as its mode asks. ScanWord may have its text rewritten in
 * the same slot, by a TEXTEQU replacement or by the symbol's value. A result of 1 means that text
 * was stored; 0 covers a character token, a full pool and a string that is not properly ended.
 */
#include "asm/front/tokenizer.h"

#include <cstdio>

#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/ref_chains.h"
#include "asm/base/report.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer_internal.h"

// ---- names -----------------------------------------------------------------------------------------------------

using namespace tok;

namespace {

void ReportName(int id, const char* name)
{
    AsmReportf(kReportHere | kReportInvalid, id, name);
}

// Looks a word up with the tokenizer's rules, replacing TEXTEQU names by their text.
SymbolRecord* LookupWord()
{
    // Each replacement is looked up again, so a TEXTEQU that names another one is followed to its
    // end. The level limit stops definitions that lead back to themselves.
    for (int level = 0;;) {
        SymbolRecord* s = FindTokenSymbol(g_NameStart, false, nullptr);
        g_Tok.curSymbol = s;
        g_Tok.curKeyword = nullptr;
        // Without the hook, or when it has no text for the symbol, the TEXTEQU record itself is
        // the result and the name stays as written.
        if (!s || s->kind != kSymTextEqu || !g_TokenizerHooks.textOf)
            return s;
        const char* text = g_TokenizerHooks.textOf(s);
        if (!text)
            return s;
        if (++level > kMaxSubstitutions) {
            AsmFatal(msg::Over_TextEqu);
            return nullptr;
        }
        ReplaceName(text);
        if (s_scan.nameOverflow)
            return nullptr;
    }
}

// The value a symbol stands for (a label whose address waits in its chain's head block gives that address).
uint32_t SymbolValue(const SymbolRecord* s)
{
    // With this flag set, value is not the address but the position of the chain's head block; 0
    // is returned when no block is found there.
    if (s->flags & kSymFlagValueInChain) {
        if (const RefChainHead* h = AsmRefHeadAt(static_cast<uint32_t>(s->value)))
            return h->value;
        return 0;
    }
    return static_cast<uint32_t>(s->value);
}

// A found symbol's name is replaced by its value, written in the form of its kind.
void ReplaceByValue(const SymbolRecord* s)
{
    const uint32_t v = SymbolValue(s);
    char text[48];
    switch (s->kind) {
    case kSymSysRegister: case kSymSysRegisterAssign: case kSymSysRegAlias: case kSymSysRegAliasHere:
        std::snprintf(text, sizeof text, "0X%04X", v);
        break;
    case kSymDataLabel: case kSymDataLabelAssign: case kSymLibDataLabel:
        std::snprintf(text, sizeof text, "0X%04X", v & 0xFFFF);  // bit 16 only marks a data label
        break;
    case kSymSysRegBits: case kSymSysRegBitsAssign: case kSymSysBitsAlias: case kSymSysBitsAliasHere: {
        // The low 16 bits are the register, bits 16-19 the lowest bit and bits 20-23 the distance
        // to the highest. For example, 0x321234 has low 2 and span 3 and becomes "0x1234.5-2";
        // with span 0 a single bit is written.
        const uint32_t low = (v >> 16) & 0xF;
        const uint32_t span = (v >> 20) & 0xF;
        if (span == 0)
            std::snprintf(text, sizeof text, "0x%4X.%d", v & 0xFFFF, static_cast<int>(low));
        else
            std::snprintf(text, sizeof text, "0x%4X.%X-%X", v & 0xFFFF, low + span, low);
        break;
    }
    case kSymCodeLabel: case kSymCodeLabelAssign: case kSymEqu: case kSymEquAssign: case kSymTypedDataLabel:
    case kSymTypedDataLabelAssign:
        std::snprintf(text, sizeof text, "0X%08X", v);
        break;
    case kSymBit: case kSymBitAssign: case kSymLibBit:
        std::snprintf(text, sizeof text, "0x%4X.%d", v & 0xFFFF, static_cast<int>((v >> 16) & 0xF));
        break;
    case kSymImmediate: case kSymImmediateAssign:
        std::snprintf(text, sizeof text, "#0X%02X", v);
        break;
    // Symbols of other kinds keep their name as the text.
    default:
        return;
    }
    ReplaceName(text);
}

// Whether c ends a word of the given mode.
inline bool EndsWord(int c, int mode)
{
    // Raw words run on through brackets and word-end characters; kScanWord stops at brackets too,
    // and the remaining word modes at both.
    const int cls = AsmCharClass(c);
    if (c == 10 || c == 13 || c == -1 || c == ',' || c == ';' || (cls & kCharBlank))
        return true;
    if (mode == kScanRawWord)
        return false;
    if (cls & kCharBracket)
        return true;
    return mode != kScanWord && (cls & kCharWordEnd) != 0;
}

int ScanWord(int mode)
{
    const int first = g_Reader.curChar;
    // A character that ends a word cannot start one, so it becomes the token. Brackets are exempt
    // outside raw mode, since they form a word of their own below.
    if (EndsWord(first, mode) && !(mode != kScanRawWord && (AsmCharClass(first) & kCharBracket))) {
        SetCharToken(first);
        // The end of input stays current, so that the next scan meets it again.
        if (first != -1)
            AsmReadChar();
        return 0;
    }
    if (!BeginName())
        return 0;
    char* p = g_NameStart;
    if (mode != kScanRawWord && (AsmCharClass(first) & kCharBracket)) {
        PutNameChar(p, first);  // a bracket is a word by itself
        AsmReadChar();
    } else {
        while (!EndsWord(g_Reader.curChar, mode)) {
            const int c = g_Reader.curChar;
            PutNameChar(p, c);
            AsmReadChar();
            // The trail byte is stored without asking EndsWord, because its value may equal that
            // of a separator. If the line ends after the lead byte, the line end is left for the
            // loop to stop at.
            if ((AsmCharClass(c) & kCharDbcsLead) && !IsLineEndOrEnd(g_Reader.curChar)) {
                PutNameChar(p, g_Reader.curChar);
                AsmReadChar();
            }
        }
    }
    EndName(p);
    if (s_scan.nameOverflow)
        return 0;
    // Other modes deliver the text as written and leave curSymbol as it was. After ReplaceByValue,
    // curSymbol still points to the symbol although its name is gone from the slot.
    if (mode == kScanWord || mode == kScanFieldValue) {
        SymbolRecord* s = LookupWord();
        if (s && mode == kScanFieldValue)
            ReplaceByValue(s);
    }
    return 1;
}

}  // namespace

int AsmScanName(int mode)
{
    // The '/' has been read already, so no further character is read here; doing so would lose the
    // one after it.
    if (SkipBlanksAndComments()) {
        SetCharToken('/');
        return 0;
    }
    const int c = g_Reader.curChar;
    if (c == 10 || c == ',') {
        SetCharToken(c);
        AsmReadChar();
        return 0;
    }
    if (c == -1) {
        SetCharToken(-1);
        return 0;
    }
    // This relies on the order of the mode constants: the word modes come at kScanWord and above,
    // the identifier modes below it.
    if (mode >= kScanWord)
        return ScanWord(mode);

    // An identifier starts with a letter or a lead byte; anything else, a digit included, is
    // delivered as a single character.
    if (!(AsmCharClass(c) & (kCharLetter | kCharDbcsLead))) {
        SetCharToken(c);
        AsmReadChar();
        return 0;
    }
    if (!BeginName())
        return 0;
    CollectIdentifier();
    if (s_scan.nameOverflow)
        return 0;
    const char* name = g_NameStart;
    // Hashed once for every lookup below; after a report the link hashes the name where it stands.
    const AsmNameHashes hashes = AsmHashNameBoth(name);
    bool reported = false;
    // Remembers that a report was made, so that the declaring modes below pass no hashes to the
    // link.
    const auto report = [&reported, name](int id) {
        reported = true;
        ReportName(id, name);
    };
    switch (mode) {
    case kScanDeclare:
    case kScanDeclareCheck: {
        // Deleted symbols are not asked for, so a name whose symbol was deleted counts as new
        // here.
        SymbolRecord* s = FindTokenSymbol(name, hashes, false, nullptr);
        if (!s) {
            // Keywords are looked up only when no symbol is found: an existing symbol hides a
            // keyword of the same name.
            if (AsmFindKeywordInBucket(name, hashes.bucket))
                report(msg::Var_Keyword);
        } else if (s->kind == kSymProcParam) {
            // Only procedure parameters, locals and the procedure kinds below clash in this mode.
            // A symbol of another kind passes without a report, unlike in kScanDeclareNew, which
            // rejects every symbol found.
            report(msg::Proc_P_Redefined);
        } else if (s->kind == kSymProcLocal || s->kind == kSymOpenProc || s->kind == kSymProcLabel) {
            report(msg::Var_Redefined);
        }
        // kScanDeclare goes on to link the prepared record even after a report that returns; the
        // check mode links nothing and just hands over what was found, possibly null.
        if (mode == kScanDeclare)
            AsmLinkPreparedRecord(nullptr, name, reported ? nullptr : &hashes);
        else
            g_Tok.curSymbol = s;
        break;
    }
    case kScanDeclareNew:
    case kScanDeclareNewCheck: {
        SymbolRecord* s = FindTokenSymbol(name, hashes, false, nullptr);
        if (!s) {
            if (AsmFindKeywordInBucket(name, hashes.bucket))
                report(msg::Var_Keyword);
        } else {
            report(msg::Var_Redefined);
        }
        if (mode == kScanDeclareNew)
            AsmLinkPreparedRecord(nullptr, name, reported ? nullptr : &hashes);
        else
            g_Tok.curSymbol = s;
        break;
    }
    case kScanNotKeyword:
        // Only reports the clash: curSymbol is not updated in this mode.
        if (!FindTokenSymbol(name, hashes, false, nullptr) && AsmFindKeywordInBucket(name, hashes.bucket))
            ReportName(msg::Var_Keyword, name);
        break;
    case kScanLookup:
        // Unlike LookupWord, this does not replace a TEXTEQU name, so the caller gets the TEXTEQU
        // symbol itself.
        g_Tok.curSymbol = FindTokenSymbol(name, hashes, false, nullptr);
        g_Tok.curKeyword = nullptr;
        break;
    default:
        break;
    }
    return 1;
}

// ---- string literals -------------------------------------------------------------------------------------------

int AsmReadEscape()
{
    // The backslash has been read and the character after it is current. On return the whole
    // escape has been read, except that a line end or the end of input stays current.
    const int c = g_Reader.curChar;
    switch (c) {
    case '\\': AsmReadChar(); return 92;
    case 't': AsmReadChar(); return 9;
    case 'n': AsmReadChar(); return 13;
    case 'r': AsmReadChar(); return 10;
    default: break;
    }
    if (c >= '0' && c <= '7') {
        int v = 0;
        // At most three octal digits belong to the escape: \1012 gives 65 and leaves the '2' as an
        // ordinary character.
        for (int n = 0; n < 3 && g_Reader.curChar >= '0' && g_Reader.curChar <= '7'; ++n) {
            v = v * 8 + (g_Reader.curChar - '0');
            AsmReadChar();
        }
        // Three digits can reach 511. \777 is warned about and cut to its low byte, 255.
        if (v > 255)
            ScanWarning(msg::Bad_EscChr, v);
        return v & 0xFF;
    }
    // An unknown escape stands for the character itself, after a warning.
    ScanWarning(msg::Bad_Escape, c);
    if (!IsLineEndOrEnd(c))
        AsmReadChar();
    return c & 0xFF;
}

// Returns 1 only when the literal is followed by a comma, a line end or the end of input, which
// then becomes the token. Adjacent parts are joined: "ab" "cd" gives abcd.
int AsmScanStringLiteral()
{
    SkipBlanks();
    if (g_Reader.curChar != '"')
        return 0;
    if (!BeginName())
        return 0;
    // The byte before the name is free because BeginName places g_NameStart above the record
    // cursor. The quote there is not part of the text.
    g_NameStart[-1] = '"';
    char* p = g_NameStart;
    for (;;) {
        // One part: from its opening quote (current) to the closing one.
        AsmReadChar();
        for (;;) {
            const int c = g_Reader.curChar;
            if (c == '"') {
                AsmReadChar();
                break;
            }
            // An unclosed part ends the scan without a report or a token; the line end stays
            // current for the caller.
            if (IsLineEndOrEnd(c)) {
                EndName(p);
                return 0;
            }
            if (c == '\\') {
                AsmReadChar();
                if (IsLineEndOrEnd(g_Reader.curChar)) {
                    EndName(p);
                    return 0;
                }
                PutNameChar(p, AsmReadEscape());
            } else {
                PutNameChar(p, c);
                AsmReadChar();
            }
            if (s_scan.nameOverflow)
                return 0;
        }
        // What follows the part.
        for (;;) {
            SkipBlanks();
            const int c = g_Reader.curChar;
            if (c == '\\') {
                // Only blanks may follow a continuation before the line end.
                AsmReadChar();
                SkipBlanks();
                // A line end that SkipBlanks has passed over in multi-line mode is no longer
                // current here, so the test sees the character after it.
                if (g_Reader.curChar != 10) {
                    EndName(p);
                    SetCharToken('\\');
                    ScanError(msg::Bad_EscLine);
                    return 0;
                }
                AsmReadChar();
                continue;
            }
            if (c == '/') {
                if (AsmSkipSlashComment() != AsmComment::None)
                    continue;
                // AsmSkipSlashComment has read past the '/', so it is put back for whoever reads
                // next.
                AsmPushBackChar('/');
                EndName(p);
                return 0;
            }
            if (c == ';') {
                // Stops at the line end without reading it; the next round either passes over it
                // in multi-line mode or leaves the loop with it.
                AsmSkipLine();
                continue;
            }
            break;
        }
        // p is not reset, so the next part is appended; its opening quote is passed by the read at
        // the top of the outer loop.
        if (g_Reader.curChar == '"')
            continue;
        EndName(p);
        const int c = g_Reader.curChar;
        if (c == ',' || c == 10 || c == -1) {
            SetCharToken(c);
            if (c != -1)
                AsmReadChar();
            return 1;
        }
        // Any other character is left current and no token is set, though the collected text is in
        // the pool.
        return 0;
    }
}
