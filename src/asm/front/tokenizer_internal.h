// What the tokenizer's files share: the scanner's name state, the token setters, the name-collecting helpers, the
// error reporters of malformed tokens, and the blank and comment skipping that every scanner starts with. Only the
// tokenizer's own files (tokenizer.cpp, tokenizer_words.cpp, tokenizer_skip.cpp) include it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "asm/base/asm_globals.h"
#include "asm/base/string_pool.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"

struct SymbolRecord;

namespace tok {

// ---- scanner state ---------------------------------------------------------------------------------------------
// The '$' suffix read after the current token's name, kept for a reference that is recorded only when the token is
// delivered again under its operand's kind (the statement scan reads the suffix before that).
struct ScannedSuffix {
    int letter = 0;       // 0: no suffix
    int widthKind = -1;   // the fixup kind of a width suffix
    bool bad = false;     // reported already: nothing is recorded for it
};
// What the scanner keeps between tokens; the tokenizer's reset assigns ScannerState{}.
struct ScannerState {
    char* nameEnd = nullptr;                 // the last byte a name may use (its NUL goes there at the latest)
    bool nameOverflow = false;               // the pool filled up during the current name
    bool tokenIsSymbol = false;              // g_Tok.token came from a symbol record (found, created or prepared)
    SymbolRecord* prepared = nullptr;        // a record prepared in mode 1 but not linked yet
    SymbolRecord* preparedBehind = nullptr;  // where that record is to be linked (null: the bucket head)
    ScannedSuffix scannedSuffix;
    bool pclArmed = false;                   // "PCL" was read: the next number with an H suffix is its address
    bool pchArmed = false;
};
extern ScannerState s_scan;

inline bool IsLineEndOrEnd(int c) { return c == 10 || c == -1; }
inline int UpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// ---- token setters ---------------------------------------------------------------------------------------------
// Each setter writes the token as one value: its readers copy it as a whole, and a copy that has to gather its
// words from separate smaller stores waits for them.
inline void SetToken(uint32_t head, uint32_t value, uint32_t third)
{
    g_Tok.token = ExprValue{head, value, third};
}

inline void SetCharToken(int c)
{
    SetToken(static_cast<uint32_t>(kTokChar) << 24, c == -1 ? 0xFFFFFFFFu : static_cast<uint32_t>(c & 0xFF), 0);
    s_scan.tokenIsSymbol = false;
}

inline void SetNumberToken(uint32_t value)
{
    SetToken(static_cast<uint32_t>(kTokNumber) << 24, value, 0);
    s_scan.tokenIsSymbol = false;
}

// ---- errors ----------------------------------------------------------------------------------------------------
// A malformed token: in the statement scan the report lets the scan go on (the token's value is 0); in every
// other mode the statement is abandoned. The token is set first, so that skipping the rest of the statement never
// takes the previous token for the statement's end.
void ScanError(int id);
void ScanWarning(int id, int argument);

// ---- names in the pool -----------------------------------------------------------------------------------------
// Prepares the pool for a name: g_NameStart 20 bytes above the (aligned) record cursor. False when the pool has
// no room at all (after the fatal report).
bool BeginName();

// Stores one byte of a name; when the pool is full the name is cut there and fatal 63 is reported (once).
inline void PutNameChar(char*& p, int c)
{
    if (p < s_scan.nameEnd) {
        *p++ = static_cast<char>(c);
        return;
    }
    if (!s_scan.nameOverflow) {
        s_scan.nameOverflow = true;
        *p = 0;
        AsmPoolOverflow();
    }
}

inline void EndName(char* p)
{
    *p = 0;
}

// Collects identifier characters (a lead byte with its trail byte) into the pool, starting with the current
// character; returns the name's length.
size_t CollectIdentifier();
// Copies a text into the name slot (TEXTEQU replacement of a word).
void ReplaceName(const char* text);
// The symbol a name stands for under the tokenizer's scope rules (deleted symbols only when asked); *behind, when
// asked, is where a new record of the name is to be linked. `hashes` are the name's (AsmHashNameBoth).
SymbolRecord* FindTokenSymbol(const char* name, const AsmNameHashes& hashes, bool takeDeleted, SymbolRecord** behind);
inline SymbolRecord* FindTokenSymbol(const char* name, bool takeDeleted, SymbolRecord** behind)
{
    return FindTokenSymbol(name, AsmHashNameBoth(name), takeDeleted, behind);
}
// The number, or the character constant, whose first character is current (tokenizer_numbers.cpp).
void ScanNumber();
void ScanCharConstant();

// ---- blanks and comments (tokenizer_skip.cpp) --------------------------------------------------------------------
// After "//": the comment text is current. Notes the code-option block markers and reads up to the line end.
void SkipLineComment();
// After "/*": reads up to the closing "*/" (past it when `past`); the end of input first is reported
// (Miss_MarkEnd).
void SkipBlockCommentBody(bool past);
bool SkipBlanksFrom(bool blank);

// The characters other than blanks that SkipBlanks passes over without counting them as blanks.
constexpr bool SkippedAsNoBlank(int c)
{
    return c == 13 || c == 0 || c == 11 || c == 12;
}

// Whether SkipBlanks passes over c, and whether c counts as a blank for its result.
inline bool SkippedByBlanks(int c, bool* blank)
{
    if (AsmCharClass(c) & kCharBlank) {
        *blank = true;
        return true;
    }
    if (SkippedAsNoBlank(c))
        return true;
    if (c == 10 && g_Tok.multiLineMode == 2) {
        *blank = true;
        return true;
    }
    return false;
}

// Skips blanks, and line ends in multi-line mode. A CR, and the 0 that the end of a substituted text leaves,
// count as blanks. Returns true when a blank was met.
inline bool SkipBlanks()
{
    bool blank = false;
    if (!SkippedByBlanks(g_Reader.curChar, &blank))
        return false;
    return SkipBlanksFrom(blank);
}

// Skips blanks and comments before a name, a separator or a word. Returns true at a '/' that starts no comment:
// it has been read, and the character after it is current.
bool SkipBlanksAndComments();

}  // namespace tok
