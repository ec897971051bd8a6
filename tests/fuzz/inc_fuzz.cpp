// A chip description file (.INC): the CHIP statement of a source assembles it as source, and its `.ASSEMBLY` lines
// set the chip attributes, the option rules, the register ranges and the instruction set it names. A build of a
// small program for such a chip must tell its result alike everywhere (fuzz::BuildAndCheck) and be repeatable; a
// program file made for it carries the chip's name in its header.
#include <cstddef>
#include <cstdint>
#include <string>

#include "builder/build_globals.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    fuzz::WriteFile(env.program + "USE_INC2/FUZZINC.INC", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string source = env.work + "I.ASM";
    fuzz::WriteFile(source,
                    "\tCHIP FUZZINC\n"
                    "start:\tNOP\n"
                    "\tMOV A, #12h\n"
                    "\tMOV 10h, A\n"
                    "\tB0MOV A, 0D0h\n"
                    "\tJMP start\n");
    // A description's sizes stay from the chip before it unless its INC_VER line clears them (so a description
    // without one builds on what the chip before left): each build of the fuzzed chip follows a build of a
    // shipped one, so that both start alike.
    const std::string reference = env.work + "R.ASM";
    fuzz::WriteFile(reference, "\tCHIP " + env.chips.front() + "\n");
    fuzz::BuildAndCheck(reference);
    if (fuzz::BuildAndCheck(source) && g_LastImagePath.size() > 4 &&
        g_LastImagePath.compare(g_LastImagePath.size() - 4, 4, ".QL3") == 0) {
        const std::string image = fuzz::ReadFile(g_LastImagePath);
        FUZZ_CHECK(image.compare(0, 16, "        FUZZINC ") == 0, "the program file's header names the chip");
    }
    fuzz::CheckRebuildIsTheSame(reference);
    return 0;
}
