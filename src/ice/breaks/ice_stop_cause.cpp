/*
 * Turns a stop reported by the board into either a recorded stop or a request to run on. The
 * reasons enabled in g_IceRun.controlFlags choose the path: with none the answer is 0, a pattern
 * reason first goes through IceT0CheckMovc, and what is left then sets the target's PC and the
 * host's run errors. The trace position has to be read and selected before the stop address can be
 * read from it.
 */
#include "ice/breaks/ice_stop_cause.h"

#include <cstdint>
#include <cstdio>

#include "chip/program_image.h"
#include "chip/register_model.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_t0_ram.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/breaks/ice_break_policy.h"
#include "ice/command/ice_t0_command.h"
#include "platform/message_box.h"

using namespace ice_run;

namespace {

enum : int { kCounterCommand = 9, kTraceCommand = 10, kControlCommand = 22 };
constexpr int kReasonBoardStop = 1;  // boards of generation 4 on: the run-control error bit 0x10000 too
constexpr int kReasonPattern = 4;    // a read of the software breakpoint's word
constexpr int kBoardStopError = 0x10000;
constexpr int kTraceWrapped = 0x400;

constexpr uint16_t kMovc = 0x0D00;
constexpr int kMovcTableLow = 131;
constexpr int kMovcTableHigh = 132;
constexpr int kMovcResultHigh = 130;
constexpr uint8_t kBreakWordMark = 76;  // a break byte above this: the code RAM holds the break word
constexpr uint32_t kCodeWords = 0x10000;

}  // namespace

int IceT0ReadStopCause(int)
{
    // A one-nibble read, so at most reason bits 0 to 3 arrive. It leaves the control cycle open
    // after code 5; the next call completes it with 7, 6 and 4.
    int flags = static_cast<int>(IceT0Transact(kIceCtlCommand, kControlCommand, 1)) & g_IceRun.controlFlags;
    IceT0Transact(kIceCtlOp1, 0, kIceTxEnd);
    if (flags == 0)
        return 0;
    int p = static_cast<int>(IceT0Transact(kIceCtlCommand, kTraceCommand, 4));
    const bool traceEmpty = p == 0;
    // Steps back one entry and keeps the wrap bit: 5 gives 4, while 0x400 gives 0x3FF | 0x400 =
    // 0x7FF.
    if (p != 0)
        p = (p - 1) | (p >= kTraceWrapped ? kTraceWrapped : 0);
    bool selected = false;
    int address = 0;
    if (flags & kReasonPattern) {
        IceT0SendCommand(kTraceCommand, kIceNoOperand, p & 0xFF, p >> 8 & 0xFF);
        address = IceT0ReadNibbles(4) & 0xFFFF;
        selected = true;
        if (!IceT0CheckMovc(address))
            return 1;
        if (g_IceRun.swBreakWarnOnce) {
            g_IceRun.swBreakWarnOnce = 0;
            char text[192];
            std::snprintf(text, sizeof text,
                          "When you read ROM at 0x%X,\nsome pattern match to S/W Breakpoint,\nand it will reduce the "
                          "speed at free-run,\nAnd warning just one time.",
                          address);
            IceMessageBox(text, kMbIconQuestion);
            return 1;
        }
        // With the pattern as sole reason (flags 4) nothing remains and 0 is returned, so
        // RunUntilBreak sees this flag and steps off the break. With flags 5, reason 1 remains and
        // still ends the run.
        g_IceBreakPolicy.swBreakResume = 1;
        flags &= ~kReasonPattern;
    }
    if (!selected)
        IceT0SendCommand(kTraceCommand, kIceNoOperand, p & 0xFF, p >> 8 & 0xFF);
    if (flags == 0)
        return 0;
    // The pattern path has already read the address nibbles; the other path reads them from the
    // entry just selected.
    int pc = selected ? address : IceT0ReadNibbles(4) & 0xFFFF;
    if (traceEmpty) {
        // Nothing was traced: the entry would say 0, the reset vector. The board's own PC is where it stopped.
        pc = static_cast<int>(IceT0Transact(kIceCtlCommand, kCounterCommand, 4)) & 0xFFFF;
        IceT0Transact(kIceCtlOp1, 1, 8);
        IceT0Transact(kIceCtlOp2, 0, kIceTxEnd);
    }
    SetPc(pc);
    if (IceHost* host = IceCurrentHost())
        host->AddRunErrors(flags | ((flags & kReasonBoardStop) ? kBoardStopError : 0));
    return 1;
}

int IceT0CheckMovc(int address)
{
    if (!g_CodeWords || address < 0 || static_cast<uint32_t>(address) >= kCodeWords ||
        g_CodeWords[address] != kMovc) {
        IceMessageBox("The prev command : MOVC\nmaybe point to a S/W Breakpoint,\nand will read an invalid value.\n",
                      kMbIconQuestion);
        return 0;
    }
    const int low = IceT0ReadRamByte(kMovcTableLow);
    const int high = IceT0ReadRamByte(kMovcTableHigh);
    if (low == kIceReadFailed || high == kIceReadFailed)
        return 0;
    // Cuts the table address to the chip's ROM range: low 0x34, high 0x12 and a high mask of 0x0F
    // give 0x1234 & 0x0FFF = 0x0234. Failed register reads must be sorted out before this, or they
    // would be mixed into the address.
    const uint32_t table = static_cast<uint32_t>(low + 256 * high) & (g_ChipRegisterModel.romAddrHighMask * 256 + 255);
    if (table >= kCodeWords)
        return 0;
    // Break bytes up to 76 leave the program's own word in code RAM, so what the target read needs
    // no replacing.
    if (g_SourceRecords && g_SourceRecords[table].state > kBreakWordMark) {
        const uint16_t word = g_CodeWords[table];
        if (IceHost* host = IceCurrentHost())
            host->SetAccumulator(word & 0xFF);
        IceT0WriteRamByte(kMovcResultHigh, word >> 8);
    }
    return 1;
}
