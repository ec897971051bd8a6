/*
 * Brings a board to the attached state, with IceT0SetupEv as the sequence and the other functions
 * as its stages. It clears g_IceAttached first and sets it again only after the last command, so
 * an early return leaves the emulator unattached. The stages share g_IceT0.bitFilePath:
 * configuring the emulator FPGA empties it, which forces the next E.V. FPGA load, and a successful
 * load leaves it naming the file. A version query ends the sequence early with 1, without
 * attaching.
 */
#include "ice/t0/ice_t0_setup.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "chip/chip_record.h"
#include "ice/base/ice_run_state.h"
#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/t0/ice_t0_identify.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "ice/t0/ice_t0_state.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/run_state.h"
#include "platform/user_folders.h"

namespace {

constexpr const char* kBitRoot = "BIT_FILE";
constexpr const char* kBit955 = "BIT_FILE/955";
constexpr const char* kBitPlus = "BIT_FILE/055_Plus";
constexpr const char* kBitPlus7 = "BIT_FILE/055_Plus7";

constexpr uint32_t kStraps955[] = {0x10204000, 0};
constexpr uint32_t kStrapsPlus[] = {0x10402000, 0x40102000, 0x20104000, 0};
constexpr uint32_t kStrapsPlus7[] = {0x04082000, 0x04200800, 0};

// Installed, the maker's files are looked for in the per-user folder first (AppReadableProgramPath).
bool FileExists(const std::string& path) { return AppFindFileNoCase(AppReadableProgramPath(path)).has_value(); }

bool IsLsUsbChip()
{
    return g_CurrentChip.name == "QL3P7756" || g_CurrentChip.name == "QL3P7757" || g_CurrentChip.name == "QL3P7758" ||
           g_CurrentChip.name == "QL3P7759";
}

// The chip's .BIT file name (without its folder and extension) followed by ".BIT", in a folder of the program.
std::string BitFileIn(const char* folder)
{
    // Only the bare name is kept, so a path that SetupFamily17 has already rewritten gives the
    // same name again.
    const std::string name = AppPathWithExt(AppPathFileName(g_ChipLastingAttributes.bitFilePath), nullptr);
    return AppProgramRelPath(std::string(folder) + "/" + name + ".BIT");
}

// The text that tells the user which emulator serves the chip, by the folders that hold its .BIT file.
std::string OtherEmulatorText()
{
    std::string format = "ICE does not support %s chip function!!";
    // The four lookups are not exclusive: the last folder that holds the file decides. A file in
    // both BIT_FILE and BIT_FILE/055_Plus gives the Plus text.
    if (FileExists(BitFileIn(kBitRoot))) {
        if (IsLsUsbChip())
            format = "Please use QL3ICE7K-LS-USB to emulate %s function!!";
        else if (g_CurrentChip.name == "Q3KE_TEST")
            format = "Please use QL3ICE7K to Execute Swift Writer function!!";
        else
            format = "Please use QL3ICE7K to emulate %s function!!";
    }
    if (FileExists(BitFileIn(kBit955)))
        format = "Please use QL3ICE7K-FS-USB-V1 to emulate %s function!!";
    if (FileExists(BitFileIn(kBitPlus)))
        format = "Please use QL3ICE7K Plus to emulate %s function!!";
    if (FileExists(BitFileIn(kBitPlus7)))
        format = "Please use QL3ICE7K Plus II to emulate %s function!!";
    // One of the texts has no %s, and replace would throw on npos.
    const size_t at = format.find("%s");
    if (at != std::string::npos)
        format.replace(at, 2, g_CurrentChip.name);
    return format;
}

// Steps 6a-6e of the set-up on a family-17 board: the E.V. FPGA's .BIT file found and loaded.
int SetupFamily17()
{
    IceT0Flush();
    g_IceRun.family17 = 1;
    // Overrides what IceT0CheckEpp found just before.
    g_IceT0.eppState = -1;
    g_IceRun.sessionLoad = 2;
    if (g_IceT0.cvsaIniPresent)
        return 1;
    g_ChipLastingAttributes.bitFilePath = BitFileIn(IceEvBitFolder());
    if (!FileExists(g_ChipLastingAttributes.bitFilePath)) {
        IceMessageBox(OtherEmulatorText(), kMbIconQuestion);
        return 0;
    }
    if (g_Ice.link.versionQuery)
        return 1;
    // A load for a chip outside the four clears the confirmation, so the question comes back with
    // the next chip that needs it.
    if (!g_IceT0.lsUsbConfirmed && IsLsUsbChip()) {
        if (IceMessageBoxCaption("Please Confirm the ICE Type is QL3ICE7K-LS-USB!!", "Warming Message",
                                 kMbYesNo | kMbIconQuestion) == kIdNo)
            return 0;
        g_IceT0.lsUsbConfirmed = 1;
    }
    // A failed load empties g_IceT0.bitFilePath, so the second call does not return early at the
    // same-path test.
    if (!IceT0LoadEvFpga() && !IceT0LoadEvFpga()) {
        IceMessageBox("EV configure fail!!", kMbIconQuestion);
        return 0;
    }
    return 1;
}

}  // namespace

