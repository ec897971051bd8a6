// The chip symbol file compiler (.SYM text to .BOL bytes). Whatever the text, the compiler ends; what it writes for
// a text without messages is a file that the loader's validation accepts and that reads back to the same bytes,
// and the loader installs it. The text is compiled for a standard core and again for a small core with a long
// ROM, whose placement and word checks differ.
#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/base/string_pool.h"
#include "builder/build_driver.h"
#include "chip/chip_record.h"
#include "chip/sym_compiler.h"
#include "asm/encode/symbol_file_load.h"
#include "chip/sym_loader.h"
#include "fuzz_env.h"

namespace {

void CompileAndLoad(const fuzz::Env& env, std::string_view text, int smallCore, int longRom)
{
    ChipAttributes::SmallCore = smallCore;
    ChipAttributes::LongRomSize = longRom;
    fuzz::ClearBoxes();
    BolImage image;
    const bool clean = ChipCompileSymText(text, image);
    ChipAttributes::SmallCore = 0;
    ChipAttributes::LongRomSize = 0;
    FUZZ_CHECK(clean == fuzz::Boxes().empty(), "the compiler succeeds exactly when it showed no message");

    const std::string bytes = ChipSerializeBolImage(image);
    BolImage read;
    std::string reason;
    const bool parsed = ChipParseBolImage(bytes, read, &reason);
    if (!clean && !parsed)
        return;  // a text with messages is not written; its image need not be whole
    FUZZ_CHECK(parsed, "the loader accepts what the compiler wrote: " + reason);
    FUZZ_CHECK(ChipSerializeBolImage(read) == bytes, "what the loader read is written back to the same bytes");
    if (!clean)
        return;

    const std::string bol = env.work + "FUZZ.BOL";
    fuzz::WriteFile(bol, bytes);
    BuildResetAssembler();
    fuzz::ClearBoxes();
    FUZZ_CHECK(ChipLoadBolFile(bol) == 1, "the loader installs what the compiler wrote");
    FUZZ_CHECK(g_ChipSyntax.loaded && g_ChipSyntax.records.size() == read.records.size(),
               "the loaded tables are the file's");
    BuildResetAssembler();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CompileAndLoad(env, text, 0, 0);
    CompileAndLoad(env, text, 1, 1);
    return 0;
}
