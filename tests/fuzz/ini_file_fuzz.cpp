// The profile accessor of the live-update launcher (CIniFile) over any bytes taken as QlLU.ini:
// - every read stays inside the caller's buffer (each buffer is exactly as large as the size given), a section
//   list read without failure ends with two 0 bytes, and a string read ends with its 0 byte;
// - a key read as a binary block re-encodes to the same digits (ignoring letter case), and a block written
//   under a new key reads back byte for byte.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "platform/ascii.h"
#include "platform/ini_file.h"
#include "platform/profile.h"
#include "platform/profile_struct.h"

namespace {

constexpr std::size_t kMaxCompared = 8;  // sections, and keys per section

void CheckSection(const CIniFile& ini, const std::string& section)
{
    for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
        std::unique_ptr<char[]> buffer(new char[size]);
        const int result = ini.GetSection(section, buffer.get(), size);
        FUZZ_CHECK(result == 0 || result == kIniFileFail, "a section read gives 0 or the failure");
        if (result == 0)
            FUZZ_CHECK(std::string(buffer.get(), size).find(std::string(2, '\0')) != std::string::npos,
                       "a section list ends with two 0 bytes");
    }
}

void CheckKey(const CIniFile& ini, const std::string& file, const std::string& section, const std::string& key)
{
    for (std::size_t size : {std::size_t{1}, std::size_t{5}, std::size_t{261}}) {
        std::unique_ptr<char[]> buffer(new char[size]);
        ini.GetString(section, key, buffer.get(), size);
        FUZZ_CHECK(std::string(buffer.get(), size).find('\0') != std::string::npos, "a string read ends with 0");
    }
    int value = 0;
    FUZZ_CHECK(ini.GetInt(section, key, value) == 0, "an int of a readable file is read");

    const std::string text = ProfileGetString(file, section, key);
    const std::size_t blockSize = text.size() >= 2 ? (text.size() - 2) / 2 : 0;
    std::vector<uint8_t> block(blockSize + 1);
    if (ini.GetStruct(section, key, block.data(), blockSize) == 0) {
        FUZZ_CHECK(AsciiEqualNoCase(ProfileEncodeStruct(block.data(), blockSize), text),
                   "a block read re-encodes to its digits");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string file = env.work + "QlLU.ini";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(file, bytes);
    const CIniFile ini(file);

    const std::vector<std::string> sections = ProfileGetSectionNames(file);
    for (std::size_t s = 0; s < sections.size() && s < kMaxCompared; ++s) {
        CheckSection(ini, sections[s]);
        const std::vector<std::string> keys = ProfileGetSectionKeys(file, sections[s]);
        for (std::size_t k = 0; k < keys.size() && k < kMaxCompared; ++k)
            CheckKey(ini, file, sections[s], keys[k]);
    }
    CheckSection(ini, "General");
    CheckKey(ini, file, "General", "AppName");

    // The input's bytes as a block under a new key read back whole.
    const std::string copy = env.work + "COPY.ini";
    const CIniFile out(copy);
    const std::size_t blockSize = size < 512 ? size : 512;
    if (out.WriteStruct("Fuzz", "Block", data, blockSize) == 0) {
        std::vector<uint8_t> back(blockSize + 1, 0);
        FUZZ_CHECK(out.GetStruct("Fuzz", "Block", back.data(), blockSize) == 0, "a written block reads back");
        FUZZ_CHECK(std::equal(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(blockSize), data),
                   "a written block reads back byte for byte");
    }
    return 0;
}
