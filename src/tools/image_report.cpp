/*
 * Checks an image against the description of its chip and builds the text of its report.
 * ToolShowImageReport picks and reads the file, and ToolImageReportText sets the chip globals from
 * it, tests the sizes, computes the sums and adds the option lines. The order matters because the
 * later steps read those globals: the chip name is taken after the header is parsed, and the
 * option lines are made after the image's tail is read. A check that fails shows its message and
 * ends the report without text.
 */
#include "tools/image_report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "chip/ql3_header.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tools/tool_services.h"

namespace {

constexpr const char* kAssembly = ".ASSEMBLY";

// Splits at runs of spaces and tabs and stops after maxWords, leaving the rest of the text out.
// Leading blanks are skipped, so no word is empty, and callers may look at words[0][0] once the
// list is known to have an entry.
std::vector<std::string> SplitWords(const std::string& text, std::size_t maxWords)
{
    std::vector<std::string> words;
    std::size_t p = 0;
    while (words.size() < maxWords) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        if (p >= text.size())
            break;
        const std::size_t start = p;
        while (p < text.size() && text[p] != ' ' && text[p] != '\t')
            ++p;
        words.push_back(text.substr(start, p - start));
    }
    return words;
}

// Whether the option field of the chip's description selects "Enable" in the word (a field the chip lacks: -1).
int FieldEnabled(const std::string& chip, const char* option, uint64_t word)
{
    const uint32_t field = ChipLookupIncOptionField(chip.c_str(), kAssembly, "OPTION", option, "Enable");
    if (!field)
        return -1;
    // The field packs three numbers: the value to match from bit 16 up, the mask in bits 8 to 15
    // and the bit position in the low 6 bits. For 0x00010105 the word is shifted right by 5,
    // masked with 1 and compared with 1, so 0x0020 gives 1 and 0x0000 gives 0.
    const uint32_t position = field >> 16, mask = field >> 8 & 0xFF, bit = field & 0x3F;
    return ((word >> bit) & mask) == position ? 1 : 0;
}

bool Secured(const std::string& chip, uint16_t word)
{
    const int security = FieldEnabled(chip, "Security", word);
    if (security >= 0)
        return security == 1;
    // Without a "Security" field either of the two halves protects; a half the chip lacks counts as set.
    return FieldEnabled(chip, "Security0", word) != 0 || FieldEnabled(chip, "Security1", word) != 0;
}

// Sums the image the way its program type calls for and keeps the low 16 bits; a type outside 1 to
// 15 gives 0. The sum is unsigned, so the subtraction for the new option layout may wrap without
// spoiling the result.
uint16_t SecuritySum(const uint8_t* image, long words, long pgmType, long otpBody, long userRom, bool newCodeOption)
{
    // A word outside the image reads as 0, so the loops may run to the chip's sizes without
    // reading past the buffer.
    auto word = [&](long p) -> uint16_t { return p >= 0 && p < words ? ToolWordAt(image, 2 * p) : 0; };
    auto tt = [](uint16_t w) -> unsigned { return ToolTransformByte(w & 0xFF) + ToolTransformByte(w >> 8); };
    auto bytes = [](uint16_t w) -> unsigned { return (w & 0xFFu) + (w >> 8); };
    unsigned sum = 0;
    const long last = words - 1;
    // Type 1 adds the transformed bytes of the body and then those of the last word. A position
    // the image does not fill counts as a transformed zero word, which is 8 and not 0, because
    // each zero byte becomes 0x04.
    if (pgmType == 1) {
        for (long p = 0; p <= otpBody - 2; ++p)
            sum += tt(p < last ? word(p) : 0);
        sum += tt(word(last));
    } else if (pgmType == 2 || pgmType == 12) {
        // These two types add just the high byte of each word.
        for (long p = 0; p < words; ++p)
            sum += word(p) >> 8;
    } else if (pgmType >= 3 && pgmType <= 15) {
        // The other types add both bytes of every second word, starting at word 1: 0x1234 adds
        // 0x34 + 0x12 = 0x46.
        for (long p = 1; p < words; p += 2)
            sum += bytes(word(p));
        if (newCodeOption)
            for (long p = userRom + 1; p < otpBody - 4; p += 2)
                sum -= bytes(word(p));
    }
    return static_cast<uint16_t>(sum);
}

