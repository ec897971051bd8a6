// The instance registry's entries: any bytes may stand in the entry file of another process (one that runs, so
// that its entry is read and not just dropped as stale). The reader answers only ports it could take as such
// (1-0xFFFF), one at most, and never fails on what it finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_env.h"
#include "platform/instance_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Env& env = fuzz::Setup();
    fuzz::ClearWork();
    const std::string runtime = env.work + "runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string folder = InstanceRegistryFolder();
    FUZZ_CHECK(!folder.empty(), "the registry folder is made in a private runtime folder");
    const std::string entry = folder + "/" + std::to_string(getppid());
    fuzz::WriteFile(entry, std::string_view(reinterpret_cast<const char*>(data), size));

    const std::vector<int> ports = InstanceRegistryOtherPorts();
    FUZZ_CHECK(ports.size() <= 1, "one entry gives at most one port");
    for (const int port : ports)
        FUZZ_CHECK(port > 0 && port <= 0xFFFF, "an answered port is a port address");
    return 0;
}
