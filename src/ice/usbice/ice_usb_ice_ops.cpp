/*
 * Starts the emulator up, downloads the program ROM and gives access to the target's RAM and PC.
 * Start-up runs in a fixed order: chip attributes, configuration by board id, handshake, then the
 * stop check and the PC reset. For family 18 the handshake contains the ROM download unless a
 * quick reset is wanted. The steps share g_IceUsb, whose ctrl2 and ctrl4 carry the control values
 * of registers 2 and 4 from one step to the next. RAM goes through the memory registers, while PCL
 * and PCH are served from the debugger's own PC, which IceUsbLoadPc passes to the emulator.
 */
#include "ice/usbice/ice_usb_ice_ops.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "ice/base/ice_run_state.h"
#include "ice/base/ice_link_state.h"
#include "ice/base/ice_dispatch.h"
#include "ice/board/ice_ev_identify.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_progress.h"
#include "ice/base/ice_report.h"
#include "ice/base/ice_services.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_t0_run_host.h"
#include "ice/breaks/ice_break_policy.h"
#include "ice/usbice/ice_usb_ice.h"
#include "ice/usbice/ice_usb_ice_run.h"
#include "platform/ide_settings.h"
#include "platform/message_box.h"
#include "platform/run_state.h"

namespace {

constexpr int kFamily18 = 18;
constexpr int kRegControl = 2;
constexpr int kRegControl4 = 4;
constexpr int kRegOption = 15;
constexpr int kRegPcLoadValue = 45;
constexpr int kRegPcLoadTarget = 47;
constexpr int kStartKey = 0xEB19;
constexpr uint32_t kChipId2840 = 0x2840;

// The low four bits don't count: 0x2840 and 0x2843 both match, 0x2850 does not.
bool Is2840(int id) { return (static_cast<uint32_t>(id) & 0xFFF0) == kChipId2840; }

// A message of the download paths that cannot be built (their transfer keys are not known), and the failure.
int Unsupported(const char* what)
{
    // Returns 0 so that a caller can pass the refusal straight on as its own result.
    char text[160];
    std::snprintf(text, sizeof text, "The USB ICE %s is not supported by this program.", what);
    IceMessageBox(text, kMbIconQuestion);
    return 0;
}

// Adds both bytes to a 16-bit sum that wraps on overflow: 0x1234 adds 0x12 + 0x34 = 0x46. The
// download compares the total with the emulator's own checksum.
void PutWordHighFirst(uint16_t w, uint16_t* sum)
{
    IceUsbPutByte(static_cast<uint8_t>(w >> 8));
    IceUsbPutByte(static_cast<uint8_t>(w & 0xFF));
    *sum = static_cast<uint16_t>(*sum + (w >> 8) + (w & 0xFF));
}

// The word at an index of the image with a field replaced: (word & ~(mask << shift)) | (value & mask) << shift.
void PutField(std::vector<uint16_t>& words, int index, int mask, int shift, int value)
{
    // A field outside the image or the word is skipped, so a short image simply goes without it.
    if (index < 0 || index >= static_cast<int>(words.size()) || shift < 0 || shift > 15)
        return;
    // With mask 0x0F, shift 4 and value 5, the word 0x3FFF loses 0x00F0 and gains 0x0050, giving
    // 0x3F5F.
    const unsigned field = static_cast<unsigned>(mask) << shift;
    words[static_cast<size_t>(index)] = static_cast<uint16_t>((words[static_cast<size_t>(index)] & ~field) |
                                                              ((static_cast<unsigned>(value & mask)) << shift));
}

}  // namespace

// ---- start-up -----------------------------------------------------------------------------------------------------

int IceUsbPowerOk()
{
    // By the comparison below 346 is the smallest reading that passes: 346 x 3300 = 1141800
    // reaches 1138860, while 345 x 3300 = 1138500 does not. A failed query counts as no power.
    const int word = IceUsbQuery(32, 0)[0];
    if (word == -1)
        return 0;
    // The word is the supply in steps of 3.3 V / 703; 1.62 V is the least a target runs on. Compared in integers:
    // word x 3.3 / 703 >= 1.62  <=>  word x 3300 >= 1620 x 703.
    return static_cast<long>(word) * 3300 >= 1620L * 703 ? 1 : 0;
}