// The lists are tried in order and the first match wins: strap word 0x20104000 is in kStrapsPlus
// and gives BIT_FILE/055_Plus. A word in none of them, 0 included, gives BIT_FILE.
const char* IceEvBitFolder()
{
    if (IceBoardStrapInList(kStraps955))
        return kBit955;
    if (IceBoardStrapInList(kStrapsPlus))
        return kBitPlus;
    if (IceBoardStrapInList(kStrapsPlus7))
        return kBitPlus7;
    return kBitRoot;
}

int IceBoardStrapInList(const uint32_t* list)
{
    for (const uint32_t* id = list; id && *id; ++id)
        if (*id == g_IceProbe.hwPattern)
            return 1;
    return 0;
}

int IceSupportsRegisterBreak() { return g_Ice.Type() == kIcePrinterPort0 && g_IceRun.regBreakSupported ? 1 : 0; }

int IceT0ConfigureBoard()
{
    const bool cvsa = FileExists(AppProgramRelPath("QL3_CVSA_ICE.ini"));
    g_IceT0.cvsaIniPresent = cvsa ? 1 : 0;
    // A board that already answers keeps its configuration and g_IceT0.bitFilePath, so an E.V.
    // FPGA file loaded earlier is not sent again.
    if ((cvsa || g_IceProbe.hwPattern != 0) && IceT0IdentifyBoard(0))
        return 1;
    g_IceT0.bitFilePath.clear();
    IceReadHwPattern();
    if (g_Ice.link.versionQuery)
        return 1;
    // The row selects both the entry to configure from and the family the board must report
    // afterwards; another family is refused.
    const int row = IceJtagIdentify(k_IceEvKinds);
    if (row < 0) {
        if (g_IceProbe.diagnostics) {
            IceTestHc157();
            IceTestU4();
        }
        return 0;
    }
    g_Ice.link.quickReset = 0;
    if (!IceFpgaConfigure(k_IceEvKinds[row])) {
        if (g_IceProbe.diagnostics) {
            IceTestHc373();
            IceTestU5();
        }
        return 0;
    }
    if (IceT0IdentifyBoard(1)) {
        if (g_Ice.family == static_cast<int>(k_IceEvKinds[row].family))
            return 1;
        IceMessageBox("The .BIT file has some question !!!", kMbIconQuestion);
        return 0;
    }
    IceMessageBox("Config OK., but can't handshake it !!!", kMbIconQuestion);
    if (g_IceProbe.diagnostics)
        IceT0LatchSelfTest();
    return 0;
}

int IceT0SendBitFile()
{
    std::FILE* f = AppOpenFileNoCase(AppReadableProgramPath(g_IceT0.bitFilePath), "rb");
    if (!f) {
        g_IceT0.bitFileMissing = g_IceT0.bitFilePath;
        IceMessageBox("Can't find " + g_IceT0.bitFilePath, kMbIconQuestion);
        return 0;
    }
    if (g_Ice.link.lptOverUsb) {
        // The adapter configures the E.V. FPGA from the file's bytes as they stand.
        std::vector<uint8_t> bytes;
        // The byte stays an int until after the EOF test, so that 0xFF in the file is not taken
        // for the end.
        for (int b = std::fgetc(f); b != EOF; b = std::fgetc(f))
            bytes.push_back(static_cast<uint8_t>(b));
        std::fclose(f);
        return IceAdapterStreamFpga(kIceModeEvFpga, bytes);
    }
    // Skips what precedes the first 0xFF, which is itself sent because c still holds it: from 00
    // 09 FF 20 the board gets FF 20.
    int c = std::fgetc(f);
    while (c != EOF && c != 0xFF)
        c = std::fgetc(f);
    for (; c != EOF; c = std::fgetc(f))
        IceT0SendConfigByte(c);
    std::fclose(f);
    return 1;
}

