// The checks after the board generation is known: may the board emulate the chip, and was the build made for it;
// and the pass counter of a counted breakpoint.
#include "ice/board/ice_ev_identify.h"

#include "chip/chip_record.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "platform/message_box.h"
#include "platform/message_format.h"
#include "platform/profile.h"
#include "platform/settings_files.h"

namespace {

// The pass counter's state: the address it applies to, the stops to skip, and the stops skipped so
// far. A count of 0 turns it off.
int g_PassAddress = -1;
int g_PassCount = 0;
int g_PassRunning = 0;

bool InRange(int c, int low, int high) { return c >= low && c <= high; }
// The classes that every E.V. of generation 1 to 3 emulates.
bool CommonClass(int c) { return c == 2 || InRange(c, 4, 8); }

std::string WithChipName(const char* format) { return FormatPrintf(format, g_CurrentChip.name.c_str()); }

}  // namespace

// Must run before the build's result is checked against a board, since IceEvCheckBuildVersion
// relies on this note.
void IceEvNoteBuildStart() { g_IceEv.oldBoardBuild = g_IceEv.boardValue == 0 ? 1 : 0; }

// Returns 0 to make the identification fail and 1 to let it go on; several mismatches only show a
// message and still return 1.
int IceEvCheckChipVersion()
{
    const int v = g_IceEv.core;
    const int c = g_IceEv.chip.evClass;
    if (c == 0) {
        // Class 0 passes on every generation; the update message is only advice.
        if (g_IceEv.chip.iceMode != 1 && v < 4)
            IceMessageBox("Please update E.V. board to Q3KD", kMbIconQuestion);
        return 1;
    }
    // From here the class is not 0, and such chips are refused on generations 4 and up.
    if (v > 3) {
        IceMessageBox("Please use old E.V. board (Q3KC) for old chip", kMbIconQuestion);
        return 0;
    }
    switch (v) {
    case 0:
        IceReportError("The E.V. Chip is too older !!!", kMbIconQuestion);
        return 0;
    case 1:
        if (CommonClass(c) || c == 10)
            return 1;
        IceReportError(WithChipName("Please use newer E.V. to emulate %s !!!"), kMbIconQuestion);
        return 0;
    case 2:
        if (CommonClass(c))
            return 1;
        // Generations 2 and 3 differ by the GREEN switch: class 3 needs it enabled, the common
        // classes need it disabled, and class 11 runs either way.
        if (c == 11) {
            IceMessageBox("GREEN switch be disabled !!!", kMbIconInformation);
            return 1;
        }
        if (c == 3) {
            IceReportError("Please adjuest GREEN switch to enable !!!", kMbIconQuestion);
            return 0;
        }
        IceMessageBox(WithChipName("Please use other E.V. to emulate %s !!!"), kMbIconQuestion);
        return 1;
    case 3:
        if (CommonClass(c)) {
            IceReportError("Please adjuest GREEN switch to disable !!!", kMbIconQuestion);
            return 0;
        }
        if (c == 3 || c == 11)
            return 1;
        IceMessageBox(WithChipName("Please use other E.V. to emulate %s !!!"), kMbIconQuestion);
        return 1;
    default:
        return 1;
    }
}

// newBoard is 1 for generations 6 and 7 and 0 for the others. Only a successful build made for the
// newer boards, met by an older board, returns 0.
int IceEvCheckBuildVersion(int newBoard)
{
    IceHost* host = IceCurrentHost();
    if (!host || !host->LastBuildOk())
        return 1;
    if (g_IceEv.oldBoardBuild) {
        // An old-board build is accepted on either board; meeting a newer one just clears the
        // note.
        if (newBoard == 1)
            g_IceEv.oldBoardBuild = 0;
        return 1;
    }
    if (newBoard != 0)
        return 1;
    // Storing 0 makes the next IceEvNoteBuildStart mark its build as an old-board one, so the
    // repeated build passes this check.
    g_IceEv.oldBoardBuild = 1;
    g_IceEv.boardValue = newBoard;
    ProfileWriteString(g_IdeIniPath, "INI", "ICE_VERSION", std::to_string(newBoard).c_str());
    IceMessageBox("The Assembly is newer than ICE board,\n  please re-Assembly again !", kMbIconQuestion);
    if (IceHost* host = IceCurrentHost())
        host->MarkBuildNotDone();
    return 0;
}

// Setting a counter also forgets the stops already skipped.
void IceSetPassCounter(int address, int count)
{
    g_PassAddress = address;
    g_PassCount = count;
    g_PassRunning = 0;
}

// Returns 1 when the stop is to be taken and 0 when the run should go on. With a count of 3, the
// first three stops at the address return 0, and the fourth returns 1 and starts the count again.
int IcePassCounterDone()
{
    if (g_PassCount <= 0)
        return 1;
    IceHost* host = IceCurrentHost();
    const int pc = host ? host->Pc() : -1;
    // A stop at another address is taken at once and leaves the running count as it is.
    if (pc != g_PassAddress)
        return 1;
    // The stop is skipped `count` times, then taken.
    if (g_PassRunning >= g_PassCount) {
        g_PassRunning = 0;
        return 1;
    }
    ++g_PassRunning;
    return 0;
}
