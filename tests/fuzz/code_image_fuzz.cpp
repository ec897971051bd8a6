// A code file loaded into the emulator's code image from a byte offset. The input's first byte picks the offset
// (times 8), the rest is the file. Whatever the file holds, the load never writes past the 64K-word image; the words
// it loaded are the file's little-endian words from the offset on, and a longer file is refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "fuzz_env.h"
#include "ice/t0/ice_t0_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    if (size == 0 || !(ImgImageReady() || ImgAllocateImage()))
        return 0;
    fuzz::ClearBoxes();
    const long offset = static_cast<long>(data[0]) * 8;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = env.work + "image.ql3";
    fuzz::WriteFile(path, file);

    const int ok = IceLoadImageFile(path, offset);
    const size_t bytes = file.size() > static_cast<size_t>(offset) ? file.size() - static_cast<size_t>(offset) : 0;
    const size_t words = bytes / 2 < 0x10000 ? bytes / 2 : 0x10000;
    FUZZ_CHECK(ok == (bytes <= 0x20000 ? 1 : 0), "only a file longer than the image is refused");
    FUZZ_CHECK(g_ChipPostAssembly.usedSize == words && g_ChipRecord.romSize == words, "the words read are the sizes");
    for (size_t i = 0; i < words; ++i) {
        const size_t at = static_cast<size_t>(offset) + 2 * i;
        const auto word = static_cast<uint16_t>(static_cast<uint8_t>(file[at]) | static_cast<uint8_t>(file[at + 1]) << 8);
        FUZZ_CHECK(g_CodeWords[i] == word, "little-endian words from the offset");
    }
    return 0;
}