int IceUsbIdentifyFamily(int report)
{
    // The row is looked up with a fixed key, not with the board's answer. Family and wiring flags
    // are stored only when a row is found, so a failure leaves the earlier values.
    const int row = IceT0FindEvKind(0x8822);
    // The USB emulator's table has one row before its end mark.
    if (row < 0 || k_IceUsbEvKinds[row].kind == 0) {
        if (report)
            IceMessageBox("The .BIT file must update !!!", kMbIconQuestion);
        return 0;
    }
    g_Ice.family = static_cast<int>(k_IceUsbEvKinds[row].family);
    g_IceEv.kindFlags = static_cast<int>(k_IceUsbEvKinds[row].wiring);
    return 1;
}

int IceUsbConfigure()
{
    // A chip id kept from an earlier download shows that the emulator is configured already, so
    // the search by board id is skipped.
    if (g_IceUsb.evChipId && IceUsbIdentifyFamily(0))
        return 1;
    const int* id = IceUsbQuery(13, 0);
    if (id[0] == -1)
        return 0;
    // Only answer byte 1, the high byte of the query's first word, is the id. It must be taken
    // before another request refills g_IceUsb.answer.
    const uint32_t chip = static_cast<uint32_t>(g_IceUsb.answer[1]);
    int found = -1;
    // Looks for the first row that passes the board check and lists this id. Both tables end with
    // a 0 entry, and a row may have no id list at all.
    for (int r = 0; k_IceUsbEvKinds[r].kind != 0 && found < 0; ++r) {
        if (!IceEvBoardCheck(r))
            continue;
        for (const uint32_t* p = k_IceUsbEvKinds[r].boardIds; p && *p; ++p)
            if (*p == chip)
                found = r;
    }
    if (found < 0)
        return 0;
    // A newly matched board can't take the quick path: with this flag at 0, the handshake
    // downloads the ROM for family 18.
    g_Ice.link.quickReset = 0;
    if (!IceUsbIdentifyFamily(0)) {
        IceMessageBox("Config OK., but can't handshake it !!!", kMbIconQuestion);
        return 0;
    }
    // The family from the fixed lookup must agree with that of the row matched by board id;
    // otherwise start-up stops here.
    if (g_Ice.family != static_cast<int>(k_IceUsbEvKinds[found].family)) {
        IceMessageBox("The .BIT file has some question !!!", kMbIconQuestion);
        return 0;
    }
    return 1;
}

int IceUsbHandshake()
{
    // The download comes first because it leaves control register 4 at 0x80, the bit that the
    // handshake drops further down.
    if (g_Ice.family == kFamily18 && !g_Ice.link.quickReset && !IceUsbDownloadImage())
        return 0;
    // A plain download command is finished here; no handshake follows.
    if (g_Ice.link.downloadCommand)
        return 1;
    bool firstTime = false;
    // The quick path skips the download, so it writes the two control registers itself to reach
    // the point from which 0x80 is dropped.
    if (g_Ice.link.quickReset) {
        g_IceUsb.ctrl2 = 0xA0;
        IceUsbWriteRegister(kRegControl, g_IceUsb.ctrl2);
        g_IceUsb.ctrl4 = 0x80;
        IceUsbWriteRegister(kRegControl4, g_IceUsb.ctrl4);
    } else {
        firstTime = true;
    }
    g_IceUsb.ctrl4 &= ~0x80;
    IceUsbWriteRegister(kRegControl4, g_IceUsb.ctrl4);
    g_IceUsb.statusArmed = 1;
    g_Ice.link.clockFault = 0;
    // Waits for status bit 0, for at most 301 polls. Running out of polls sets clockFault, while a
    // failed read returns with clockFault still 0, so a caller can tell the two apart.
    for (int poll = 0; poll < 301; ++poll) {
        const int status = IceUsbReadStatus();
        if (status == -1)
            return 0;
        if (!(status & 1))
            continue;
        if (g_Ice.link.quickReset || firstTime)
            IceUsbWriteMemory(0x8004, 0);
        g_IceUsb.statusArmed = 0;
        // Bit 0x10 is sent in this write only and not kept in ctrl4. The answer chooses what
        // register 4 holds from here on: 0x20 when accepted, 0 when refused. Both count as a
        // successful handshake.
        const int ack = IceUsbWriteRegAck(g_IceUsb.ctrl4 | 0x10);
        if (ack == -1)
            return 0;
        g_IceUsb.ctrl4 = ack ? 0x20 : 0;
        IceUsbWriteRegister(kRegControl4, g_IceUsb.ctrl4);
        return 1;
    }
    g_IceUsb.statusArmed = 0;
    g_Ice.link.clockFault = 1;
    return 0;
}

