// ERROR, ECHO and .ENDP: the directives that only write a message or end the assembly.
#include <string>

#include "asm/asm_globals.h"
#include "asm/reader.h"
#include "asm/report.h"
#include "asm/tokenizer.h"
#include "platform/message_format.h"

namespace {
bool IsFormatFlag(int c)
{
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0';
}
bool IsFormatConversion(int c)
{
    return c == 'd' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'c' || c == 'i';
}
}  // namespace

std::string AsmExpandPercentText()
{
    std::string text;
    while (g_CurChar == ' ' || g_CurChar == '\t')
        AsmReadChar();
    while (g_CurChar != ';' && g_CurChar != 10 && g_CurChar != -1) {
        if (g_CurChar != '%') {
            text += static_cast<char>(g_CurChar);
            AsmReadChar();
            continue;
        }
        AsmReadChar();
        if (g_CurChar == '$') {
            text += FormatPrintf("0x%X", g_LocationCounter);
            AsmReadChar();
            continue;
        }
        if (g_CurChar == '%') {
            text += '%';
            AsmReadChar();
            continue;
        }
        // An optional format (flags, width, precision, conversion), then the value of the next token.
        std::string format = "%";
        while (IsFormatFlag(g_CurChar) && format.size() < 8) {
            format += static_cast<char>(g_CurChar);
            AsmReadChar();
        }
        while (g_CurChar >= '0' && g_CurChar <= '9' && format.size() < 12) {
            format += static_cast<char>(g_CurChar);
            AsmReadChar();
        }
        if (g_CurChar == '.') {
            format += '.';
            AsmReadChar();
            while (g_CurChar >= '0' && g_CurChar <= '9' && format.size() < 16) {
                format += static_cast<char>(g_CurChar);
                AsmReadChar();
            }
        }
        char conversion = 'd';
        if (IsFormatConversion(g_CurChar)) {
            conversion = static_cast<char>(g_CurChar);
            AsmReadChar();
        }
        format += conversion;
        AsmNextTokenMode0();
        if (g_Token.Kind() != kTokNumber)
            AsmFatal(msg::Tran_Param_Val);
        text += FormatWithArgs(format.c_str(), {FormatArg::Number(static_cast<int32_t>(g_Token.value))});
    }
    return text;
}

void AsmHandleErrorDirective()
{
    std::string text = AsmExpandPercentText();
    if (text.empty())
        text = "Error Here";
    AsmWriteErrFileLine(g_CurLine, g_CurFile, text, 2);
    AsmOutputLine(AsmSourcePath(g_CurFile).c_str(), g_CurLine, text, 2);
    g_AsmOutputValid = 0;
    AsmNextToken();  // the statement's end (a comment, the line end or the end of input)
}

void AsmHandleEchoDirective()
{
    std::string text = AsmExpandPercentText();
    AsmOutputLine(nullptr, 0, text, 0);
    AsmWriteErrFileLine(g_CurLine, g_CurFile, text, 0);
    AsmNextToken();
}

void AsmHandleEndpDirective()
{
    AsmSkipLine();
    g_AsmStopped = 1;
    g_AsmPassDone = 1;
    AsmAbortStatement();
}
