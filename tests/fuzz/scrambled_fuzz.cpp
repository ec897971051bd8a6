// Scrambled blocks of include files. Any bytes decode without reading outside a line; any plain lines (without
// line ends) scrambled into a block decode back to themselves, each on its own line, with the lines around the
// block kept as they are; and any bytes taken as an include file that the .EnCode tool scrambles decode back to
// that file (its line ends as CR LF).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asm/front/encode_tool.h"
#include "asm/front/scrambled_include.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string decoded;
    const bool any = AsmDecodeScrambledText(data, size, &decoded);
    FUZZ_CHECK(any || decoded.empty(), "nothing is returned when nothing was decoded");

    // The input's lines as plain text, scrambled into a block.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back().push_back(c);
    }
    std::string file = "; before\r\n.EnCode\r\n";
    std::string expected = file;
    for (size_t i = 0; i < lines.size(); ++i) {
        file += AsmScrambleLine(lines[i], static_cast<uint32_t>(i + 2)) + "\r\n";
        expected += lines[i] + "\r\n";
    }
    file += ".NoEnCode\r\nafter";
    expected += ".NoEnCode\r\nafter";
    std::string plain;
    FUZZ_CHECK(AsmDecodeScrambledText(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &plain),
               "a file with a block decodes");
    FUZZ_CHECK(plain == expected, "scrambled lines decode to themselves");

    // The input as a file for the tool: CR bytes go, every LF line end becomes CR LF; a last line without a line
    // end gets one when it stands inside a block.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string scrambled;
    if (AsmEncodeScrambledText(text, &scrambled)) {
        std::string normal;
        for (char c : text) {
            if (c == '\n')
                normal += "\r\n";
            else if (c != '\r')
                normal += c;
        }
        std::string back;
        FUZZ_CHECK(AsmDecodeScrambledText(reinterpret_cast<const uint8_t*>(scrambled.data()), scrambled.size(), &back),
                   "a scrambled file decodes");
        FUZZ_CHECK(back == normal || back == normal + "\r\n", "a scrambled file decodes to its plain text");
    }
    return 0;
}
