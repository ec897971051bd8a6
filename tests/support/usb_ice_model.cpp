/*
 * Plays the USB emulator's side of the protocol. OnWrite sorts each packet into one of three
 * kinds: ROM bytes while a transfer is unfinished, a stream of register writes, or a single
 * request that may be answered. Stream writes pass through WriteRegister, which moves the memory
 * address, the PC and the scripted runs; requests read that same state back through ReadRegister
 * and the memory. Tests set the answers beforehand and look at the recorded traffic afterwards.
 */
#include "support/usb_ice_model.h"

UsbIceModel::UsbIceModel(uint16_t vendor, uint16_t product) : UsbFakeDevice(vendor, product) {}

// Words go out high byte first: 0x2850 is sent as 28 50.
void UsbIceModel::ReplyWord(int word) { Answer({static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)}); }

void UsbIceModel::OnWrite(const std::vector<uint8_t>& wire)
{
    std::vector<uint8_t> report(1, 0);
    report.insert(report.end(), wire.begin(), wire.end());
    reports.push_back(report);
    // This test comes before any decoding, because ROM bytes may look like opcodes. With 100 bytes
    // expected, the second 64-byte packet gives 36 and its filling is dropped.
    if (static_cast<int>(rom.size()) < romExpected) {
        for (uint8_t b : wire)
            if (static_cast<int>(rom.size()) < romExpected)
                rom.push_back(b);
        return;
    }
    if (wire[0] == 22 || wire[0] == 31)
        Stream(wire);
    else
        Request(wire);
}

void UsbIceModel::Stream(const std::vector<uint8_t>& w)
{
    size_t i = 0;
    while (i < w.size()) {
        if (w[i] == 31 && i + 1 < w.size()) {
            i += 2;
        } else if (w[i] == 22 && i + 2 < w.size()) {
            // Layout is 22, count, register, data. The bytes 22 3 0x40 1 0x12 0x34 enable slot 0
            // at address 0x1234 and take six bytes.
            const int n = w[i + 1];
            const int reg = w[i + 2];
            std::vector<int> data;
            for (int k = 0; k < n && i + 3 + static_cast<size_t>(k) < w.size(); ++k)
                data.push_back(w[i + 3 + static_cast<size_t>(k)]);
            WriteRegister(reg, data);
            i += 3 + static_cast<size_t>(n);
        } else {
            // A zero is the packet's filling and ends the stream quietly. Anything else here, a
            // cut-off 22 or 31 included, is counted so that a test can notice it.
            if (w[i] != 0)
                ++unknownOpcodes;
            return;
        }
    }
}

void UsbIceModel::WriteRegister(int reg, const std::vector<int>& d)
{
    if (d.empty())
        return;
    registerWrites[reg].push_back(d[0]);
    // Slot writes return early, so they appear in registerWrites and the slot arrays but not in
    // regs.
    if (reg >= 0x40 && reg <= 0x46 && d.size() == 3) {
        slotEnable[reg - 0x40] = d[0];
        slotAddress[reg - 0x40] = d[1] << 8 | d[2];
        return;
    }
    switch (reg) {
    case 33:
        // Two data bytes give the address high byte first; a single byte replaces the whole
        // address.
        address_ = d.size() > 1 ? (d[0] << 8 | d[1]) : d[0];
        break;
    case 34:
        // Memory changes only while bit 7 of register 32 is set. The address does not move on by
        // itself.
        if (regs[32] & 0x80)
            memory[static_cast<size_t>(address_) & 0xFFFF] = static_cast<uint8_t>(d[0]);
        break;
    case 45:
        pcLoad_ = d[0];
        break;
    case 47:
        // Register 45 holds a byte until 47 places it: 0x34 then 0xCE, 0x12 then 0xCF give PC
        // 0x1234.
        if (d[0] == 0xCE)
            pc = (pc & 0xFF00) | pcLoad_;
        else if (d[0] == 0xCF)
            pc = (pc & 0xFF) | pcLoad_ << 8;
        break;
    case 2:
        // Bit 7 cleared with the run bits: the target runs until its script stops it.
        if (!(d[0] & 0x80) && (d[0] & 0x30)) {
            ++runs;
            // With the script used up, the run is still counted but the PC stays where it was.
            if (!runStops.empty()) {
                pc = runStops.front();
                runStops.pop_front();
            }
        }
        break;
    default:
        break;
    }
    regs[reg & 0xFF] = static_cast<uint8_t>(d[0]);
}

