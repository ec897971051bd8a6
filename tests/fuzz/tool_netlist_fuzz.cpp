// An image file as the ROM netlist reads it, with the program folder's optional header file: the first byte picks
// the width (6, 8, 12, 16 or another), whether the input is a program file and whether a Quelt.SIL is present; the
// rest is split at the second byte into the header file and the image. The command runs headless and either
// reports one message (an empty input file, a program file shorter than its header) or writes a netlist that:
// - starts with the header file's text (its CR LF pairs as LF) or the built-in header;
// - has one data line per 16 cells, each starting "\n+ " and its address digits, then the fill line and ".eom".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_env.h"
#include "platform/ide_settings.h"
#include "tools/rom_netlist.h"
#include "tools/tool_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    if (size < 2)
        return 0;
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    static const int kWidths[] = {6, 8, 12, 16, 10};
    g_Cfg.sil = kWidths[(data[0] & 7) % 5];
    const bool ql3 = data[0] & 8;
    const bool headerFile = data[0] & 16;
    const std::size_t split = std::min<std::size_t>(data[1], size - 2);
    const std::string header(reinterpret_cast<const char*>(data + 2), split);
    const std::string image(reinterpret_cast<const char*>(data + 2 + split), size - 2 - split);
    const std::string headerPath = env.program + "Quelt.SIL";
    std::remove(headerPath.c_str());
    if (headerFile)
        fuzz::WriteFile(headerPath, header);
    const std::string input = env.work + (ql3 ? "F.QL3" : "F.BIN");
    fuzz::WriteFile(input, image);

    HeadlessToolUi dialogs;
    ToolUiServices* before = SetToolUiServices(&dialogs);
    dialogs.browseReplies.push_back(input);
    ToolWriteRomNetlist();
    SetToolUiServices(before);
    std::remove(headerPath.c_str());

    const std::string out = env.work + "F.SIL";
    if (image.empty() || (ql3 && image.size() < 256)) {
        FUZZ_CHECK(fuzz::Boxes().size() == 1 && !fuzz::Exists(out), "an empty input or a short program file is refused");
        return 0;
    }
    FUZZ_CHECK(fuzz::Boxes().empty() && fuzz::Exists(out), "the netlist is written");
    const std::string text = fuzz::ReadFile(out);
    std::string expectedHeader;
    if (headerFile) {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (!(header[i] == '\r' && i + 1 < header.size() && header[i + 1] == '\n'))
                expectedHeader.push_back(header[i]);
    } else {
        expectedHeader = ToolRomNetlistHeader(g_Cfg.sil);
    }
    FUZZ_CHECK(text.compare(0, expectedHeader.size(), expectedHeader) == 0, "the header comes first");
    const std::string body = text.substr(expectedHeader.size());
    const std::size_t length = ql3 ? image.size() - 256 : image.size();
    FUZZ_CHECK(body.size() >= 5 && body.compare(body.size() - 5, 5, ".eom\n") == 0, "the netlist ends with .eom");
    if (g_Cfg.sil == 10) {
        FUZZ_CHECK(body == ".eom\n", "an unknown width has no data lines");
        return 0;
    }
    const std::size_t cells = g_Cfg.sil <= 8 ? length : (length + 1) / 2;
    std::size_t lines = 0;
    for (std::size_t at = body.find("\n+ "); at != std::string::npos; at = body.find("\n+ ", at + 1))
        ++lines;
    FUZZ_CHECK(lines == (cells + 15) / 16 + 1, "one line per 16 cells and the fill line");
    return 0;
}
