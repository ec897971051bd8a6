// The USB emulator's record: the stream's report and the last answer, the shadows of the emulator's registers, what
// the chip description says about its chip, its hardware break slots and what the last stop analysis found.
//
// The connect and the session's reset (the UI thread or the reset thread) and the run commands (the debugger's run
// thread) use it in turn, never at once: the session's busy flag keeps the UI's commands off the emulator while a run
// is under way. Nothing here is locked. A reset is an assignment of IceUsbIceState{}.
#pragma once

#include <cstdint>

constexpr int kIceUsbReport = 65;

// The stream's report under construction: byte 0 the report id 0, bytes 1-64 payload, and the fill count.
struct IceUsbPacket {
    uint8_t bytes[kIceUsbReport] = {};
    int fill = 0;
};

// What the chip description says about the USB emulator's chip (filled with the chip; zero: not set).
struct IceUsbChip {
    int halfPacket = 0;       // a stream report carries 32 payload bytes
    int pcHighMask = 0x3F;    // the bits of PCH that belong to the PC
    int pclAddress = 0xCE;
    int pchAddress = 0xCF;
    int splitRom = 0;         // the user ROM is downloaded apart from the rest
    int pcStartsAtOne = 0;
    int stkpBit2 = 0;         // the chip's STKP bit 2 cannot be cleared
    int targetRomWrites = 0;  // the target may rewrite its ROM
    int bankMask = 0x0F;
    int rollingCode = 0;      // the chip keeps a rolling code; its six parameters
    int rollingParams[6] = {};
    // The trim-word set: three option addresses, a default value, two word indices each with a mask and a shift.
    int trim = 0;
    int trimAddress[3] = {};
    int trimDefault = 0;
    int trimIndex[2] = {};
    int trimMask[2] = {};
    int trimShift[2] = {};
    bool isQlfcta56 = false;  // the one chip with its own two-transfer download
};

// The hardware break slots: 7 emulator slots. On the 0x2840 chips without the kept status bits the emulator slot is
// allocated from a table of {address, state}.
constexpr int kIceUsbSlots = 7;
constexpr uint32_t kIceUsbSlotFree = 0xFFFFFF;
constexpr uint32_t kIceUsbSlotUsed = 0xFFFFFE;
constexpr uint32_t kIceUsbSlotFreeAtPc = 0xFFFFFA;
struct IceUsbSlot {
    uint32_t address = kIceUsbSlotFree;
    uint32_t state = kIceUsbSlotFree;
};
struct IceUsbSlotTable {
    IceUsbSlot slots[kIceUsbSlots];
    int current = -1;
    int spare = 0;
};

struct IceUsbIceState {
    // ---- the stream and the transfers
    IceUsbPacket packet;
    // What every read fills: byte 0 the report id, the answer from byte 1.
    uint8_t answer[kIceUsbReport] = {};
    // The next queued byte sends the report at once (half mode).
    int flushNext = 0;
    // Shadow of the emulator's register 32; memory reads with bit 7 of register 32 clear while set.
    uint8_t ctrl32 = 0;
    int readSpace = 0;
    // The status request of IceUsbReadStatus is armed.
    int statusArmed = 0;
    // Bits 2-3 of the status word that a ROM download keeps on the 0x2840 chips (0 on the others). While set, the
    // ROM page shows the code words at odd addresses and 0 at even ones.
    int keptStatus = 0;

    // ---- the chip and the emulator's state
    IceUsbChip chip;
    // Shadows of the emulator's registers 2, 4 and 5.
    int ctrl2 = 0;
    int ctrl4 = 0;
    int state5 = 0;
    // The emulator's chip id (query 74) of the last download.
    int evChipId = 0;
    // The target rewrote its ROM: the next download first restores the image from the build's copy.
    int romChanged = 0;
    // The chip has an option (query 21's bit 1 clear) after the last download.
    int optionPresent = 0;
    // The PC the emulator holds (compared by IceUsbLoadPc), and the stop-state bytes of family 18.
    int cachedPc = 0;
    uint8_t stopState[4] = {};
    IceUsbSlotTable slots;

    // ---- the last stop
    // The last stop analysis asked for a reset of the target (the stack question answered No, the STKP message):
    // that stop ends the run command, and the session's ready flag (through the link's host) is cleared so that the
    // next run command resets the target first.
    int resetRequest = 0;
    // The collected stop flags of the last stop analysis (bit 0 stack, bit 1 watchdog, bit 2 STKP).
    int stopFlags = 0;
    // The emulator could not be reached during the last step (reopen or power check failed).
    int unreachable = 0;
};
extern IceUsbIceState g_IceUsb;
