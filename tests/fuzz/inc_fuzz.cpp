// A chip description file (.INC): the CHIP statement of a source assembles it as source, and its `.ASSEMBLY` lines
// set the chip attributes, the option rules, the register ranges and the instruction set it names. A build of a
// small program for such a chip must tell its result alike everywhere (fuzz::BuildAndCheck) and be repeatable; a
// program file made for it carries the chip's name in its header.
//
// The same file is read as text by the lookups of single entries (a keyed value, a number, an option field, a
// section and the emulator's register map), with keys and names taken from its own lines so that they find
// something. A lookup answers alike whether it reads the files afresh or a text scope holds them. Each lookup ends
// (an INCLUDE that names the file itself or a chain of them included), a value is one line of a description, a
// number of an empty value is -1, an option field has a valid mask, a section found leaves the file right after its
// marker, and the register map stays inside its arrays.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/build_globals.h"
#include "chip/chip_record.h"
#include "chip/inc_lookup.h"
#include "fuzz_env.h"

namespace {

constexpr const char* kIncChip = "FUZZINC";

// The first two words of each of the first lines: the keys and names that the lookups ask for.
std::vector<std::array<std::string, 3>> LineWords(std::string_view text)
{
    std::vector<std::array<std::string, 3>> words;
    size_t pos = 0;
    while (pos < text.size() && words.size() < 24) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        std::array<std::string, 3> row;
        size_t at = 0;
        for (std::string& word : row) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            const size_t start = at;
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
                ++at;
            word = std::string(line.substr(start, at - start));
        }
        if (!row[0].empty())
            words.push_back(row);
        pos = end + 1;
    }
    return words;
}

// Whether a looked-up value stands in the fuzzed description or in a shipped one that it may include.
bool FromSomeDescription(const std::string& value, const std::string& text)
{
    if (text.find(value) != std::string::npos)
        return true;
    // The shipped descriptions stay as they are: read once.
    static const std::vector<std::string> shipped = [] {
        const fuzz::Env& env = fuzz::Setup();
        std::vector<std::string> texts;
        for (const std::string& chip : env.chips)
            texts.push_back(fuzz::ReadFile(env.program + "USE_INC2/" + chip + ".INC"));
        return texts;
    }();
    return std::any_of(shipped.begin(), shipped.end(),
                       [&](const std::string& t) { return t.find(value) != std::string::npos; });
}

// The lookups of one line's words; their answers in the order asked.
std::vector<std::string> CheckRowLookups(const std::array<std::string, 3>& row, const std::string& text)
{
    std::vector<std::string> answers;
    const char* key = row[0].c_str();
    for (const char* name : {static_cast<const char*>(nullptr), row[1].c_str()}) {
        for (int index : {static_cast<int>(kIncNoIndex), 0, 5, 12}) {
            std::string value;
            ChipLookupIncKey(kIncChip, key, name, index, value);
            FUZZ_CHECK(value.find('\n') == std::string::npos, "a value ends at its line's end");
            FUZZ_CHECK(value.empty() || FromSomeDescription(value, text), "a value is read from a description");
            if (value.empty())
                FUZZ_CHECK(ChipLookupIncNumber(kIncChip, key, name, index) == -1, "an empty value reads as -1");
            answers.push_back(value);
        }
    }
    const uint32_t field = ChipLookupIncOptionField(kIncChip, key, row[1].c_str(), row[2].c_str(), row[2].c_str());
    const uint32_t mask = (field >> 8) & 0xFF;
    FUZZ_CHECK(mask == 0 || mask == 1 || mask == 3 || mask == 7 || mask == 15, "an option field's mask");
    answers.push_back(std::to_string(field));
    return answers;
}

