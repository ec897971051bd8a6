// The code-option writer's reading of a source: the file's lines are taken apart and put back with the writer's
// edits. Untouched bytes come back as they were: without edits the text is unchanged; a replaced line keeps the
// line count; an inserted line adds its text and one CR LF (and a CR LF that closes a last line without one). The
// same edits through the file path leave the file as the text says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asm/chipbound/code_option_writer.h"
#include "fuzz_env.h"

namespace {

size_t LineEnds(const std::string& text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    // The first byte picks the line that the edits go to; the rest is the file.
    const uint32_t line = size > 0 ? data[0] % 16 : 1;
    const std::string text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);

    FUZZ_CHECK(ChipApplyLineEdits(text, {}) == text, "no edit changes nothing");

    const std::string replaced = ChipApplyLineEdits(text, {{line, 1, "\t.Code_Option\tOsc\t\tRC"}});
    FUZZ_CHECK(LineEnds(replaced) == LineEnds(text), "a replaced line keeps the line count");

    const std::string item = "//}}QUELT_CODE_OPTION";
    const std::string inserted = ChipApplyLineEdits(text, {{line, 0, item}});
    const bool opensLastLine = !text.empty() && text.back() != '\n' && line > LineEnds(text) + 1;
    // The file's first line end is the one inserted lines get (LF when it has none).
    const size_t firstEnd = text.find('\n');
    const size_t eol = firstEnd != std::string::npos && firstEnd != 0 && text[firstEnd - 1] == '\r' ? 2 : 1;
    const size_t expected = text.size() + item.size() + eol + (opensLastLine ? eol : 0);
    if (line != 0)
        FUZZ_CHECK(inserted.size() == expected, "an inserted line adds its text and one line end");
    else
        FUZZ_CHECK(inserted == text, "line 0 is no line");

    const std::string path = env.work + "OPT.ASM";
    fuzz::WriteFile(path, text);
    std::string error;
    FUZZ_CHECK(ChipApplySourceEdits(SourceEditBatch{path, {{line, 0, item}}}, &error), "the file can be rewritten");
    FUZZ_CHECK(fuzz::ReadFile(path) == inserted, "the file holds the edited text");
    return 0;
}
