// The Ram_Break section of a settings file as the debug settings' load reads it. Whatever the file holds, the
// loaded breakpoint is within its rules (known space, access and comparisons, 8-bit masks and values, a 16-bit
// address), and a save followed by a load gives the same settings back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "debugger/register_break.h"
#include "fuzz_env.h"

namespace {

auto Fields(const RegisterBreakSettings& s)
{
    return std::make_tuple(s.enabled, s.access, s.space, s.address, s.mask1, s.mask2, s.compare1, s.compare2,
                           s.value1, s.value2, s.combine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string file = env.work + "FUZZ.PRJ";
    fuzz::WriteFile(file, std::string(reinterpret_cast<const char*>(data), size));
    const RegisterBreakSettings saved = g_RegisterBreak;

    DbgLoadSaveRegisterBreak(1, file.c_str());
    const RegisterBreakSettings& s = g_RegisterBreak;
    FUZZ_CHECK(s.changed == 0, "a load clears the changed flag");
    FUZZ_CHECK(s.enabled == 0 || s.enabled == 1, "enabled is 0 or 1");
    FUZZ_CHECK(s.access >= kRegBreakRead && s.access <= kRegBreakReadWrite, "a known access");
    FUZZ_CHECK(s.space >= kRegBreakRam && s.space <= kRegBreakRom, "a known space");
    FUZZ_CHECK(s.address >= 0 && s.address <= 0xFFFF, "a 16-bit address");
    FUZZ_CHECK(s.compare1 >= 0 && s.compare1 < 6 && s.compare2 >= 0 && s.compare2 < 6, "known comparisons");
    FUZZ_CHECK(s.combine >= kCombineAnd && s.combine <= kCombineThen, "a known combine word");
    FUZZ_CHECK((s.mask1 | s.mask2 | s.value1 | s.value2) >= 0 && (s.mask1 | s.mask2 | s.value1 | s.value2) <= 0xFF,
               "8-bit masks and values");
    const auto loaded = Fields(s);
    g_RegisterBreak.changed = 1;
    DbgLoadSaveRegisterBreak(0, file.c_str());
    DbgLoadSaveRegisterBreak(1, file.c_str());
    FUZZ_CHECK(Fields(g_RegisterBreak) == loaded, "a save and a load give the settings back");

    g_RegisterBreak = saved;
    return 0;
}
