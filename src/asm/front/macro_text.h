// The character-level readers of the macro processor: macro arguments and bracketed texts, the parameter list of
// a definition, and the body collector that turns the lines up to the matching ENDM into a body text in which
// every use of a parameter is the byte 0 followed by the parameter's number. The macros, the loops and the text
// directives share them, and the conditional directives read their bracketed texts through them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Characters with a meaning in macro arguments and bodies.
constexpr int kMacroEscape = '!';        // the next character stands for itself
constexpr int kMacroContinue = '\\';     // at the end of an argument list: it goes on on the next line
constexpr int kMacroJoin = '&';          // joins a parameter to adjacent text
constexpr int kMacroOpen = '<';          // brackets an argument
constexpr int kMacroClose = '>';

// Kinds of a macro parameter.
enum : uint8_t {
    kMacroParamPlain = 1,
    kMacroParamReq = 2,
    kMacroParamDefault = 3,
    kMacroParamVararg = 4,
};

struct MacroParam {
    std::string name;
    uint8_t type = kMacroParamPlain;
    std::string defaultText;
};

// Modes of AsmCollectMacroArg when the current character is not `open`.
enum : int {
    kMacroArgIdentifier = 0,  // letters, digits, '#', '`', '$', '.'; none is fatal `error`
    kMacroArgWord = 1,        // up to a blank, line end, ',', ';' or the end of input
    kMacroArgWordOrClose = 3, // as 1, also ending at `close`
};

// After a '!' (the character after it is current): a special character is taken into *out and read past
// (true); any other character stays current and the '!' is dropped (false).
bool AsmMacroEscape(std::string* out);
// True for the characters of an identifier in a macro body or argument.
bool AsmIsMacroWordChar(int c);

// Reads one argument. At `open`: the text up to the matching `close` (nested pairs counted and kept, '!'
// escapes; a line end or the end of input inside is fatal `error`); the brackets themselves are kept when
// `keepBrackets`. Otherwise a word by `mode`. The text is limited to the room of the input-frame area (fatal 63
// beyond it).
std::string AsmCollectMacroArg(int open, int close, int error, int mode, bool keepBrackets = false);

// After a continuation '\\' (current): skips the rest of the line, comments included, and reads past its end.
// The end of input is fatal `error`.
void AsmSkipContinuation(int error);

// Reads the parameter list of a definition into *params (replacing what it held), up to the end of the line (the
// line end stays current). Names separated by ',' and blanks, each optionally followed by ':' and REQ, VARARG or
// =<default>; VARARG ends the list. Anything else, and a bad qualifier, is fatal 124. More than 255 parameters
// are fatal 124 as well.
void AsmParseMacroParams(std::vector<MacroParam>* params);

// Collects a body from the line after the current one up to the matching ENDM (REPEAT, FOR, FORC and a second
// word MACRO or EXPAND open a nested one). The result ends with two zero bytes. The end of input before ENDM,
// and anything but a comment after ENDM, is fatal 124; a body beyond `limit` bytes is fatal 63. The ENDM line's
// end is left current. With `lineEndCurrent` the current character is the end of the line before the body (it is
// read past); otherwise that line end was read already and the body starts at the current character.
// A macro body's last line end becomes a blank, since the invoking statement's own line end follows the
// expansion; a loop body (`loop`) keeps it, so that each pass starts on a line of its own.
std::vector<uint8_t> AsmCollectMacroBody(const std::vector<MacroParam>& params, size_t limit,
                                         bool lineEndCurrent = true, bool loop = false);
// The same into *body, whose room is kept from one body to the next; false (and *body empty) where the result above
// is empty.
bool AsmCollectMacroBody(std::vector<uint8_t>* body, const std::vector<MacroParam>& params, size_t limit,
                         bool lineEndCurrent = true, bool loop = false);

// Scanner steps that the directives of the macro processor share: the current character ends the line (or the
// input); blanks are read past; the token becomes an end of line (the statement is over).
bool AsmMacroAtLineEnd();
void AsmMacroSkipBlanks();
// After a '/' that starts no comment was read past: it becomes current again, the character after it next.
void AsmMacroUnreadSlash();
void AsmSetLineEndToken();

// 1 while a body is being collected.
extern int g_CollectingMacro;
