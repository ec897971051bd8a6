/*
 * Takes the board from a bare port answer to a halted chip. IceT1Connect runs the steps in a fixed
 * order and stops at the first failure. The core detection leaves the core number in g_IceEv.core,
 * on which later result reads and the register masks depend, and the chip's accumulator in
 * g_foundA, which is spooled back after the detection and after the masks. g_IceAttached is
 * cleared at the start and set only when the halt has succeeded.
 */
#include "ice/t1/ice_t1_connect.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "chip/inc_lookup.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/base/ice_host.h"
#include "ice/base/ice_report.h"
#include "ice/t1/ice_t1_port.h"
#include "ice/t1/ice_t1_ram.h"
#include "ice/t1/ice_t1_run.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

namespace {

constexpr int kLatchChecks = 5;
constexpr int kLatchReads = 16;
constexpr int kLatchPulses = 1024;
constexpr int kResetClocks = 7;
constexpr int kSettledReads = 255;
constexpr int kMaskAll = 0x2DFF;
constexpr uint16_t kSetMask = 0x0100;
constexpr int kRegisterValuesMax = 512;

// The accumulator of the chip as the core detection found it; given back after the detection and the masks.
int g_foundA = 0;

// Only the low byte of the value counts; Value(0xFF) is the same word as kMaskAll.
uint16_t Value(int v) { return static_cast<uint16_t>(0x2D00 + (v & 0xFF)); }

int Fail(const std::string& text)
{
    IceReportError(text, kMbIconQuestion);
    return 0;
}

// One read with bit 5 clear among the sixteen is enough to fail the check.
bool LatchHolds()
{
    IceT1Control(11);
    IceT1Control(3);
    for (int i = 0; i < kLatchReads; ++i)
        if (!(IceT1Status() & 0x20))
            return false;
    return true;
}

// Bit 5 read set, and staying set for the settle reads; the wait starts again when it drops.
bool PulledHigh()
{
    for (int round = 0; round < kIceT1WaitReads; ++round) {
        if (!IceT1WaitStatus(0x20, 0x20))
            return false;
        bool settled = true;
        for (int i = 0; i < kSettledReads && settled; ++i)
            settled = (IceT1Status() & 0x20) != 0;
        if (settled)
            return true;
    }
    return false;
}

bool ResetClocks()
{
    // Bit 5 has to come back after each half of a pulse, and the first half that misses it ends
    // the reset.
    for (int i = 0; i < kResetClocks; ++i) {
        IceT1Control(12);
        IceT1Control(13);
        if (!IceT1WaitStatus(0x20, 0x20))
            return Fail("RESET Clock stay low !!!");
        IceT1Control(12);
        IceT1Control(8);
        if (!IceT1WaitStatus(0x20, 0x20))
            return Fail("RESET Clock stay high !!!");
    }
    return true;
}

// The argument is the status nibble XOR 0x10, so a set bit marks a line that differs from the
// ready state: status 0xD0 gives 0xC0 and names U5.3.
std::string PinHints(int v)
{
    std::string text = "Check Pin : ";
    const int spool = v & 0xC0;
    if (spool == 0xC0)
        text += "P1Sync [U5.9] & Spool [U5.3]\n";
    else if (spool != 0)
        text += "P1Sync [U5.9] & Spool [U5.3, 2, 5]\n";
    if (v & 0x10)
        text += "P1Sync [U5.9] & Halt [U5.14]\n";
    if (v & 0x20)
        text += "AUXI [U7.16]\n";
    if (v == 0)
        text += "Reset too slow\n";
    return text;
}

// Inverts a data cell and reads it back: 1 when it changed, 0 when it did not, -1 when the chip did not answer.
int CellChanges(int address, int& before)
{
    // The old value goes to the caller, who has to write it back if the cell matters: 0x5A is
    // overwritten with 0xA5.
    before = IceT1ReadRam(address);
    if (before < 0 || !IceT1WriteRam(address, ~before & 0xFF))
        return -1;
    const int after = IceT1ReadRam(address);
    return after < 0 ? -1 : after != before;
}

}  // namespace