void CheckLookups(const std::string& text)
{
    const std::vector<std::array<std::string, 3>> rows = LineWords(text);
    // The first line's lookups read the files themselves, each lookup afresh; all of them then ask again while a
    // text scope holds the files read once, as a reader of many rows asks, and get the same answers.
    std::vector<std::string> unscoped;
    if (!rows.empty())
        unscoped = CheckRowLookups(rows.front(), text);
    {
        const ChipIncTextScope once;
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::vector<std::string> answers = CheckRowLookups(rows[i], text);
            if (i == 0)
                FUZZ_CHECK(answers == unscoped, "a lookup answers alike with the files read once or every time");
        }
    }

    // Sections: the register map's own, and one named by the text after a marker.
    g_CurrentChip.name = kIncChip;
    std::vector<std::string> sections = {"QUELT_SMOV_Q3KD"};
    const size_t marker = text.find("//{{");
    if (marker != std::string::npos) {
        size_t end = marker + 4;
        while (end < text.size() && end < marker + 40 && text[end] != '\n' && text[end] != '\r' && text[end] != ' ')
            ++end;
        sections.push_back(text.substr(marker + 4, end - marker - 4));
    }
    for (const std::string& section : sections) {
        std::unique_ptr<IncFile> f = ChipOpenIncFile();
        FUZZ_CHECK(f != nullptr, "the description opens");
        const int line = ChipFindIncSection(f, section.c_str());
        if (line == 0) {
            FUZZ_CHECK(f == nullptr, "a section not found closes the file");
            continue;
        }
        FUZZ_CHECK(f != nullptr && line > 0, "a section found leaves the file open");
        // The name goes to the lookup as a C string, so a NUL byte in it ends the name the lookup searches for.
        const std::string want = std::string("//{{") + section.c_str();
        FUZZ_CHECK(f->pos >= want.size() && f->pos <= f->text.size() &&
                       f->text.compare(f->pos - want.size(), want.size(), want) == 0,
                   "a section found leaves the file right after its marker");
        for (int n = 0; n < 64; ++n) {
            int index = 0, count = 0;
            const int more = IncReadOptionSelector(*f, index, count);
            if (!more) {
                FUZZ_CHECK(count == 0 || count == 1, "a selector that ends a list");
                break;
            }
            FUZZ_CHECK(count >= 1 && (count & (count - 1)) == 0 && index >= 0 && index < count,
                       "a selector's value lies among its 2^bits values");
        }
    }

    // The register map from the section: nothing written past either array.
    constexpr int kCapacity = 256, kGuard = 16, kUnset = 0x5A5A5A5A;
    std::array<int, kIceRegisterMapSize + kGuard> writeMask;
    std::array<int, kCapacity + kGuard> values;
    writeMask.fill(kUnset);
    values.fill(kUnset);
    const int savedModel = g_ChipAttributes.iceChipModel;
    g_ChipAttributes.iceChipModel = 0;
    const int built = ChipBuildIceRegisterMap(writeMask.data(), values.data(), kCapacity, 4);
    g_ChipAttributes.iceChipModel = savedModel;
    FUZZ_CHECK(built == 0 || built == 1, "the register map's result");
    FUZZ_CHECK(std::all_of(writeMask.begin() + kIceRegisterMapSize, writeMask.end(), [](int v) { return v == kUnset; }),
               "nothing written past the write-mask map");
    FUZZ_CHECK(std::all_of(values.begin() + kCapacity, values.end(), [](int v) { return v == kUnset; }),
               "nothing written past the value list");
    if (built == 1) {
        // The value list ends in a 0 inside its room.
        const bool ended = std::find(values.begin(), values.begin() + kCapacity, 0) != values.begin() + kCapacity;
        FUZZ_CHECK(ended, "the value list ends inside its room");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    fuzz::WriteFile(env.program + "USE_INC2/FUZZINC.INC", std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string source = env.work + "I.ASM";
    fuzz::WriteFile(source,
                    "\tCHIP FUZZINC\n"
                    "start:\tNOP\n"
                    "\tMOV A, #12h\n"
                    "\tMOV 10h, A\n"
                    "\tB0MOV A, 0D0h\n"
                    "\tJMP start\n");
    // A description's sizes stay from the chip before it unless its INC_VER line clears them (so a description
    // without one builds on what the chip before left): each build of the fuzzed chip follows a build of a
    // shipped one, so that both start alike.
    const std::string reference = env.work + "R.ASM";
    fuzz::WriteFile(reference, "\tCHIP " + env.chips.front() + "\n");
    fuzz::BuildAndCheck(reference);
    if (fuzz::BuildAndCheck(source) && g_LastImagePath.size() > 4 &&
        g_LastImagePath.compare(g_LastImagePath.size() - 4, 4, ".QL3") == 0) {
        const std::string image = fuzz::ReadFile(g_LastImagePath);
        FUZZ_CHECK(image.compare(0, 16, "        FUZZINC ") == 0, "the program file's header names the chip");
    }
    fuzz::CheckRebuildIsTheSame(reference);
    fuzz::ClearBoxes();
    CheckLookups(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