int UsbIceModel::ReadRegister(int reg)
{
    switch (reg) {
    case 2:
        // With a count of 2, two reads show the target running and the third returns the plain
        // status.
        if (statusPollsStopped > 0) {
            --statusPollsStopped;
            return status & ~1;
        }
        return status;
    case 14:
        return (pc >> 8) & 0xFF;
    case 15:
        return pc & 0xFF;
    case 34:
        return memory[static_cast<size_t>(address_) & 0xFFFF];
    default:
        return regs[reg & 0xFF];
    }
}

void UsbIceModel::Request(const std::vector<uint8_t>& w)
{
    const int code = w[0];
    requests.push_back(code);
    // Each request needs at least four bytes, and codes 24 and 36 need six, since the fields are
    // read without a length check.
    const int a = w[1] | w[2] << 8 | w[3] << 16;
    switch (code) {
    case 13:
        Answer({static_cast<uint8_t>(chipId)});
        break;
    case 17:
        // Stored directly, so this write is not listed in registerWrites and triggers none of
        // WriteRegister's effects.
        regs[w[2]] = w[3];
        Answer({static_cast<uint8_t>(ackValue)});
        break;
    case 21:
        ReplyWord(status21);
        break;
    case 23: {
        std::vector<uint8_t> out;
        // Reads consecutive registers: two from 14 give the PC, high byte first.
        for (int k = 0; k < w[1]; ++k)
            out.push_back(static_cast<uint8_t>(ReadRegister(w[2] + k)));
        Answer(out);
        break;
    }
    case 24:
        rom.clear();
        // From the next packet on, OnWrite takes everything as ROM until this many bytes have
        // arrived.
        romExpected = a;
        romKey = w[4] | w[5] << 8;
        break;
    case 25: {
        // A zero flag starts again at word 0; other values carry on from the last word sent. Words
        // past the end of targetRom read as 0.
        if (w[2] == 0)
            readBack_ = 0;
        readBackRequests.push_back(w[2]);
        std::vector<uint8_t> out;
        for (int k = 0; k < w[1] / 2; ++k, ++readBack_) {
            const uint16_t word = readBack_ < targetRom.size() ? targetRom[readBack_] : 0;
            out.push_back(static_cast<uint8_t>(word >> 8));
            out.push_back(static_cast<uint8_t>(word));
        }
        Answer(out);
        break;
    }
    case 28: {
        std::vector<uint8_t> out;
        for (int k = 0; k < 64; ++k)
            out.push_back(memory[static_cast<size_t>(address_ + k) & 0xFFFF]);
        Answer(out);
        break;
    }
    case 30:
        ReplyWord(option);
        break;
    case 32:
        if (!powerScript.empty()) {
            // Scripted readings are used up one per query, after which the fixed value repeats.
            ReplyWord(powerScript.front());
            powerScript.pop_front();
        } else {
            ReplyWord(power);
        }
        break;
    case 34:
        ReplyWord(0);
        break;
    case 36: {
        const auto it = trimWords.find(w[4] | w[5] << 8);
        ReplyWord(it == trimWords.end() ? 0xFFFF : it->second);
        break;
    }
    case 74:
        ReplyWord(evChipId);
        break;
    case 76: {
        int sum = 0;
        for (uint8_t b : rom)
            sum += b;
        // The sum covers the bytes received since the last start and keeps its low 16 bits; a
        // nonzero checksumError makes it disagree with the ROM.
        ReplyWord((sum + checksumError) & 0xFFFF);
        break;
    }
    default:
        break;
    }
}