int IceT1CheckLatch()
{
    for (int check = 1; check <= kLatchChecks; ++check) {
        if (LatchHolds()) {
            IceT1Control(11);
            IceT1Control(10);
            return 1;
        }
        // The pulses only serve to prepare another check, so none follow the fifth.
        if (check == kLatchChecks)
            break;
        for (int i = 0; i < kLatchPulses; ++i) {
            IceT1Control(11);
            IceT1Control(3);
        }
        IceT1Control(11);
        IceT1Control(10);
    }
    IceReportError("Exist latch question, please check :\nU7.[1..8]=CLLL.HLLC,  U7.15=H\n"
                   "U9.9=H, U9.22=H,  U9.[19..17]=HHL\n",
                   kMbIconQuestion);
    IceT1Control(11);
    IceT1Control(10);
    return Fail("A23 & A0 be latched !!!");
}

int IceT1ResetChip()
{
    IceT1Data(3);
    if (!IceT1WaitStatus(0x20, 0x20))
        return Fail("RESET be pressed !!!");
    IceT1Control(8);
    IceT1Control(12);
    IceT1Data(2);
    // The chip may take longer to sync than this wait; the reset goes on either way.
    IceT1WaitStatus(0x40, 0x40);
    IceT1Control(13);
    IceT1Control(12);
    IceT1Data(3);
    if (!IceT1WaitStatus(0x20, 0)) {
        // The status is read once more to choose the message: bit 5 still set means the reset
        // never reached the chip's line.
        if (IceT1Status() & 0x20) {
            IceT1Control(13);
            return Fail("RESET connect fail !!!\n[U7 in .5-2=6 .9=L .23=H out .15=L]\n"
                        "[U9 in .17-19=3 .9=L out .22=L]");
        }
        IceT1Control(12);
        return Fail("RESET connect fail !!! [U7.23=1, Ctl=7, Dat=3, Sta2=0]");
    }
    if (!ResetClocks())
        return 0;
    IceT1Control(10);
    IceT1Data(3);
    if (!PulledHigh())
        return Fail("RESET can't pull high !!!");
    IceT1Data(2);
    // Goes on for as long as the user answers Yes, since a slow clock can need many waits.
    for (;;) {
        if (IceT1WaitStatus(0xF0, 0x10))
            return 1;
        // Bits 4 and 5 must already be right here, or the reset has failed for good. With only
        // bits 6 or 7 wrong, as in status 0x50 (giving 0x40), the chip may still be starting, and
        // the user is asked.
        const int v = (IceT1Status() & 0xF0) ^ 0x10;
        if (v & 0x30)
            return Fail("RESET can't success !!!");
        if (IceMessageBox("P1Sync not ready,\nMaybe CPU is 32768 (or slow),\nWait for ready ?", kMbYesNo) ==
            kIdYes)
            continue;
        IceMessageBox(PinHints(v), kMbIconQuestion);
        return 0;
    }
}

