// ERROR, ECHO and .ENDP: the directives that only write a message or end the assembly.
#include <string>

#include "asm/asm_globals.h"
#include "asm/messages.h"
#include "asm/percent_format.h"
#include "asm/reader.h"
#include "asm/report.h"
#include "asm/tokenizer.h"
#include "platform/message_format.h"

// Builds the message text for ERROR and ECHO straight from the reader's characters, not from
// tokens: leading blanks are dropped, %$ becomes the location counter in hex, %% a single percent
// sign, and any other % starts a format applied to a value. At location 0x1F, "at %$" gives "at
// 0x1F".
std::string AsmExpandPercentText()
{
    std::string text;
    while (g_CurChar == ' ' || g_CurChar == '\t')
        AsmReadChar();
    // The ending character stays unread, so the handler's closing AsmNextToken meets it as the
    // statement's end.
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
        std::string format;
        if (!AsmParsePercentFormat(&format)) {
            AsmFatal(msg::Tran_Param_Val);
            return text;
        }
        text += AsmFormatValueToken(format);
        // Formatting the value can stop the assembly; the callers still write the text gathered so
        // far.
        if (g_Report.asmStopped)
            return text;
    }
    return text;
}

void AsmHandleErrorDirective()
{
    std::string text = AsmExpandPercentText();
    // A line holding only blanks or a comment also counts as empty.
    if (text.empty())
        text = "Error Here";
    AsmWriteErrFileLine(g_CurLine, g_CurFile, text, kSeverityError);
    AsmOutputLine(AsmSourcePath(g_CurFile).c_str(), g_CurLine, text, kSeverityError);
    // Invalidates the output but lets the assembly go on, so later errors are still reported.
    g_Report.asmOutputValid = 0;
    AsmNextToken();  // the statement's end (a comment, the line end or the end of input)
}

void AsmHandleEchoDirective()
{
    std::string text = AsmExpandPercentText();
    AsmOutputLine(nullptr, 0, text, kSeverityMessage);
    AsmWriteErrFileLine(g_CurLine, g_CurFile, text, kSeverityMessage);
    AsmNextToken();
}

void AsmHandleEndpDirective()
{
    AsmSkipLine();
    // Both flags are set before the abort, which may leave through a recovery point without
    // returning here.
    g_Report.asmStopped = 1;
    g_Report.asmPassDone = 1;
    AsmAbortStatement();
}
