// Module files (OBJ/NAME.LIB): the link step of a project build reads them back into the assembler's state (code
// words, source records, file names, labels and their pending references, the module's lists and counters). A
// module of any bytes is read, or refused with a message, and the link tells its result alike everywhere: the
// message file ends in "Success" exactly when the link succeeded, and a successful link wrote its image. The link
// mode is the one the module's header asks for, so that both readers are reached.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "asm/base/asm_globals.h"
#include "builder/build_driver.h"
#include "builder/build_globals.h"
#include "builder/linker.h"
#include "builder/project.h"
#include "fuzz_env.h"
#include "platform/paths.h"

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
    AppMakeSubfolder(env.work + "M.ASM", "OBJ");
    fuzz::WriteFile(env.work + "OBJ/M.LIB", std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::WriteFile(env.work + "M.ASM", "");
    const std::string project = env.work + "P.PRJ";
    fuzz::WriteFile(project, "[LINK]\nITEM_1=M.ASM\n");

    char* cwd = getcwd(nullptr, 0);
    PrjClearState();
    FUZZ_CHECK(PrjOpenProjectFile(project) == 1, "a project of one source opens");
    // The link step of a project build, as the project build runs it after its items.
    g_LinkProjectChip = env.chips.front();
    g_LinkMode = (size >= 8 && data[4] == 1) ? 1 : 0;
    g_AsmRequest.linkPlacementPending = g_LinkMode;
    g_BuildWriteOutputs = 1;
    g_AsmRequest.listing = 0;
    g_BuildLinkStep = 1;
    BuildTarget(g_TargetPath);
    g_BuildLinkStep = 0;
    g_AsmRequest.linkPlacementPending = 0;
    g_LinkMode = 0;
    const int ok = g_LastBuildOk;
    const std::string image = g_LastImagePath;
    PrjClearState();
    if (cwd && chdir(cwd) != 0)
        std::abort();
    std::free(cwd);

    FUZZ_CHECK(EndsWith(fuzz::ReadFile(env.work + "P.ERR"), "\nSuccess") == (ok == 1),
               "the message file ends in Success exactly when the link succeeded");
    if (ok)
        FUZZ_CHECK(!image.empty() && fuzz::Exists(image), "a successful link wrote its image");
    return 0;
}
