// An image file as the image tools read it: the first byte picks the kind (.QL3, .BIN or .MSK), the rest is the
// file. Every conversion, the report and the test image run on it without leaving their buffers:
// - the split halves have half the code bytes each;
// - the Intel HEX text is records whose checksums hold, and its data records give back the code bytes (for a
//   program file the OTP area of its header) in order;
// - the tools' read gives the file back whole, or refuses an empty or oversized one with one message;
// - the report either stops with one message or shows its box; the test image, with the file's second half as
//   its test code, ends without a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chip/chip_record.h"
#include "chip/ql3_header.h"
#include "fuzz_env.h"
#include "tools/image_conversions.h"
#include "tools/image_report.h"
#include "tools/test_image.h"
#include "tools/tool_services.h"

namespace {

int HexValue(const std::string& text, std::size_t at, int digits)
{
    int v = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        FUZZ_CHECK(d >= 0, "HEX digits are upper-case hexadecimal");
        v = v * 16 + d;
    }
    return v;
}

// The data bytes of a HEX text, checked record by record.
ByteVector ReadHex(const std::string& hex)
{
    ByteVector data;
    std::size_t pos = 0;
    uint32_t base = 0;
    bool ended = false;
    while (pos < hex.size()) {
        const std::size_t end = hex.find('\n', pos);
        FUZZ_CHECK(end != std::string::npos, "every record ends its line");
        const std::string line = hex.substr(pos, end - pos);
        pos = end + 1;
        FUZZ_CHECK(!ended, "nothing follows the end-of-file record");
        FUZZ_CHECK(line.size() >= 11 && line[0] == ':', "a record starts with a colon");
        const int count = HexValue(line, 1, 2);
        FUZZ_CHECK(line.size() == 11 + 2 * static_cast<std::size_t>(count), "a record is as long as its count");
        unsigned sum = 0;
        for (std::size_t i = 1; i < line.size(); i += 2)
            sum += static_cast<unsigned>(HexValue(line, i, 2));
        FUZZ_CHECK((sum & 0xFF) == 0, "a record's checksum holds");
        const int offset = HexValue(line, 3, 4), type = HexValue(line, 7, 2);
        if (type == 4) {
            base = static_cast<uint32_t>(HexValue(line, 9, 4)) << 16;
        } else if (type == 0) {
            FUZZ_CHECK(base + static_cast<uint32_t>(offset) == data.size(), "data records follow one another");
            for (int i = 0; i < count; ++i)
                data.push_back(static_cast<uint8_t>(HexValue(line, 9 + 2 * static_cast<std::size_t>(i), 2)));
        } else {
            FUZZ_CHECK(type == 1 && count == 0, "the only other record is the end of the file");
            ended = true;
        }
    }
    FUZZ_CHECK(ended, "the file ends with its end-of-file record");
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    if (size == 0)
        return 0;
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    static const char* const kKinds[] = {".QL3", ".BIN", ".MSK"};
    const std::string path = env.work + "F" + kKinds[data[0] % 3];
    const ByteVector file(data + 1, data + size);
    fuzz::WriteFile(path, std::string(file.begin(), file.end()));

    fuzz::ClearBoxes();
    const auto read = ToolReadInput(path, true);
    const bool refused = file.empty() || file.size() > kToolMaxInputBytes;
    FUZZ_CHECK(refused ? !read && fuzz::Boxes().size() == 1 : read && *read == file && fuzz::Boxes().empty(),
               "the tools read the file whole or refuse an empty or oversized one with a message");

    // The conversions.
    const auto code = ToolCodeBytes(path, file);
    if (code) {
        const auto [low, high] = ToolSplitBytes(*code);
        FUZZ_CHECK(low.size() == code->size() / 2 && high.size() == low.size(), "the split halves the code");
        FUZZ_CHECK(ToolFormatByteRom(*code).back() == '\n', "a dump ends its last line");
        ByteVector hexBytes = *code;
        bool convert = true;
        if (ToolIsQl3(path)) {
            fuzz::ClearBoxes();
            convert = ToolOtpImageOfQl3(file, hexBytes);
            FUZZ_CHECK(convert == fuzz::Boxes().empty(), "a refused program file gets a message");
            if (convert)
                FUZZ_CHECK(hexBytes.size() == 2 * Ql3HexField(file.data(), kQl3OtpSizeAt, 8),
                           "a program file gives its OTP area");
        }
        if (convert)
            FUZZ_CHECK(ReadHex(ToolFormatIntelHex(hexBytes.data(), hexBytes.size())) == hexBytes,
                       "the HEX file gives the bytes back");
    }

    // The report, on the chips the program folder holds.
    g_CurrentChip.name = env.chips.empty() ? std::string("NONE") : env.chips[data[0] % env.chips.size()];
    fuzz::ClearBoxes();
    const auto report = ToolImageReportText(path, file);
    FUZZ_CHECK(report ? report->rfind("\nCPU is\t\t: ", 0) == 0 && fuzz::Boxes().empty() : fuzz::Boxes().size() == 1,
               "the report shows its text or stops with one message");

    // The test image with the file's second half as the test code.
    HeadlessToolUi dialogs;
    ToolUiServices* before = SetToolUiServices(&dialogs);
    const std::string testPath = env.work + "TEST.BIN";
    fuzz::WriteFile(testPath, std::string(file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2), file.end()));
    dialogs.browseReplies.push_back(testPath);
    dialogs.choiceReplies.push_back(data[0] & 4 ? kTestChoiceOtp : kTestChoiceMask);
    dialogs.saveReplies.push_back(env.work + "OUT.BIN");
    ToolBuildTestImageFrom(path);
    SetToolUiServices(before);
    return 0;
}
