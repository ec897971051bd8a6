/*
 * Repeats a dialog until its input describes a valid range of target RAM, then fills, loads or
 * saves that range byte by byte. The start is checked first, then the input of the chosen mode,
 * then the length against the RAM size; a failure at any step returns to the dialog. g_FillRam
 * carries the values from one round, and one command, to the next.
 */
#include "debugger/fill_ram.h"

#include <cstdio>

#include "chip/chip_record.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "platform/message_box.h"
#include "platform/notify.h"
#include "platform/paths.h"
#include "sim/sim_debug_output.h"

FillRamSettings g_FillRam;

namespace {

std::string Hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
}

uint32_t RamByte(int address) { return TargetAddressOf(kSpaceRamByte, static_cast<uint32_t>(address)); }

// A file the transfer cannot use: its name in the message, and the dialog again.
void CannotOpen(const std::string& path)
{
    AppMessageBox("Can not open the file : " + path, kMbIconQuestion);
}

}  // namespace

// The scan skips leading spaces and stops at the first character that is not a hexadecimal digit,
// so "1G" reads as 1. On failure *value is left alone.
bool DbgScanHex(const std::string& text, int* value)
{
    unsigned v = 0;
    if (std::sscanf(text.c_str(), "%X", &v) != 1)
        return false;
    *value = static_cast<int>(v);
    return true;
}

int DbgRunFillRam(const std::function<bool(FillRamInput&)>& runDialog)
{
    const int ramSize = static_cast<int>(ChipAttributes::RamSize);
    for (;;) {
        FillRamInput in;
        in.start = Hex(g_FillRam.start);
        in.length = Hex(g_FillRam.length);
        in.data = Hex(g_FillRam.data);
        in.mode = kFillByData;
        in.path = g_FillRam.path;
        if (!runDialog(in))
            return 0;
        g_FillRam.mode = in.mode;
        if (in.mode != kFillByData)
            g_FillRam.path = in.path;

        int start = 0;
        if (!DbgScanHex(in.start, &start))
            continue;
        // Stored before the range check, so a number out of range is shown again for correction,
        // while unreadable text gives way to the last number read.
        g_FillRam.start = start;
        if (start < 0 || start >= ramSize)
            continue;

        AppFileBytes bytes;
        if (in.mode == kFillByData) {
            int length = 0, data = 0;
            // Both texts are scanned before either is judged, so a good length is kept even when
            // the data is wrong.
            const bool lengthOk = DbgScanHex(in.length, &length);
            const bool dataOk = DbgScanHex(in.data, &data);
            if (lengthOk)
                g_FillRam.length = length;
            if (dataOk)
                g_FillRam.data = data;
            if (!lengthOk || !dataOk || data < 0 || data >= 256)
                continue;
        } else if (in.mode == kFillFromFile) {
            if (!ReadWholeFileBytes(in.path, &bytes)) {
                CannotOpen(in.path);
                continue;
            }
            // The file's size replaces the typed length, cut to what an int holds; the check
            // against the RAM size still follows.
            g_FillRam.length = static_cast<int>(bytes.size() > 0x7FFFFFFF ? 0x7FFFFFFF : bytes.size());
        } else {
            int length = 0;
            if (!DbgScanHex(in.length, &length))
                continue;
            g_FillRam.length = length;
        }

        // The checks come before the file of "Save to File" is made: a file the user chose is not emptied for a
        // transfer that will not happen.
        const long long length = static_cast<unsigned>(g_FillRam.length);
        if (length == 0) {
            AppMessageBox(kFillRamZeroLength, kMbIconQuestion);
            continue;
        }
        // The sum is 64 bits wide and cannot overflow. A typed length of FFFFFFFF is stored as -1
        // but counts as 4294967295 here and is refused.
        if (start + length > ramSize) {
            AppMessageBox(kFillRamTooLong, kMbIconQuestion);
            continue;
        }

        if (in.mode == kFillSaveToFile) {
            // The whole range is read into memory first, so the file is written in one call.
            std::string out;
            out.reserve(static_cast<size_t>(length));
            for (int i = 0; i < length; ++i)
                out.push_back(static_cast<char>(DbgReadTargetValue(RamByte(start + i), nullptr, nullptr) & 0xFF));
            if (!WriteFileAtomic(in.path, out)) {
                CannotOpen(in.path);
                continue;
            }
        } else {
            for (int i = 0; i < length; ++i) {
                // The cast keeps file bytes from 0x80 up at 128 to 255 where char is signed.
                const int value = in.mode == kFillByData ? g_FillRam.data : static_cast<uint8_t>(bytes.data()[i]);
                DbgWriteTargetValue(RamByte(start + i), value);
            }
        }
        IdeSendNotify(NotifyTarget::MainFrame, kNotifyDebugRefresh);
        return 1;
    }
}
