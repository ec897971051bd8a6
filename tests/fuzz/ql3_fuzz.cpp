// A program file (.QL3) as the tools, the emulator download and the writer launcher read its header and its
// code-option tail back. Any bytes are taken as such a file:
// - it is read exactly when it holds a whole header, and otherwise refused with one message and no change;
// - the chip name has no blank and at most 16 characters; the program type, ASM_FORMAT and option-size class are
//   what four hexadecimal digits hold (or 1);
// - the code-option value of a one-word option layout fits 16 bits, and is made of the file's last 8 bytes alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "chip/chip_record.h"
#include "chip/ql3_header.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    const std::string path = env.work + "F.QL3";
    fuzz::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

    g_CurrentChip.name = "BEFORE";
    g_CodeOptions.value = 0x5A5A;
    const int ok = ToolReadQl3HeaderAndTail(path);
    FUZZ_CHECK(ok == (size >= kQl3HeaderSize ? 1 : 0), "a file is read exactly when it holds a header");
    if (!ok) {
        FUZZ_CHECK(fuzz::Boxes().size() == 1, "a refused file gets one message");
        FUZZ_CHECK(g_CurrentChip.name == "BEFORE" && g_CodeOptions.value == 0x5A5A, "a refused file changes nothing");
        return 0;
    }
    FUZZ_CHECK(fuzz::Boxes().empty(), "a file with a header is read without a message");
    FUZZ_CHECK(g_CurrentChip.name.size() <= 16 && g_CurrentChip.name.find(' ') == std::string::npos,
               "the chip name is one word");
    FUZZ_CHECK(ChipAttributes::PgmType <= 0xFFFF && ChipAttributes::AsmFormat <= 0xFFFF &&
                   g_CodeOptions.layout <= 0xFFFF,
               "the header's numbers have four digits");
    if (g_CodeOptions.layout == 1)
        FUZZ_CHECK(g_CodeOptions.value <= 0xFFFF, "a one-word option value fits 16 bits");

    // The value comes from the tail alone: the same tail behind another header of the same kind gives it again.
    const uint64_t value = g_CodeOptions.value;
    uint8_t tail[kQl3TailSize];
    std::memcpy(tail, data + size - kQl3TailSize, kQl3TailSize);
    ToolReadQl3Tail(tail);
    FUZZ_CHECK(g_CodeOptions.value == value, "the option value is the tail's");
    return 0;
}
