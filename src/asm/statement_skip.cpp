#include "asm/statement_skip.h"

#include "asm/asm_globals.h"
#include "asm/reader.h"
#include "asm/tokenizer.h"

void AsmSkipRestOfLine()
{
    while (g_CurChar != 10 && g_CurChar != -1)
        AsmReadChar();
    g_Token = ExprValue{};
    g_Token.SetKind(kTokChar);
    g_Token.value = static_cast<uint32_t>(g_CurChar);
    if (g_CurChar == 10)
        AsmReadChar();
}

void AsmSkipRestOfStatement()
{
    // A statement whose last token was already its end has nothing left to skip; reading on would swallow the
    // next line.
    if (AsmTokenIsLineEnd())
        return;
    if (g_RecoveryMode != 0) {
        AsmScanToken();
        return;
    }
    if (g_BracketMode == 2) {
        int depth = 0;
        while (g_CurChar != -1) {
            if (g_CurChar == '{') {
                ++depth;
            } else if (g_CurChar == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (g_CurChar == ',' && depth == 0) {
                break;
            }
            AsmReadChar();
        }
        return;
    }
    AsmSkipRestOfLine();
}