namespace {

int InitializeSteps()
{
    // Must precede the download in the handshake, which reads these attributes.
    IceUsbTakeChipAttributes();
    if (!IceUsbConfigure())
        return 0;
    // A family outside the table uses row 0, so the index is valid whatever the lookup stored.
    const int family = g_Ice.family >= 0 && g_Ice.family < kIceFamilyCount ? g_Ice.family : 0;
    const IceFamilyRow& row = k_IceFamilyTable[family];
    if (row.flags & kIceFamilyNoSetup)
        return 1;
    if (family == kFamily18) {
        g_IceRun.family17 = 1;
        g_IceEv.boardValue = -1;
        // This session downloads everything; the user's ICE load setting stays as it is.
        g_IceRun.sessionLoad = 2;
        std::fill(std::begin(g_IceUsb.stopState), std::end(g_IceUsb.stopState), uint8_t{0});
    } else {
        g_IceRun.family17 = 0;
    }
    // Three cases: 0 fails, a positive result goes on to the handshake, and a negative one skips
    // the handshake and continues.
    const int ready = IceEvBoardReady();
    if (ready == 0 || (ready > 0 && !IceUsbHandshake()))
        return 0;
    if (g_Cfg.swBreakMode == 1)
        g_IceRun.controlFlags = 4;
    // A pure download needs neither the stop check nor a start PC. Otherwise both must succeed
    // before the emulator counts as attached.
    if (!g_Ice.link.downloadCommand && (!IceUsbCheckStop() || !IceUsbResetPcState()))
        return 0;
    g_IceBreakPolicy.rangeCapableEv = (row.flags & kIceFamilyRangeEv) ? 1 : 0;
    g_IceRun.regBreakSupported = (row.flags & kIceFamilyRegBreak) ? 4 : 0;
    g_IceAttached = 1;
    return 1;
}

}  // namespace

int IceUsbInitialize()
{
    g_IceAttached = 0;
    // A download inside the handshake marks the emulator attached before the handshake has finished: a failure
    // after it must not leave the debugger believing that an emulator is there.
    const int ok = InitializeSteps();
    if (!ok)
        g_IceAttached = 0;
    return ok;
}

int IceUsbInitializeAndHide()
{
    // The result is kept first, so the progress display is closed after a failed start-up as well
    // as after a good one.
    const int ok = IceUsbInitialize();
    if (g_IceProgressHooks.end && (g_Ice.link.lptOverUsb || g_Ice.link.usbLoaded))
        g_IceProgressHooks.end();
    return ok;
}

// ---- the ROM download -------------------------------------------------------------------------------------------

