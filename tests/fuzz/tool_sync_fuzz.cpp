// A message of the directory-sync service as it arrives: CMessage loads it or refuses it with ArchiveError, and a
// loaded message has a value per path and stores and loads back the same. The rest of the input is taken as the
// listed files' bytes and the listing applied to a folder of the work folder: nothing is created outside it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_env.h"
#include "tools/sync_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    Archive in = Archive::ForLoading(std::string(reinterpret_cast<const char*>(data), size));
    CMessage message;
    try {
        message.Serialize(in);
    } catch (const ArchiveError&) {
        return 0;
    }
    FUZZ_CHECK(message.paths.size() == message.values.size(), "a loaded message has a value per path");
    Archive stored = Archive::ForStoring();
    message.Serialize(stored);
    Archive again = Archive::ForLoading(stored.bytes());
    CMessage back;
    back.Serialize(again);
    FUZZ_CHECK(back.command == message.command && back.paths == message.paths && back.values == message.values,
               "a message stores and loads back the same");

    const std::string target = env.work + "mirror/dst";
    SyncState state;
    SyncApplyChanges(state, message, in, target);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(env.work + "mirror", ec))
        FUZZ_CHECK(entry.path().filename() == "dst", "nothing is created beside the mirrored folder");
    for (const auto& entry : std::filesystem::directory_iterator(env.work, ec))
        FUZZ_CHECK(entry.path().filename() == "mirror", "nothing is created outside the mirrored folder");
    return 0;
}
