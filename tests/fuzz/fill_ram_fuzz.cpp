// A file that "Fill from File" loads into the target's RAM. Whatever the file holds, the transfer either refuses
// it with one of its two messages (an empty file, a file longer than the RAM from the start) and leaves the RAM as
// it was, or writes exactly the file's bytes from the start; and "Save to File" of that range gives the same bytes
// back.
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "debugger/fill_ram.h"
#include "debugger/target_values.h"
#include "debugger/target_values_ram.h"
#include "fuzz_env.h"
#include "platform/run_state.h"

namespace {

constexpr int kStart = 0x10;

std::string RamBytes(int start, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>(DbgReadTargetValue(TargetAddressOf(kSpaceRamByte, start + i), nullptr,
                                                           nullptr)));
    return out;
}

// Runs the command once with the dialog's answer; the dialog is not shown again (a refusal cancels it).
int TransferFile(int mode, const std::string& path, int length)
{
    int shown = 0;
    return DbgRunFillRam([&](FillRamInput& in) {
        if (shown++)
            return false;
        in = {"10", std::to_string(length), "0", mode, path};
        return true;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    // A program of the chip once, so that the target's RAM is the chip's.
    static const bool built = [&] {
        const std::string source = env.work + "FILL.ASM";
        fuzz::WriteFile(source, "        CHIP    QL3P7077\n.CODE\n        ORG     0\n        JMP     8\n"
                                "        ORG     8\n        NOP\n");
        return fuzz::BuildAndCheck(source);
    }();
    FUZZ_CHECK(built, "the program builds");
    fuzz::ClearWork();
    const std::string file = env.work + "RAM.BIN";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(file, bytes);
    // Plain RAM below the special registers.
    const uint32_t ramSize = ChipAttributes::RamSize;
    ChipAttributes::RamSize = 0x80;
    const int room = 0x80 - kStart;
    const std::string before = RamBytes(kStart, room);
    fuzz::ClearBoxes();

    const int loaded = TransferFile(kFillFromFile, file, 1);
    if (size == 0 || static_cast<int>(size) > room) {
        FUZZ_CHECK(loaded == 0, "a refused file transfers nothing");
        FUZZ_CHECK(fuzz::Boxes().size() == 1, "one message tells why");
        FUZZ_CHECK(RamBytes(kStart, room) == before, "the RAM stays as it was");
    } else {
        FUZZ_CHECK(loaded == 1, "a file that fits is loaded");
        FUZZ_CHECK(fuzz::Boxes().empty(), "without a message");
        FUZZ_CHECK(RamBytes(kStart, static_cast<int>(size)) == bytes, "the RAM holds the file's bytes");
        const std::string saved = env.work + "SAVED.BIN";
        char length[16];
        std::snprintf(length, sizeof length, "%X", static_cast<unsigned>(size));
        int shown = 0;
        FUZZ_CHECK(DbgRunFillRam([&](FillRamInput& in) {
                       if (shown++)
                           return false;
                       in = {"10", length, "0", kFillSaveToFile, saved};
                       return true;
                   }) == 1,
                   "the range is saved");
        FUZZ_CHECK(fuzz::ReadFile(saved) == bytes, "the saved file holds the same bytes");
    }
    ChipAttributes::RamSize = ramSize;
    g_FillRam = FillRamSettings{};
    return 0;
}
