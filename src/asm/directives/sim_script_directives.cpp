#include "asm/directives/sim_script_directives.h"

#include <cstdio>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/encode/emit.h"
#include "asm/expr/expr_eval.h"
#include "asm/front/file_names.h"
#include "asm/front/keyword_tables.h"
#include "asm/base/messages.h"
#include "asm/base/printf_format.h"
#include "asm/front/reader.h"
#include "asm/base/report.h"
#include "asm/directives/segment_directives.h"
#include "asm/base/symbols.h"
#include "asm/front/tokenizer.h"
#include "asm/decl/typed_decl.h"
#include "chip/chip_record.h"
#include "platform/ascii.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"

constinit SimScriptState g_SimScript;
void (*g_AsmSetSimClockRate)(uint32_t cyclesPerSecond) = nullptr;

namespace {

constexpr uint32_t kCodeAddressMask = 0x3FFF;
constexpr uint32_t kJumpForm = 0x8000;

// The .PRINTF being read: the format and the value and kind lists of its entry.
struct PrintfRequest {
    std::string format;
    std::string values;
    std::string kinds;
};
PrintfRequest s_printf;

void AppendHex(std::string* list, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X,", value);
    *list += text;
}

bool TokenIsAccumulatorWord()
{
    if (g_Tok.token.Kind() == kSymAccumulator)
        return true;
    // A chip described by its compiled symbol file names the accumulator as one of its instruction words.
    return g_Tok.token.Kind() == kSymAlias && g_Tok.curSymbol != nullptr &&
           AsciiEqualNoCase(g_Tok.curSymbol->GetName(), "A");
}

// One value of .PRINTF: the accumulator (kind 0), or an expression whose value is printed as it is when it used a
// code label (kind 1) and is otherwise the RAM address whose content is printed (kind 2).
void ReadPrintfValue()
{
    AsmNextToken();
    if (TokenIsAccumulatorWord()) {
        AppendHex(&s_printf.values, 0);
        AppendHex(&s_printf.kinds, kSimPrintfAccumulator);
        AsmNextToken();
        return;
    }
    g_Tok.unread = 1;
    const uint32_t value = AsmEvalExpr().value;
    AppendHex(&s_printf.values, value);
    AppendHex(&s_printf.kinds, g_Expr.codeLabelUsed ? kSimPrintfValue : kSimPrintfRamAddress);
}

void ReadPrintf()
{
    AsmReadPrintfStatement(&s_printf.format, ReadPrintfValue);
}

}  // namespace

uint32_t AsmScanCommandWord()
{
    static const struct {
        const char* word;
        uint32_t code;
    } kCommands[] = {
        {"RST_RUN", kSimCmdRstRun},       {"ASM_RUN", kSimCmdAsmRun},       {"QUIT_ASM", kSimCmdQuitAsm},
        {"BREAK", kSimCmdBreak},          {"LOG_CREATE", kSimCmdLogCreate}, {"LOG_APPEND", kSimCmdLogAppend},
        {"LOG_DATE", kSimCmdLogDate},
    };
    if (AsmScanName(kScanIdentifier)) {
        for (const auto& c : kCommands) {
            if (AsciiEqualNoCase(g_NameStart, c.word))
                return c.code;
        }
    }
    AsmErrorAbort(msg::Syntax_Error);
    return 0;
}