bool WarningCodeChip(const std::string& cpu)
{
    // The four characters from index 4 on are compared, so a shorter name cannot match. That
    // includes "Unknown", the name the report uses for an input without a header.
    if (cpu.size() < 8)
        return false;
    const std::string digits = cpu.substr(4, 4);
    for (const char* chip : {"6137", "5337", "6136", "5336", "5936"})
        if (digits == chip)
            return true;
    return false;
}

}  // namespace

uint8_t ToolTransformByte(uint8_t b)
{
    // The first step changes only bit 2, so it cannot affect the test of bits 7 and 6 that
    // follows. For example 0x40 becomes 0x44 and then 0xC4, while 0x02 stays as it is.
    if (!(b & 0x02))
        b ^= 0x04;
    if ((b & 0xC0) == 0x40)
        b |= 0x80;
    return b;
}

int ToolChipIncExists(const std::string& chip)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        AppOpenFileNoCase(AppProgramFilePath("USE_INC2", chip, ".INC"), "r"), std::fclose);
    return f ? 1 : 0;
}

std::string ToolFirstWord(const std::string& value)
{
    const auto words = SplitWords(value, 1);
    return words.empty() ? std::string() : words[0];
}

void ToolFormatOptionLines(const std::string& chip, std::string& text)
{
    const ChipIncTextScope description;  // up to 128 rows looked up in one description
    for (int i = 0; i < 64; ++i) {
        std::string line;
        ChipLookupIncKey(chip.c_str(), kAssembly, "OPTION", i, line);
        if (line.empty())
            ChipLookupIncKey(chip.c_str(), kAssembly, "OPTION_Hide", i, line);
        if (line.empty())
            continue;
        // 17 words are the field name and at most 16 values, the number that the widest field of 4
        // bits can select.
        const std::vector<std::string> words = SplitWords(line, 17);
        if (words.empty())
            continue;
        if (words[0][0] == ':') {
            // The row names the bit where the next fields start; the walk never goes back, so that a description
            // whose row points backwards cannot keep it going for ever.
            const int next = words.size() > 1 ? static_cast<int>(std::strtol(words[1].c_str(), nullptr, 10)) : i;
            if (next > i)
                i = std::min(next, 63);
            continue;
        }
        // The number of values gives the field's width in bits: 1 or 2 values take 1 bit, 3 or 4
        // take 2, 5 to 8 take 3, and 9 or more take 4. A row with a name alone is skipped.
        const int values = static_cast<int>(words.size()) - 1;
        int width = 0;
        if (values >= 9)
            width = 4;
        else if (values >= 5)
            width = 3;
        else if (values >= 3)
            width = 2;
        else if (values >= 1)
            width = 1;
        if (!width)
            continue;
        const int mask = (1 << width) - 1;
        // The field's bits are the index of the value, and words[0] is the name, hence the + 1
        // below. With 5 values the width is 3, so an index of 6 has no word and the line ends
        // after the colon.
        const int k = static_cast<int>((g_CodeOptions.value >> i) & static_cast<uint64_t>(mask));
        text += "\n";
        text += ToolFormat("%-16s\t: ", words[0].c_str());
        if (k + 1 < static_cast<int>(words.size()))
            text += words[static_cast<std::size_t>(k) + 1];
        // Together with the loop's own step this moves on to the first bit after the field.
        i += width - 1;
    }
}