int IceUsbDownloadRom(const uint16_t* source, int count)
{
    // Undoes changes to the code image before anything is sent. When source is g_CodeWords itself,
    // as IceUsbDownloadImage may pass it, the restored words are the ones that go out.
    if (g_IceUsb.romChanged && g_CodeWords) {
        std::copy(std::begin(g_Ice.savedCodeImage), std::end(g_Ice.savedCodeImage), g_CodeWords);
        g_IceUsb.romChanged = 0;
    }
    if (!g_Ice.link.usbLoaded || !source)
        return 0;
    // The count is limited to the saved image's size. Nothing to send is a success and leaves the
    // emulator untouched.
    count = std::clamp(count, 0, static_cast<int>(kIceSavedImageWords));
    if (count == 0)
        return 1;
    // Both refusals come before the first request, so an unsupported chip leaves the emulator as
    // it was.
    const IceUsbChip& chip = g_IceUsb.chip;
    if (chip.halfPacket)
        return Unsupported("download in half packets");
    if (chip.isQlfcta56)
        return Unsupported("download of this chip");
    IceReadTargetRollingCode();
    g_Ice.link.usbNoPower = 0;
    if (!IceUsbPowerOk()) {
        g_Ice.link.usbNoPower = 1;
        IceMessageBox(kIceCannotFind, kMbIconInformation);
        return 0;
    }
    // Flushed at once, so this control command travels in a report ahead of the register writes.
    IceUsbPutByte(31);
    IceUsbPutByte(1);
    IceUsbFlushPacket();
    g_IceUsb.ctrl4 = 0x80;
    IceUsbWriteRegister(kRegControl4, g_IceUsb.ctrl4);
    g_IceUsb.ctrl2 |= 0x80;
    IceUsbWriteRegister(kRegControl, g_IceUsb.ctrl2);
    if (IceUsbQuery(34, 0)[0] == -1)
        return 0;
    const int evId = IceUsbQuery(74, 0)[0];
    if (evId == -1)
        return 0;
    // Kept for IceUsbConfigure, where an id other than 0 opens the short way. The comparison below
    // ignores the low four bits, so variants of one chip are accepted.
    g_IceUsb.evChipId = evId;
    if ((evId & 0xFFF0) != (ChipAttributes::ChipId & 0xFFF0))
        return 0;
    const int userRom = static_cast<int>(ChipAttributes::UserRomSize);
    const int option = IceUsbQuery(30, chip.splitRom ? userRom : count)[0];
    if (option == -1)
        return 0;
    // The emulator gets the option value with bit 15 set. The same value without that bit later
    // goes into the third word from the end of the image.
    IceUsbWriteRegister16(kRegOption, option | 0x8000);
    int trim1 = 0;
    int trim2 = 0;
    // A trim word of 0xFFFF counts as absent: the second address is tried, then the chip's
    // default. A failed read is -1, which differs from 0xFFFF, and ends the download. The second
    // trim has one address and no default.
    if (chip.trim) {
        trim1 = IceUsbQueryEx(36, count, chip.trimAddress[0], 1)[0];
        if (trim1 == 0xFFFF)
            trim1 = IceUsbQueryEx(36, count, chip.trimAddress[1], 1)[0];
        if (trim1 == 0xFFFF)
            trim1 = chip.trimDefault;
        if (trim1 == -1)
            return 0;
        trim2 = IceUsbQueryEx(36, count, chip.trimAddress[2], 1)[0];
        if (trim2 == -1)
            return 0;
    }
    IceUsbSendCommand(96);
    IceUsbQuery(21, 0);
    // The first parameter goes out as a single byte; the next five are the 16-bit values of the
    // request.
    if (chip.rollingCode)
        IceUsbSendParams(35, chip.rollingParams[0], chip.rollingParams + 1);

    const int total = count;
    IceProgressScope progress(total, g_Ice.link.downloadCommand ? "Programming ROM Code" : "Programming ...",
                              g_Ice.link.downloadCommand ? "Download" : "Initial ICE");
    // Gives about a hundred progress steps: 4096 words report every 40. The lower limit of 1
    // avoids a remainder by zero for images under 100 words.
    const int step = std::max(1, total / 100);
    // The length is in bytes, two for each word: 4096 words announce 8192. The request must come
    // before the first word is queued.
    IceUsbStartTransfer(2 * (chip.splitRom ? userRom : count), kStartKey);

    // The words as they go out: the image with the rolling code, the trim fields and the option bits in place. The
    // image itself keeps its words (the rolling code excepted, which the target's image holds too).
    std::vector<uint16_t> patch(source, source + count);
    const int rollingWords = IceRollingCodeWordCount();
    for (int k = 0; k < rollingWords; ++k) {
        // Words of the rolling code that fall outside the image are skipped one by one, so a code
        // that crosses the end is placed in part.
        const int at = g_Ice.rollingCodeAddress + k;
        if (at >= 0 && at < count) {
            patch[static_cast<size_t>(at)] = g_Ice.rollingCode[k];
            if (g_CodeWords)
                g_CodeWords[at] = g_Ice.rollingCode[k];
        }
    }
    if (chip.trim) {
        PutField(patch, chip.trimIndex[0], chip.trimMask[0], chip.trimShift[0], 0);
        PutField(patch, chip.trimIndex[1], chip.trimMask[1], chip.trimShift[1], 0);
        PutField(patch, chip.trimIndex[0], chip.trimMask[0], chip.trimShift[0], trim1);
        PutField(patch, chip.trimIndex[1], chip.trimMask[1], chip.trimShift[1], trim2);
    }
    // The option bits replace the low 10 bits on a 2840 chip and the low 9 on others. With word
    // 0x3C00 and option 0x2A5 the results are 0x3EA5 and 0x3CA5. This runs after the trim fields,
    // so the option wins where they overlap.
    if (count >= 3) {
        uint16_t& word = patch[static_cast<size_t>(count - 3)];
        word = Is2840(evId) ? static_cast<uint16_t>((word & 0xFC00) | (option & 0x3FF))
                            : static_cast<uint16_t>((word & 0xFE00) | (option & 0x1FF));
    }
    // Summed over the patched words, since those are what the emulator receives; a sum over source
    // would differ wherever a field was replaced.
    uint16_t sum = 0;
    for (int i = 0; i < count; ++i) {
        PutWordHighFirst(patch[static_cast<size_t>(i)], &sum);
        if ((i + 1) % step == 0)
            progress.Step(i + 1, nullptr);
    }
    IceUsbFlushPacket();

    // Checked again before the checksum, so that power lost during the transfer is reported as
    // such and not as a verify error.
    if (!IceUsbPowerOk()) {
        g_Ice.link.usbNoPower = 1;
        IceMessageBox(kIceCannotFind, kMbIconInformation);
        return 0;
    }
    // A failed query gives -1, which no 16-bit sum equals, so it ends as a verify error too.
    const int checksum = IceUsbQuery(76, 0)[0];
    if (checksum != sum) {
        IceReportError("Verify ROM Code fail!!!", kMbIconQuestion);
        g_IceAttached = 0;
        return 0;
    }
    const int status = IceUsbQuery(21, 0)[0];
    if (status == -1)
        return 0;
    // Bits 2 and 3 are kept for 2840 chips; UsbIceKind reports a value other than 0 as a ROM that
    // holds odd words only.
    if (Is2840(evId))
        g_IceUsb.keptStatus = status & 0x0C;
    // The status bit is inverted: bit 1 set means that the option is not present.
    g_IceUsb.optionPresent = (status & 2) ? 0 : 1;
    g_IceAttached = 1;
    return 1;
}

