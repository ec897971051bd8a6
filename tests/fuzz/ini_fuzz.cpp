// Profile (INI) files and project files. The settings files, the project file, NAME.INI and NAME.UNI are all read
// and written through the profile layer, so any bytes are taken as such a file:
// - a key written into a section reads back, and every other key of the file keeps its value (writes keep the rest
//   of the file as it was); the key can be deleted again;
// - the project's item lists (LINK, HEAD, DEPEND, BREAKFILE) read from the file, written into a copy and read again
//   give the same lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "builder/project.h"
#include "fuzz_env.h"
#include "platform/ascii.h"
#include "platform/profile.h"

namespace {

constexpr size_t kMaxChecked = 12;  // sections, and keys per section, compared after each write
constexpr const char* kDefault = "\x01missing";

using Values = std::vector<std::pair<std::pair<std::string, std::string>, std::string>>;

// The value of every key of the first sections, as ProfileGetString reads it.
Values ReadValues(const std::string& file, const std::vector<std::string>& sections)
{
    Values values;
    for (size_t s = 0; s < sections.size() && s < kMaxChecked; ++s) {
        const std::vector<std::string> keys = ProfileGetSectionKeys(file, sections[s]);
        for (size_t k = 0; k < keys.size() && k < kMaxChecked; ++k) {
            const std::string value = ProfileGetString(file, sections[s], keys[k], kDefault);
            (void)ProfileParseInt(value);
            (void)ProfileGetInt(file, sections[s], keys[k], -1);
            values.push_back({{sections[s], keys[k]}, value});
        }
    }
    return values;
}

// `before` holds the values of the original file (ReadValues).
void CheckKeyRoundTrip(const std::string& original, const Values& before, const std::string& copy,
                       const std::string& section)
{
    fuzz::WriteFile(copy, fuzz::ReadFile(original));
    if (!ProfileWriteString(copy, section, "FUZZ_KEY", "value 1"))
        return;  // a name that cannot be stored is refused, and the file stays as it was
    FUZZ_CHECK(ProfileGetString(copy, section, "FUZZ_KEY", kDefault) == "value 1", "a written key reads back");
    for (const auto& [where, value] : before) {
        if (AsciiEqualNoCase(where.second, "FUZZ_KEY"))
            continue;
        FUZZ_CHECK(ProfileGetString(copy, where.first, where.second, kDefault) == value,
                   "a write keeps the value of [" + where.first + "] " + where.second);
    }
    FUZZ_CHECK(ProfileDeleteKey(copy, section, "FUZZ_KEY"), "a written key can be deleted");
    FUZZ_CHECK(ProfileGetString(copy, section, "FUZZ_KEY", kDefault) == kDefault, "a deleted key is gone");
}

void CheckItemListRoundTrip(const fuzz::Env& env, const std::string& project, const char* section)
{
    std::vector<std::string> list;
    PrjReadItemListFrom(project, list, section);
    const std::string copy = env.work + "COPY.PRJ";
    fuzz::WriteFile(copy, fuzz::ReadFile(project));
    fuzz::ClearBoxes();
    if (!PrjWriteItemListTo(copy, list, section) || !fuzz::Boxes().empty())
        return;  // refused or cut (a path too long for the file), with a message
    std::vector<std::string> again;
    PrjReadItemListFrom(copy, again, section);
    FUZZ_CHECK(again == list, std::string("the item list [") + section + "] reads back as it was written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    fuzz::ClearBoxes();
    const std::string project = env.work + "P.PRJ";
    fuzz::WriteFile(project, std::string_view(reinterpret_cast<const char*>(data), size));

    const std::vector<std::string> sections = ProfileGetSectionNames(project);
    // Each write starts from a copy of the original, so that the original's values are read once for all three.
    const Values before = ReadValues(project, sections);
    const std::string copy = env.work + "C.INI";
    CheckKeyRoundTrip(project, before, copy, "FUZZ_NEW");
    if (!sections.empty())
        CheckKeyRoundTrip(project, before, copy, sections.front());
    if (sections.size() > 1)
        CheckKeyRoundTrip(project, before, copy, sections.back());

    for (const char* section : {"LINK", "HEAD", "DEPEND", "BREAKFILE"})
        CheckItemListRoundTrip(env, project, section);
    return 0;
}