int IceT0LoadEvFpga()
{
    // A file that was missing blocks its own loads only while it is still missing.
    if (!g_IceT0.bitFileMissing.empty()) {
        const std::string& bitFile = g_ChipLastingAttributes.bitFilePath;
        if (g_IceT0.bitFileMissing == bitFile && !FileExists(bitFile))
            return 0;
        g_IceT0.bitFileMissing.clear();
    }
    if (g_IceT0.cvsaIniPresent)
        return 1;
    if (g_IceT0.bitFilePath == g_ChipLastingAttributes.bitFilePath)
        return 1;
    g_IceT0.lsUsbConfirmed = IsLsUsbChip() ? 1 : 0;
    // Recorded before the transfer because IceT0SendBitFile opens this path; any failure below
    // empties it again.
    g_IceT0.bitFilePath = g_ChipLastingAttributes.bitFilePath;
    // The done status has to clear after the first command and set after the second before a file
    // byte goes out. Once ok is false, the remaining steps are skipped.
    IceT0SendCommand(22, 0, 0x20, 2);
    bool ok = IceT0WaitStatusClear(kIceStatusDone, 0) != 0;
    if (ok) {
        IceT0SendCommand(22, 0, 0x20, 0);
        ok = IceT0WaitStatusSet(kIceStatusDone, 0) != 0;
    }
    ok = ok && IceT0SendBitFile() && IceT0WaitStatusSet(kIceStatusReset, 0) != 0;
    if (!ok) {
        g_IceT0.bitFilePath.clear();
        return 0;
    }
    return 1;
}

int IceT0SetupEv()
{
    g_IceAttached = 0;
    if (!IceT0ConfigureBoard())
        return 0;
    if (g_Ice.link.versionQuery)
        return 1;
    // The result is not tested: set-up goes on without a usable EPP path.
    IceT0CheckEpp();
    // The family is range-checked before it indexes the table. A kIceFamilyNoSetup family returns
    // 1 here, still unattached.
    if (g_Ice.family >= 0 && g_Ice.family < kIceFamilyCount &&
        (k_IceFamilyTable[g_Ice.family].flags & kIceFamilyNoSetup))
        return 1;
    if (!IceEvSendSupplyClass()) {
        IceMessageBox("The E.V. board can't detect power !!!", kMbIconQuestion);
        return 0;
    }
    IceT0SendCommand(22, 0, 0x30, 0);
    IceT0SendCommand(22, 0, 0x40, 0x10);
    if (g_Ice.family == kIceFamily17) {
        if (!SetupFamily17())
            return 0;
        if (g_Ice.link.versionQuery)
            return 1;
    } else {
        // Cleared explicitly, since an earlier family-17 board may have left it set.
        g_IceRun.family17 = 0;
    }
    g_IceT0.resetMode = 1;
    if (!IceT0Reset())
        return 0;
    // Snapshots of the setting: the board is programmed with these flags below and keeps them for the session.
    g_IceRun.controlFlags = g_Cfg.swBreakMode == 1 ? 4 : 0;
    // Mode 0 gives flags 0 and no software breaks, mode 1 gives 4 and allowed, any other mode 0
    // and allowed.
    g_IceBreakPolicy.swBreaksAllowed = g_Cfg.swBreakMode != 0 ? 1 : 0;
    if (!IceT0CheckStop() || !IceEvIdentifyBoard())
        return 0;
    const int flags = k_IceFamilyTable[g_Ice.family].flags;
    // IceT0SetStepWindow and IceT0SetTempBreak choose their method from these rules, so they must
    // be filled in before a run.
    g_IceBreakPolicy.rangeCapableEv = flags & kIceFamilyRangeEv;
    g_IceBreakPolicy.windowStep = flags & kIceFamilyRanges;
    g_IceRun.regBreakSupported = flags & kIceFamilyRegBreak;
    g_IceRun.swBreakWarnOnce = 1;
    // The board gets the same flags that StoppedByBreak tests before it reads the stop cause.
    IceT0SendCommand(22, 0, 0x10, g_IceRun.controlFlags);
    IceT0SendCommand(17, 0, 0, 0);
    if (IceHost* host = IceCurrentHost())
        host->ClearRunErrors();
    g_IceAttached = 1;
    return 1;
}

int IceT0Connect()
{
    const int ok = IceT0SetupEv();
    // A version query reports 1 even when the set-up failed, so 1 does not prove that the emulator
    // is attached.
    return g_Ice.link.versionQuery ? 1 : ok;
}