std::optional<std::string> ToolImageReportText(const std::string& path, const ByteVector& file)
{
    const ChipIncTextScope description;  // the report asks the chip's description many questions
    auto fail = [](const std::string& text) -> std::optional<std::string> {
        AppMessageBox(text, kMbOk | kMbIconQuestion);
        return std::nullopt;
    };
    long length = static_cast<long>(file.size());
    const uint8_t* image = file.data();
    // Set before a header is parsed, so that an input without one starts from these values and not
    // from those an earlier image left.
    ChipAttributes::AsmFormat = 1;
    g_CodeOptions.layout = 1;
    const bool ql3 = ToolIsQl3(path);
    if (ql3) {
        if (file.size() < kQl3HeaderSize)
            return fail("The file format is unknown !!!");
        ToolParseQl3Header(file.data());
        image += kQl3HeaderSize;
        length -= static_cast<long>(kQl3HeaderSize);
    }
    if (ToolIsMsk(path))
        length &= ~63L;
    const std::string chip = g_CurrentChip.name;
    if (!ToolChipIncExists(chip))
        return fail(ToolFormat("Can't find the %s.inc file !!!", chip.c_str()));

    const long otpBody = ChipLookupIncNumber(chip.c_str(), kAssembly, "OTP_BODY_SIZE", kIncNoIndex);
    const long userRom = ChipLookupIncNumber(chip.c_str(), kAssembly, "USER_ROM_SIZE", kIncNoIndex);
    const long smallCore = ChipLookupIncNumber(chip.c_str(), kAssembly, "OP_CODE_13BIT", kIncNoIndex);
    const long incPgmType = ChipLookupIncNumber(chip.c_str(), kAssembly, "PGM_TYPE", kIncNoIndex);
    std::string command;
    ChipLookupIncKey(chip.c_str(), kAssembly, "COMMAND", kIncNoIndex, command);
    const std::string firstCommand = ToolFirstWord(command);
    const std::size_t at = firstCommand.find("NEW_CODEOPTION");
    // The text must come after at least one other character of the first word; a word that begins
    // with it does not select the new layout.
    const bool newCodeOption = at != std::string::npos && at > 0;

    if (length / 2 != otpBody)
        return fail(ToolFormat("%s.inc and %s.ql3 are the BODY_SIZE do not meet!!!", chip.c_str(), chip.c_str()));
    // With the new layout the words above the user ROM are left out before the length is tested. A
    // body of 4,096 words with a user ROM of 3,840 gives 8,192 - 512 = 7,680 bytes, which is 15
    // blocks of 512.
    const long ruled = newCodeOption ? length - 2 * (otpBody - userRom) : length;
    if (ruled % 512 != 0)
        return fail("The file length unknown !!!");

    const uint16_t epromSum = ToolEpromSum(image, length, newCodeOption, smallCore == 1);

    const long words = length / 2;
    const uint16_t lastWord = words > 0 ? ToolWordAt(image, static_cast<std::size_t>(2 * (words - 1))) : 0;
    const bool littleOption = incPgmType == 3 || incPgmType >= 6;
    // Program types 3 and from 6 up take the last word as it is stored; the others need its bytes
    // swapped, so 0x1234 becomes 0x3412. Only the security test uses the swapped word, while the
    // report prints the stored one.
    const uint16_t optionWord = littleOption ? lastWord : static_cast<uint16_t>(lastWord << 8 | lastWord >> 8);
    const bool secured = Secured(chip, optionWord);
    const uint16_t securitySum =
        secured ? SecuritySum(image, words, incPgmType, otpBody, userRom, newCodeOption) : 0;

    uint8_t tail[kQl3TailSize] = {};
    const long tailBytes = std::min<long>(length, kQl3TailSize);
    // Aligned to the end of the zeroed buffer, so that the image's last byte is the tail's last
    // byte even when the image is shorter than a tail.
    std::memcpy(tail + kQl3TailSize - tailBytes, image + length - tailBytes, static_cast<std::size_t>(tailBytes));
    ToolReadQl3Tail(tail);

    const std::string cpu = ql3 ? chip : "Unknown";
    if (WarningCodeChip(cpu)) {
        for (long p = 0; p < words; ++p) {
            // The mask clears bits 8 to 10, so 0x31E6 or 0x37E7 is found as well as 0x30E6 and
            // 0x30E7. One hit stops the whole report.
            const uint16_t w = ToolWordAt(image, static_cast<std::size_t>(2 * p)) & 0xF8FF;
            if (w == 0x30E6 || w == 0x30E7)
                return fail("The Warning Code find !!!");
        }
    }
    std::string options;
    ToolFormatOptionLines(cpu, options);
    std::string text = ToolFormat("\nCPU is\t\t: %s\n%s\n%s", cpu.c_str(), options.c_str(),
                              ToolFormat("\nCode Option\t: %04X\nEPROM Sum\t: %04X\nUser ROM Size\t: %04X",
                                     static_cast<unsigned>(lastWord), static_cast<unsigned>(epromSum),
                                     static_cast<unsigned>(userRom))
                                  .c_str());
    if (secured)
        text += ToolFormat("\nSecurity Sum\t: %04X", static_cast<unsigned>(securitySum));
    return text;
}

void ToolShowImageReport()
{
    std::string path = g_LastImagePath;
    if (!ToolUi().BrowseFile(kToolOpenReportTitle, kToolOpenReportFilter, path))
        return;
    const auto file = ToolReadInput(path);
    if (!file)
        return;
    std::optional<std::string> text;
    {
        const ToolWaitCursor wait;
        text = ToolImageReportText(path, *file);
    }
    if (text)
        AppMessageBox(*text, kMbOk | kMbIconInformation);
}

void ToolChipHwInfo() {}

void ToolOpenShort() {}
