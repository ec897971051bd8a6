// What the tool chain uses of the emulator link: which emulator is in use, the USB emulator's saved code image,
// and the reader of the rolling-code file that builds write beside a source. The register-model kind that an
// emulator reports is kept with the chip (g_ChipAttributes.iceChipModel in chip/chip_record.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/run_state.h"

enum : int { kIceNone = -1, kIcePrinterPort0 = 0, kIcePrinterPort1 = 1, kIceUsb = 4 };
class IceKind;
constexpr uint32_t kIceSavedImageWords = 0x10000;
constexpr int kIceRollingCodeWords = 8;
// The core family whose boards keep the LCD RAM at 0xF00, count cycles 1:1 and leave no stop state to check.
constexpr int kIceFamily17 = 17;

// Makes the kind of a type (-1 none, 0, 1 or 4) the one in use: the connect calls it when it has found an
// emulator, and a test that stands for a connect. Defined with the dispatchers (ice_dispatch.cpp), which bind the
// type's installed kind with it.
void IceUseKind(int type);

// The connection's flags that every part of the emulator link reads. The connect sets them; the transports and the
// emulator kinds below it read and clear them.
struct IceLinkFlags {
    // The printer-port base in use; 0: the next connect selects a port again. Set through IceSetActivePort
    // (ice_connect.h), which also records it in the per-user instance registry so that other instances leave the
    // port alone.
    int activePort = 0;
    // The USB link works, the chip is run by the USB emulator, the printer-port protocol runs over the USB adapter,
    // the adapter is open.
    int alive = 0;
    int usbLoaded = 0;
    int lptOverUsb = 0;
    int adapterOpened = 0;
    // The USB emulator found its target without power, or without a running clock.
    int usbNoPower = 0;
    int clockFault = 0;
    // The About dialog's version query: asked for (the connect only reads the emulator's model: no JTAG message,
    // and the set-up stops as soon as the board answers), and the adapter has answered (the connect ends there).
    int versionQuery = 0;
    int versionQueryDone = 0;
    // Set by the debugger's reset: the board holds the current image, so this reset does not download it again.
    int quickReset = 0;
    // Set while the Download command runs: the USB emulator's failure messages stay silent.
    int downloadCommand = 0;
};

// The connect's own bookkeeping: what it looks for and what its search found.
struct IceSearchState {
    // The type found by the last detection (-1 none); a connect makes it the kind in use (IceUseKind).
    int detectedType = kIceNone;
    // Set by a chip whose description lists "EB_ICE" among its `.ASSEMBLY command` words: the USB emulator is tried
    // first.
    int preferUsb = 0;
    // The active port as it was when the current connect began.
    int savedPort = 0;
    // 0x378, 0x278, the ADD_PORT setting (0 when unset or equal to one of the first two) and a 0 end mark; filled by
    // each search.
    int candidates[4] = {0x378, 0x278, 0, 0};
    // Candidates still allowed in this run: candidate 0 or 1 loses its bit when its loopback test fails.
    int portMask = 0xFF;
    // One search's working mask: bits 0-2 the candidates still in the race, the 2-bit type of each answering
    // candidate i at bit 8 + 2i.
    int portFound = 0;
    int usbFound = 0;
    int portChanged = 0;
    int usbLibrary = 0;  // 0: no USB library loaded
    // The retry that the debugger's reset asks for before the About dialog's version query connect.
    int queryRetry = 0;
};

// The emulator link's record: the kind in use, the connection's flags and the connect's search, and what the tool
// chain reads of the link and the builds fill. A reset is an assignment of IceState{}.
// The connect (the UI thread, the session's reset, or a test) sets the kind, the search and the family while no run
// is under way; the run thread reads them, and the USB emulator's run sets the power and clock flags that the UI
// reads after the run. Nothing here is written by two threads at once, so nothing here is locked.
struct IceState {
    // The kind of emulator in use: -1 none, 0 and 1 the two printer-port emulators, 4 the USB emulator; and that
    // type's installed kind (null for none, or for a type whose kind is not installed). Only IceUseKind sets them,
    // so the two always agree.
    int Type() const { return type_; }
    IceKind* Kind() const { return kind_; }

    IceLinkFlags link;
    IceSearchState search;

    // The core family of the board identified last (0 until one is). The E.V. board's and the USB emulator's
    // identification set it and nothing clears it: a type-1 emulator attached after a family-17 board still finds
    // family 17 here.
    int family = 0;

    // The USB emulator's saved code image: one word per code address. While useSavedImage is 1 the emulator's code
    // download takes its words from here instead of the words it is handed. A build for a chip that the USB
    // emulator runs copies its whole image here and clears the flag.
    uint16_t savedCodeImage[kIceSavedImageWords] = {};
    int useSavedImage = 0;
    // The rolling-code definition read last by IceReadRollingCodeIni: the area's address, its length in words as
    // the file gives it, and up to eight words of the counter ("Count"), word 0 being its last four digits.
    int rollingCodeAddress = 0;
    int rollingCodeWordLength = 0;
    uint16_t rollingCode[kIceRollingCodeWords] = {};

private:
    friend void IceUseKind(int type);
    int type_ = kIceNone;
    IceKind* kind_ = nullptr;
};
extern IceState g_Ice;

// Reads section "Rolling Code" of an INI file: "Address" and "Word_Length" as integers (0 when absent) and
// "Count" (at most 79 characters) as text without its blanks; word k is the (up to) four hexadecimal digits at index
// (Word_Length - k) x 4 - 4 of that text, 0 when that lies beyond it (with exactly four digits per word the last four
// are word 0); at most eight words are kept. A missing file or section leaves the word length 0 and every word 0. No
// message, no result.
void IceReadRollingCodeIni(const std::string& iniPath);

// Reads the rolling-code file beside the current target (its path with the extension INI), when there is one.
void IceReadTargetRollingCode();

// The number of rolling-code words that the last read kept (the word length bounded to 0..8).
int IceRollingCodeWordCount();

// The bit-serial register link is in ice/connect/ice_comm_link.h.

// ---- the emulator's run to a source line ---------------------------------------------------------------------------
// With an emulator attached: runs it until its PC reaches an address that has a source position, or a stop is
// requested. The simulator's statement finish calls it instead of its own steps. The emulator's run is the installed
// routine; without one (no emulator link in this build) nothing runs and the PC stays where it is.
extern void (*g_IceRunToSourceLine)();
void IceT0RunToSourceLine();