int IceUsbDownloadImage()
{
    // The code image must exist even when the saved image is the one to be sent.
    if (!g_CodeWords)
        return 0;
    const uint16_t* words = g_Ice.useSavedImage ? g_Ice.savedCodeImage : g_CodeWords;
    return IceUsbDownloadRom(words, static_cast<int>(std::min<uint32_t>(g_ChipRecord.romSize, kIceSavedImageWords)));
}

// Sends nothing to the emulator: the word comes back unchanged, as if accepted.
int IceUsbWriteCodeWord(int, int word) { return word; }

// ---- memory ----------------------------------------------------------------------------------------------------

int IceUsbReadRamByte(int address)
{
    const int pc = ice_run::Pc();
    // PCL and PCH come from the debugger's PC without a transfer, so they agree with a PC that has
    // not been loaded into the emulator yet.
    if (address == g_IceUsb.chip.pclAddress)
        return pc & 0xFF;
    // PCH bits above the PC read as ones, two for a ROM of 0x4000 words or more and three below
    // that. In a smaller ROM, PC 0x0123 reads as 0x01 | 0xE0 = 0xE1.
    if (address == g_IceUsb.chip.pchAddress)
        return ((pc >> 8) & 0xFF) | (g_ChipRecord.romSize >= 0x4000 ? 0xC0 : 0xE0);
    const int value = IceUsbReadMemory(address);
    // The RAM image follows a good read only; a failed one returns -1 and leaves the image's old
    // value.
    if (value >= 0 && g_SimRam && address >= 0 && address < static_cast<int>(kSimRamCells))
        g_SimRam[address] = static_cast<uint32_t>(value);
    return value;
}

