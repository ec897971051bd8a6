// A whole build of a source text, as `k7asm /a NAME.ASM` runs it with the shipped chips: the reader, tokenizer,
// statement loop, chip selection, expressions, the syntax-driven instructions, the listing and the output files.
// Besides running without a fault, a build must tell the same result everywhere: the message file ends in
// "Success" exactly when the build succeeded, a successful build wrote its program file (header and whole ROM),
// and every build wrote its listing. A build is also repeatable: built again at once, the same source gives the
// same message file, listing and image (nothing of one build leaks into the next).
#include <cstddef>
#include <cstdint>
#include <string>

#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "fuzz_env.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    const std::string source = env.work + "F.ASM";
    fuzz::WriteFile(source, std::string_view(reinterpret_cast<const char*>(data), size));

    g_TargetPath = source;
    BuildAssemble(1, 1, 0);

    const std::string err = fuzz::ReadFile(env.work + "F.ERR");
    FUZZ_CHECK(fuzz::Exists(env.work + "F.ERR"), "a build writes its message file");
    FUZZ_CHECK(EndsWith(err, "\nSuccess") == (g_LastBuildOk == 1), "the message file ends in Success exactly when the build succeeded");
    FUZZ_CHECK(fuzz::Exists(env.work + "F.LST"), "every build writes its listing");
    FUZZ_CHECK(!fuzz::Exists(env.work + "F.LS0"), "the temporary listing leaves nothing behind");
    if (g_LastBuildOk) {
        FUZZ_CHECK(!g_LastImagePath.empty() && fuzz::Exists(g_LastImagePath), "a successful build wrote its image");
        const std::string image = fuzz::ReadFile(g_LastImagePath);
        FUZZ_CHECK(image.size() % 2 == 0, "an image holds whole 16-bit words");
        if (EndsWith(g_LastImagePath, ".QL3"))
            FUZZ_CHECK(image.size() >= 256 && image.substr(40, 4) == "0006", "a program file starts with its header");
    }

    const int firstOk = g_LastBuildOk;
    const std::string firstImagePath = g_LastImagePath;
    const std::string lst = fuzz::ReadFile(env.work + "F.LST");
    const std::string image = firstImagePath.empty() ? std::string() : fuzz::ReadFile(firstImagePath);
    BuildAssemble(1, 1, 0);
    FUZZ_CHECK(g_LastBuildOk == firstOk, "the same source built again gives the same result");
    FUZZ_CHECK(fuzz::ReadFile(env.work + "F.ERR") == err, "the same source built again gives the same messages");
    FUZZ_CHECK(fuzz::ReadFile(env.work + "F.LST") == lst, "the same source built again gives the same listing");
    FUZZ_CHECK(g_LastImagePath == firstImagePath, "the same source built again writes the same image file");
    if (!firstImagePath.empty())
        FUZZ_CHECK(fuzz::ReadFile(firstImagePath) == image, "the same source built again gives the same image");
    return 0;
}
