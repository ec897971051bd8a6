/*
 * Turns the simulator directives into markers in the code and entries in global state. A command
 * directive records its address, code and optional file name in g_SimCommandList and emits a
 * marker word; the debug-output directives emit a marker, then a jump that carries execution over
 * the operands stored behind it as data words. The clock and RAM-end directives emit no code here
 * and only set values. Handling directives only adds to the list, so AsmClearSimulatorCommands has
 * to run before a fresh start.
 */
#include "asm/sim_script_directives.h"

#include <string>

#include "asm/asm_globals.h"
#include "asm/emit.h"
#include "asm/expr_eval.h"
#include "asm/file_names.h"
#include "asm/keyword_tables.h"
#include "asm/messages.h"
#include "asm/report.h"
#include "asm/segment_directives.h"
#include "asm/tokenizer.h"
#include "chip/chip_record.h"
#include "platform/ascii.h"
#include "platform/ide_settings.h"
#include "platform/paths.h"

int g_LogDirectiveCount = 0;
uint32_t g_RamEndAdr = 0;
// Kept apart from the address, so that an end address of 0 can be told from none given.
int g_RamEndAdrEnabled = 0;
// May stay null, in which case only g_CfgHighClock takes a new rate.
void (*g_AsmSetSimClockRate)(uint32_t cyclesPerSecond) = nullptr;

namespace {

constexpr uint32_t kCodeAddressMask = 0x3FFF;
// Combined with the 14 address bits to form the jump word that AsmEmitDebugBlock places.
constexpr uint32_t kJumpForm = 0x8000;

void RequireCode()
{
    if (!AsmInCodeSegment(g_SegmentKind))
        AsmRequireSegment(kSegCode);
}

// The command word of .DBG_CMD; an empty string when there is none.
std::string ScanCommandWord()
{
    if (!AsmScanName(kScanIdentifier))
        return std::string();
    return g_NameStart;
}

}  // namespace

void AsmClearSimulatorCommands()
{
    g_SimCommandList.clear();
    g_LogDirectiveCount = 0;
    g_RamEndAdr = 0;
    g_RamEndAdrEnabled = 0;
}

void AsmEmitCommandMarker(bool withNop)
{
    AsmEmitCodeWord(kAsmCommandMarker);
    if (withNop)
        AsmEmitCodeWord(0x0000);
}

void AsmEmitDebugBlock(uint32_t marker, bool withOperands)
{
    RequireCode();
    // Without the jump over the block the simulator would run the data addresses as instructions; a chip whose
    // long ROM leaves the jump out cannot take the block.
    if (ChipAttributes::LongRomSize != 0) {
        AsmErrorTextAbort("Debug output needs a jump over its arguments, which this chip's long ROM does not take");
        return;
    }
    AsmEmitCodeWord(marker);
    // The slot for the jump is only reserved here, because its target is known once the operands
    // are out. With the marker at 0x100 and two operands, the slot is 0x101, the operands take
    // 0x102 and 0x103, and 0x8104 is written back into the slot.
    const uint32_t jumpAt = g_LocationCounter;
    ++g_LocationCounter;
    // State 1 is an ordinary word, so a skip or jump emitted before the block no longer counts as
    // the last emission.
    g_AsmLastEmitState = 1;
    AsmNextToken();
    if (withOperands && !AsmTokenIsLineEnd()) {
        // The token was read only to see whether operands follow, so it is handed back for
        // AsmEvalExpr to start with.
        g_TokenUnread = 1;
        for (;;) {
            AsmEmitDataWord(AsmEvalExpr().value & 0xFFFF);
            if (AsmTokenIsLineEnd())
                break;
            if (!AsmTokenIsChar(','))
                AsmErrorAbort(msg::ICE_Break_Format);
        }
    }
    const uint32_t end = g_LocationCounter;
    // The jump carries only 14 address bits. A block that crosses a 0x4000 boundary, say from
    // 0x3FFE to 0x4001, ends at a masked address below its start and is refused.
    if ((jumpAt & kCodeAddressMask) >= (end & kCodeAddressMask))
        AsmErrorRecover(msg::Over_IP_Bound);
    // The counter steps back to fill the reserved slot and then returns to the end, so that the
    // next statement does not overwrite the operands.
    g_LocationCounter = jumpAt;
    AsmEmitCodeWord(kJumpForm | (end & kCodeAddressMask));
    g_LocationCounter = end;
}

