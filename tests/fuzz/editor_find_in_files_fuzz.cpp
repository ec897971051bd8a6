// Find in Files reading a file: the input's first byte gives the options, its first line (after that byte) is the
// text searched for, and the rest is the file. Whatever the file holds, the search lists at most one result a line,
// in line order, each "PATH(LINE): " with no tab and no run of blanks after it, and closes with the count.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/find_in_files.h"
#include "fuzz_env.h"

namespace {

class RecordingPane : public FindInFilesPane {
public:
    void Send(int code, const std::string& text) override { lines.push_back({code, text}); }
    void ResetLocations(int) override {}
    int AddLocation(const std::string&, int) override { return ++added <= 255 ? 1 : 0; }
    std::vector<std::pair<int, std::string>> lines;
    int added = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    if (size < 1)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t newline = input.find('\n');
    const std::string text = input.substr(0, newline);
    const std::string file = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    const std::string folder = env.work.substr(0, env.work.size() - 1);
    const std::string path = folder + "/a.asm";
    fuzz::WriteFile(path, file);

    RecordingPane pane;
    g_FindFlags = kFindFlagStart | (data[0] & (kFindFlagWholeWord | kFindFlagMatchCase));
    g_FindText = text;
    g_FindOccurrences = 0;
    g_FindRunning.store(1);
    EditFindInFilesThreadProc(pane, {folder}, "*.ASM");

    FUZZ_CHECK(pane.lines.size() >= 2, "the search writes its first and its closing line");
    FUZZ_CHECK(pane.lines.front().second == "Searching for '" + text + "' ...", "the first line names the text");
    int lastLine = 0;
    for (size_t i = 1; i + 1 < pane.lines.size(); ++i) {
        const auto& [code, line] = pane.lines[i];
        FUZZ_CHECK(code > lastLine, "one result a line, in line order");
        lastLine = code;
        const std::string head = path + "(" + std::to_string(code) + "): ";
        FUZZ_CHECK(line.compare(0, head.size(), head) == 0, "a result starts with its path and line");
        const std::string body = line.substr(head.size());
        FUZZ_CHECK(body.find('\t') == std::string::npos && body.find("  ") == std::string::npos,
                   "blanks are single spaces");
    }
    const size_t results = pane.lines.size() - 2;
    FUZZ_CHECK(results <= 255, "the list keeps at most 255 results");
    FUZZ_CHECK(pane.lines.back().second == (g_FindOccurrences == 0
                                                ? "Cannot find the string '" + text + "'."
                                                : std::to_string(g_FindOccurrences) + " occurrence(s) have been found."),
               "the closing line gives the count");
    FUZZ_CHECK(g_FindRunning.load() == 0, "the search ends not running");
    return 0;
}
