#include "debugger/sim_command_runner.h"

#include <cstdio>
#include <string>

#include "asm/base/asm_globals.h"
#include "asm/base/printf_format.h"
#include "asm/directives/sim_script_directives.h"
#include "builder/build_globals.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/ide_services.h"
#include "platform/run_state.h"
#include "sim/sim_debug_output.h"
#include "sim/sim_state.h"

void (*g_DbgStartScriptedRun)(int code) = nullptr;

namespace {

// Makes the run log the file that the build or the last LOG_CREATE / LOG_APPEND named, in its mode. A log that
// is open under that name stays open, so that a run of many lines does not close and open the file for each; a
// LOG_CREATE opens it anew, emptied, and continues it with "at" so that only the first line after it empties it.
bool ReopenRunLog()
{
    const bool create = !g_SimRunLogMode.empty() && g_SimRunLogMode[0] == 'w';
    if (g_SimRunLogFile && !create && SimRunLogPath() == g_SimRunLogName)
        return true;
    if (!g_SimRunLogFile)
        UiLogPaneWrite(nullptr);
    if (g_SimRunLogName.empty()) {
        SimCloseDebugOutput();
        return false;
    }
    const bool opened = SimOpenRunLog(g_SimRunLogName, create);
    if (create)
        g_SimRunLogMode = "at";
    return opened;
}

void WriteDate()
{
    if (!ReopenRunLog())
        return;
    std::fprintf(g_SimRunLogFile, "\n\n\t%s\n", LocalDateTimeLine().c_str());
    std::fflush(g_SimRunLogFile);
}

// Up to ten hexadecimal numbers, each closed by ','; what the list does not give stays 0.
void DecodeList(const std::string& list, uint32_t (&out)[kAsmPrintfMaxValues])
{
    size_t at = 0;
    for (int i = 0; i < kAsmPrintfMaxValues && at < list.size(); ++i) {
        uint32_t v = 0;
        int digits = 0;
        for (; at < list.size() && list[at] != ','; ++at) {
            const int d = AsciiHexDigit(static_cast<unsigned char>(list[at]));
            if (d < 0 || digits == 8)
                return;  // not a list the assembler wrote: the rest stays 0
            v = v << 4 | static_cast<uint32_t>(d);
            ++digits;
        }
        if (at >= list.size())
            return;  // a number without its ',' is not taken
        ++at;
        out[i] = v;
    }
}

void Print(const SimCommandEntry& entry)
{
    uint32_t values[kAsmPrintfMaxValues] = {};
    uint32_t kinds[kAsmPrintfMaxValues] = {};
    DecodeList(entry.text[1], values);
    DecodeList(entry.text[2], kinds);
    for (int i = 0; i < kAsmPrintfMaxValues; ++i) {
        if (kinds[i] == kSimPrintfAccumulator)
            values[i] = g_SimCpu.a & 0xFF;
        else if (kinds[i] == kSimPrintfRamAddress)
            values[i] = SimDebugReadRam(values[i]);
    }
    const std::string text = AsmFormatPrintf(entry.text[0], values);
    if (ReopenRunLog()) {
        std::fputs(text.c_str(), g_SimRunLogFile);
        std::fflush(g_SimRunLogFile);
    }
    UiLogPaneWrite((text + "\n").c_str());
}

}  // namespace

void AsmRunSimulatorCommand(uint32_t markerAddress)
{
    const SimCommandEntry* entry = nullptr;
    for (const SimCommandEntry& e : g_SimCommandList) {
        if (e.address == markerAddress) {
            entry = &e;
            break;
        }
    }
    if (!entry)
        return;
    switch (entry->code) {
    case kSimCmdBreak:
        g_SimRunControl.breakpointResult = 1;
        g_StopRequest = 1;
        break;
    case kSimCmdAsmRun:
    case kSimCmdRstRun:
    case kSimCmdQuitAsm:
        g_SimCpu.pc = markerAddress;
        g_SimRunControl.breakpointResult = 1;
        g_StopRequest = 1;
        if (g_DbgStartScriptedRun)
            g_DbgStartScriptedRun(static_cast<int>(entry->code));
        break;
    case kSimCmdLogCreate:
        g_SimRunLogName = entry->text[0];
        g_SimRunLogMode = "wt";
        break;
    case kSimCmdLogAppend:
        g_SimRunLogName = entry->text[0];
        g_SimRunLogMode = "at";
        break;
    case kSimCmdLogDate:
        WriteDate();
        break;
    case kSimCmdPrintf:
        Print(*entry);
        break;
    default:
        break;
    }
}
