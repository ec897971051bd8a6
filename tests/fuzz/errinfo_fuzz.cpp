// ERRINFO.MSG: the user's replacement texts and help lines of the numbered messages. Whatever the file holds, the
// loader keeps texts that end at their line end, and what it loaded, written back in the file's own form, loads
// again to the same texts without a message. Every loaded text is then shown the way a report shows it, with
// arguments of every kind, which must never read an argument that is not there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_format.h"
#include "asm/base/messages.h"
#include "asm/base/report.h"
#include "asm/base/report_internal.h"
#include "fuzz_env.h"

namespace {

struct Loaded {
    std::optional<std::string> info, help;
    bool operator==(const Loaded&) const = default;
};

std::vector<Loaded> Snapshot()
{
    std::vector<Loaded> rows(kMessageCount);
    for (int id = 0; id < kMessageCount; ++id) {
        if (k_Messages[id].info)
            rows[id].info = k_Messages[id].info;
        if (const char* help = AsmMessageHelp(id))
            rows[id].help = help;
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    const std::string path = env.program + "ERRINFO.MSG";
    fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::ClearBoxes();
    AsmLoadErrInfoFile();
    const std::vector<Loaded> loaded = Snapshot();

    std::string canonical;
    for (int id = 0; id < kMessageCount; ++id) {
        const Loaded& row = loaded[id];
        if (!row.info) {
            FUZZ_CHECK(!row.help, "a help line belongs to a replaced text");
            continue;
        }
        FUZZ_CHECK(row.info->find('\n') == std::string::npos, "a text ends at its line end");
        canonical += std::string(k_Messages[id].name) + "\r\n\t" + *row.info + "\r\n";
        if (row.help)
            canonical += "\t" + *row.help + "\r\n";

        // Shown as a report shows it: with no arguments, and with texts and numbers in every order.
        const char* text = row.info->c_str();
        (void)FormatWithArgs(text, {});
        (void)FormatWithArgs(text, {FormatArg::Text("name"), FormatArg::Number(-7), FormatArg::Text("%s%n")});
        (void)FormatWithArgs(text, {FormatArg::Number(0x7FFFFFFFFFFFLL), FormatArg::Text(""), FormatArg::Number(1)});
    }

    fuzz::WriteFile(path, canonical);
    fuzz::ClearBoxes();
    AsmLoadErrInfoFile();
    FUZZ_CHECK(fuzz::Boxes().empty(), "what was loaded loads again without a message");
    FUZZ_CHECK(Snapshot() == loaded, "what was loaded, written back, loads to the same texts");

    unlink(path.c_str());
    AsmLoadErrInfoFile();
    return 0;
}
