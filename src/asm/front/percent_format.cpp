#include "asm/front/percent_format.h"

#include "asm/base/asm_globals.h"
#include "platform/message_format.h"
#include "asm/base/messages.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"

namespace {

constexpr const char* kDefaultFormat = "0x%X";

bool IsWidthDigit(int c)
{
    return c >= '1' && c <= '9';
}

std::string Show(const std::string& format, uint32_t value)
{
    // The format is one of ours: "0x%X", or '%', an optional 0, one digit and X, x or d.
    if (format.back() == 'd')
        return FormatPrintf(format.c_str(), static_cast<int>(value));
    return FormatPrintf(format.c_str(), static_cast<unsigned>(value));
}

}  // namespace

bool AsmParsePercentFormat(std::string* format)
{
    std::string f = "%";
    if (g_Reader.curChar == '0') {
        AsmReadChar();
        if (!IsWidthDigit(g_Reader.curChar))
            return false;
        f += '0';
    } else if (!IsWidthDigit(g_Reader.curChar)) {
        *format = kDefaultFormat;
        return true;
    }
    f += static_cast<char>(g_Reader.curChar);
    AsmReadChar();
    if (g_Reader.curChar != 'X' && g_Reader.curChar != 'x' && g_Reader.curChar != 'd')
        return false;
    f += static_cast<char>(g_Reader.curChar);
    AsmReadChar();
    if (g_Reader.curChar != ':')
        return false;
    AsmReadChar();
    *format = f;
    return true;
}

std::string AsmFormatValueToken(const std::string& format)
{
    // The token is read as at the start of a statement, where a TEXTEQU name is the token itself and not the text
    // that the tokenizer would put in its place.
    g_Tok.token = ExprValue{};
    g_Tok.token.SetKind(kTokChar);
    g_Tok.token.value = 10;
    AsmNextToken();
    switch (g_Tok.token.Kind()) {
    case kTokNumber:
    case kSymSysRegister:
    case kSymProcLabel:
    case kSymCodeLabel:
    case kSymEqu:
    case kSymTypedDataLabel:
        return Show(format, g_Tok.token.value);
    case kSymDataLabel:
        return Show(format, g_Tok.token.value & 0xFFFFu);
    case kSymTextEqu: {
        const char* text =
            g_TokenizerHooks.textOf && g_Tok.curSymbol ? g_TokenizerHooks.textOf(g_Tok.curSymbol) : nullptr;
        return text ? text : "";
    }
    default:
        AsmFatal(msg::Tran_Param_Val);
        return {};
    }
}
