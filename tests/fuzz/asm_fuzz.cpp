// A whole build of a source text, as `k7asm /a NAME.ASM` runs it with the shipped chips: the reader, tokenizer,
// statement loop, chip selection, expressions, the syntax-driven instructions, the listing and the output files.
// Besides running without a fault, a build must tell the same result everywhere (fuzz::BuildAndCheck), and it is
// repeatable: built again at once, the same source gives the same files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    const std::string source = env.work + "F.ASM";
    fuzz::WriteFile(source, std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::BuildAndCheck(source);
    fuzz::CheckRebuildIsTheSame();
    return 0;
}