void AsmDirDbgCmd()
{
    RequireCode();
    const std::string word = ScanCommandWord();
    SimCommandEntry entry;
    // Taken before the marker goes out, so the entry points at the marker word itself.
    entry.address = g_LocationCounter;
    static const struct {
        const char* word;
        uint32_t code;
    } kCommands[] = {
        {"RST_RUN", kSimCmdRstRun},       {"ASM_RUN", kSimCmdAsmRun},       {"QUIT_ASM", kSimCmdQuitAsm},
        {"BREAK", kSimCmdBreak},          {"LOG_CREATE", kSimCmdLogCreate}, {"LOG_APPEND", kSimCmdLogAppend},
        {"LOG_DATE", kSimCmdLogDate},
    };
    bool known = false;
    for (const auto& c : kCommands) {
        if (!word.empty() && AsciiEqualNoCase(word, c.word)) {
            entry.code = c.code;
            known = true;
        }
    }
    if (!known) {
        AsmErrorAbort(msg::Syntax_Error);
        return;
    }
    if (entry.code == kSimCmdLogCreate || entry.code == kSimCmdLogAppend) {
        std::string name;
        if (!AsmScanFileName(name))
            return;
        const std::string expanded = AsmExpandProgramPrefix(name);
        // Made a full path now, so that it no longer depends on the current folder later.
        entry.text[0] = AppFullPath(expanded).value_or(expanded);
    }
    // Stored only after the file name has been read, so a statement that fails there leaves no
    // entry. The entry is moved away here, hence the use of back() below.
    g_SimCommandList.push_back(std::move(entry));
    AsmNextToken();
    AsmEmitCommandMarker(g_SimCommandList.back().code == kSimCmdBreak);
}

void AsmDirMonitor() { AsmEmitDebugBlock(kAsmMarkerMonitor, true); }
void AsmDirMonitorXy() { AsmEmitDebugBlock(kAsmMarkerMonitorXy, true); }
void AsmDirSaveToData() { AsmEmitDebugBlock(kAsmMarkerSaveToData, false); }

void AsmDirLog()
{
    ++g_LogDirectiveCount;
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
        // A quarter of the given clock is stored, so 4000000 becomes 1000000; a rejected value
        // leaves the setting as it was.
        g_CfgHighClock = value / 4;
        if (g_AsmSetSimClockRate)
            g_AsmSetSimClockRate(g_CfgHighClock);
        return;
    }
    if (AsciiEqualNoCase(word, "LCLK")) {
        const uint32_t value = AsmEvalExpr().value;
        if (value < 300) {
            AsmMessageText("Format : .Simulate LCLK clk(>300)");
            return;
        }
        g_CfgLowClock = value / 4;
        return;
    }
    AsmMessageText("Format : .Simulate HCLK/LCLK ..");
    AsmNextToken();
}

void AsmDirRamEndAdr()
{
    g_RamEndAdr = AsmEvalExpr().value;
    g_RamEndAdrEnabled = 1;
}

void AsmInstallSimScriptDirectives()
{
    AsmDirHandlerSlot(DirHandler::AsmDirDbgCmd).routine = AsmDirDbgCmd;
    AsmDirHandlerSlot(DirHandler::AsmDirMonitor).routine = AsmDirMonitor;
    AsmDirHandlerSlot(DirHandler::AsmDirMonitorXy).routine = AsmDirMonitorXy;
    AsmDirHandlerSlot(DirHandler::AsmDirLog).routine = AsmDirLog;
    AsmDirHandlerSlot(DirHandler::AsmDirSaveToData).routine = AsmDirSaveToData;
    AsmDirHandlerSlot(DirHandler::AsmDirSimulate).routine = AsmDirSimulate;
    AsmDirHandlerSlot(DirHandler::AsmDirRamEndAdr).routine = AsmDirRamEndAdr;
}
