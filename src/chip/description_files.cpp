#include "chip/description_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/paths.h"

namespace {

bool EndsWithIncNoCase(const std::string& name)
{
    return name.size() > 4 && AsciiEqualNoCase(name.c_str() + name.size() - 4, ".INC");
}

}  // namespace

std::string ChipFindDescriptionFile(const std::string& chipName)
{
    // The name comes from a source, a library or a folder listing: it names a file in the chip folders, never a
    // path elsewhere.
    if (chipName.empty() || chipName.find_first_of("/\\") != std::string::npos)
        return {};
    for (const char* folder : {"USE_INC2", "SPC_REQ"}) {
        const std::string path = AppProgramFilePath(folder, chipName, ".INC");
        if (std::optional<std::string> found = AppFindFileNoCase(path)) {
            struct stat st;
            if (::stat(found->c_str(), &st) == 0 && S_ISREG(st.st_mode))
                return *found;
        }
    }
    return {};
}

std::vector<std::string> ChipListDescriptionFiles()
{
    std::vector<std::string> names;
    const std::string folder = AppProgramRelPath("USE_INC2");
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        // The folder's own name may differ in case.
        if (std::optional<std::string> found = AppFindFileNoCase(folder))
            dir = ::opendir(found->c_str());
    }
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!EndsWithIncNoCase(name))
            continue;
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    return names;
}
