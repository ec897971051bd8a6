// ERROR, ECHO and .ENDP: the directives that only write a message or end the assembly.
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/base/messages.h"
#include "asm/front/percent_format.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/front/tokenizer.h"
#include "platform/message_format.h"

// Copies the rest of the line, leaving the ';', line end or end of input current for the caller's
// AsmNextToken. At location counter 31, "at %$, 5%%" gives "at 0x1F, 5%"; any other '%' starts a
// format that is applied to the value after it.
std::string AsmExpandPercentText()
{
    std::string text;
    while (g_Reader.curChar == ' ' || g_Reader.curChar == '\t')
        AsmReadChar();
    while (g_Reader.curChar != ';' && g_Reader.curChar != 10 && g_Reader.curChar != -1) {
        if (g_Reader.curChar != '%') {
            text += static_cast<char>(g_Reader.curChar);
            AsmReadChar();
            continue;
        }
        AsmReadChar();
        if (g_Reader.curChar == '$') {
            text += FormatPrintf("0x%X", g_Emit.locationCounter);
            AsmReadChar();
            continue;
        }
        if (g_Reader.curChar == '%') {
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
        // Formatting the value can stop the assembly; the text built so far is returned.
        if (g_Report.asmStopped)
            return text;
    }
    return text;
}

void AsmHandleErrorDirective()
{
    std::string text = AsmExpandPercentText();
    // Also reached when only blanks or a comment follow the directive.
    if (text.empty())
        text = "Error Here";
    AsmWriteErrFileLine(g_Reader.curLine, g_Reader.curFile, text, kSeverityError);
    AsmOutputLine(AsmSourcePath(g_Reader.curFile).c_str(), g_Reader.curLine, text, kSeverityError);
    // Invalidates the output without setting asmStopped, so later lines are still assembled.
    g_Report.asmOutputValid = 0;
    AsmNextToken();  // the statement's end (a comment, the line end or the end of input)
}

void AsmHandleEchoDirective()
{
    std::string text = AsmExpandPercentText();
    // Goes out without file or line; only the error file gets the position.
    AsmOutputLine(nullptr, 0, text, kSeverityMessage);
    AsmWriteErrFileLine(g_Reader.curLine, g_Reader.curFile, text, kSeverityMessage);
    AsmNextToken();
}

void AsmHandleEndpDirective()
{
    // The rest of the line is dropped unread, and both flags are set before the statement is
    // abandoned.
    AsmSkipLine();
    g_Report.asmStopped = 1;
    g_Report.asmPassDone = 1;
    AsmAbortStatement();
}
