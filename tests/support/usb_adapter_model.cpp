/*
 * Decodes the packets sent to the fake adapter and queues what the program reads back. OnWrite
 * splits a packet into mode and request: mode 0 goes to Ports, which replays its commands on the
 * printer-port board, and the other modes keep bytes, run spool words or answer from memory and
 * settings. Answers wait in the base class's queue in the order they were made, until IN transfers
 * fetch them. Setting ev puts that board's memory and spool result in place of the model's own.
 */
#include "support/usb_adapter_model.h"

#include <cstdio>

namespace {
constexpr int kBase = 0x378;
std::string Hex(const char* prefix, int v, const char* format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, v);
    return std::string(prefix) + text;
}
}  // namespace

UsbAdapterModel::UsbAdapterModel(uint16_t v, uint16_t p, bool f65, IcePortModel* b)
    : UsbFakeDevice(v, p), form65(f65), board(b)
{
}

void UsbAdapterModel::Spool(uint16_t word)
{
    // The word is kept before it runs and also when no evaluation board is set, so tests can check
    // the sequence either way.
    spooled.push_back(word);
    if (ev)
        ev->ExecuteSpooled(word);
}

int UsbAdapterModel::SpoolOk() const { return ev ? (ev->spoolHangs ? 0 : 1) : spoolOk; }

// Addresses wrap instead of failing: with ev at 4K, so 0x1234 reads 0x234, otherwise at 64K. Block
// reads can add offsets without a range check.
uint8_t UsbAdapterModel::Memory(int address) const
{
    if (ev)
        return static_cast<uint8_t>(ev->ReadData(address & 0xFFF));
    return memory[static_cast<size_t>(address) & 0xFFFF];
}

void UsbAdapterModel::Reply(std::vector<uint8_t> bytes)
{
    // The 64-byte form's answer is the first 16 bytes of the transfer; the 65-byte form's the whole transfer.
    Answer(std::move(bytes));
}

// The low nibble of a command byte picks the command. Operands are fetched only while i is below
// n, so a stream cut short just ends. The bytes 01 AB 54 log "DAB" and then "C5".
void UsbAdapterModel::Ports(const uint8_t* c, int n)
{
    auto data = [&](uint8_t v) {
        ports.push_back(Hex("D", v, "%02X"));
        if (board)
            board->Write(kBase, v);
    };
    auto control = [&](int v) {
        ports.push_back(Hex("C", v, "%X"));
        if (board)
            board->Write(kBase + 2, static_cast<uint8_t>(v));
    };
    for (int i = 0; i < n;) {
        const int byte = c[i++];
        switch (byte & 0x0F) {
        case 1:
            if (i < n)
                data(c[i++]);
            break;
        case 2: {
            ports.push_back("S");
            // Each status read queues its own answer, so a stream with three of them needs three
            // IN transfers.
            Reply({board ? board->Read(kBase + 1) : static_cast<uint8_t>(status)});
            break;
        }
        case 4:
            control(byte >> 4);
            break;
        case 9: {
            const int count = i < n ? c[i++] : 0;
            for (int k = 0; k < count && i < n; ++k)
                data(c[i++]);
            break;
        }
        case 0x0C: {
            // The count is in nibbles, low nibble first. Count 3 with bytes A5 3C writes 5, A and
            // C; the last step also moves past a half-used byte, so the next command starts on a
            // whole one.
            const int count = i < n ? c[i++] : 0;
            for (int k = 0; k < count && i < n; ++k) {
                control(k & 1 ? c[i] >> 4 : c[i] & 0x0F);
                if (k & 1 || k + 1 == count)
                    ++i;
            }
            break;
        }
        default:
            // An unknown command has no known operand length, so the rest of the stream cannot be
            // split and is dropped.
            ports.push_back(Hex("?", byte, "%02X"));
            return;
        }
    }
}

void UsbAdapterModel::OnWrite(const std::vector<uint8_t>& wire)
{
    // On the wire both forms read alike: the length, the mode, then the request.
    const int length = wire[0];
    const int mode = wire[1];
    modes.push_back(mode);
    const uint8_t* r = wire.data() + 2;
    // The length byte counts the mode byte too, so length 5 leaves 4 request bytes; the cap keeps
    // reads inside the packet.
    const int n = std::min(length - 1, static_cast<int>(wire.size()) - 2);
    switch (mode) {
    case 0:
        Ports(r, n);
        break;
    case 1:
        if (ev)
            for (int i = 0; i < n; ++i)
                ev->ClockConfigurationByte(r[i]);
        streamed[mode].insert(streamed[mode].end(), r, r + n);
        break;
    case 2:
        streamed[mode].insert(streamed[mode].end(), r, r + n);
        break;
    case 4: {
        // Addresses and block counts come high byte first, unlike the spool words and the firmware
        // number, which come low byte first.
        const int address = r[0] << 8 | r[1];
        blockRequests.push_back(address);
        if (form65) {
            std::vector<uint8_t> out;
            for (int i = 0; i < 64; ++i)
                out.push_back(Memory(address + i));
            Reply(out);
        } else {
            const int blocks = r[2] << 8 | r[3];
            blockCounts.push_back(blocks);
            // One answer per 16-byte block: two blocks from 0x0100 queue answers starting at
            // 0x0100 and 0x0110.
            for (int b = 0; b < blocks; ++b) {
                std::vector<uint8_t> out;
                for (int i = 0; i < 16; ++i)
                    out.push_back(Memory(address + b * 16 + i));
                Reply(out);
            }
        }
        break;
    }
    case 5:
        Reply({static_cast<uint8_t>(linkTestAnswer)});
        break;
    case 6:
        ramTestRequest.assign(r, r + n);
        Reply(ramTestAnswer);
        break;
    case 7:
        Reply(stopCounters);
        break;
    case 9:
        firmwareAsked.push_back(r[0] | r[1] << 8);
        Reply({static_cast<uint8_t>(firmware & 0xFF), static_cast<uint8_t>(firmware >> 8)});
        break;
    case 12:
        spoolWantsValue.push_back(r[0]);
        for (int i = 1; i + 1 < n; i += 2)
            Spool(static_cast<uint16_t>(r[i] | r[i + 1] << 8));
        // Built after the loop, so with an evaluation board the value is the result left by the
        // last word.
        Reply({static_cast<uint8_t>(SpoolOk()), static_cast<uint8_t>(ev ? ev->result : spoolValue)});
        break;
    case 15:
        for (int i = 0; i + 1 < n; i += 2)
            Spool(static_cast<uint16_t>(r[i] | r[i + 1] << 8));
        ++spoolAcks;
        Reply({static_cast<uint8_t>(SpoolOk())});
        break;
    case 18: {
        const int address = r[0] << 8 | r[1];
        contextsSeen.push_back(r[2]);
        // The context is raised before it is sent, so the first answer carries 0x31. These two
        // bytes and 14 of memory fill 16 bytes.
        std::vector<uint8_t> out = {static_cast<uint8_t>(spoolOk), static_cast<uint8_t>(++context)};
        for (int k = 0; k < 14; ++k)
            out.push_back(Memory(address + k));
        Reply(out);
        break;
    }
    case 20:
        Reply({static_cast<uint8_t>(version & 0xFF), static_cast<uint8_t>(version >> 8)});
        break;
    default:
        break;
    }
}
