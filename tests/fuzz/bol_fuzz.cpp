// The compiled symbol file (.BOL) loader. A file that passes validation is written back to the same bytes, is
// installed by the loader, and then drives the syntax-driven statement assembler: a chip whose description names
// this file assembles statements made of the file's own names, which must end (no walk of the record graph may
// run away or out of its arrays) and tell its result alike everywhere (fuzz::BuildAndCheck).
#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/base/string_pool.h"
#include "builder/build_driver.h"
#include "asm/encode/symbol_file_load.h"
#include "chip/sym_loader.h"
#include "fuzz_env.h"

namespace {

constexpr const char* kChip = "FUZZBOL";

// A chip description that names the fuzzed symbol file: a shipped description with its INSTRUMENT line changed.
void MakeChip(const fuzz::Env& env)
{
    static bool made = false;
    if (made)
        return;
    made = true;
    std::string inc = fuzz::ReadFile(env.program + "USE_INC2/" + env.chips.front() + ".INC");
    const size_t at = inc.find("INSTRUMENT");
    FUZZ_CHECK(at != std::string::npos, "the shipped description names its symbol file");
    const size_t end = inc.find('\n', at);
    inc.replace(at, end - at, std::string("INSTRUMENT ") + kChip);
    fuzz::WriteFile(env.program + "USE_INC2/" + kChip + ".INC", inc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    BolImage image;
    if (!ChipParseBolImage(bytes, image))
        return 0;
    FUZZ_CHECK(ChipSerializeBolImage(image) == bytes, "a valid file is written back to the same bytes");

    const std::string bol = env.program + "SYMBOL/" + kChip + ".BOL";
    fuzz::WriteFile(bol, bytes);
    BuildResetAssembler();
    fuzz::ClearBoxes();
    FUZZ_CHECK(ChipLoadBolFile(bol) == 1, "the loader installs a file that passed validation");
    BuildResetAssembler();

    // Statements of the file's names with a few operand forms each.
    static const char* const kOperands[] = {"", " A", " A, #1", " A, 10h", " 10h, A", " 10h", " #3", " 10h.1",
                                            " A, #later", " (1+2), A", " 0D0h.0", " 80h, #0FFh", " $", " @F"};
    constexpr size_t kForms = sizeof kOperands / sizeof kOperands[0];
    std::string source = std::string("CHIP ") + kChip + "\n";
    size_t lines = 0;
    for (size_t i = 0; i < image.names.size() && lines < 200; ++i) {
        const std::string& name = image.names[i].text;
        if (name.empty() || name.find_first_of("\r\n;") != std::string::npos)
            continue;
        for (size_t k = 0; k < 3; ++k, ++lines)
            source += "\t" + name + kOperands[(i * 3 + k) % kForms] + "\n";
    }
    source += "later:\tNOP\n@@:\n";
    MakeChip(env);
    fuzz::ClearWork();
    const std::string path = env.work + "B.ASM";
    fuzz::WriteFile(path, source);
    fuzz::BuildAndCheck(path);
    return 0;
}
