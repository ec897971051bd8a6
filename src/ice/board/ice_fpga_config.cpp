// Configuring the emulator FPGA from its file: the PROG pulse, INIT, the bits clocked on the wiring's lines and
// the DONE check.
#include <cstdio>
#include <optional>
#include <string>

#include "ice/board/ice_board_lines.h"
#include "ice/board/ice_board_probe.h"
#include "ice/board/ice_ev_kinds.h"
#include "ice/base/ice_report.h"
#include "ice/command/ice_t0_command.h"
#include "ice/board/ice_usb_adapter_modes.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

namespace {

// These tests read g_IceProbe.wiring, so the pulse and the bit clocking below drive the right
// lines only after IceFpgaConfigure has copied the row's wiring word there.
bool DataConfig() { return (g_IceProbe.wiring & kIceWiringDataConfig) != 0; }
bool DataJtag() { return (g_IceProbe.wiring & kIceWiringDataJtag) != 0; }
bool StatusBit3() { return (IceLineStatus() & 0x08) != 0; }

struct FileCloser {
    std::FILE* f;
    ~FileCloser()
    {
        if (f)
            std::fclose(f);
    }
};

// NoFile is kept apart from Failed because another attempt cannot help a missing file:
// IceFpgaConfigure then returns without a retry or a further message.
enum class Attempt { Done, Failed, NoFile };

// A text stream of "%d," values, the low 8 bits of each clocked least significant bit first.
Attempt ConfigureFromText(const EvKindEntry& row)
{
    // Status bit 3 must go low while control 12 is held. If it stays high the FPGA did not
    // respond, and the lines go back to 4 before the attempt fails.
    IceLineControl(12);
    if (StatusBit3()) {
        IceLineControl(4);
        return Attempt::Failed;
    }
    FileCloser file{IceOpenBitFile(row.file)};
    if (!file.f)
        return Attempt::NoFile;
    IceLineControl(4);
    int value = 0;
    // The loop ends at the first item that is not a number, or at the end of the file. A value of
    // 6 is clocked as 0, 1, 1, 0, 0, 0, 0, 0.
    while (std::fscanf(file.f, "%d,", &value) == 1) {
        for (int b = 0; b < 8; ++b)
            IceFpgaClockBit(value >> b & 1);
    }
    IceLineControl(4);
    return StatusBit3() ? Attempt::Done : Attempt::Failed;
}

bool ConfigureFromBitstream(const EvKindEntry& row)
{
    if (!IceFpgaProgramPulse())
        return false;
    std::string path;
    FileCloser file{IceOpenBitFile(row.file, &path)};
    if (!file.f)
        return false;
    // A .BIT file carries a header before the stream; the stream starts at its first 0xFF.
    const bool bitFile = AppPathHasExt(row.file, {".BIT"}) != 0;
    int c = std::fgetc(file.f);
    if (bitFile) {
        // The 0xFF that ends the search stays in c, so it is clocked as the first byte of the
        // stream and is not lost.
        while (c != EOF && c != 0xFF)
            c = std::fgetc(file.f);
    }
    if (DataJtag()) {
        IceLineControl(0);
        if (!IceT0WaitStatusSet(0x08, 0)) {
            // Closed by hand so that the file is not held open while the message box waits.
            // Clearing the pointer keeps FileCloser from closing it a second time.
            std::fclose(file.f);
            file.f = nullptr;
            IceLineControl(4);
            IceMessageBox("INIT -> PS3 always low !!!", kMbIconQuestion);
            return false;
        }
        IceLineControl(4);
    }
    if (g_Ice.link.lptOverUsb) {
        // Over the USB adapter the adapter clocks the file into the FPGA itself, from its bytes as they stand.
        if (!IceAdapterProgramIceFpga(path, static_cast<int>(kIceFpgaMaxBytes)))
            return false;
    } else {
        for (long n = 0; c != EOF && n < kIceFpgaMaxBytes; ++n, c = std::fgetc(file.f)) {
            // Bit order depends on the file type: the byte 0x06 goes out as 0, 0, 0, 0, 0, 1, 1, 0
            // from a .BIT file and as 0, 1, 1, 0, 0, 0, 0, 0 from others.
            for (int b = 0; b < 8; ++b)
                IceFpgaClockBit(bitFile ? c >> (7 - b) & 1 : c >> b & 1);
        }
    }
    if (DataConfig()) {
        const bool done = StatusBit3();
        IceLineControl(4);
        return done;
    }
    // On this wiring bit 3 shows the result only with data 0xEE and control 0 on the lines, so it
    // is sampled before control returns to 4.
    if (DataJtag()) {
        IceLineData(0xEE);
        IceLineControl(0);
        const bool done = StatusBit3();
        IceLineControl(4);
        return done;
    }
    return StatusBit3();
}

}  // namespace

std::FILE* IceOpenBitFile(const char* name, std::string* foundPath)
{
    const std::string path = AppBitFilePath(name);
    const std::optional<std::string> found = AppFindFileNoCase(AppReadableProgramPath(path));
    if (!found) {
        IceMessageBox("Loss system file " + path + " !!!", kMbIconQuestion);
        return nullptr;
    }
    std::FILE* f = AppOpenRegularFile(*found, "rb");
    if (!f)
        IceMessageBox("File " + *found + " can't open !!!", kMbIconQuestion);
    // The path is handed back even when the open failed; the returned stream alone tells success.
    // Both failures are reported here, so callers add no message of their own.
    if (foundPath)
        *foundPath = *found;
    return f;
}

int IceFpgaProgramPulse()
{
    if (DataJtag() || DataConfig()) {
        IceLineData(0xF6);
        IceLineControl(0);
        // Bit 3 is sampled while 0xF6 is still on the data lines, because the next write ends the
        // pulse. The result is 1 when the bit was seen low.
        const bool initLow = !StatusBit3();
        IceLineData(0xEE);
        if (DataJtag())
            IceLineControl(4);
        IceLineFlush();
        return initLow ? 1 : 0;
    }
    IceLineControl(12);
    if (StatusBit3()) {
        IceLineControl(4);
        return 0;
    }
    IceLineControl(4);
    return 1;
}

void IceFpgaClockBit(int bit)
{
    // Each bit takes two writes, the data first and then the clock change with the data held. On
    // the data lines bit 5 carries the value inverted and bit 6 falls (0xCB then 0x8B for a 1); on
    // the control lines bit 0 carries it and bit 1 rises (5 then 7).
    if (DataConfig()) {
        IceLineData(bit ? 0xCB : 0xEB);
        IceLineData(bit ? 0x8B : 0xAB);
    } else {
        IceLineControl(bit ? 5 : 4);
        IceLineControl(bit ? 7 : 6);
    }
}

int IceFpgaConfigure(const EvKindEntry& row)
{
    g_IceProbe.wiring = static_cast<int>(row.wiring);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (row.kind == 1) {
            const Attempt a = ConfigureFromText(row);
            if (a == Attempt::NoFile)
                return 0;
            if (a == Attempt::Done)
                return 1;
        } else if (ConfigureFromBitstream(row)) {
            return 1;
        }
    }
    // After two failed attempts one more pulse chooses the message: if the FPGA still answers it,
    // the trouble lies in the data and clock stage, otherwise in PROG and INIT.
    if (IceFpgaProgramPulse())
        IceMessageBox("Config FPGA not success (at D0 & CLK) !!!", kMbIconQuestion);
    else
        IceMessageBox("Config FPGA not success (at PROG & INIT)!!!", kMbIconQuestion);
    return 0;
}
