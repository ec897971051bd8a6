// A whole build of a source text, as `k7asm /a NAME.ASM` runs it with the shipped chips: the reader, tokenizer,
// statement loop, chip selection, expressions, the syntax-driven instructions, the listing and the output files.
// Besides running without a fault, a build must tell the same result everywhere (fuzz::BuildAndCheck), and it is
// repeatable: built again at once, the same source gives the same files. Built as the one item of a project, the
// project's build tells its result truly too; a source that builds both ways gives the same code through the link,
// which reads back the module file that its assembly wrote. (A source may build alone and not as a module: the link
// always runs the chip's checks of the whole ROM, which a source whose assembly a top-level ENDP ended skips.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asm/base/report.h"
#include "builder/build_globals.h"
#include "builder/call_depth.h"
#include "chip/chip_record.h"
#include "chip/program_image.h"
#include "fuzz_env.h"
#include "platform/ide_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    const std::string source = env.work + "F.ASM";
    fuzz::WriteFile(source, std::string_view(reinterpret_cast<const char*>(data), size));
    // The call-graph analysis reports for inputs of odd length and only collects the graph for the others, so that
    // both ways meet every kind of program.
    g_Cfg.callCheck = (size % 2 != 0) ? kCallCheckEnable : 1;
    const bool ok = fuzz::BuildAndCheck(source);
    fuzz::CheckRebuildIsTheSame();
    if (!ok)
        return 0;
    const std::string image = fuzz::ImageWords(g_LastImagePath);
    // A top-level ENDP ends the assembly and the build succeeds, but the chip's post-assembly pass does not run
    // after an assembly that ended early: the image holds only what the source wrote, while the link finishes the
    // ROM all the same (the reserved test words, the fill, the option words). Then the words the source wrote are
    // compared, within the user ROM.
    const bool endedEarly = g_Report.asmStopped != 0;
    std::vector<bool> written;
    if (endedEarly && g_SourceRecords)
        for (size_t a = 0; a < image.size() / 2 && a < ChipAttributes::UserRomSize; ++a)
            written.push_back(g_SourceRecords[a].line != 0);
    fuzz::ClearBoxes();
    std::string linked;
    if (!fuzz::ProjectBuildAndCheck(source, &linked))
        return 0;
    if (endedEarly) {
        for (size_t a = 0; a < written.size() && 2 * a + 1 < linked.size(); ++a)
            if (written[a])
                FUZZ_CHECK(linked.compare(2 * a, 2, image, 2 * a, 2) == 0,
                           "the linked module gives the words that the source, ended early, wrote");
        return 0;
    }
    // The link step finishes the ROM (its last words) by itself, which the assembly of a source does not do yet:
    // the code both give is compared. On an ASM_FORMAT 2 chip the post-assembly pass of a source also writes the
    // parity and check words into the 16 words below the OTP end, which the link step's finishing does not: there
    // the user ROM below them is compared.
    size_t common = std::min(linked.size(), image.size());
    if (ChipAttributes::AsmFormat == 2)
        common = std::min<size_t>(common, size_t{ChipAttributes::UserRomSize} * 2);
    FUZZ_CHECK(common > 0 && linked.compare(0, common, image, 0, common) == 0,
               "the linked module gives the code the source gave");
    return 0;
}