void AsmReadPrintfStatement(std::string* format, void (*readValue)())
{
    format->clear();
    if (!AsmMatchChar('(')) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    // The format ends at a ',' (read past it), or at a ')' that closes a statement without values.
    const bool separated = AsmScanStringLiteral() == 1;
    if (!separated && g_Reader.curChar != ')') {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    if (g_NameStart == nullptr) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    *format = g_NameStart;
    const int conversions = AsmCountPrintfConversions(*format);
    if (conversions < 0) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    int values = 0;
    if (separated) {
        if (!AsmTokenIsChar(',')) {
            AsmErrorAbort(msg::Syntax_Error);
            return;
        }
        for (;;) {
            // Only ten values reach the text; an eleventh is refused before it is read.
            if (values == kAsmPrintfMaxValues) {
                AsmErrorAbort(msg::Syntax_Error);
                return;
            }
            readValue();
            ++values;
            if (AsmTokenIsChar(')'))
                break;
            if (!AsmTokenIsChar(',')) {
                AsmErrorAbort(msg::Syntax_Error);
                return;
            }
        }
    } else {
        AsmReadChar();  // the ')'
    }
    if (values != conversions)
        AsmErrorAbort(msg::Syntax_Error);
}


void AsmEmitCommandMarker(bool withNop)
{
    AsmEmitCodeWord(kAsmCommandMarker);
    if (withNop)
        AsmEmitCodeWord(0x0000);
}

void AsmEmitDebugBlock(uint32_t marker, bool withOperands)
{
    if (!AsmRequireSegment(kSegCode))
        return;
    // Without the jump over the block the simulator would run the data addresses as instructions; a chip whose
    // long ROM leaves the jump out cannot take the block.
    if (ChipAttributes::LongRomSize != 0) {
        AsmErrorTextAbort("Debug output needs a jump over its arguments, which this chip's long ROM does not take");
        return;
    }
    AsmEmitCodeWord(marker);
    const uint32_t jumpAt = g_Emit.locationCounter;
    ++g_Emit.locationCounter;
    g_Emit.lastEmitState = 1;
    AsmNextToken();
    if (withOperands && !AsmTokenIsLineEnd()) {
        g_Tok.unread = 1;
        for (;;) {
            AsmEmitDataWord(AsmEvalExpr().value & 0xFFFF);
            if (AsmTokenIsLineEnd())
                break;
            if (!AsmTokenIsChar(','))
                AsmErrorAbort(msg::ICE_Break_Format);
        }
    }
    const uint32_t end = g_Emit.locationCounter;
    if ((jumpAt & kCodeAddressMask) >= (end & kCodeAddressMask))
        AsmErrorRecover(msg::Over_IP_Bound);
    g_Emit.locationCounter = jumpAt;
    // The operand words cleared the code flag; the jump is an instruction of its own, which a run executes and
    // stops at, so it takes an instruction's source record and not a data word's.
    g_Emit.codeFlag = 1;
    AsmEmitCodeWord(kJumpForm | (end & kCodeAddressMask));
    g_Emit.locationCounter = end;
}

void AsmDirDbgCmd()
{
    if (!AsmRequireSegment(kSegCode))
        return;
    SimCommandEntry entry;
    entry.address = g_Emit.locationCounter;
    entry.code = AsmScanCommandWord();
    if (entry.code == 0)
        return;
    if (entry.code == kSimCmdLogCreate || entry.code == kSimCmdLogAppend) {
        std::string name;
        if (!AsmScanFileName(name))
            return;
        entry.text[0] = AppFullPath(name).value_or(name);
    }
    g_SimCommandList.push_back(std::move(entry));
    AsmNextToken();
    AsmEmitCommandMarker(g_SimCommandList.back().code == kSimCmdBreak);
}

void AsmDirPrintf()
{
    const uint32_t address = g_Emit.locationCounter;
    s_printf = PrintfRequest{};
    if (AsmDeclareInScope(ReadPrintf) != 0)
        return;
    AsmNextToken();  // the statement must end here, outside the multi-line mode
    SimCommandEntry entry;
    entry.address = address;
    entry.code = kSimCmdPrintf;
    entry.text[0] = std::move(s_printf.format);
    entry.text[1] = std::move(s_printf.values);
    entry.text[2] = std::move(s_printf.kinds);
    g_SimCommandList.push_back(std::move(entry));
    AsmEmitCommandMarker(false);
}

void AsmDirMonitor() { AsmEmitDebugBlock(kAsmMarkerMonitor, true); }
void AsmDirMonitorXy() { AsmEmitDebugBlock(kAsmMarkerMonitorXy, true); }
void AsmDirSaveToData() { AsmEmitDebugBlock(kAsmMarkerSaveToData, false); }

void AsmDirLog()
{
    ++g_SimScript.logDirectiveCount;
    AsmEmitDebugBlock(kAsmMarkerLog, true);
}

void AsmDirSimulate()
{
    const std::string word = AsmScanName(kScanIdentifier) ? std::string(g_NameStart) : std::string();
    if (AsciiEqualNoCase(word, "HCLK")) {
        const uint32_t value = AsmEvalExpr().value;
        if (value < 3000) {
            AsmMessageText("Format : .Simulate HCLK clk(>3000)");
            return;
        }
        g_Cfg.highClock = value / 4;
        if (g_AsmSetSimClockRate)
            g_AsmSetSimClockRate(g_Cfg.highClock);
        return;
    }
    if (AsciiEqualNoCase(word, "LCLK")) {
        const uint32_t value = AsmEvalExpr().value;
        if (value < 300) {
            AsmMessageText("Format : .Simulate LCLK clk(>300)");
            return;
        }
        g_Cfg.lowClock = value / 4;
        return;
    }
    AsmMessageText("Format : .Simulate HCLK/LCLK ..");
    AsmNextToken();
}

void AsmDirRamEndAdr()
{
    g_SimScript.ramEndAdr = AsmEvalExpr().value;
    g_SimScript.ramEndAdrEnabled = 1;
}

void AsmInstallSimScriptDirectives()
{
    AsmDirHandlerSlot(DirHandler::AsmDirDbgCmd).routine = AsmDirDbgCmd;
    AsmDirHandlerSlot(DirHandler::AsmDirPrintf).routine = AsmDirPrintf;
    AsmDirHandlerSlot(DirHandler::AsmDirMonitor).routine = AsmDirMonitor;
    AsmDirHandlerSlot(DirHandler::AsmDirMonitorXy).routine = AsmDirMonitorXy;
    AsmDirHandlerSlot(DirHandler::AsmDirLog).routine = AsmDirLog;
    AsmDirHandlerSlot(DirHandler::AsmDirSaveToData).routine = AsmDirSaveToData;
    AsmDirHandlerSlot(DirHandler::AsmDirSimulate).routine = AsmDirSimulate;
    AsmDirHandlerSlot(DirHandler::AsmDirRamEndAdr).routine = AsmDirRamEndAdr;
}
