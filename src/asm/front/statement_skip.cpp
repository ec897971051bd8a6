#include "asm/front/statement_skip.h"

#include "asm/base/asm_globals.h"
#include "asm/front/reader.h"
#include "asm/front/tokenizer.h"

void AsmSkipRestOfLine()
{
    // The same reads as a loop of AsmReadChar up to the line end, the buffered rest of the line at once.
    AsmSkipLine();
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = static_cast<uint32_t>(g_Reader.curChar);
    if (g_Reader.curChar == 10)
        AsmReadChar();
}

void AsmSkipRestOfStatement()
{
    // A statement whose last token was already its end has nothing left to skip; reading on would swallow the
    // next line.
    if (AsmTokenIsLineEnd())
        return;
    if (g_Expr.recoveryMode != 0) {
        AsmScanToken();
        return;
    }
    if (g_Tok.bracketMode == 2) {
        int depth = 0;
        while (g_Reader.curChar != -1) {
            if (g_Reader.curChar == '{') {
                ++depth;
            } else if (g_Reader.curChar == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (g_Reader.curChar == ',' && depth == 0) {
                break;
            }
            AsmReadChar();
        }
        return;
    }
    AsmSkipRestOfLine();
}