// Finds the core by which cells can be changed. If 0xDE does not change, it is core 0; if 0xDE
// changes but 0xB9 does not, core 1; if both change, bit 4 of 0xCA decides between 2 (set) and 3
// (clear).
int IceT1DetectCore()
{
    // IceT1ReadResult subtracts one for core 0, so a provisional core has to be set before the
    // first result is read.
    g_IceEv.core = 1;
    const int r = IceT1ReadByte();
    if (r >= 2) {
        char text[80];
        std::snprintf(text, sizeof text, "The E.V. chip has some question, [Reset at %X]", static_cast<unsigned>(r));
        return Fail(text);
    }
    if (!IceT1Spool(kT1StorePcl) || !IceT1WaitSpoolDone())
        return 0;
    g_foundA = IceT1ReadResult();
    if (!IceT1Spool(kMaskAll))
        return 0;
    // Opens all 256 masks with the 0xFF spooled just before, ahead of the cell tests, so that a
    // closed mask is not mistaken for a cell that cannot change.
    for (int i = 0; i < 256; ++i)
        if (!IceT1Spool(static_cast<uint16_t>(kSetMask + i)))
            return 0;
    int before = 0;
    const int de = CellChanges(0xDE, before);
    if (de < 0)
        return 0;
    if (de == 0) {
        // A was read before the core was known, one higher as this core answers: the chip gets its own value back.
        g_IceEv.core = 0;
        // The mask makes the correction wrap: a reading of 0x00 becomes 0xFF.
        g_foundA = (g_foundA - 1) & 0xFF;
        const int l = CellChanges(0x80, before);
        if (l < 0)
            return 0;
        if (l == 0)
            return Fail("The E.V. chip has some question, [L-reg can't change]");
        if (!IceT1SpoolAll({Value(0), kT1StorePch, kT1StorePcl}))
            return 0;
    } else {
        // A cell that took the inverted value exists on this core, so its old content is put back
        // before the next test.
        if (!IceT1WriteRam(0xDE, before))
            return 0;
        const int b9 = CellChanges(0xB9, before);
        if (b9 < 0)
            return 0;
        if (b9 == 0) {
            g_IceEv.core = 1;
        } else {
            if (!IceT1WriteRam(0xB9, before))
                return 0;
            const int ca = IceT1ReadRam(0xCA);
            if (ca < 0)
                return 0;
            g_IceEv.core = ca & 0x10 ? 2 : 3;
        }
        if (!IceT1SpoolAll({Value(1), kT1StorePcl}))
            return 0;
    }
    return IceT1Spool(Value(g_foundA)) && IceT1WaitSpoolDone();
}

// Writes the start values first, each with its register's mask fully open, and then the final
// masks, which could otherwise block those values. Cores 0 and 1 and chip core types 9 to 11 need
// none of this and count as success.
int IceT1ProgramRegisterMasks()
{
    if ((g_IceEv.core != 2 && g_IceEv.core != 3) || (g_IceT1.chipCoreType >= 9 && g_IceT1.chipCoreType <= 11))
        return 1;
    int writeMask[kIceRegisterMapSize];
    int values[kRegisterValuesMax] = {};
    if (!ChipBuildIceRegisterMap(writeMask, values, kRegisterValuesMax, g_IceEv.core))
        return 0;
    // The list holds pairs of register and value, and a zero in the register place ends it.
    for (int i = 0; i + 1 < kRegisterValuesMax && values[i] != 0; i += 2) {
        const int reg = values[i] & 0xFF;
        if (!IceT1SpoolAll({kMaskAll, static_cast<uint16_t>(kSetMask + reg), Value(values[i + 1]),
                       static_cast<uint16_t>(kT1StoreDirect + reg)}))
            return 0;
    }
    int previous = -1;
    for (int r = 0; r < kIceRegisterMapSize; ++r) {
        const int mask = writeMask[r];
        if (mask == -1)
            continue;
        // The value stays loaded between words, so it is spooled only when it changes: masks 0x0F,
        // 0x0F, 0x03 take two value words and three mask words. The starting -1 makes the first
        // mask load its own.
        if (mask != previous && !IceT1Spool(Value(mask)))
            return 0;
        previous = mask;
        if (!IceT1Spool(static_cast<uint16_t>(kSetMask + r)))
            return 0;
    }
    return IceT1Spool(Value(g_foundA));
}

int IceT1Connect()
{
    g_IceAttached = 0;
    if (!IceT1Handshake())
        return 0;
    IceT1Control(10);
    IceHost* host = IceCurrentHost();
    // Success without preparation: g_IceAttached stays 0, so the result alone does not tell that
    // the chip is usable.
    if (!host || !host->LastBuildOk())
        return 1;
    // The order matters: the spool needs a chip that has been reset, and the masks need the
    // detected core.
    if (!IceT1CheckLatch() || !IceT1ResetChip() || !IceT1DetectCore() || !IceEvCheckChipVersion() ||
        !IceT1ProgramRegisterMasks() || !IceT1Halt())
        return 0;
    g_IceAttached = 1;
    return 1;
}