int IceUsbWriteRamByte(int address, int value)
{
    // Writing PCL or PCH changes one half of the debugger's PC and keeps the other: PC 0x0123 with
    // 2 written to PCH becomes 0x0223. IceUsbLoadPc carries it to the emulator.
    if (address == g_IceUsb.chip.pclAddress) {
        ice_run::SetPc((ice_run::Pc() & ~0xFF) | (value & 0xFF));
        return 1;
    }
    if (address == g_IceUsb.chip.pchAddress) {
        ice_run::SetPc((ice_run::Pc() & 0xFF) | (value & 0xFF) << 8);
        return 1;
    }
    // With 0xA3 in the RAM image, writing 0x5C sends 0xAC.
    if (address == 0x86 && g_SimRam) {
        // The high nibble of this register is the chip's own: it keeps the value last read.
        value = static_cast<int>(g_SimRam[0x86] & 0xF0) | (value & 0x0F);
    }
    IceUsbWriteMemory(address, value);
    if (address == 0x87) {
        // The bank register as the chip took it; the simulator's bank offset follows the RAM image.
        const int bank = IceUsbReadMemory(0x87);
        if (bank >= 0 && g_SimRam)
            g_SimRam[0x87] = static_cast<uint32_t>(bank);
    }
    return 1;
}

int IceUsbReadRamBlock(int address, int count)
{
    if (!g_Ice.link.usbLoaded || count <= 0 || !g_SimRam)
        return 0;
    IceUsbWriteRegister(32, g_IceUsb.ctrl32 | 0xE0);
    const int pc = ice_run::Pc();
    // Blocks of 64 are requested even for a shorter rest: a count of 100 takes two, and the second
    // stores 36 bytes.
    for (int done = 0; done < count; done += 64) {
        IceUsbWriteRegister16(33, address + done);
        // A block that did not come is a failed read, not a read of the bytes the image held before.
        if (!IceUsbReadBlock28(35, 64))
            return 0;
        // Only the bytes asked for are stored, and only inside the RAM image.
        for (int i = 0; i < 64 && done + i < count; ++i) {
            const int a = address + done + i;
            int byte = g_IceUsb.answer[1 + i];
            // The PC bytes in the block are replaced by the debugger's PC, as in
            // IceUsbReadRamByte, but PCH gets no filler ones here.
            if (a == g_IceUsb.chip.pclAddress)
                byte = pc & 0xFF;
            else if (a == g_IceUsb.chip.pchAddress)
                byte = (pc >> 8) & 0xFF;
            // Below 0x8000 the address is also the index in the RAM image. From 0x8000 on, the
            // bytes are stored from index 0: byte 3 of the second block goes to 67.
            const int index = address < 0x8000 ? a : done + i;
            if (index >= 0 && index < static_cast<int>(kSimRamCells))
                g_SimRam[index] = static_cast<uint32_t>(byte);
        }
    }
    IceUsbWriteRegister(32, 0);
    return count;
}

// ---- PC ----------------------------------------------------------------------------------------------------------

void IceUsbLoadPc()
{
    const int pc = ice_run::Pc();
    // The four register writes are saved when the emulator was already given this PC.
    if (pc == g_IceUsb.cachedPc)
        return;
    // Each half is a pair, the value first and then the register it is meant for. PC 0x0123 sends
    // 0x23 with the PCL address, then 0x01 with the PCH address.
    IceUsbWriteRegister(kRegPcLoadValue, pc & 0xFF);
    IceUsbWriteRegister(kRegPcLoadTarget, g_IceUsb.chip.pclAddress);
    IceUsbWriteRegister(kRegPcLoadValue, (pc >> 8) & 0xFF);
    IceUsbWriteRegister(kRegPcLoadTarget, g_IceUsb.chip.pchAddress);
    g_IceUsb.cachedPc = pc;
}

int IceUsbResetPcState()
{
    ice_run::SetPc(g_IceUsb.chip.pcStartsAtOne ? 1 : 0);
    // The cache stands for a PC of 0. With a start PC of 1 the two differ, so the next
    // IceUsbLoadPc sends it; with 0 there is nothing to send.
    g_IceUsb.cachedPc = 0;
    return 1;
}
